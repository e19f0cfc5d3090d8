#include "web/logic/name_pages.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/markerpics.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/picture_copy.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

namespace {

// A cell's text escaped, on one line: a stored line break would otherwise
// break the row.
void AppendCell(std::string& out, const std::string& text) { AppendHtmlText(out, text, /*oneLine=*/true); }

std::string CellText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  AppendCell(out, s);
  return out;
}

// Two non-breaking blanks each side of the caption, as the name pages set
// their Help cell apart (the menu cell adds two more and escapes the rest).
const char* const kHelpCaption = "\xA0\xA0Help\xA0\xA0";

void WriteHeading(WebPage& page, const SiteBuild& b, const NameList& list) {
  page.Line("<div" + HtmlAttr("align", "center") + " >");
  page.Line("<big><b>" + HtmlText(platform::UpperCase(b.frame.cemeteryName) + " " + b.frame.siteKind) +
            "</br></b></big>");
  std::vector<NamePageRange> ranges;
  for (const NamePage& p : list.pages) ranges.push_back(p.letters);
  WriteLetterMenu(page, ranges);
}

void WriteColumnTitles(WebPage& page, const NameList& list) {
  page.Line("    <tr>");
  for (const std::string& title : list.titles) page.Line("      <td><p><b>" + CellText(title) + "</b></p></td>");
  page.Line("    </tr>");
}

// Bumped when the name pages or names-all.htm change their form: pages
// recorded by an older program are then made again.
constexpr std::int64_t kNamePageForm = 1;

// The link of a Lot cell: its lot page when the lot is in the range, the
// notice page when it is not; "" for a lot the map does not hold.
std::string LotTarget(const SiteBuild& b, const std::string& lot, bool* inRange) {
  *inRange = false;
  if (lot.empty()) return "";
  const core::StructureModelState& m = core::StructureModel();
  const int32_t row = core::FindStrucRcd(lot, "LOT");
  if (row <= 0 || size_t(row) >= m.StrucIds.size()) return "";
  const std::string& id = m.StrucIds[size_t(row)];
  if (!IsLotInRange(b.settings, id)) return "warn.htm";
  const std::string name = LotPageName(id);
  if (name.empty()) return "";
  *inRange = true;
  return "lots/" + UrlSegment(name);
}

// The link of a Burial Id cell: the picture page of the burial's set, or
// the notice page for a burial of a lot outside the range; "" without a
// picture, or for an id no picture may be named after.
std::string BurialTarget(SiteBuild& b, const std::string& burialId, bool lotFound, bool lotInRange) {
  if (burialId.empty() || !lotFound) return "";
  const std::string key = "OBT" + burialId;
  if (!core::PictureNameOk(key + ".jpg")) return "";
  const std::vector<std::string> set = PublishedPictureSet(b, key);
  if (set.empty()) return "";
  if (!lotInRange) return "warn.htm";
  const std::string page = PicPageName(set.front());
  if (page.empty()) return "";
  // The lot page copies the pictures of the burials in its grave cells; a
  // burial whose grave names no cell is on no lot page, and its link would
  // name a page the site never gets. Copied here too, once a build, as a
  // lot picture is: an incremental build sends only what changed.
  for (const std::string& name : set) StagePictureOnce(b, name, /*onlyWhenChanged=*/true);
  return "dsppics/" + UrlSegment(page);
}

// What the rows of a name page link to, worked out before the page is
// made: the page's digest holds them. The burials' changed pictures are
// staged on the way, whether the page is then made or not.
struct RowLinks {
  std::string lot, burial;
};

// The targets of the lots, by the Lot cell as trimmed: a lot holds several
// burials.
using LotTargets = std::unordered_map<std::string, std::pair<std::string, bool>>;

std::vector<RowLinks> PageLinks(SiteBuild& b, const NameList& list, size_t k, LotTargets& lots) {
  std::vector<RowLinks> links;
  if (k >= list.pages.size()) return links;
  const core::GrvColumns& c = list.cols;
  const bool burialShown = std::find(list.columns.begin(), list.columns.end(), c.BurialId) != list.columns.end();
  const NamePage& p = list.pages[k];
  const size_t end = std::min(list.entries.size(), size_t(p.first) + size_t(p.count));
  links.reserve(end - std::min(end, size_t(p.first)));
  for (size_t i = size_t(p.first); i < end; ++i) {
    const int32_t row = list.entries[i].row;
    RowLinks l;
    const std::string lot = platform::Trim(list.Cell(row, c.Lot));
    auto [at, isNew] = lots.try_emplace(lot);
    if (isNew) at->second.first = LotTarget(b, lot, &at->second.second);
    l.lot = at->second.first;
    if (burialShown)
      l.burial = BurialTarget(b, platform::Trim(list.Cell(row, c.BurialId)), !l.lot.empty(), at->second.second);
    links.push_back(std::move(l));
  }
  return links;
}

// A name list page down to its table's opening tag: frame, menus (the
// "Name List" item going to listPage), heading.
void WriteNameListTop(WebPage& page, const SiteBuild& b, const NameList& list, const char* listPage,
                      const char* border) {
  WritePageHeader(page, 2, b.frame);
  WriteTopMenu(page, 2, b.frame);
  WriteMenuCell(page, kHelpCaption, "misc/helpnames.htm", 2);
  WriteMenuCell(page, "Name List", listPage, 2);
  EndTopMenu(page);
  WriteHeading(page, b, list);
  page.Line("  <table" + HtmlAttr("border", border) + HtmlAttr("width", "80%") + HtmlAttr("cellspacing", "0") +
            HtmlAttr("cellpadding", "0") + " >");
}

// The page up to its rows: frame, menus, heading, column titles.
WebPage NamePageHead(const SiteBuild& b, const NameList& list) {
  WebPage page;
  WriteNameListTop(page, b, list, "index.htm", "6");
  WriteColumnTitles(page, list);
  return page;
}

// What the links of every row are worked out from, besides the row's own
// Lot and Burial Id cells: the map and the lot range (the build's
// fingerprint) and the burial pictures of the listed picture folder.
std::string LinkMakings(const SiteBuild& b) {
  PageDigest d("name page links");
  d.Add(b.fingerprint);
  const core::PicDirListing& l = b.picListing;
  for (auto it = l.From("OBT"); it != l.byKey.end() && it->first.compare(0, 3, "OBT") == 0; ++it)
    if (it->second >= 0 && size_t(it->second) < l.names.size()) d.Add(l.names[size_t(it->second)]);
  return d.Hex();
}

// Everything page k is made of: the writer's form, its head as written,
// what its links are worked out from, which columns it shows and which of
// them link, and each row's number, anchor and cells.
std::string NamePageDigest(const WebPage& head, const std::string& linkMakings, const NameList& list, size_t k) {
  PageDigest d("name page");
  d.Add(kNamePageForm);
  d.Add(head.Bytes());
  d.Add(linkMakings);
  const core::GrvColumns& c = list.cols;
  for (const int32_t col : list.columns) d.Add(std::int64_t(col));
  for (const int32_t col : {c.Last, c.Lot, c.BurialId}) d.Add(std::int64_t(col));
  if (k < list.pages.size()) {
    const NamePage& p = list.pages[k];
    const size_t end = std::min(list.entries.size(), size_t(p.first) + size_t(p.count));
    const std::string* previous = nullptr;
    for (size_t i = size_t(p.first); i < end; ++i) {
      const NameEntry& e = list.entries[i];
      d.Add(std::int64_t(e.row));
      d.Add(std::int64_t(!previous || *previous != e.key));
      previous = &e.key;
      for (const int32_t col : list.columns) d.Add(list.Cell(e.row, col));
    }
  }
  return d.Hex();
}

// The page from its head and its rows' links.
WebPage NamePageFrom(WebPage page, const NameList& list, size_t k, const std::vector<RowLinks>& links) {
  const core::GrvColumns& c = list.cols;
  if (k < list.pages.size()) {
    const NamePage& p = list.pages[k];
    const size_t end = std::min(list.entries.size(), size_t(p.first) + size_t(p.count));
    const std::string* previous = nullptr;
    std::string row;
    for (size_t i = size_t(p.first), n = 0; i < end && n < links.size(); ++i, ++n) {
      const NameEntry& e = list.entries[i];
      // One line of the page per row, its cells on lines of their own.
      row.clear();
      row += "    <tr>";
      const std::string& lotTarget = links[n].lot;
      for (const int32_t col : list.columns) {
        const std::string& t = list.Cell(e.row, col);
        std::string_view target;
        if (col == c.BurialId) target = links[n].burial;
        else if (col == c.Lot && !platform::TrimView(t).empty()) target = lotTarget;
        if (col == c.Last && (!previous || *previous != e.key)) {
          row += "\r\n      <td><p><a name=\"a";
          row += std::to_string(e.row);
          row += "\">";
          if (t.empty()) row += "&nbsp;";
          else AppendCell(row, t);
          row += "</a></p></td>";
        } else if (!target.empty() && !platform::TrimView(t).empty()) {
          row += "\r\n      <td><p>";
          row += HtmlLink(std::string(target), platform::Trim(t));
          row += "</p></td>";
        } else {
          row += "\r\n      <td><p>";
          if (t.empty()) row += "&nbsp;";
          else AppendCell(row, t);
          row += "</p></td>";
        }
      }
      previous = &e.key;
      row += "\r\n    </tr>";
      page.Line(row);
    }
  }
  page.Line("  </table>");
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  return page;
}

}  // namespace

std::vector<int32_t> PublishedColumns(const core::TableGrid& report, const core::GrvColumns& c, bool funeralDirector,
                                      bool memo) {
  const int32_t shown[] = {c.First,     c.Last, c.Lot, c.Grave, c.BirthDate, c.DeathDate,
                           c.BurialDate, c.Age,  c.Crm, c.Vet,   c.BurialId};
  std::vector<int32_t> cols;
  const int32_t from = std::max<int32_t>(report.FixedCols, 2);
  for (int32_t col = from; col < report.Cols(); ++col) {
    const bool listed = std::find(std::begin(shown), std::end(shown), col) != std::end(shown);
    if ((listed && report.ColWidth(col) > 0) || (funeralDirector && col == c.Fun) || (memo && col == c.Memo))
      cols.push_back(col);
  }
  return cols;
}

char NameLetter(const std::string& last) {
  const std::string up = platform::UpperCase(last.substr(0, 1));
  const unsigned char ch = up.empty() ? 0 : static_cast<unsigned char>(up[0]);
  if (ch < 'A') return 'A';
  if (ch > 'Z') return 'Z';
  return char(ch);
}

core::CellText NameList::Cell(int32_t row, int32_t col) const {
  if (report && col > 0 && col < report->Cols() && row > 0 && row < report->Rows()) return report->Text(row, col);
  return {};
}

NameList TakeNameList(const core::TableGrid& report, const core::GrvColumns& c, const std::vector<int32_t>& columns) {
  NameList list;
  list.columns = columns;
  list.report = &report;
  list.cols = c;
  for (int32_t col : columns)
    list.titles.push_back(report.Rows() > 5 && col < report.Cols() ? report.Text(5, col) : std::string());
  list.gravesShown = core::GetTableName(report) == "grv";
  std::vector<NameEntry> taken;
  std::vector<std::string> firstKeys;
  if (list.gravesShown && c.Typ > 0 && c.Typ < report.Cols()) {
    for (int32_t row = core::kFirstRecordRow; row < report.Rows(); ++row) {
      if (report.RowHeight(row) <= 0) continue;
      const std::string& typ = report.Text(row, c.Typ);
      if (platform::UpperCase(platform::Trim(typ)) != "B") continue;
      const std::string& last = list.Cell(row, c.Last);
      taken.push_back({row, NameLetter(last), platform::UpperCase(platform::Trim(last))});
      firstKeys.push_back(platform::UpperCase(platform::Trim(list.Cell(row, c.First))));
    }
  }
  std::vector<size_t> order(taken.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // By letter first, so that a page's letters rise even for names that file
  // under A or Z by their first character; then last and first name; rows
  // keep their order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const NameEntry& x = taken[a];
    const NameEntry& y = taken[b];
    if (x.letter != y.letter) return x.letter < y.letter;
    if (x.key != y.key) return x.key < y.key;
    if (firstKeys[a] != firstKeys[b]) return firstKeys[a] < firstKeys[b];
    return x.row < y.row;
  });
  list.entries.reserve(taken.size());
  for (size_t i : order) list.entries.push_back(std::move(taken[i]));
  return list;
}

void PartitionNamePages(NameList& list, int32_t pageSize) {
  list.pages.clear();
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const char letter = list.entries[i].letter;
    if (list.pages.empty()) list.pages.push_back({{"A", "A"}, int32_t(i), 0});
    NamePage* page = &list.pages.back();
    if (page->count < pageSize) {
      page->letters.lastLetter = std::string(1, letter);
    } else if (std::string(1, letter) != page->letters.lastLetter) {
      page->letters.lastLetter = std::string(1, char(letter - 1));
      list.pages.push_back({{std::string(1, letter), std::string(1, letter)}, int32_t(i), 0});
      page = &list.pages.back();
    }
    ++page->count;
  }
  if (list.pages.empty()) list.pages.push_back({{"A", "A"}, 0, 0});
  list.pages.back().letters.lastLetter = "Z";
}

std::string NamePageFile(const NameList& list, size_t page) {
  if (page == 0 || page >= list.pages.size()) return "index.htm";
  return "names-" + platform::LowerCase(list.pages[page].letters.firstLetter) + ".htm";
}

WebPage NamePageContent(SiteBuild& b, const NameList& list, size_t k) {
  LotTargets lots;
  return NamePageFrom(NamePageHead(b, list), list, k, PageLinks(b, list, k, lots));
}

WebPage AllNamesPageContent(const SiteBuild& b, const NameList& list) {
  WebPage page;
  WriteNameListTop(page, b, list, "names-all.htm", "2");
  page.Line("    <tr><td><p>");
  std::string line;
  size_t k = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const NameEntry& e = list.entries[i];
    while (k + 1 < list.pages.size() && size_t(list.pages[k + 1].first) <= i) ++k;
    if (i == 0 || list.entries[i - 1].key != e.key) {
      const std::string target = NamePageFile(list, k) + "#a" + std::to_string(e.row);
      line += "<a href=" + QuoteText(target) + "> <br /><big>";
      AppendCell(line, list.Cell(e.row, list.cols.Last));
      line += "</big> </a>";
    }
    line += ", ";
    AppendCell(line, list.Cell(e.row, list.cols.First));
  }
  page.Line(line);
  page.Line("    </p></td></tr>");
  page.Line("  </table>");
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  return page;
}

void WriteAllNamesPage(SiteBuild& b, const NameList& list) {
  // Told by its bytes: the page is hardly larger than what it is made of.
  const std::string name = "names-all.htm";
  const WebPage page = AllNamesPageContent(b, list);
  PageDigest d(name);
  d.Add(page.Bytes());
  const std::string digest = d.Hex();
  if (PageStillSent(b, name, digest)) return;
  if (!StagePage(b, pf::JoinPath(b.paths.rootDir, name), page)) return;
  RecordPage(b, name, digest);
  ++b.nameFileCount;
}

void WriteNamePages(SiteBuild& b) {
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  NameList list = TakeNameList(report, c, PublishedColumns(report, c, b.settings.funeralDirector, b.settings.memo));
  PartitionNamePages(list, b.namePageSize);
  if (!list.gravesShown)
    b.report.Note("The select table does not show the grave table: the name pages list nobody.");
  // Each page is made only when what it is made of changed since the
  // server got it (PageStillSent).
  const WebPage head = NamePageHead(b, list);
  const std::string linkMakings = LinkMakings(b);
  // A page left out still has the burial pictures it links copied when
  // they changed since the mark: worked out only when some picture did.
  const bool picturesChanged = !b.picturesChanged || *b.picturesChanged;
  LotTargets lots;
  for (size_t k = 0; k < list.pages.size(); ++k) {
    const std::string name = NamePageFile(list, k);
    const std::string digest = NamePageDigest(head, linkMakings, list, k);
    if (PageStillSent(b, name, digest)) {
      if (picturesChanged) PageLinks(b, list, k, lots);
      continue;
    }
    const std::vector<RowLinks> links = PageLinks(b, list, k, lots);
    if (!StagePage(b, pf::JoinPath(b.paths.rootDir, name), NamePageFrom(head, list, k, links))) {
      b.report.Note("The name pages were not all written.");
      return;
    }
    RecordPage(b, name, digest);
    ++b.nameFileCount;
  }
  WriteAllNamesPage(b, list);
}

}  // namespace web
