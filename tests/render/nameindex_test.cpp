#include "render/nameindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/find_state.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/drawmap.h"
#include "support/struc_fixture.h"

using platform::RecordingSurface;
using render::IndexLine;
using render::NameIndexLayout;
using render::NameIndexPage;

namespace {

struct Person {
  std::string last, first, lot, grave = "1", typ = "B", death = "", burial = "";
};

// A cemetery with section 1 (block A with lot A1, and lot S1 placed in the
// section itself) and section 2 (block B with lot B1), an IDX record, and a
// grave table whose Last column stands left of First.
class NameIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().ScreenDpiX = core::StartUpValues().ScreenDpiY = 96;
    s_.emplace();
    idx = s_->Add("IDX", "1", s_->map, "", 0, 0, 600, 720);
    cem = s_->Add("CEM", "1", s_->map, "", 0, 0, 400, 200);
    sec1 = s_->Add("SEC", "1", cem, "", 0, 0, 200, 200);
    blkA = s_->Add("BLK", "A", sec1, "", 0, 0, 100, 100);
    const int32_t lty = s_->AddLotType("D", 2, 2, "/1/2/3/4/");
    s_->AddLot("A1", blkA, lty);
    s_->AddLot("S1", sec1, lty);
    sec2 = s_->Add("SEC", "2", cem, "", 200, 0, 200, 200);
    blkB = s_->Add("BLK", "B", sec2, "", 0, 0, 100, 100);
    s_->AddLot("B1", blkB, lty);
    s_->Build();

    grid = &core::NewTableGrid("grv");
    static const char* const kTitles[] = {"Last", "First", "Lot", "Grave", "Typ", "Death Date", "Burial Date"};
    grid->SetText(5, 2, kTitles[0]);
    for (size_t i = 1; i < std::size(kTitles); ++i) core::InsertColumn(*grid, grid->Cols(), kTitles[i], "T", 8);
    auto& c = core::Tables().GrvCols;
    c.Last = 2, c.First = 3, c.Lot = 4, c.Grave = 5, c.Typ = 6, c.DeathDate = 7, c.BurialDate = 8;
    core::Tables().GrvGrid = grid;
    core::Options().CemeteryName = "Sample Hill";
    core::Options().IdxCemPos = 10;
  }
  void TearDown() override { core::ResetAllState(); }

  int32_t Add(const Person& p) {
    std::vector<std::string> cells(size_t(grid->Cols()));
    cells[0] = "Dxxxxx";
    cells[1] = std::to_string(grid->Rows());
    cells[2] = p.last, cells[3] = p.first, cells[4] = p.lot, cells[5] = p.grave, cells[6] = p.typ,
    cells[7] = p.death, cells[8] = p.burial;
    grid->AppendRow(std::move(cells), core::TableGrid::kDefaultRowHeight);
    return grid->Rows() - 1;
  }

  // Three columns of 60 lines, 200 by 12 units, no inset, the legend at the
  // foot of the last column.
  static NameIndexLayout Page(int32_t scope) {
    NameIndexLayout l;
    l.IdxAreaWidth = 600, l.IdxAreaHeight = 720;
    l.IdxScopeRcd = scope;
    l.IdxColumns = 3, l.IdxLinesPerColumn = 60, l.IdxColumnWidth = 200, l.IdxLineHeight = 12;
    l.IdxInsetTopLine = -4, l.IdxInsetBottomLine = -4, l.IdxInsetLeftCol = 4, l.IdxInsetRightCol = 2;
    render::ChooseIndexStart(l);
    render::PlaceIndexLegend(l);
    return l;
  }

  // Draws the IDX record onto the surface over the scale window given.
  void Draw(platform::Surface& t, float x1, float y1, float x2, float y2,
            const render::DrawRequest& switches = {}) {
    render::DrawRequest r = switches;
    r.Surface = &t;
    render::DrawMap(r, x1, y1, x2, y2, idx);
  }
  // The name lines printed: text by its top-left corner.
  static std::vector<std::string> Texts(const RecordingSurface& t) {
    std::vector<std::string> out;
    for (const auto& c : t.Calls("Print")) out.push_back(c.text);
    return out;
  }

  std::optional<struc_test::StrucBuilder> s_;
  core::TableGrid* grid = nullptr;
  int32_t idx = 0, cem = 0, sec1 = 0, blkA = 0, sec2 = 0, blkB = 0;
};

// Every column starts with its header on screen line 4 and takes names on
// screen lines 5 to 59; in the legend's column they stop above it.
TEST_F(NameIndexTest, LinesFlowDownTheColumnsAndStopAboveTheLegend) {
  for (int i = 0; i < 200; ++i) Add({"N" + std::to_string(1000 + i), "A", "A1"});
  core::Options().IdxExtraLines = 0;
  const NameIndexLayout l = Page(cem);
  EXPECT_EQ(l.IdxLegendCol, 2);
  EXPECT_EQ(l.IdxLegendLine, 41);
  const std::vector<IndexLine> lines = render::FlowIndexLines(l, *grid);
  std::map<int32_t, std::pair<int32_t, int32_t>> names;  // column -> first, last cursor line
  for (const IndexLine& line : lines) {
    if (line.What == IndexLine::Kind::Header) {
      EXPECT_EQ(line.Line, 0) << "column " << line.Col;
      continue;
    }
    EXPECT_EQ(line.What, IndexLine::Kind::Name) << "no room is left for blank lines";
    auto [it, fresh] = names.try_emplace(line.Col, line.Line, line.Line);
    if (!fresh) it->second.second = line.Line;
  }
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], std::make_pair(1, 55));
  EXPECT_EQ(names[1], std::make_pair(1, 55));
  EXPECT_EQ(names[2], std::make_pair(1, 36));  // cursor line 37 = legend line 41 - 4
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const IndexLine& x) { return x.What == IndexLine::Kind::Name; }),
            55 + 55 + 36);
}

// A name row above 30,000 is a name like any other; blank lines are lines
// of their own.
TEST_F(NameIndexTest, RowsAbove30000AreListedAndBlankLinesFillThePage) {
  for (int i = 0; i < 30010; ++i) Add({"N", "A", "A1"});
  NameIndexLayout l = Page(cem);
  l.IdxColumns = 600, l.IdxLinesPerColumn = 60;  // room for them all
  render::PlaceIndexLegend(l);
  core::Options().IdxExtraLines = 3;
  const std::vector<IndexLine> lines = render::FlowIndexLines(l, *grid);
  const int32_t row = core::kFirstRecordRow + 30005;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const IndexLine& x) {
    return x.What == IndexLine::Kind::Name && x.Row == row;
  }));
  const auto blanks = std::count_if(lines.begin(), lines.end(), [](const IndexLine& x) { return x.What == IndexLine::Kind::Blank; });
  EXPECT_EQ(blanks, 3 + 2 * 60);

  // A damaged layout whose inset ends above its top still ends.
  l.IdxColumns = 2, l.IdxInsetLeftCol = 0, l.IdxInsetRightCol = 0, l.IdxInsetTopLine = 0, l.IdxInsetBottomLine = -1;
  const std::vector<IndexLine> damaged = render::FlowIndexLines(l, *grid);
  EXPECT_TRUE(std::all_of(damaged.begin(), damaged.end(), [](const IndexLine& x) { return x.Line >= 0 && x.Col < 2; }));
  EXPECT_EQ(damaged.front().What, IndexLine::Kind::Header);
}

TEST_F(NameIndexTest, TypesAndScopeDecideWhichRowsAreListed) {
  NameIndexPage().Layout.IdxScopeRcd = cem;
  core::Options().NameIndexOpts = "BO";
  std::map<std::string, int32_t> byTyp;
  for (const char* t : {"B", "O", "R", "C", ""}) byTyp[t] = Add({"X", "Y", "A1", "1", t});
  for (const auto& [typ, row] : byTyp)
    EXPECT_EQ(render::NameInIndexScope(*grid, row), typ == "B" || typ == "O" || typ.empty()) << "typ " << typ;
  core::Options().NameIndexOpts = "";
  for (const auto& [typ, row] : byTyp) EXPECT_FALSE(render::NameInIndexScope(*grid, row)) << "typ " << typ;

  core::Options().NameIndexOpts = "BORC";
  const int32_t deleted = Add({"X", "Y", "A1"});
  core::DeleteRow(*grid, deleted);
  grid->RowHeight(deleted) = 0;
  EXPECT_FALSE(render::NameInIndexScope(*grid, deleted));

  const int32_t inBlock = Add({"X", "Y", "a1"}), inSection = Add({"X", "Y", "S1"}), unknown = Add({"X", "Y", "Z9"}),
                elsewhere = Add({"X", "Y", "B1"});
  NameIndexPage().Layout.IdxScopeRcd = sec1;
  EXPECT_TRUE(render::NameInIndexScope(*grid, inBlock));
  EXPECT_TRUE(render::NameInIndexScope(*grid, inSection));
  EXPECT_FALSE(render::NameInIndexScope(*grid, unknown));
  EXPECT_FALSE(render::NameInIndexScope(*grid, elsewhere));
  NameIndexPage().Layout.IdxScopeRcd = blkA;
  EXPECT_TRUE(render::NameInIndexScope(*grid, inBlock));
  EXPECT_FALSE(render::NameInIndexScope(*grid, inSection));
  NameIndexPage().Layout.IdxScopeRcd = cem;
  EXPECT_TRUE(render::NameInIndexScope(*grid, unknown));
}

TEST_F(NameIndexTest, TypePartAndGraveText) {
  core::Options().ShowBurialDateCol = true;
  EXPECT_EQ(render::IndexTypePart(*grid, Add({"X", "Y", "A1", "1", "O", "03/12/1950"})), "(O)");
  EXPECT_EQ(render::IndexTypePart(*grid, Add({"X", "Y", "A1", "1", "B", "03/12/1950"})), "(1950)");
  const int32_t burialOnly = Add({"X", "Y", "A1", "1", "B", "", "4/2/1951"});
  EXPECT_EQ(render::IndexTypePart(*grid, burialOnly), "(1951)");
  core::Options().ShowBurialDateCol = false;
  EXPECT_EQ(render::IndexTypePart(*grid, burialOnly), "(????" ")");
  EXPECT_EQ(render::IndexTypePart(*grid, Add({"X", "Y", "A1", "1", "B"})), "(????" ")");

  const std::vector<std::pair<std::string, std::string>> graves = {
      {"12-14", "12 "}, {"1-3", "1 "}, {"7?", "7?"}, {"?", "?"}, {"101", "101 "}, {"3?-4", "3?"}};
  for (const auto& [grave, want] : graves) EXPECT_EQ(render::IndexGraveText(grave), want) << grave;
}

TEST_F(NameIndexTest, HeaderLinesForTheSizing) {
  struct Case {
    int pos, top, left, right, want;
  };
  // N = 4, P = 60, the inset's bottom at line 20 leaves room below it.
  const std::vector<Case> cases = {{5, 3, 1, 2, 22}, {10, -4, 5, 3, 20}, {3, -4, 2, 3, 12}, {1, -4, 0, 3, 20},
                                   {1, -4, 0, 1, 12}};
  for (const Case& c : cases) {
    core::Options().IdxCemPos = c.pos;
    NameIndexLayout l;
    l.IdxColumns = 4, l.IdxLinesPerColumn = 60;
    l.IdxInsetTopLine = c.top, l.IdxInsetLeftCol = c.left, l.IdxInsetRightCol = c.right, l.IdxInsetBottomLine = 20;
    render::CountIndexHeaderLines(l);
    EXPECT_EQ(l.IdxHeaderLines, c.want) << "pos " << c.pos << " top " << c.top << " left " << c.left;
  }
}

TEST_F(NameIndexTest, LegendPlace) {
  struct Case {
    int pos, top, bottom, left;
    int32_t col, line;
    bool forced;
  };
  // N = 4, P = 60; every inset reaches the last column.
  const std::vector<Case> cases = {
      {10, -4, -4, 5, 3, 41, false},  // no inset: the foot of the last column
      {6, 23, 40, 3, 3, 8, false},    // room above the inset
      {6, 10, 39, 3, 0, 41, false},   // P - B = 21: the foot of the first column
      {2, -4, 39, 0, 3, 41, true},    // a full-width inset, P - B = 21
      {9, 10, 30, 3, 3, 41, false},   // 26 lines below the inset
  };
  for (const Case& c : cases) {
    core::Options().IdxCemPos = c.pos;
    NameIndexLayout l;
    l.IdxColumns = 4, l.IdxLinesPerColumn = 60;
    l.IdxInsetTopLine = c.top, l.IdxInsetBottomLine = c.bottom, l.IdxInsetLeftCol = c.left, l.IdxInsetRightCol = 3;
    render::PlaceIndexLegend(l);
    EXPECT_EQ(std::make_tuple(l.IdxLegendCol, l.IdxLegendLine, l.LegendForced), std::make_tuple(c.col, c.line, c.forced))
        << "pos " << c.pos << " top " << c.top;
  }
}

// The page drawn: title, headers, names sorted by last name with their
// right parts in their column, and the legend.
TEST_F(NameIndexTest, PageShowsTitleHeadersNamesAndLegend) {
  Add({"ZED", "AMY", "A1", "7?"});
  Add({"ABLE", "BOB", "12345A", "12-14", "O"});
  Add({"MOSS", "CY", "S1", "101"});
  NameIndexPage().Layout = Page(cem);
  core::Finds().StoredFind.State = core::kFindReady;
  RecordingSurface t(600, 720);
  Draw(t, 0, 0, 600, 720);

  const std::vector<std::string> texts = Texts(t);
  EXPECT_EQ(texts.front(), "NAME INDEX FOR SAMPLE HILL CEMETERY");
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished) << "the rows a find-next would walk moved";
  EXPECT_EQ(render::IndexTitle(Page(sec1)), "NAME INDEX FOR SAMPLE HILL CEMETERY SECTION 1");
  // The select table holds the sorted copy (after the table's free row).
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  EXPECT_EQ(report.Text(8, 2) + report.Text(9, 2) + report.Text(10, 2), "ABLEMOSSZED");
  EXPECT_EQ(NameIndexPage().NameIndexGridLoaded, -1);
  // Each name line: " " + name, then type and lot each at its own x.
  std::vector<RecordingSurface::Call> calls = t.Calls("Print");
  auto find = [&](const std::string& text) {
    auto it = std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.text == text; });
    EXPECT_NE(it, calls.end()) << text;
    return it == calls.end() ? RecordingSurface::Call{} : *it;
  };
  EXPECT_DOUBLE_EQ(find(" NAME").args[1], 4 * 12.0);
  const auto able = find(" ABLE, BOB"), moss = find(" MOSS, CY");
  EXPECT_DOUBLE_EQ(able.args[1], 5 * 12.0);
  EXPECT_DOUBLE_EQ(moss.args[1], 6 * 12.0);
  EXPECT_DOUBLE_EQ(find(" ZED, AMY").args[1], 7 * 12.0);
  EXPECT_DOUBLE_EQ(find("A1/7?").args[1], 7 * 12.0);
  const auto lot = find("12345A/12 "), typ = find("O/");
  EXPECT_LE(lot.args[0] + lot.textWidth, 200.0 + 1e-3) << "the lot ends in its column";
  EXPECT_LE(typ.args[0] + typ.textWidth, lot.args[0] + 1e-3);
  EXPECT_DOUBLE_EQ(find("S1/101 ").args[1], 6 * 12.0);
  find("For copies of this index, contact: ");
  // The legend's white box at the foot of the last column.
  const auto boxes = t.Calls("Box");
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& c) {
    return c.fillStyle == 0 && c.fillColor == 0xFFFFFFu && c.args[0] == 400 && c.args[1] == 41 * 12;
  }));
}

// The lines read "Last, First": they run by Last, then First, then the lot,
// whether the table keeps First left or right of Last.
TEST_F(NameIndexTest, NamesRunByLastThenFirstThenLotInEitherColumnOrder) {
  auto& c = core::Tables().GrvCols;
  for (const bool firstLeft : {false, true}) {
    SCOPED_TRACE(firstLeft ? "First left of Last" : "Last left of First");
    while (grid->Rows() > core::kFirstRecordRow) grid->SetRows(core::kFirstRecordRow);
    if (firstLeft) std::swap(c.First, c.Last);
    // Add() writes Person::last at column 2: with the columns swapped that
    // is the First column, so the people are given the other way round.
    auto person = [&](const char* last, const char* first, const char* lot) {
      return firstLeft ? Person{first, last, lot} : Person{last, first, lot};
    };
    Add(person("PRUITT", "AGNES", "A1"));
    Add(person("ABERNATHY", "ZOE", "A1"));
    Add(person("FERREIRA", "ANA", "B1"));
    Add(person("ABERNATHY", "ZOE", "102"));
    Add(person("ABERNATHY", "ZOE", "9"));
    Add(person("CARVER", "?", "S1"));
    Add(person("ABERNATHY", "ADA", "S1"));
    render::LoadNameIndexGrid();
    const core::TableGrid& report = core::SelectTable().ReportGrid;
    std::vector<std::string> got;
    for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r)
      if (!report.Text(r, c.Last).empty())
        got.push_back(report.Text(r, c.Last) + ", " + report.Text(r, c.First) + " " +
                      report.Text(r, c.Lot));
    EXPECT_EQ(got, (std::vector<std::string>{"ABERNATHY, ADA S1", "ABERNATHY, ZOE 9", "ABERNATHY, ZOE 102",
                                             "ABERNATHY, ZOE A1", "CARVER, ? S1", "FERREIRA, ANA B1",
                                             "PRUITT, AGNES A1"}));
    if (firstLeft) std::swap(c.First, c.Last);
  }
}

// Drawn anywhere but as the index preview's own record, or in dimension
// mode, at "wc2" or from the map editor, the record is its labelled box and
// the select table is left alone.
TEST_F(NameIndexTest, ElsewhereOnlyTheLabelledBox) {
  Add({"ABLE", "BOB", "A1"});
  NameIndexPage().Layout = Page(cem);
  render::DrawRequest dim, wc2, editor;
  dim.DimensionMode = true;
  wc2.Level = render::DetailLevel::Maps;
  editor.MapEditActive = true;
  for (const render::DrawRequest* r : {&dim, &wc2, &editor}) {
    RecordingSurface t(600, 720);
    Draw(t, 0, 0, 600, 720, *r);
    const std::vector<std::string> texts = Texts(t);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "IDX.1");
    EXPECT_EQ(std::find(texts.begin(), texts.end(), " NAME"), texts.end());
  }
  RecordingSurface t(600, 720);
  render::DrawRequest r;
  r.Surface = &t;
  r.Level = render::DetailLevel::Cemeteries;
  render::DrawMap(r, 0, 0, 600, 720, s_->map);  // the map with IDX.1 among its members
  const std::vector<std::string> texts = Texts(t);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "IDX.1"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "NAME INDEX FOR SAMPLE HILL CEMETERY"), texts.end());
  EXPECT_EQ(core::SelectTable().ReportGrid.Rows(), 0);
  EXPECT_EQ(NameIndexPage().NameIndexGridLoaded, 0);
}

// A page printed in two tiles shows the same names as on one page, each
// tile only its own lines; the inset is drawn at its own scale and the
// tile's scale comes back.
TEST_F(NameIndexTest, TilesShareTheNamesAndKeepTheirScale) {
  for (int i = 0; i < 120; ++i) Add({"N" + std::to_string(1000 + i), "A", i % 2 ? "A1" : "B1"});
  core::Options().IdxCemPos = 1;
  NameIndexLayout l = Page(cem);
  l.IdxInsetRcd = cem;
  l.IdxInsetWidth = 200, l.IdxInsetHeight = 100, l.IdxInsetLeft = 0, l.IdxInsetTop = 0;
  l.IdxInsetTopLine = -4, l.IdxInsetBottomLine = 4, l.IdxInsetLeftCol = 0, l.IdxInsetRightCol = 0;
  render::ChooseIndexStart(l);
  render::PlaceIndexLegend(l);
  NameIndexPage().Layout = l;

  auto names = [](const RecordingSurface& t) {
    std::set<std::string> out;
    for (const std::string& text : Texts(t))
      if (text.find(", A") != std::string::npos) out.insert(text);
    return out;
  };
  RecordingSurface whole(600, 720), top(600, 360), bottom(600, 360);
  Draw(whole, 0, 0, 600, 720);
  Draw(top, 0, 0, 600, 360);
  Draw(bottom, 0, 360, 600, 720);
  // A line on the tiles' edge is drawn on both.
  std::set<std::string> both = names(top);
  for (const std::string& n : names(bottom)) both.insert(n);
  EXPECT_EQ(names(whole).size(), 120u);
  EXPECT_EQ(both, names(whole));
  EXPECT_LT(names(top).size(), 120u);
  EXPECT_DOUBLE_EQ(bottom.ScaleTop(), 360);
  EXPECT_DOUBLE_EQ(bottom.ScaleHeight(), 360);
  // The inset: cemetery 400 x 200 into 200 x 100 units, drawn at twice the scale.
  const auto scales = whole.Calls("Scale");
  EXPECT_TRUE(std::any_of(scales.begin(), scales.end(), [](const auto& c) {
    return c.args.size() >= 4 && c.args[2] == 1200 && c.args[3] == 1440;
  }));
  // Column 0 resumes below the inset with a header on cursor line 5.
  const auto prints = whole.Calls("Print");
  EXPECT_TRUE(std::any_of(prints.begin(), prints.end(),
                          [](const auto& c) { return c.text == " NAME" && c.args[0] == 0 && c.args[1] == 9 * 12; }));
}

// A name too long for its column is shortened, keeping at least two
// letters, with a few measurements only.
TEST_F(NameIndexTest, LongNamesAreShortenedWithFewMeasurements) {
  Add({"WOLFESCHLEGELSTEINHAUSENBERGERDORFF", "HUBERT BLAINE WOLFESCHLEGEL", "A1"});
  Add({"SHORT", "AL", "A1"});
  NameIndexPage().Layout = Page(cem);
  RecordingSurface t(600, 720);
  Draw(t, 0, 0, 600, 720);
  const auto prints = t.Calls("Print");
  const auto lot = std::find_if(prints.begin(), prints.end(), [](const auto& c) { return c.text == "A1/1 "; });
  const auto longName =
      std::find_if(prints.begin(), prints.end(), [](const auto& c) { return c.text.rfind(" WOLFES", 0) == 0; });
  ASSERT_NE(lot, prints.end());
  ASSERT_NE(longName, prints.end());
  EXPECT_LT(longName->text.size(), 20u);
  EXPECT_LE(longName->args[0] + longName->textWidth, lot->args[0]);
  EXPECT_LE(NameIndexPage().TextWidthCalls, 30) << "two names, the header and the legend";

  // A column too narrow for any name keeps two letters of it.
  NameIndexLayout narrow = Page(cem);
  narrow.IdxColumnWidth = 40;
  NameIndexPage().Layout = narrow;
  RecordingSurface n(600, 720);
  Draw(n, 0, 0, 600, 720);
  const auto texts = Texts(n);
  EXPECT_NE(std::find(texts.begin(), texts.end(), " WO"), texts.end());
}

// Pixels: the header boxes, the legend's border, and the filled square of
// the marker key where the key's caption says.
TEST_F(NameIndexTest, PixelsOfTheRulesAndTheMarkerKey) {
  Add({"ABLE", "BOB", "A1"});
  core::Options().IdxCemPos = 9;
  NameIndexLayout l = Page(cem);
  l.IdxInsetRcd = cem;
  l.IdxInsetWidth = 200, l.IdxInsetHeight = 100, l.IdxInsetLeft = 400, l.IdxInsetTop = 620;
  l.IdxInsetTopLine = 47, l.IdxInsetBottomLine = 56, l.IdxInsetLeftCol = 2, l.IdxInsetRightCol = 2;
  render::ChooseIndexStart(l);
  render::PlaceIndexLegend(l);
  ASSERT_EQ(std::make_pair(l.IdxLegendCol, l.IdxLegendLine), std::make_pair(2, 32)) << "above the inset";
  NameIndexPage().Layout = l;
  RecordingSurface rec(600, 720);
  Draw(rec, 0, 0, 600, 720);
  const auto prints = rec.Calls("Print");
  std::vector<RecordingSurface::Call> markers;
  for (const auto& c : prints)
    if (c.text == "Marker") markers.push_back(c);
  ASSERT_EQ(markers.size(), 2u);
  platform::ImageSurface img(600, 720);
  Draw(img, 0, 0, 600, 720);
  const int sx = int(markers[1].args[0]) - 18 + 6, sy = int(markers[1].args[1]);
  EXPECT_EQ(img.Pixel(sx, sy), 0u) << "the key's square is filled";
  EXPECT_EQ(img.Pixel(0, 4 * 12), 0u) << "the header box of column 0";
  EXPECT_EQ(img.Pixel(401, 32 * 12 + 1), 0u) << "the legend's border, 2 pixels inside";
  EXPECT_EQ(img.Pixel(598, 32 * 12 + 13 * 12 + 6), 0xFFFFFFu) << "the legend's white inside";
}

// The legend's texts, with the contacts the clerk typed, are whole and
// inside the box at the sizes the page is shown and printed (a surface of
// the page's size, and one of four times its pixels as a printer's page
// has), with the marker key below them and without: every text ends within
// the box, and the contacts read whole once their wrapped lines are joined.
TEST_F(NameIndexTest, LegendTextsAreWholeAndInsideTheBox) {
  Add({"ABLE", "BOB", "A1"});
  core::TableGrid& config = core::NewTableGrid("config");
  config.SetText(5, 2, "Name");
  core::InsertColumn(config, config.Cols(), "Value", "T", 40);
  core::Tables().ConfigGrid = &config;
  core::Tables().ConfigCols.Name = 2, core::Tables().ConfigCols.Value = 3;
  struct Contacts {
    std::string sexton, sextonEmail, help, helpEmail;
  } const contacts[] = {
      {"Sample Hill Cemetery Association", "sexton@samplehill.example", "Sample Hill Cemetery Association",
       "office@samplehill.example"},
      // Longer than any line: wrapped, and at a smaller height where the
      // lines run out.
      {"The Board of Trustees of the Sample Hill and Oak Ridge Cemetery Association of Greater Springfield",
       "the.board.of.trustees.of.the.cemetery.association@a-very-long-domain-name.example.org", "",
       "x@y.example"},
  };
  for (const Contacts& c : contacts) {
    core::SetConfigValue("SextonName", c.sexton);
    ASSERT_EQ(core::GetConfigValue("SextonName"), c.sexton);
    core::SetConfigValue("SextonPhone", "555-0100");
    core::SetConfigValue("SextonEmail", c.sextonEmail);
    core::SetConfigValue("HelpName", c.help);
    core::SetConfigValue("HelpEmail", c.helpEmail);
    for (int cemPos : {10, 9}) {
      core::Options().IdxCemPos = cemPos;
      NameIndexLayout l = Page(cem);
      if (cemPos == 9) {
        l.IdxInsetRcd = cem;
        l.IdxInsetWidth = 200, l.IdxInsetHeight = 100, l.IdxInsetLeft = 400, l.IdxInsetTop = 620;
        l.IdxInsetTopLine = 47, l.IdxInsetBottomLine = 56, l.IdxInsetLeftCol = 2, l.IdxInsetRightCol = 2;
        render::ChooseIndexStart(l);
        render::PlaceIndexLegend(l);
      }
      NameIndexPage().Layout = l;
      const double left = l.IdxLegendCol * 200.0, top = l.IdxLegendLine * 12.0;
      // Texts end above the key (its first row at line 14) where it is drawn.
      const double bottom = top + (cemPos == 9 ? 14 : 19) * 12.0;
      for (int scale : {1, 4}) {
        SCOPED_TRACE(c.sexton + ", inset " + std::to_string(cemPos) + ", surface x" + std::to_string(scale));
        RecordingSurface t(600 * scale, 720 * scale);
        Draw(t, 0, 0, 600, 720);
        std::string joined;
        for (const auto& p : t.Calls("Print")) {
          if (p.args[0] < left || p.args[1] < top || p.args[1] >= bottom) continue;
          if (p.text == "Stone" || p.text == "Vet Plaq" || p.text == "Mnumnt") continue;
          EXPECT_LE(p.args[0] + p.textWidth, left + 200 + 1e-6) << p.text;
          EXPECT_LE(p.args[1] + p.textHeight, bottom + 1e-6) << p.text;
          EXPECT_GE(p.fontSize, 2) << p.text;
          joined += p.text;
        }
        std::erase(joined, ' ');
        for (std::string whole : {c.sexton, "Email:" + c.sextonEmail, c.help, "Email:" + c.helpEmail,
                                  std::string("Forcopiesofthisindex,contact:")}) {
          std::erase(whole, ' ');
          EXPECT_NE(joined.find(whole), std::string::npos) << whole << " in " << joined;
        }
      }
    }
  }
}

}  // namespace
