#include "printing/logic/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/sortrows.h"
#include "core/tablegrid.h"
#include "platform/surface.h"

namespace {
using platform::RecordingSurface;
using printing::ReportMode;
using printing::ReportOptions;
using printing::RunReport;

constexpr double kPW = 11520, kPH = 15120;
// Columns of the test grave table.
constexpr int32_t kLast = 2, kFirst = 3, kLot = 4, kMemo = 5;

struct Person {
  std::string last, first, memo;
  bool shown = true;
};

// A select table holding the grave table: two fixed columns, last name,
// first name, lot and memo, 1,000 twips each.
core::TableGrid GraveGrid(const std::vector<Person>& people) {
  core::TableGrid g;
  g.SetCols(6);
  g.FixedCols = 2;
  g.SetRows(core::kFirstRecordRow + static_cast<int32_t>(people.size()));
  g.SetText(0, 0, "Fxxxxxgrv");
  const char* titles[] = {"Last Name", "First Name", "Lot", "Memo"};
  for (int32_t c = kLast; c <= kMemo; ++c) {
    g.SetText(1, c, "T");
    g.SetText(5, c, titles[c - kLast]);
    g.ColWidth(c) = 1000;
  }
  for (size_t i = 0; i < people.size(); ++i) {
    const int32_t r = core::kFirstRecordRow + static_cast<int32_t>(i);
    g.SetRow(r, {"Dxxxxx", std::to_string(r), people[i].last, people[i].first, "7", people[i].memo});
    g.RowHeight(r) = people[i].shown ? core::TableGrid::kDefaultRowHeight : 0;
  }
  return g;
}

core::TableGrid Numbered(int n, int memoEvery = 0) {
  std::vector<Person> people;
  people.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i)
    people.push_back({"L" + std::to_string(i), "F", memoEvery > 0 && i % memoEvery == 0 ? "note" : ""});
  return GraveGrid(people);
}

ReportOptions Opts(int32_t memoCol = 0) {
  ReportOptions o;
  o.Header = "SAMPLE HILL SELECT TABLE";
  o.FontName = "Arial";
  o.MemoCol = memoCol;
  return o;
}

// The texts of every page handed to the sink.
struct Pages {
  std::vector<std::vector<RecordingSurface::Call>> texts;
  std::vector<std::vector<RecordingSurface::Call>> all;
  bool keepAll = false;
  printing::ReportPageSink Sink() {
    return [this](platform::Surface& s) {
      auto& rec = static_cast<RecordingSurface&>(s);
      texts.push_back(rec.Calls("PrintNoNewline"));
      if (keepAll) all.push_back(rec.Calls());
      rec.ClearCalls();
    };
  }
};

bool HasText(const std::vector<RecordingSurface::Call>& calls, const std::string& text) {
  return std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.text == text; });
}

TEST(ReportFontSize, ReadsTheLeadingNumberRoundedAndHeldToSevenToFourteen) {
  const std::pair<const char*, int32_t> cases[] = {{"abc", 7}, {"", 7},     {"20", 14},  {"9", 9},   {"10.5", 10},
                                                   {"11.5", 12}, {"6.6", 7}, {"1e12", 14}, {"-3", 7}, {"12pt", 12}};
  for (const auto& [answer, size] : cases) EXPECT_EQ(printing::ReportFontSize(answer), size) << answer;
}

TEST(ReportRun, ATableWithoutRecordRowsDrawsNoPage) {
  const core::TableGrid g = GraveGrid({});
  RecordingSurface canvas(768, 1008);
  Pages pages;
  const auto result = RunReport(ReportMode::Print, Opts(), g, kPW, kPH, canvas, pages.Sink());
  EXPECT_EQ(result.Pages, 0);
  EXPECT_TRUE(pages.texts.empty());
  EXPECT_TRUE(canvas.Calls("PrintNoNewline").empty());
  EXPECT_EQ(result.EstimatedPages, 1);
}

TEST(ReportRun, RowsNoneShownGiveOnePageOfHeaderTitlesAndNumber) {
  const core::TableGrid g = GraveGrid({{"SMITH", "A", "", false}, {"JONES", "B", "", false}});
  RecordingSurface canvas(768, 1008);
  Pages pages;
  const auto result = RunReport(ReportMode::Print, Opts(), g, kPW, kPH, canvas, pages.Sink());
  ASSERT_EQ(pages.texts.size(), 1u);
  EXPECT_EQ(result.EstimatedPages, 1);
  std::vector<std::string> texts;
  for (const auto& c : pages.texts[0]) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"SAMPLE HILL SELECT TABLE", " Last Name", " First Name", " Lot", " Memo",
                                             "- 1 -"}));
  // The header is bold and centred between the margins; the page number
  // starts at the middle, under the last line.
  const auto& header = pages.texts[0][0];
  const auto& geo = result.Geometry;
  EXPECT_TRUE(header.fontBold);
  EXPECT_NEAR(header.args[0], (geo.L + geo.R - header.textWidth) / 2, 1e-6);
  EXPECT_NEAR(header.args[1], 0.05 * kPH, 1e-6);
  EXPECT_TRUE(pages.texts[0][1].fontBold);
  EXPECT_FALSE(pages.texts[0][5].fontBold);
  EXPECT_NEAR(pages.texts[0][5].args[0], kPW / 2, 1e-6);
  EXPECT_NEAR(pages.texts[0][5].args[1], geo.T + geo.S * (geo.LinesPerPage + 1), 1e-6);
}

// No line limit in print: every row is printed, the estimate is the page
// count, and a row with its memo line never splits over two pages.
TEST(ReportRun, ThirtyTwoThousandRowsPrintOnAsManyPagesAsEstimated) {
  {
    const core::TableGrid g = Numbered(32000, 7);  // a memo on every seventh row
    RecordingSurface canvas(768, 1008);
    Pages pages;
    const auto result = RunReport(ReportMode::Print, Opts(kMemo), g, kPW, kPH, canvas, pages.Sink());
    EXPECT_EQ(static_cast<int32_t>(pages.texts.size()), result.EstimatedPages);
    EXPECT_EQ(result.Pages, result.EstimatedPages);
    EXPECT_EQ(result.Lines, 32000 + result.Pages);  // every row and one title line a page
    ASSERT_FALSE(pages.texts.empty());
    EXPECT_TRUE(HasText(pages.texts.back(), " L32000"));
    EXPECT_TRUE(HasText(pages.texts.back(), "- " + std::to_string(result.Pages) + " -"));
  }
}

TEST(ReportRun, TheThirdPageIsNumberedAtTheMiddle) {
  const core::TableGrid g = Numbered(200);
  RecordingSurface canvas(768, 1008);
  Pages pages;
  const auto result = RunReport(ReportMode::Print, Opts(), g, kPW, kPH, canvas, pages.Sink());
  ASSERT_GE(pages.texts.size(), 3u);
  const auto& number = pages.texts[2].back();
  EXPECT_EQ(number.text, "- 3 -");
  EXPECT_NEAR(number.args[0], (result.Geometry.L + result.Geometry.R) / 2, 1e-6);
  // Each page: the titles on line 0, LinesPerPage - 2 rows under them.
  EXPECT_TRUE(HasText(pages.texts[1], " Last Name"));
  EXPECT_TRUE(HasText(pages.texts[1], " L" + std::to_string(result.Geometry.LinesPerPage - 1)));
}

TEST(ReportRun, AMemoLineLiesUnderItsRowInABoxClearedWhite) {
  const core::TableGrid g = GraveGrid({{"SMITH", "ANN", "by the gate"}, {"SMYTHE", "BOB", ""}});
  RecordingSurface canvas(768, 1008);
  const auto result = RunReport(ReportMode::Preview, Opts(kMemo), g, kPW, kPH, canvas, nullptr);
  const auto& geo = result.Geometry;
  const auto calls = canvas.Calls();
  auto memoText = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.text == " Memo: by the gate"; });
  ASSERT_NE(memoText, calls.end());
  const double rowTop = geo.T + geo.S, memoTop = rowTop + geo.S;
  EXPECT_NEAR(memoText->args[1], memoTop, 1e-6);
  const double boxLeft = memoText->args[0];
  EXPECT_NEAR(boxLeft, geo.R - canvas.TextWidth("Memo: " + std::string(25, 'M')), 1e-6);
  // Filled white, then outlined dotted, before its text.
  auto fill = std::find_if(calls.begin(), memoText, [](const auto& c) { return c.op == "BoxFill"; });
  ASSERT_NE(fill, memoText);
  EXPECT_EQ(fill->color, 0xFFFFFFu);
  EXPECT_EQ(fill->args, (std::vector<double>{boxLeft, memoTop, geo.R, memoTop + geo.S}));
  auto outline = std::find_if(fill, memoText, [](const auto& c) { return c.op == "Box"; });
  ASSERT_NE(outline, memoText);
  EXPECT_EQ(outline->drawStyle, 2);
  // The column lines of the memo row reach two lines down, the next row's one.
  int twoLines = 0, oneLine = 0;
  for (const auto& c : canvas.Calls("Line")) {
    if (c.args[0] != c.args[2]) continue;
    if (c.args[1] == rowTop && std::abs(c.args[3] - (rowTop + 2 * geo.S)) < 1e-6) ++twoLines;
    if (c.args[1] == memoTop + geo.S && std::abs(c.args[3] - (memoTop + 2 * geo.S)) < 1e-6) ++oneLine;
  }
  EXPECT_EQ(twoLines, 4);
  EXPECT_EQ(oneLine, 4);
  // The memo shown or not, the memo column prints as a column only by its width.
  RecordingSurface off(768, 1008);
  RunReport(ReportMode::Preview, Opts(0), g, kPW, kPH, off, nullptr);
  EXPECT_FALSE(HasText(off.Calls("PrintNoNewline"), " Memo: by the gate"));
}

// Each text of a page inside the column it starts in (the header and the
// memo line inside the page box); the page number is left out.
void ExpectInsideColumns(const std::vector<RecordingSurface::Call>& texts, const printing::ReportGeometry& geo) {
  for (const auto& t : texts) {
    if (t.text.rfind("- ", 0) == 0) continue;
    double end = geo.R;
    for (size_t c = 0; c < geo.ColX.size(); ++c)
      if (geo.ColEnd[c] > geo.ColX[c] && std::abs(t.args[0] - geo.ColX[c]) < 1e-6) end = geo.ColEnd[c];
    EXPECT_GE(t.args[0], geo.L - 1e-6) << t.text;
    EXPECT_LE(t.args[0] + t.textWidth, end + 1e-6) << t.text;
  }
}

std::vector<std::string> CutTexts(const std::vector<RecordingSurface::Call>& texts) {
  std::vector<std::string> cut;
  for (const auto& t : texts)
    if (!t.text.empty() && t.text.back() == '\x85') cut.push_back(t.text);
  return cut;
}

// The select table's own column widths no longer matter: each column is as
// wide as its widest text, and the room left over is shared out so that
// the table spans the page.
TEST(ReportRun, EveryCellPrintsWholeWhateverItsColumnsWidthOnScreen) {
  const std::string longName = "ABERCROMBIE-FITZWILLIAM";
  core::TableGrid g = GraveGrid({{longName, "9/12/1877", "X"}, {"LI", "7/7/1951", ""}});
  g.SetText(core::kFirstRecordRow, kLot, "IRK101-6-12");
  g.ColWidth(kLast) = 400;
  g.ColWidth(kFirst) = 100;
  g.ColWidth(kLot) = 10;
  for (const ReportMode mode : {ReportMode::Preview, ReportMode::Print}) {
    RecordingSurface canvas(768, 1008);
    Pages pages;
    const auto result = RunReport(mode, Opts(), g, kPW, kPH, canvas,
                                  mode == ReportMode::Print ? pages.Sink() : printing::ReportPageSink());
    const auto texts = mode == ReportMode::Print ? pages.texts.at(0) : canvas.Calls("PrintNoNewline");
    const auto& geo = result.Geometry;
    EXPECT_EQ(result.FontSize, 9);
    EXPECT_FALSE(result.Cut);
    EXPECT_TRUE(CutTexts(texts).empty());
    for (const char* whole : {" ABERCROMBIE-FITZWILLIAM", " 9/12/1877", " 7/7/1951", " IRK101-6-12", " LI", " First Name"})
      EXPECT_TRUE(HasText(texts, whole)) << whole;
    ExpectInsideColumns(texts, geo);
    // Side by side from L to R, the wide texts' columns the widest.
    EXPECT_NEAR(geo.ColX[kLast], geo.L, 1e-6);
    EXPECT_NEAR(geo.ColEnd[kMemo], geo.R, 1e-6);
    for (int32_t c = kLast; c < kMemo; ++c) EXPECT_NEAR(geo.ColEnd[size_t(c)], geo.ColX[size_t(c) + 1], 1e-6);
    const auto width = [&](int32_t c) { return geo.ColEnd[size_t(c)] - geo.ColX[size_t(c)]; };
    EXPECT_GT(width(kLast), width(kLot));
    EXPECT_GT(width(kLot), width(kMemo));
  }

  // A hidden column takes no room; with every column hidden all start at L.
  core::TableGrid one = GraveGrid({{"SMITH", "A", ""}});
  for (int32_t c = kLast; c <= kMemo; ++c) one.ColWidth(c) = 0;
  RecordingSurface canvas(768, 1008);
  Pages pages;
  const auto result = RunReport(ReportMode::Print, Opts(), one, kPW, kPH, canvas, pages.Sink());
  EXPECT_EQ(pages.texts.size(), 1u);
  for (double x : result.Geometry.ColX) EXPECT_EQ(x, result.Geometry.L);
  EXPECT_TRUE(HasText(pages.texts[0], "- 1 -"));
}

// A row wider than the page: the font is scaled down evenly, never below
// 6 pt, the estimate follows the smaller lines; only at the floor is a cell
// still too wide cut, and then only in the widest column.
TEST(ReportRun, AWideRowShrinksTheFontToTheFloorBeforeAnyCellIsCut) {
  // Memo cells as wide as 0.9 and 3 times the room at 9 pt, whatever the font.
  RecordingSurface ruler(768, 1008);
  ruler.SetFontName("Arial");
  ruler.SetFontSize(9);
  const double m = ruler.TextWidth("m"), room = 0.9 * kPW;
  struct Case {
    size_t memoLength;
    bool floor, cut;
  };
  for (const Case& k : {Case{size_t(0.9 * room / m), false, false}, Case{size_t(3 * room / m), true, true}}) {
    SCOPED_TRACE(k.memoLength);
    std::vector<Person> people;
    for (int i = 1; i <= 200; ++i) people.push_back({"L" + std::to_string(i), "12/31/1999", ""});
    people[0].memo = std::string(k.memoLength, 'm');  // printed as a column: memo lines off
    const core::TableGrid g = GraveGrid(people);
    RecordingSurface sizer(768, 1008);
    EXPECT_TRUE(printing::ReportWiderThanPage(Opts(), g, kPW, sizer));
    RecordingSurface canvas(768, 1008);
    Pages pages;
    const auto result = RunReport(ReportMode::Print, Opts(), g, kPW, kPH, canvas, pages.Sink());
    EXPECT_LT(result.FontSize, 9);
    EXPECT_GE(result.FontSize, printing::kReportFontFloor);
    EXPECT_EQ(result.FontSize == printing::kReportFontFloor, k.floor);
    EXPECT_EQ(result.Cut, k.cut);
    EXPECT_EQ(static_cast<int32_t>(pages.texts.size()), result.EstimatedPages);
    RecordingSurface nine(768, 1008);
    EXPECT_LT(result.EstimatedPages, RunReport(ReportMode::Preview, Opts(), Numbered(200), kPW, kPH, nine, nullptr)
                                         .EstimatedPages)
        << "smaller lines, more of them a page";
    ASSERT_FALSE(pages.texts.empty());
    ExpectInsideColumns(pages.texts[0], result.Geometry);
    const auto cut = CutTexts(pages.texts[0]);
    if (k.cut) {
      ASSERT_EQ(cut.size(), 1u);
      EXPECT_EQ(cut[0].substr(0, 4), " mmm");
    } else {
      EXPECT_TRUE(cut.empty());
      EXPECT_TRUE(HasText(pages.texts[0], " " + people[0].memo));
    }
    EXPECT_TRUE(HasText(pages.texts[0], " 12/31/1999"));
    EXPECT_TRUE(HasText(pages.texts[0], " Last Name"));
  }
  // The same row on a page turned to landscape fits at the size asked for.
  const core::TableGrid g = GraveGrid({{"SMITH", "12/31/1999", std::string(size_t(0.9 * room / m), 'm')}});
  RecordingSurface canvas(768, 1008);
  EXPECT_FALSE(printing::ReportWiderThanPage(Opts(), g, kPH, canvas));
  RecordingSurface wide(1008, 768);
  EXPECT_EQ(RunReport(ReportMode::Preview, Opts(), g, kPH, kPW, wide, nullptr).FontSize, 9);
}

// A header or memo longer than the page is cut with "…"; a memo line longer
// than its box widens the box to the left, up to the page box.
TEST(ReportRun, NoHeaderOrMemoLineRunsPastThePageBox) {
  const std::string longMemo = "moved from the old churchyard in 1921 with the family stone " + std::string(300, 'x');
  core::TableGrid g = GraveGrid({{"SMITH", "ANN", longMemo}});
  g.ColWidth(kMemo) = 0;  // as the report window hides it
  ReportOptions opts = Opts(kMemo);
  opts.Header = std::string(400, 'H');
  RecordingSurface canvas(768, 1008);
  const auto result = RunReport(ReportMode::Preview, opts, g, kPW, kPH, canvas, nullptr);
  const auto texts = canvas.Calls("PrintNoNewline");
  ExpectInsideColumns(texts, result.Geometry);
  const auto cut = CutTexts(texts);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].substr(0, 2), "HH");
  EXPECT_EQ(cut[1].substr(0, 12), " Memo: moved");
  auto memo = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text.rfind(" Memo: moved", 0) == 0; });
  ASSERT_NE(memo, texts.end());
  EXPECT_LT(memo->args[0], result.Geometry.L + canvas.TextWidth("M")) << "the box widened to the page box";
  EXPECT_EQ(result.FontSize, 9) << "the memo column is hidden: the memo line does not shrink the row";

  // The fit itself: whole, cut, nothing.
  RecordingSurface fitCanvas(768, 1008);
  fitCanvas.SetFontSize(9);
  const double w = fitCanvas.TextWidth(" SMITH");
  EXPECT_EQ(printing::FitReportText(fitCanvas, " SMITH", w), " SMITH");
  const std::string part = printing::FitReportText(fitCanvas, " SMITHERSON", w);
  EXPECT_EQ(part.back(), '\x85');
  EXPECT_LE(fitCanvas.TextWidth(part), w);
  EXPECT_GT(part.size(), 2u);
  EXPECT_EQ(printing::FitReportText(fitCanvas, " SMITH", 0), "");
}

TEST(ReportRun, ThePreviewStopsAfterTenLinesTheTitlesIncluded) {
  const core::TableGrid g = Numbered(50);
  RecordingSurface canvas(768, 1008);
  const auto result = RunReport(ReportMode::Preview, Opts(), g, kPW, kPH, canvas, nullptr);
  EXPECT_EQ(result.Lines, 10);
  const auto texts = canvas.Calls("PrintNoNewline");
  EXPECT_TRUE(HasText(texts, " L9"));
  EXPECT_FALSE(HasText(texts, " L10"));
  EXPECT_GT(result.EstimatedPages, 0);
}

TEST(ReportRun, FramingOptionsDrawTheirBoxes) {
  const core::TableGrid g = Numbered(2);
  auto boxes = [&](ReportOptions o) {
    RecordingSurface canvas(768, 1008);
    RunReport(ReportMode::Preview, o, g, kPW, kPH, canvas, nullptr);
    return canvas.Calls("Box").size();
  };
  ReportOptions none = Opts();
  none.HdrBox = none.PageBox = none.UnderLine = none.ColLines = false;
  EXPECT_EQ(boxes(none), 0u);
  ReportOptions all = Opts();
  EXPECT_EQ(boxes(all), 3u + 1u + 1u);  // every line underlined, the header box, the page box
  // Without the header box the titles are underlined by a rule.
  RecordingSurface canvas(768, 1008);
  RunReport(ReportMode::Preview, none, g, kPW, kPH, canvas, nullptr);
  EXPECT_EQ(canvas.Calls("Line").size(), 4u);
}

TEST(ReportOrder, TheSortsOwnCompareDecides) {
  // Trailing blanks and case do not count, as in the sort.
  EXPECT_TRUE(printing::ReportRowsSorted(GraveGrid({{"SMITH ", "A", ""}, {"smith", "B", ""}, {"Smyth", "A", ""}}), kLast, kFirst));
  EXPECT_TRUE(printing::ReportRowsSorted(GraveGrid({{"SMITH", "ann ", ""}, {"SMITH", "ANN", ""}}), kLast, kFirst));
  EXPECT_FALSE(printing::ReportRowsSorted(GraveGrid({{"SMITH", "B", ""}, {"SMITH", "A", ""}}), kLast, kFirst));
  // Rows not shown count as well.
  EXPECT_FALSE(printing::ReportRowsSorted(GraveGrid({{"A", "", ""}, {"C", "", "", false}, {"B", "", ""}}), kLast, kFirst));
  EXPECT_TRUE(printing::ReportRowsSorted(GraveGrid({}), kLast, kFirst));
}

// The select table's sort and the report's check file names as a clerk
// reads them (the web's name pages the same): an accented letter under its
// base letter, a ligature as its letters, never after Z as their codes would
// put them; the name without the accent before the one with it.
TEST(ReportOrder, AccentedNamesFileUnderTheirBaseLetters) {
  // Code page 1252: \xC5 A ring, \xC6 AE, \xC9 E acute, \xD8 O stroke, \xF6 o diaeresis.
  const std::vector<Person> filed = {
      {"Adams", "Ruth", ""},    {"\xC6sir", "Odin", ""}, {"\xC5ngstr\xF6m", "Anders", ""}, {"Berg", "Anna", ""},
      {"Berg", "\xC5sa", ""},  {"Berg", "Axel", ""},    {"Eluard", "Paul", ""},           {"\xC9luard", "Paul", ""},
      {"Evans", "Mary", ""},    {"olsen", "Ole", ""},    {"\xD8lsen", "Ole", ""},          {"Ortiz", "Ana", ""},
      {"Whitcomb", "Ann", ""},  {"Zimmer", "Rene", ""},
  };
  EXPECT_TRUE(printing::ReportRowsSorted(GraveGrid(filed), kLast, kFirst));
  // Any two neighbours the other way round are out of order.
  for (size_t i = 0; i + 1 < filed.size(); ++i) {
    std::vector<Person> swapped = filed;
    std::swap(swapped[i], swapped[i + 1]);
    EXPECT_FALSE(printing::ReportRowsSorted(GraveGrid(swapped), kLast, kFirst))
        << swapped[i].last << " " << swapped[i].first << " before " << swapped[i + 1].last;
  }
  // The sort puts them in that order, and the report prints them so.
  core::TableGrid g = GraveGrid(std::vector<Person>(filed.rbegin(), filed.rend()));
  core::SortGridRows(g, {{kLast, false}, {kFirst, false}});
  RecordingSurface canvas(768, 1008);
  Pages pages;
  RunReport(ReportMode::Print, Opts(), g, kPW, kPH, canvas, pages.Sink());
  ASSERT_EQ(pages.texts.size(), 1u);
  std::vector<std::string> printed, expected;
  for (const Person& p : filed) expected.push_back(" " + p.last + " " + p.first);
  const auto& texts = pages.texts[0];
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    for (const Person& p : filed)
      if (texts[i].text == " " + p.last && texts[i + 1].text == " " + p.first) {
        printed.push_back(texts[i].text + texts[i + 1].text);
        break;
      }
  EXPECT_EQ(printed, expected);
}

}  // namespace
