#pragma once
// How a picture of the picture folder reaches the site: copied into the
// pics folder when it changed since the last upload, and named by the one
// picture page of its set. Lot, burial and marker pictures all go through
// here, so a lot page's link and the picture page it names always agree.
#include <string>
#include <vector>

#include "core/markerpics.h"

namespace web {

struct SiteBuild;

// Stages the picture source as target unless the build is incremental and
// the source changed before the build's mark (the last upload, as read at
// the build's start). True when it was staged; a failed copy is reported
// by the staging writer and gives false.
bool CopyPicIfChanged(SiteBuild& b, const std::string& source, const std::string& target);

// Stages the picture folder's file of this name into pics at most once a
// build, whichever page links it first: always, or (onlyWhenChanged) as
// CopyPicIfChanged decides; one left out may still be staged by a later
// call that wants it always.
void StagePictureOnce(SiteBuild& b, const std::string& name, bool onlyWhenChanged);

// The picture set of a key from the build's listing, as the picture folder
// spells it, without names no picture may have; a set of more than nine is
// said once a build in the report. Lot and name pages link and copy by it.
std::vector<std::string> PublishedPictureSet(SiteBuild& b, const std::string& key);

// The name as the listed picture folder spells it (an exact spelling
// first); "" when the folder holds no such file.
std::string PicDirSpelling(const core::PicDirListing& listing, const std::string& name);

// The page (file name in dsppics) of the set a picture belongs to: named
// after the set's first file as the picture folder spells it, the way the
// lot pages name it; "" for a name no picture may have.
std::string SetPageName(const core::PicDirListing& listing, const std::string& pictureName);

}  // namespace web
