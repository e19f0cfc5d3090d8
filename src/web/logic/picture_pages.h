#pragma once
// The picture pages of the site: one page in dsppics per picture set
// ("L12.htm" for L12.jpg, L12(2).jpg, ...), every picture of the set at 640
// pixels with its caption, and a menu cell back to the lot's page. The
// build lists the pics folder in picture list order and calls
// WritePicPage from position 0 on.
#include <cstddef>
#include <string>

namespace web {

struct SiteBuild;

// The picture list order: bytes compared without regard to case (so "("
// comes before "." and a set's numbered pictures before its first one),
// names equal but for case in byte order.
bool PicListLess(const std::string& a, const std::string& b);

// Writes the page of the set of the picture at the position of
// SiteBuild::pictures and returns the position after the set's run of
// entries. An incremental build stages only the changed pictures of a set;
// its page still lists every picture of the set in the picture folder.
// A page already written this build (its set seen earlier) is not written
// again; one that cannot be written is reported and passed over.
size_t WritePicPage(SiteBuild& b, size_t position);

// The "Lot" menu target of a picture page ("lots/lot-12.htm", "warn.htm"
// for a lot outside the build's range); "" when the picture names no lot.
std::string PicPageLotTarget(SiteBuild& b, const std::string& pictureName);

}  // namespace web
