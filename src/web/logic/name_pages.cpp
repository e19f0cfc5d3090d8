#include "web/logic/name_pages.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/markerpics.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/picture_copy.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

namespace {

// A cell's text escaped, on one line: a stored line break would otherwise
// break the row.
void AppendCell(std::string& out, std::string_view text) { AppendHtmlText(out, text, /*oneLine=*/true); }

std::string CellText(std::string_view s) {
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
constexpr std::int64_t kNamePageForm = 2;  // 2: the rows go into the digest in table order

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

// Everything each page is made of, one digest a page: the writer's form,
// the digest of its head as written, what its links are worked out from,
// which columns it shows and which of them link, and for each of its rows
// its place on the page, its number, whether it shows its name (the first
// row of a name on the page: the anchor) and its cells.
//
// The rows go in in the order of the select table, each into its page's
// digest: the table is read once from front to back. In name order its
// cells lie all over memory, and reading them so took most of the time of
// the digests, which every build makes for every page. The places keep the
// order of the rows on the page in the digest.
std::vector<std::string> NamePageDigests(const WebPage& head, const std::string& linkMakings, const NameList& list) {
  PageDigest headDigest("name page head");
  headDigest.Add(head.Bytes());
  const std::string headHex = headDigest.Hex();
  const core::GrvColumns& c = list.cols;
  std::vector<std::unique_ptr<PageDigest>> digests;
  digests.reserve(list.pages.size());
  for (size_t k = 0; k < list.pages.size(); ++k) {
    PageDigest& d = *digests.emplace_back(std::make_unique<PageDigest>("name page"));
    d.Add(kNamePageForm);
    d.Add(headHex);
    d.Add(linkMakings);
    for (const int32_t col : list.columns) d.Add(std::int64_t(col));
    for (const int32_t col : {c.Last, c.Lot, c.BurialId}) d.Add(std::int64_t(col));
  }
  // Each listed entry's page and place; the entries of a row chained (a
  // row is listed once, but the walk does not count on it).
  struct Place {
    int32_t page = -1, at = 0;
    bool named = false;
    int32_t next = -1;  // the next entry of the same row
  };
  std::vector<Place> places(list.entries.size());
  int32_t lastRow = -1;
  for (size_t k = 0; k < list.pages.size(); ++k) {
    const NamePage& p = list.pages[k];
    const size_t begin = std::min(list.entries.size(), size_t(std::max(p.first, 0)));
    const size_t end = std::min(list.entries.size(), begin + size_t(std::max(p.count, 0)));
    const std::string* previous = nullptr;
    for (size_t i = begin; i < end; ++i) {
      const NameEntry& e = list.entries[i];
      places[i].page = int32_t(k);
      places[i].at = int32_t(i - begin);
      places[i].named = !previous || *previous != e.key;
      previous = &e.key;
      lastRow = std::max(lastRow, e.row);
    }
  }
  std::vector<int32_t> firstOfRow(size_t(lastRow + 1), -1);
  for (size_t i = list.entries.size(); i-- > 0;) {
    const int32_t row = list.entries[i].row;
    if (places[i].page < 0 || row < 0) continue;
    places[i].next = firstOfRow[size_t(row)];
    firstOfRow[size_t(row)] = int32_t(i);
  }
  for (int32_t row = 0; row <= lastRow; ++row)
    for (int32_t i = firstOfRow[size_t(row)]; i >= 0; i = places[size_t(i)].next) {
      const Place& at = places[size_t(i)];
      PageDigest& d = *digests[size_t(at.page)];
      d.Add(std::int64_t(at.at));
      d.Add(std::int64_t(row));
      d.Add(std::int64_t(at.named));
      for (const int32_t col : list.columns) d.Add(list.Cell(row, col));
    }
  std::vector<std::string> hex;
  hex.reserve(digests.size());
  for (const auto& d : digests) hex.push_back(d->Hex());
  return hex;
}

// The page from its head and its rows' links.
WebPage NamePageFrom(WebPage page, const NameList& list, size_t k, const std::vector<RowLinks>& links) {
  const core::GrvColumns& c = list.cols;
  if (k < list.pages.size()) {
    const NamePage& p = list.pages[k];
    // About 40 bytes a cell, besides the text.
    page.Reserve(page.Bytes().size() + size_t(std::max(p.count, 0)) * (list.columns.size() * 40 + 32));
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
        const core::CellText t = list.Cell(e.row, col);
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

core::CellText NameList::Cell(int32_t row, int32_t col) const {
  if (report && col > 0 && col < report->Cols() && row > 0 && row < report->Rows()) return report->Text(row, col);
  return {};
}

std::string ColumnTitle(const core::TableGrid& report, int32_t col) {
  // Birth, Death and Burial Date share their last header line: the title
  // takes every line, "Birth Date".
  std::string title;
  if (col < 0 || col >= report.Cols()) return title;
  for (int32_t row = 3; row <= 5 && row < report.Rows(); ++row) {
    const std::string_view line = platform::TrimView(report.Text(row, col));
    if (line.empty()) continue;
    if (!title.empty()) title += ' ';
    title += line;
  }
  return title;
}

NameList TakeNameList(const core::TableGrid& report, const core::GrvColumns& c, const std::vector<int32_t>& columns) {
  NameList list;
  list.columns = columns;
  list.report = &report;
  list.cols = c;
  for (int32_t col : columns) list.titles.push_back(ColumnTitle(report, col));
  list.gravesShown = core::GetTableName(report) == "grv";
  std::vector<NameEntry> taken;
  // The first names' keys, only for the order: one buffer holds them all.
  std::string firstKeys;
  std::vector<std::pair<uint32_t, uint32_t>> firstAt;  // offset and length in firstKeys
  // Every build takes the list whole, whatever changed: each cell is read
  // in place and the keys made without passing through a copy.
  auto keyOf = [](std::string_view cell) {
    std::string key(platform::TrimView(cell));
    platform::UpperCaseInPlace(key);
    return key;
  };
  if (list.gravesShown && c.Typ > 0 && c.Typ < report.Cols()) {
    taken.reserve(size_t(report.Rows()));
    firstAt.reserve(size_t(report.Rows()));
    for (int32_t row = core::kFirstRecordRow; row < report.Rows(); ++row) {
      if (report.RowHeight(row) <= 0) continue;
      // "B" in either case, spaces around it or not (only "b" upper-cases to "B").
      const std::string_view typ = platform::TrimView(report.Text(row, c.Typ));
      if (typ.size() != 1 || (typ[0] != 'B' && typ[0] != 'b')) continue;
      const core::CellText last = list.Cell(row, c.Last);
      taken.push_back({row, platform::NameLetter(last), keyOf(last)});
      const std::string first = keyOf(list.Cell(row, c.First));
      firstAt.emplace_back(uint32_t(firstKeys.size()), uint32_t(first.size()));
      firstKeys += first;
    }
  }
  // By letter first, so that a page's letters rise even for names that file
  // under A or Z by their first character; then last and first name; rows
  // keep their order. The names are ranked first, each distinct one once
  // (a cemetery has many burials of one name), so that the list itself is
  // sorted by numbers that order as the names do.
  auto ranks = [](size_t n, const auto& keyAt) {
    std::unordered_map<std::string_view, uint32_t> seen;
    seen.reserve(n);
    std::vector<std::string_view> names;
    std::vector<uint32_t> rank(n);
    for (size_t i = 0; i < n; ++i) {
      const auto [it, isNew] = seen.try_emplace(keyAt(i), uint32_t(names.size()));
      if (isNew) names.push_back(it->first);
      rank[i] = it->second;
    }
    // A name sorts by its letters with their accents taken off (an
    // accented Eluard between Edwards and Evans), then, to tell the two
    // Eluards apart, by itself. Most names have no accent: only the others
    // get a form of their own.
    std::vector<std::string> folded(names.size());
    for (size_t i = 0; i < names.size(); ++i)
      if (platform::HasCollationLetters(names[i])) folded[i] = platform::NameSortForm(names[i]);
    auto formOf = [&](uint32_t i) { return folded[i].empty() ? names[i] : std::string_view(folded[i]); };
    std::vector<uint32_t> byName(names.size());
    std::iota(byName.begin(), byName.end(), uint32_t(0));
    std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) {
      return platform::CompareNames(formOf(a), names[a], formOf(b), names[b]) < 0;
    });
    std::vector<uint32_t> rankOf(names.size());
    for (size_t r = 0; r < byName.size(); ++r) rankOf[byName[r]] = uint32_t(r);
    for (uint32_t& r : rank) r = rankOf[r];
    return rank;
  };
  const std::vector<uint32_t> lastRank =
      ranks(taken.size(), [&](size_t i) { return std::string_view(taken[i].key); });
  const std::vector<uint32_t> firstRank = ranks(taken.size(), [&](size_t i) {
    return std::string_view(firstKeys).substr(firstAt[i].first, firstAt[i].second);
  });
  // The entries were taken in row order: their places order them as their
  // rows do.
  struct Sorted {
    std::uint64_t letterAndLast, firstAndPlace;
  };
  std::vector<Sorted> order(taken.size());
  for (size_t i = 0; i < taken.size(); ++i)
    order[i] = {std::uint64_t(static_cast<unsigned char>(taken[i].letter)) << 32 | lastRank[i],
                std::uint64_t(firstRank[i]) << 32 | uint32_t(i)};
  std::stable_sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) {
    if (a.letterAndLast != b.letterAndLast) return a.letterAndLast < b.letterAndLast;
    return a.firstAndPlace < b.firstAndPlace;
  });
  list.entries.reserve(taken.size());
  for (const Sorted& o : order) list.entries.push_back(std::move(taken[size_t(o.firstAndPlace & 0xFFFFFFFFu)]));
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
  // The whole list is one line, put together in place: room for it at
  // once, the pages' file names made once.
  std::vector<std::string> files;
  files.reserve(list.pages.size());
  for (size_t k = 0; k < list.pages.size(); ++k) files.push_back(NamePageFile(list, k));
  std::string line;
  line.reserve(list.entries.size() * 40);
  size_t k = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const NameEntry& e = list.entries[i];
    while (k + 1 < list.pages.size() && size_t(list.pages[k + 1].first) <= i) ++k;
    if (i == 0 || list.entries[i - 1].key != e.key) {
      // <a href="names-b.htm#a123"> <br /><big>
      line += "<a href=\"";
      line += k < files.size() ? files[k] : NamePageFile(list, k);
      line += "#a";
      char digits[16];
      line.append(digits, std::to_chars(digits, digits + sizeof digits, e.row).ptr);
      line += "\"> <br /><big>";
      AppendCell(line, list.Cell(e.row, list.cols.Last));
      line += "</big> </a>";
    }
    line += ", ";
    AppendCell(line, list.Cell(e.row, list.cols.First));
  }
  page.Reserve(page.Bytes().size() + line.size() + 256);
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
  const std::vector<std::string> digests = NamePageDigests(head, linkMakings, list);
  for (size_t k = 0; k < list.pages.size() && k < digests.size(); ++k) {
    const std::string name = NamePageFile(list, k);
    const std::string& digest = digests[k];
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
