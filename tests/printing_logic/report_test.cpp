#include "printing/logic/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

TEST(ReportRun, ColumnsSpreadOverNinetyPercentByTheirWidthsAndStartAtLWithoutAny) {
  core::TableGrid g = Numbered(3);
  g.ColWidth(kFirst) = 3000;  // offsets 0, 1000, 4000, 5000 of 6000
  RecordingSurface canvas(768, 1008);
  auto result = RunReport(ReportMode::Preview, Opts(), g, kPW, kPH, canvas, nullptr);
  const double L = 0.05 * kPW;
  EXPECT_NEAR(result.Geometry.ColX[kLast], L, 1e-6);
  EXPECT_NEAR(result.Geometry.ColX[kFirst], L + 0.9 * kPW * 1000 / 6000, 1e-6);
  EXPECT_NEAR(result.Geometry.ColX[kLot], L + 0.9 * kPW * 4000 / 6000, 1e-6);
  EXPECT_NEAR(result.Geometry.ColX[kMemo], L + 0.9 * kPW * 5000 / 6000, 1e-6);

  // The only data column hidden: nothing to spread, one page all the same.
  core::TableGrid one = GraveGrid({{"SMITH", "A", ""}});
  for (int32_t c = kFirst; c <= kMemo; ++c) one.ColWidth(c) = 0;
  one.ColWidth(kLast) = 0;
  RecordingSurface canvas2(768, 1008);
  Pages pages;
  result = RunReport(ReportMode::Print, Opts(), one, kPW, kPH, canvas2, pages.Sink());
  EXPECT_EQ(pages.texts.size(), 1u);
  for (double x : result.Geometry.ColX) EXPECT_EQ(x, L);
  EXPECT_TRUE(HasText(pages.texts[0], "- 1 -"));
}

// A cell longer than its column is cut and ends with "…" (code page 1252
// 0x85) before the next column starts, in preview and print alike; a memo
// longer than its box widens the box to the left, up to the page box.
TEST(ReportRun, NoTextCrossesIntoTheNextColumnOrPastThePageBox) {
  const std::string longName = "ABERCROMBIE-FITZWILLIAM-MONTGOMERY";
  const std::string longMemo = "moved from the old churchyard in 1921 with the family stone " + std::string(300, 'x');
  core::TableGrid g = GraveGrid({{longName, "9/12/1877", longMemo}, {"LI", "7/7/1951", ""}});
  g.ColWidth(kLast) = 400;   // too narrow for the long name
  g.ColWidth(kFirst) = 100;  // too narrow for a date
  g.ColWidth(kLot) = 10;     // too narrow even for "…"
  ReportOptions opts = Opts(kMemo);
  opts.Header = std::string(400, 'H');
  for (const ReportMode mode : {ReportMode::Preview, ReportMode::Print}) {
    RecordingSurface canvas(768, 1008);
    Pages pages;
    const auto result = RunReport(mode, opts, g, kPW, kPH, canvas,
                                  mode == ReportMode::Print ? pages.Sink() : printing::ReportPageSink());
    const auto texts = mode == ReportMode::Print ? pages.texts.at(0) : canvas.Calls("PrintNoNewline");
    const auto& geo = result.Geometry;
    std::vector<std::string> cut;
    for (const auto& t : texts) {
      // Each text inside the column it starts in, else inside the page box.
      double end = geo.R, start = geo.L;
      for (int32_t c = kLast; c <= kMemo; ++c)
        if (g.ColWidth(c) > 0 && std::abs(t.args[0] - geo.ColX[size_t(c)]) < 1e-6) end = geo.ColEnd[size_t(c)];
      if (t.text.rfind("- ", 0) == 0) continue;  // the page number under the box
      EXPECT_GE(t.args[0], start - 1e-6) << t.text;
      EXPECT_LE(t.args[0] + t.textWidth, end + 1e-6) << t.text;
      if (!t.text.empty() && t.text.back() == '\x85') cut.push_back(t.text.substr(0, 2));
    }
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) {
      return t.text.rfind(" ABERCROMBIE", 0) == 0 && t.text.back() == '\x85';
    }));
    EXPECT_TRUE(HasText(texts, " LI")) << "a short cell stays whole";
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.text.find("7/7/1951") != std::string::npos; }));
    EXPECT_FALSE(HasText(texts, " 7")) << "a column too narrow for the ellipsis stays empty";
    // The header, the First title, the name, two dates, the memo cell and
    // the memo line are cut.
    EXPECT_EQ(cut, (std::vector<std::string>{"HH", " F", " A", " 9", " m", " M", " 7"}));
    auto memo = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text.rfind(" Memo: moved", 0) == 0; });
    ASSERT_NE(memo, texts.end());
    EXPECT_GE(memo->args[0], geo.L - 1e-6);
    EXPECT_LT(memo->args[0], geo.L + canvas.TextWidth("M")) << "the box widened to the page box";
  }
  // The fit itself: whole, cut, nothing.
  RecordingSurface canvas(768, 1008);
  canvas.SetFontSize(9);
  const double w = canvas.TextWidth(" SMITH");
  EXPECT_EQ(printing::FitReportText(canvas, " SMITH", w), " SMITH");
  const std::string cut = printing::FitReportText(canvas, " SMITHERSON", w);
  EXPECT_EQ(cut.back(), '\x85');
  EXPECT_LE(canvas.TextWidth(cut), w);
  EXPECT_GT(cut.size(), 2u);
  EXPECT_EQ(printing::FitReportText(canvas, " SMITH", 0), "");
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

}  // namespace
