/*
 * Writes the picture pages of dsppics: one page for each picture set, with every picture of the
 * set under a caption, and a menu link back to its lot. WritePicPage takes a position in
 * b.pictures and returns the position after that set's run, so a caller can step through the list.
 * LotPartsCache records which sets already have a page, so a set split across the list still gets
 * only one. The Lot link comes from PicPageLotTarget, which reads the name's first letter (L, O or
 * M) to find the lot through the structure model or the grave table.
 */
#include "web/logic/picture_pages.h"

#include <algorithm>

#include "core/markerpics.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/lot_parts_cache.h"
#include "web/logic/page_frame.h"
#include "web/logic/picture_copy.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

namespace {

// Spellings that differ only in case fall into one set.
std::string SetKey(const std::string& name) { return platform::UpperCase(core::StripPicIndex(name)); }

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The page of a lot named by an id as typed: the structure id found,
// "warn.htm" outside the range, "" when there is no such lot.
std::string LotTarget(const SiteBuild& b, const std::string& typed) {
  const std::string id = platform::Trim(typed);
  if (id.empty()) return "";
  const int32_t row = core::FindStrucRcd(id, "LOT");
  const core::StructureModelState& m = core::StructureModel();
  // A row of 0 or below means not found; a row past StrucIds is treated the same way.
  if (row <= 0 || size_t(row) >= m.StrucIds.size()) return "";
  const std::string& found = m.StrucIds[size_t(row)];
  if (!IsLotInRange(b.settings, found)) return "warn.htm";
  const std::string name = LotPageName(found);
  return name.empty() ? "" : "lots/" + UrlSegment(name);
}

// The Lot cell of the first live burial row of each burial id.
void IndexBurials(LotPartsCache& cache) {
  // Marked as indexed first, so a missing grid or missing columns are not checked again on later
  // calls.
  cache.burialsIndexed = true;
  const core::TablesState& t = core::Tables();
  const core::TableGrid* g = t.GrvGrid;
  if (!g) return;
  const int32_t idCol = t.GrvCols.BurialId, lotCol = t.GrvCols.Lot, typCol = t.GrvCols.Typ;
  if (idCol <= 0 || idCol >= g->Cols() || lotCol <= 0 || lotCol >= g->Cols()) return;
  const bool typed = typCol > 0 && typCol < g->Cols();
  for (int32_t r = core::kFirstRecordRow; r < g->Rows(); ++r) {
    const std::string_view kind = g->Text(r, 0);
    if (kind.empty() || kind[0] != 'D') continue;
    if (typed && platform::UpperCase(platform::Trim(g->Text(r, typCol))) != "B") continue;
    const std::string id = platform::UpperCase(platform::Trim(g->Text(r, idCol)));
    // emplace keeps the first row of each id; later rows of the same id do not replace it.
    if (!id.empty()) cache.burialLots.emplace(id, g->Text(r, lotCol));
  }
}

void IndexPictures(SiteBuild& b, LotPartsCache& cache) {
  cache.picturesByKey.clear();
  // Maps each set key to its positions in b.pictures. picturesIndexed records the list size, so
  // WritePicPage rebuilds the map when the list changes size.
  for (size_t i = 0; i < b.pictures.size(); ++i) cache.picturesByKey[SetKey(b.pictures[i])].push_back(i);
  cache.picturesIndexed = b.pictures.size();
}

}  // namespace

// Orders by lower case first, then by the exact bytes, so "a.jpg" comes before "B.jpg" and "A.jpg"
// comes before "a.jpg".
bool PicListLess(const std::string& a, const std::string& b) {
  const std::string la = platform::LowerCase(a), lb = platform::LowerCase(b);
  if (la != lb) return la < lb;  // std::string compares bytes as unsigned char
  return a < b;
}

std::string PicPageLotTarget(SiteBuild& b, const std::string& pictureName) {
  if (pictureName.empty()) return "";
  const char kind = platform::UpperCase(pictureName.substr(0, 1))[0];
  const std::string key = WithoutExtension(core::StripPicIndex(pictureName));
  // A lot picture's id follows its one-letter prefix; the other kinds have a three-character
  // prefix.
  if (kind == 'L') return LotTarget(b, key.substr(1));
  if (key.size() < 3) return "";
  const std::string id = key.substr(3);
  if (kind == 'O') {
    LotPartsCache& cache = LotParts(b);
    if (!cache.burialsIndexed) IndexBurials(cache);
    auto it = cache.burialLots.find(platform::UpperCase(platform::Trim(id)));
    return it == cache.burialLots.end() ? "" : LotTarget(b, it->second);
  }
  if (kind == 'M') {
    // lot id + "-" + grave id + "-" + n: the lot id may hold "-" itself, the
    // other two do not.
    const size_t n = id.rfind('-');
    // For "A-1-G2-3", n finds the last "-" and grave the one before it, which leaves lot "A-1". A
    // "-" at the start gives no lot.
    if (n == std::string::npos || n == 0) return "";
    const size_t grave = id.rfind('-', n - 1);
    if (grave == std::string::npos || grave == 0) return "";
    return LotTarget(b, id.substr(0, grave));
  }
  return "";
}

size_t WritePicPage(SiteBuild& b, size_t position) {
  if (position >= b.pictures.size()) return b.pictures.size();
  LotPartsCache& cache = LotParts(b);
  // Rebuilt when the list size changed or the map is empty.
  if (cache.picturesIndexed != b.pictures.size() || cache.picturesByKey.empty()) IndexPictures(b, cache);
  const std::string first = b.pictures[position];
  const std::string key = SetKey(first);
  size_t next = position + 1;
  while (next < b.pictures.size() && SetKey(b.pictures[next]) == key) ++next;
  // The insert fails when this set already has its page this build; next still moves past the run.
  if (!cache.picturePagesDone.insert(key).second) return next;

  // The set's pictures staged this build, wherever the list put them ...
  std::vector<std::string> members;
  for (size_t i : cache.picturesByKey[key]) members.push_back(b.pictures[i]);
  // ... and, on an incremental build, the ones an earlier upload sent.
  if (!b.settings.total) {
    std::vector<std::string> set;
    bool tooMany = false;
    core::CollectPicSetQuiet(WithoutExtension(core::StripPicIndex(first)), set, b.picListing, &tooMany);
    for (const std::string& name : set) {
      const std::string upper = platform::UpperCase(name);
      // Names are compared in upper case, so a picture staged this build under another spelling is
      // not listed twice.
      if (std::none_of(members.begin(), members.end(),
                       [&](const std::string& s) { return platform::UpperCase(s) == upper; }))
        members.push_back(name);
    }
  }
  // A stable sort keeps list order for names that PicListLess holds equal.
  std::stable_sort(members.begin(), members.end(), PicListLess);

  const std::string pageName = SetPageName(b.picListing, first);
  if (pageName.empty()) {
    b.report.Note("No picture page for " + first + ": no picture may have that name.");
    return next;
  }
  const char kind = platform::UpperCase(first.substr(0, 1))[0];
  const std::string target = PicPageLotTarget(b, first);

  WebPage page;
  WritePageHeader(page, 3, b.frame);
  WriteTopMenu(page, 3, b.frame);
  WriteMenuCell(page, "Help", "misc/helppics.htm", 3);
  WriteMenuCell(page, "Name List", "index.htm", 3);
  if (!target.empty()) WriteMenuCell(page, "Lot", target, 3);
  EndTopMenu(page);
  page.Line("<div" + HtmlAttr("align", "center") + " >");
  for (const std::string& name : members) {
    const std::string shown = WithoutExtension(name);
    std::string caption;
    // Captions drop the kind prefix: "L12.jpg" shows "LOT PICTURE 12". Marker captions carry no
    // id.
    if (kind == 'L') caption = "LOT PICTURE " + shown.substr(1);
    else if (kind == 'O') caption = "BURIAL ID PICTURE " + (shown.size() > 3 ? shown.substr(3) : std::string());
    else if (kind == 'M') caption = "MARKER PICTURE ";
    else caption = shown;
    page.Line("<br ><table  id=warntbl " + HtmlAttr("border", "10") + HtmlAttr("width", "300") +
              HtmlAttr("cellspacing", "0") + HtmlAttr("cellpadding", "0") + " >");
    page.Line("<tr><td>");
    page.Line("<p><center>" + HtmlText(caption) + "</center></p>");
    // The path starts with "../pics/" because picture pages are at level 3, one folder down.
    page.Line("<img" + HtmlAttr("border", "0") + HtmlAttr("src", "../pics/" + UrlSegment(name)) +
              HtmlAttr("width", "640") + "></img>");
    page.Line("</td></tr>");
    page.Line("</table>");
    // Counts the pictures placed on pages, not the pages.
    ++b.picPageCount;
  }
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  // A failure is reported and counted by the staging writer; the build goes on.
  StagePage(b, pf::JoinPath(b.paths.dspPicsDir, pageName), page);
  return next;
}

}  // namespace web
