/*
 * Tests the label and ticket printing logic: reading and clamping the page-format boxes and the
 * slash-separated option string, counting labels that start off the page, checking templates, and
 * running sheets of labels. Each run builds a select table with AddressGrid or Rows and passes
 * RunLabels a request, a LabelLayout, a template, the table and a RecordingSurface. The tests then
 * read back the recorded PrintNoNewline and PaintPicture calls, with their positions and fonts. In
 * print runs each finished sheet goes to a sink, which Sheets records and clears so that the next
 * sheet starts with no calls.
 */
#include "printing/logic/labels.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/tablegrid.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"

namespace {
using platform::RecordingSurface;
using printing::LabelBoxes;
using printing::LabelLayout;
using printing::LabelMode;
using printing::LabelRunRequest;
using printing::RunLabels;

// Twips per inch. Layout lengths and recorded positions below use this unit, so 144 is 0.1 in and
// 576 is 0.4 in.
constexpr double kInch = 1440;

// A select table with address columns, a lot, a grave and a burial id, and
// one shown row per given person (first name, lot, grave, burial id).
struct Addressee {
  // The defaults let most tests give only a first name; the ticket test sets all four fields.
  std::string first, lot = "A7", grave = "1", burialId = "12";
};
// Column titles go in row 5 from column 2 on. Before them come two leading columns, which each
// record row fills with a constant text and its own row number. Records start at kFirstRecordRow.
core::TableGrid AddressGrid(const std::vector<Addressee>& people) {
  core::TableGrid g;
  const std::vector<std::string> titles = {"First Name", "Last Name", "Street", "City", "State",
                                           "Zip/Postal Code", "Lot", "Grave", "Burial Id"};
  g.SetCols(2 + static_cast<int32_t>(titles.size()));
  g.SetRows(core::kFirstRecordRow + static_cast<int32_t>(people.size()));
  for (size_t i = 0; i < titles.size(); ++i) g.SetText(5, 2 + static_cast<int32_t>(i), titles[i]);
  for (size_t i = 0; i < people.size(); ++i) {
    const int32_t r = core::kFirstRecordRow + static_cast<int32_t>(i);
    g.SetRow(r, {"Dxxxxx", std::to_string(r), people[i].first, "Hartwell", "14 Orchard Lane",
                     "Ashford Falls", "VT", "05099", people[i].lot, people[i].grave, people[i].burialId});
    // A nonzero height makes the row shown. Tests set it to 0 to hide a row, and RunLabels then
    // skips that row.
    g.RowHeight(r) = core::TableGrid::kDefaultRowHeight;
  }
  return g;
}
// People are named P1 to Pn, so each drawn text tells which row it came from.
core::TableGrid Rows(int n) {
  std::vector<Addressee> people;
  for (int i = 1; i <= n; ++i) people.push_back({"P" + std::to_string(i)});
  return AddressGrid(people);
}

// A printable page of 8 by 10.5 inches, recorded.
RecordingSurface Page() { return RecordingSurface(768, 1008); }

// The texts of each sheet handed to the sink, with their positions.
struct Sheets {
  std::vector<std::vector<RecordingSurface::Call>> texts;
  // The sink casts to RecordingSurface, so it only works with runs that draw on one. It keeps the
  // sheet's PrintNoNewline calls and then clears the recorder, so each entry holds only that
  // sheet's texts.
  printing::SheetSink Sink() {
    return [this](platform::Surface& s) {
      auto& rec = static_cast<RecordingSurface&>(s);
      texts.push_back(rec.Calls("PrintNoNewline"));
      rec.ClearCalls();
    };
  }
};

// The drawn strings in call order, without their positions.
std::vector<std::string> Texts(const std::vector<RecordingSurface::Call>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text);
  return out;
}

// Only the font name is set. The expectations below show the other defaults: 10 rows by 3 columns
// of 2.8 by 1 in labels, at 0.1 in from the left and 0.4 in from the top.
LabelLayout Layout() {
  LabelLayout l;
  l.FontName = "Arial";
  return l;
}

// --- page format --------------------------------------------------------

TEST(LabelFormat, BoxesAreClampedAndRead) {
  // box points at the LabelBoxes member under test, so one table covers every box. value is what
  // ApplyLabelLayout writes to the matching layout field.
  struct Case {
    std::string LabelBoxes::*box;
    std::string typed, shown;
    double value;  // the layout field, in its unit
  };
  // RowsPP rounds halves to the even neighbour in the layout (2.5 gives 2, 3.5 gives 4) but keeps
  // the typed text. A value past a limit is replaced by the limit in both text and layout. Text
  // that is not a number falls back to a set value, such as 1 row or a 0.4 in width.
  const Case cases[] = {
      {&LabelBoxes::LblHt, "25", "25", 25 * kInch},   // kept between 20 and 30
      {&LabelBoxes::LblHt, "31", "20", 20 * kInch},
      {&LabelBoxes::LblHt, "0.2", "0.4", 0.4 * kInch},
      {&LabelBoxes::LblWid, "20.5", "20", 20 * kInch},
      {&LabelBoxes::LblWid, "x", "0.4", 0.4 * kInch},
      {&LabelBoxes::RowsPP, "2.5", "2.5", 2},  // halves to the even neighbour, text kept
      {&LabelBoxes::RowsPP, "3.5", "3.5", 4},
      {&LabelBoxes::RowsPP, "abc", "1", 1},
      {&LabelBoxes::RowsPP, "81", "80", 80},
      {&LabelBoxes::ColsPP, "21", "20", 20},
      {&LabelBoxes::ColsPP, "0", "1", 1},
      {&LabelBoxes::LeftMarg, ".1", ".1", 0.1 * kInch},
      {&LabelBoxes::LeftMarg, "-1", "0", 0},
      {&LabelBoxes::TopMarg, "9", "8", 8 * kInch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    LabelBoxes boxes;
    // Each case starts from a fresh LabelBoxes and LabelLayout, so only the tested box differs
    // from the defaults.
    boxes.*c.box = c.typed;
    LabelLayout layout;
    const LabelBoxes out = printing::ApplyLabelLayout(boxes, layout);
    EXPECT_EQ(out.*c.box, c.shown);
    double got = 0;
    // Lengths come back multiplied by kInch; row and column counts come back as plain numbers.
    if (c.box == &LabelBoxes::LblHt) got = layout.LabelHeight;
    if (c.box == &LabelBoxes::LblWid) got = layout.LabelWidth;
    if (c.box == &LabelBoxes::RowsPP) got = layout.RowsPerPage;
    if (c.box == &LabelBoxes::ColsPP) got = layout.ColsPerPage;
    if (c.box == &LabelBoxes::LeftMarg) got = layout.LeftMargin;
    if (c.box == &LabelBoxes::TopMarg) got = layout.TopMargin;
    EXPECT_DOUBLE_EQ(got, c.value);
  }
}

TEST(LabelFormat, AnEmptyOptionGivesTheDefaultInMemory) {
  std::string opts;
  LabelBoxes boxes;
  boxes.RowsPP = "77";
  LabelLayout layout;
  layout.FontSize = 30;
  layout.FontBold = true;
  // An empty option string is filled with the default text, and both boxes and layout are
  // overwritten from it. RowsPP "77" becomes "10", and size 30 and bold become 12 and not bold.
  // The name comes from the second argument. The lengths work out as .1 in = 144, .4 in = 576, 2.8
  // in = 4032 and 1 in = 1440.
  printing::ParseLabelOpts(opts, "Window Sans", boxes, layout);
  EXPECT_EQ(opts, "10/3/.1/.4/2.8/1/12/0/0/Window Sans");
  EXPECT_EQ(boxes, (LabelBoxes{"10", "3", ".1", ".4", "2.8", "1"}));
  EXPECT_EQ(layout.RowsPerPage, 10);
  EXPECT_EQ(layout.ColsPerPage, 3);
  EXPECT_DOUBLE_EQ(layout.LeftMargin, 144);
  EXPECT_DOUBLE_EQ(layout.TopMargin, 576);
  EXPECT_DOUBLE_EQ(layout.LabelWidth, 4032);
  EXPECT_DOUBLE_EQ(layout.LabelHeight, 1440);
  EXPECT_EQ(layout.FontSize, 12);
  EXPECT_FALSE(layout.FontBold);
  EXPECT_FALSE(layout.FontItalic);
  EXPECT_EQ(layout.FontName, "Window Sans");
}

TEST(LabelFormat, FontFieldsAreRead) {
  struct Case {
    std::string opts;
    double size;
    bool italic, bold;
    std::string font;
  };
  // After the six boxes come font size, italic, bold and name, in that order. A size that is not a
  // positive number reads as 12. Italic and bold read 1, 2 and true in any case as set, and 0 or
  // False as unset. The name keeps its blanks.
  const Case cases[] = {
      {"10/3/.1/.4/2.8/1/x/0/0/Serif", 12, false, false, "Serif"},  // no number: 12, not the old size
      {"10/3/.1/.4/2.8/1/-3/1/0/Serif", 12, true, false, "Serif"},
      {"10/3/.1/.4/2.8/1/14/TRUE/true/ Serif ", 14, true, true, " Serif "},
      {"10/3/.1/.4/2.8/1/9.5/0/2/", 9.5, false, true, "Window Sans"},  // empty name: the window's font
      {"10/3/.1/.4/2.8/1/12/False/0/A/B", 12, false, false, "A"},       // the name ends at "/"
      {"10/3", 12, false, false, "Window Sans"},                        // missing fields read empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opts);
    std::string opts = c.opts;
    LabelBoxes boxes;
    LabelLayout layout;
    printing::ParseLabelOpts(opts, "Window Sans", boxes, layout);
    // A non-empty option string is left as it was; only an empty one is rewritten.
    EXPECT_EQ(opts, c.opts);
    EXPECT_EQ(layout.FontSize, c.size);
    EXPECT_EQ(layout.FontItalic, c.italic);
    EXPECT_EQ(layout.FontBold, c.bold);
    EXPECT_EQ(layout.FontName, c.font);
  }
}

TEST(LabelFormat, ParseThenBuildGivesTheClampedTextsWithAPoint) {
  // The locale name is copied into a std::string because the text that setlocale returns may be
  // overwritten by a later call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // A comma locale where the machine has one; the texts must not follow it.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "fr_FR.UTF-8");
  std::string opts = "2.5/21/.1/9/2.8/31/14.5/True/1/Times New Roman";
  LabelBoxes boxes;
  LabelLayout layout;
  printing::ParseLabelOpts(opts, "Window Sans", boxes, layout);
  const std::string built = printing::BuildLabelOpts(boxes, layout);
  // The locale is restored right after the two calls under test, so the checks and later tests run
  // in the saved locale.
  std::setlocale(LC_ALL, old.c_str());
  // Typed number texts keep their point (2.5, .1). Columns are clamped to 20, top margin to 8 and
  // height to 20, and the bold 1 is written as True.
  EXPECT_EQ(built, "2.5/20/.1/8/2.8/20/14.5/True/True/Times New Roman");
  EXPECT_EQ(boxes.ColsPP, "20");
}

TEST(LabelFormat, LabelsOffThePageAreCountedAndAskedAbout) {
  LabelLayout layout = Layout();
  // The page is 11520 by 15120 twips, which is 8 by 10.5 in. With the default layout the last row
  // starts at 0.4 + 9 x 1 = 9.4 in and the third column at 0.1 + 2 x 2.8 = 5.7 in, so no label is
  // off the page.
  EXPECT_EQ(printing::CountLabelsOffPage(layout, 11520, 15120), 0);
  layout.LabelHeight = 1.2 * kInch;  // row 10 starts at 11.2 in on a 10.5 in page
  // Only row 10 starts past 10.5 in; row 9 starts at 10.0 in. So 1 row x 3 columns = 3 labels.
  EXPECT_EQ(printing::CountLabelsOffPage(layout, 11520, 15120), 3);
  layout.LabelHeight = 25 * kInch;
  // Rows 2 to 10 start at 25.4 in or lower, so 9 rows x 3 columns = 27 labels.
  EXPECT_EQ(printing::CountLabelsOffPage(layout, 11520, 15120), 27);
  layout = Layout();
  layout.ColumnGap = printing::kTicketColumnGap;
  layout.LabelWidth = 3.8 * kInch;  // the third ticket starts at 0.1 + 2 x 4.1 in
  // The third column is off in all 10 rows. The 4.1 in step over a 3.8 in width shows a 0.3 in
  // gap.
  EXPECT_EQ(printing::CountLabelsOffPage(layout, 11520, 15120), 10);

  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("3 of the 30 labels of a sheet start outside the printable page", platform::MsgResult::Cancel);
  // The scripted Cancel makes AskPrintLabelsOffPage return false, and the OK below makes it return
  // true. AllAnswered then confirms that both scripted messages were used.
  EXPECT_FALSE(printing::AskPrintLabelsOffPage(3, 30));
  prompts->ExpectMessage("!!! LABELS OFF THE PAGE !!!", platform::MsgResult::OK);
  EXPECT_TRUE(printing::AskPrintLabelsOffPage(1, 2));
  EXPECT_TRUE(prompts->AllAnswered());
}

// --- template -----------------------------------------------------------

TEST(LabelTemplate, ErrorsNameTheirPositionAndDrawNothing) {
  // Each error text names the 1-based character position of the offending tag or character. The
  // last case shows that a tag accepted on tickets is refused in a plain label run.
  const std::pair<std::string, std::string> cases[] = {
      {"A<F>", " tag at char position 3 has no value"},
      {"A<>", " < in char position 2 has no tag type"},
      {"A<X1>", " Invaid tag tyoe X in char position 3"},
      {"A<F", " < in char position 2 does not have a closing >"},
      {"Ab<h1", " < in char position 3 does not have a closing >"},
      {"B", " First character in template must be an A"},
      {"", " First character in template must be an A"},
      {"A<Vx>", " tag at char position 3 has no number"},
      {"A<Fnone here>", " Field none here does not exist in database"},
      {"A<Txxx>", " Invaid tag tyoe T in char position 3"},  // tickets only
  };
  const core::TableGrid grid = Rows(40);
  for (const auto& [tmpl, error] : cases) {
    SCOPED_TRACE(tmpl);
    // Both modes are tried, so neither preview nor print draws anything or passes a sheet on once
    // the template fails.
    for (LabelMode mode : {LabelMode::Preview, LabelMode::Print}) {
      RecordingSurface page = Page();
      Sheets sheets;
      LabelRunRequest request;
      request.Mode = mode;
      const auto result = RunLabels(request, Layout(), tmpl, grid, page, sheets.Sink());
      EXPECT_EQ(result.Error, error);
      EXPECT_EQ(result.Labels, 0);
      EXPECT_TRUE(sheets.texts.empty());
      EXPECT_TRUE(page.Calls("PrintNoNewline").empty());
    }
  }
  // The error text gets a header line, then a carriage return, then the message.
  EXPECT_EQ(printing::TemplateErrorText(" x"), "       ---- LABEL TEMPLATE ERROR ----\r x");
}

TEST(LabelTemplate, TheDefaultDrawsThreeLinesInTheLabelFont) {
  RecordingSurface page = Page();
  LabelLayout layout = Layout();
  layout.FontSize = 14;
  layout.FontBold = true;
  LabelRunRequest request;
  const auto result =
      RunLabels(request, layout, core::kDefaultLabelTemplate, AddressGrid({{"Samuel"}}), page, nullptr);
  EXPECT_EQ(result.Error, "");
  EXPECT_EQ(result.Labels, 1);
  const auto calls = page.Calls("PrintNoNewline");
  ASSERT_EQ(Texts(calls), (std::vector<std::string>{"Samuel Hartwell", "14 Orchard Lane", "Ashford Falls VT  05099"}));
  // The line step is measured from the first two calls because it depends on the font.
  const double line = calls[1].args[1] - calls[0].args[1];
  EXPECT_GT(line, 0);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_DOUBLE_EQ(calls[i].args[0], 144);
    EXPECT_DOUBLE_EQ(calls[i].args[1], 576 + double(i) * line);
    EXPECT_EQ(calls[i].fontName, "Arial");
    EXPECT_EQ(calls[i].fontSize, 14);
    EXPECT_TRUE(calls[i].fontBold);
  }
}

TEST(LabelTemplate, TagsInAnyCaseBlanksInNamesAndMoves) {
  struct Case {
    std::string tmpl;
    std::vector<std::string> texts;
    std::vector<std::pair<double, double>> at;  // positions; x < 0 means "after the text before"
  };
  const double xEnd = 11520, yEnd = 15120;
  // <H n> and <V n> move n inches from the current point, and the point is held between 0 and the
  // page size. Field names match regardless of case and blanks, and text after a field is joined
  // to it. A lone "A" draws nothing but still counts one label.
  const Case cases[] = {
      {"a<ffir>", {"Samuel"}, {{144, 576}}},
      {"A<Fzip>", {"05099"}, {{144, 576}}},                  // "Zip/Postal Code"
      {"A<Ff i r>!", {"Samuel!"}, {{144, 576}}},             // blanks in the name, text joined
      {"A<H1>x<V0.5>y", {"x", "y"}, {{144 + kInch, 576}, {-1, 576 + 720}}},
      {"A<h-2>x<V1e30>y", {"x", "y"}, {{0, 576}, {-1, yEnd}}},  // held to the page
      {"A<H1e30>x", {"x"}, {{xEnd, 576}}},
      {"A", {}, {}},
      {"A>b", {">b"}, {{144, 576}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl);
    RecordingSurface page = Page();
    const auto result = RunLabels({}, Layout(), c.tmpl, AddressGrid({{"Samuel"}}), page, nullptr);
    EXPECT_EQ(result.Error, "");
    EXPECT_EQ(result.Labels, 1);
    const auto calls = page.Calls("PrintNoNewline");
    ASSERT_EQ(Texts(calls), c.texts);
    for (size_t i = 0; i < calls.size(); ++i) {
      const double x = c.at[i].first < 0 ? calls[i - 1].args[0] + calls[i - 1].textWidth : c.at[i].first;
      EXPECT_NEAR(calls[i].args[0], x, 1e-6);
      EXPECT_NEAR(calls[i].args[1], c.at[i].second, 1e-6);
    }
  }
}

// --- runs ---------------------------------------------------------------

TEST(LabelRun, SheetsOfPrintAndTestPage) {
  struct Case {
    int rows;
    bool testPage;
    std::vector<size_t> perSheet;
  };
  // A sheet holds 30 labels (10 rows by 3 columns). A test page prints only the first sheet,
  // whether full or short, and no rows give no sheets.
  const Case cases[] = {
      {31, false, {30, 1}},
      {60, false, {30, 30}},  // no blank sheet after a full last one
      {100, true, {30}},
      {12, true, {12}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    RecordingSurface page = Page();
    Sheets sheets;
    LabelRunRequest request;
    request.Mode = LabelMode::Print;
    request.TestPageOnly = c.testPage;
    const auto result = RunLabels(request, Layout(), "A<Ffir>", Rows(c.rows), page, sheets.Sink());
    ASSERT_EQ(sheets.texts.size(), c.perSheet.size());
    EXPECT_EQ(result.Sheets, static_cast<int32_t>(c.perSheet.size()));
    for (size_t s = 0; s < c.perSheet.size(); ++s) EXPECT_EQ(sheets.texts[s].size(), c.perSheet[s]);
  }
  // Row 31 is alone at the top left of the second sheet; row 3 ends the
  // first row of the first.
  RecordingSurface page = Page();
  Sheets sheets;
  LabelRunRequest request;
  request.Mode = LabelMode::Print;
  // Labels fill a sheet row by row. P3 is in column 3, at x = 144 + 2 x 4032, and P4 starts row 2,
  // at y = 576 + 1440.
  RunLabels(request, Layout(), "A<Ffir>", Rows(31), page, sheets.Sink());
  ASSERT_EQ(sheets.texts.size(), 2u);
  EXPECT_EQ(sheets.texts[1][0].text, "P31");
  EXPECT_DOUBLE_EQ(sheets.texts[1][0].args[0], 144);
  EXPECT_DOUBLE_EQ(sheets.texts[1][0].args[1], 576);
  EXPECT_EQ(sheets.texts[0][2].text, "P3");
  EXPECT_DOUBLE_EQ(sheets.texts[0][2].args[0], 144 + 2 * 4032);
  EXPECT_EQ(sheets.texts[0][3].text, "P4");
  EXPECT_DOUBLE_EQ(sheets.texts[0][3].args[1], 576 + 1440);
}

TEST(LabelRun, HiddenRowsTakeNoPosition) {
  core::TableGrid grid = Rows(3);
  // The hidden P2 takes no place, so P3 lands in the second column, at 144 + 4032.
  grid.RowHeight(core::kFirstRecordRow + 1) = 0;
  RecordingSurface page = Page();
  const auto result = RunLabels({}, Layout(), "A<Ffir>", grid, page, nullptr);
  EXPECT_EQ(result.Labels, 2);
  const auto calls = page.Calls("PrintNoNewline");
  ASSERT_EQ(Texts(calls), (std::vector<std::string>{"P1", "P3"}));
  EXPECT_DOUBLE_EQ(calls[1].args[0], 144 + 4032);
}

TEST(LabelRun, PreviewShowsAtMostThreeRowsOfTheFirstSheet) {
  // Preview draws at most three rows of three columns: 10 rows per page gives 9 labels, 2 gives 6
  // and 1 gives 3. The sink is never called.
  const std::pair<std::string, int> cases[] = {{"10", 9}, {"2", 6}, {"1", 3}};
  for (const auto& [rowsPP, labels] : cases) {
    SCOPED_TRACE(rowsPP);
    LabelBoxes boxes;
    boxes.RowsPP = rowsPP;
    LabelLayout layout = Layout();
    // ApplyLabelLayout is used here only to set RowsPerPage from the box text.
    printing::ApplyLabelLayout(boxes, layout);
    RecordingSurface page = Page();
    bool sunk = false;
    const auto result =
        RunLabels({}, layout, "A<Ffir>", Rows(100), page, [&](platform::Surface&) { sunk = true; });
    EXPECT_EQ(result.Labels, labels);
    EXPECT_EQ(static_cast<int>(page.Calls("PrintNoNewline").size()), labels);
    EXPECT_FALSE(sunk);
  }
}

TEST(LabelRun, MultiplesRepeatTheFirstShownRow) {
  struct Case {
    std::string howMany, clamped;
    int labels;
  };
  // HowMany is clamped to between 1 and 5000 and cut to a whole number. Text that is not a number
  // counts as 1, and result.HowMany holds the clamped text.
  const Case cases[] = {{"4", "4", 4}, {"0", "1", 1}, {"abc", "1", 1}, {"2.5", "2", 2}, {"9000", "5000", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.howMany);
    core::TableGrid grid = Rows(3);
    grid.RowHeight(core::kFirstRecordRow) = 0;  // the first shown row is P2
    RecordingSurface page = Page();
    Sheets sheets;
    LabelRunRequest request;
    request.Mode = LabelMode::Print;
    request.Multiples = true;
    request.HowMany = c.howMany;
    // The 5000 case uses a template with no tags, so nothing is drawn, and its sheets are not
    // checked.
    const auto result = RunLabels(request, Layout(), c.labels > 10 ? "A" : "A<Ffir>", grid, page, sheets.Sink());
    EXPECT_EQ(result.HowMany, c.clamped);
    EXPECT_EQ(result.Labels, c.labels);
    if (c.labels <= 10) {
      ASSERT_EQ(sheets.texts.size(), 1u);
      EXPECT_EQ(Texts(sheets.texts[0]), std::vector<std::string>(c.labels, "P2"));
    }
  }
  // The first four positions: across the first row, then down.
  core::TableGrid grid = Rows(3);
  RecordingSurface page = Page();
  LabelRunRequest request;
  request.Multiples = true;
  request.HowMany = "4";
  // With the default request the copies land on the page. With three columns, the fourth copy
  // starts the second row.
  RunLabels(request, Layout(), "A<Ffir>", grid, page, nullptr);
  const auto calls = page.Calls("PrintNoNewline");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_DOUBLE_EQ(calls[3].args[0], 144);
  EXPECT_DOUBLE_EQ(calls[3].args[1], 576 + 1440);
}

// --- tickets -------------------------------------------------------------

QImage Picture(unsigned rgb) {
  // A 4 by 2 picture in one colour; the tests check only where and how large it is drawn.
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(rgb);
  return img;
}

TEST(TicketRun, TicketsDrawTheirLinesAndPictures) {
  printing::TicketPictures pictures{Picture(0x00FF00), Picture(0x0000FF)};
  // A lot such as A7 prints as Section A and Table 7, and B12 adds East. Lot C7 prints neither
  // line. The burial id is trimmed, and 102.0 shows as 102.
  const core::TableGrid grid = AddressGrid({{"Ann", "C7", "1", "101"},
                                            {"Bob", "A7", "5", " 102.0 "},
                                            {"Cy", "B12", "2", " X9 "},
                                            {"Di", "A3", "?", "7"}});
  LabelLayout layout = Layout();
  layout.ColumnGap = printing::kTicketColumnGap;
  RecordingSurface page(768, 1032);
  LabelRunRequest request;
  request.Tickets = &pictures;
  const auto result = RunLabels(request, layout, printing::kTicketTemplate, grid, page, nullptr);
  EXPECT_EQ(result.Error, "");
  EXPECT_EQ(result.Labels, 4);
  EXPECT_EQ(Texts(page.Calls("PrintNoNewline")),
            (std::vector<std::string>{"Ann Hartwell", "101", "Second annual Far Dale benefit",  //
                                      "Bob Hartwell", "Section A", "Table 7 ", "102", "Second annual Far Dale benefit",
                                      "Cy Hartwell", "Section B", "Table 12 East", "X9", "Second annual Far Dale benefit",
                                      "Di Hartwell", "Section A", "Table 3 ", "7", "Second annual Far Dale benefit"}));
  // Three columns of 2.8 in with the 0.3 in gap start at 0.1, 3.2 and 6.3 in.
  const auto pics = page.Calls("PaintPicture");
  // Each of the four tickets draws two pictures: first the background, then the ticket picture.
  ASSERT_EQ(pics.size(), 8u);
  EXPECT_DOUBLE_EQ(pics[0].args[0], 0.1 * kInch);
  EXPECT_DOUBLE_EQ(pics[2].args[0], 3.2 * kInch);
  EXPECT_DOUBLE_EQ(pics[4].args[0], 6.3 * kInch);
  // pics[6] is the fourth ticket's background, in the first column of the second row.
  EXPECT_DOUBLE_EQ(pics[6].args[1], 576 + 1440);
  // The background fills 95 % of the height; the ticket picture sits inside.
  EXPECT_DOUBLE_EQ(pics[0].args[3], 0.95 * 1440);
  // The ticket picture starts 30 % across the 4032-wide label and is 40 % of its width.
  EXPECT_DOUBLE_EQ(pics[1].args[0], 144 + 0.3 * 4032);
  EXPECT_DOUBLE_EQ(pics[1].args[2], 0.4 * 4032);
  // The benefit line is drawn at half the size, then the size comes back.
  const auto texts = page.Calls("PrintNoNewline");
  EXPECT_EQ(texts[2].fontSize, 6);
  EXPECT_EQ(texts[3].fontSize, 12);
  // The name's centre lies at the label's left edge plus half its width: 144 + 2016.
  EXPECT_NEAR(texts[0].args[0] + texts[0].textWidth / 2, 144 + 2016, 1e-6);  // centred
}

TEST(TicketRun, MissingPicturesAndColumnsDrawTheRest) {
  // No pictures means no PaintPicture calls. The table has only a Notes column, so the name, lot
  // and id fields read empty, and only the fixed words print.
  printing::TicketPictures none;
  core::TableGrid grid;
  grid.SetCols(3);
  grid.SetRows(core::kFirstRecordRow + 1);
  grid.SetText(5, 2, "Notes");
  LabelLayout layout = Layout();
  RecordingSurface page = Page();
  LabelRunRequest request;
  request.Tickets = &none;
  platform::ScriptedPromptsScope prompts;  // nothing may be asked
  const auto result = RunLabels(request, layout, printing::kTicketTemplate, grid, page, nullptr);
  EXPECT_EQ(result.Error, "");
  EXPECT_TRUE(page.Calls("PaintPicture").empty());
  EXPECT_EQ(Texts(page.Calls("PrintNoNewline")),
            (std::vector<std::string>{" ", "Section ", "Table  ", "Second annual Far Dale benefit"}));
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
