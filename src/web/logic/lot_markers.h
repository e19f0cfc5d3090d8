#pragma once
// The grave markers of a lot page: every marker of the lot's block that
// stands inside the lot is drawn over the grave grid as a small icon at the
// marker's place, linked to its picture page when its picture is in the
// picture folder (the picture is then copied into the site when it
// changed). Each block's marker file is read once a build.
#include <cstdint>
#include <string>

#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"

namespace web {

struct SiteBuild;
struct BlockMarker;

// The icon file (of the site's misc folder) of a marker type, compared in
// upper case; "" for a type outside the table.
std::string MarkerIconFile(const std::string& mrktyp);

void WriteLotMarkers(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow);
// One marker of the lot (whose width and height are above 0).
void WriteMarkerIcon(SiteBuild& b, WebPage& page, const LotPageLayout& layout, int32_t lotRow,
                     const BlockMarker& marker);

}  // namespace web
