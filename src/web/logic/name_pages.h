#pragma once
// The name pages of the web site: everybody buried, in name order, split
// into pages by the first letter of the last name (index.htm, names-b.htm,
// ...), and names-all.htm with every last name once.
//
// Everything is read from one private list taken when the writer starts:
// the select table's shown burial rows, sorted by the upper-cased last then
// first name in the filing order of platform/collation.h (ties by row). The
// pages, their anchors ("a" + row) and names-all.htm all keep to the list,
// so no name is lost or doubled and every anchor is on the page that is
// linked, however the user left the table sorted. The writer does not
// yield until its last page is staged, so the table cannot change under
// the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/colmaps.h"
#include "core/tablegrid.h"
#include "web/logic/page_frame.h"

namespace web {

struct SiteBuild;
struct BuildSettings;

// One shown burial row of the select table, as the build took it.
struct NameEntry {
  int32_t row = 0;                 // its row in the select table: anchor "a" + row
  char letter = 'A';               // platform::NameLetter of the last name
  std::string key;                 // the last name trimmed and upper-cased: rows of one key are one name
};

// One name page: the letters it covers and its part of the list.
struct NamePage {
  NamePageRange letters;
  int32_t first = 0;  // index of its first entry in the list
  int32_t count = 0;
};

struct NameList {
  std::vector<int32_t> columns;    // the published columns of the select table, left to right
  std::vector<std::string> titles; // their titles (ColumnTitle)
  std::vector<NameEntry> entries;  // in name order
  std::vector<NamePage> pages;     // at least one: A to Z
  bool gravesShown = false;        // the select table holds the grave table
  const core::TableGrid* report = nullptr;  // the select table the rows are of
  core::GrvColumns cols;                    // its columns
  // A cell of the select table ("" for a column it lacks).
  core::CellText Cell(int32_t row, int32_t col) const;
};

// The columns a name page publishes: of First, Last, Lot, Grave, Birth,
// Death and Burial Date, Age, Crm, Vet and Burial Id those the select table
// shows (width above 0), plus Fun and Memo when asked for; left to right.
std::vector<int32_t> PublishedColumns(const core::TableGrid& report, const core::GrvColumns& c, bool funeralDirector,
                                      bool memo);

// A column's title on the name pages: its header lines (rows 3 to 5 of
// the select table) that are not empty, joined by a blank ("Birth Date").
std::string ColumnTitle(const core::TableGrid& report, int32_t col);

// The shown burial rows (type "B", height above 0) of the select table in
// name order; the pages publish the columns given.
NameList TakeNameList(const core::TableGrid& report, const core::GrvColumns& c, const std::vector<int32_t>& columns);

// Splits the list into pages: a page takes at least pageSize names, then
// grows until the letter changes; the pages cover A to Z without a gap and
// a letter never spans two pages. An empty list gives one page, A to Z.
void PartitionNamePages(NameList& list, int32_t pageSize);

// "index.htm" for page 0, else "names-" + its first letter in lower case + ".htm".
std::string NamePageFile(const NameList& list, size_t page);

// The pages in memory (the build writes them through the staging writer).
WebPage NamePageContent(SiteBuild& b, const NameList& list, size_t page);
WebPage AllNamesPageContent(const SiteBuild& b, const NameList& list);

// The writers: the name pages, then names-all.htm.
void WriteNamePages(SiteBuild& b);
void WriteAllNamesPage(SiteBuild& b, const NameList& list);

}  // namespace web
