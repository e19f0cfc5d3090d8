#pragma once
// Two pages of the site folder that every build writes: the lot index
// (lotidx.htm), every lot of the build's lot list linked to its page or,
// outside the lot range, to the notice page (warn.htm), which names the
// range whose lots are published.
#include "web/logic/site_build.h"

namespace web {

// The lot index: 18 lots a row, a short row filled up with empty cells.
// A lot whose id an earlier lot already has is listed once.
void WriteLotIndexPage(SiteBuild& b);
// The notice page: the range as typed, trimmed and in upper case; after a
// build of every lot ("ALL"), that every lot is shown.
void WriteWarnPage(SiteBuild& b);

}  // namespace web
