// Comment printing: the size question's answers, the page plan, the pages
// on a recording surface, and the lines as the shared comment wrap makes
// them, measured on a surface where one character is (just under) one unit.
#include "settings/logic/comment_print.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/text.h"
#include "printing/logic/comment_wrap.h"
#include "support/gui_environment.h"

namespace {

using Lines = std::vector<std::string>;

// Text measuring needs a QGuiApplication (offscreen, no windows).
const auto* const kCommentPrintEnvironment = test_support::AddGuiEnvironment("settings_logic_tests");

// A fixed-pitch font scaled so that a character is 0.999 units wide: n
// characters fit a width of n, n + 1 do not.
struct CharCanvas : platform::RecordingSurface {
  CharCanvas() : RecordingSurface(2000, 2000) {
    SetFontName(platform::ToCp1252(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    SetFontSize(10);
    const double perChar = TextWidth("MMMMMMMMMM") / 10;  // twips
    const double units = Width() / perChar * 0.999;
    Scale(0, 0, units, units);
  }
};

TEST(CommentFontSize, AnswersOutside5To18AreRefusedOthersRoundHalfToEven) {
  struct Case {
    const char* answer;
    int32_t size;
    const char* refusal;
  } cases[] = {{"4.6", 0, settings::kFontSizeTooSmall},  {"0", 0, settings::kFontSizeTooSmall},
               {"", 0, settings::kFontSizeTooSmall},     {"abc", 0, settings::kFontSizeTooSmall},
               {"18.4", 0, settings::kFontSizeTooLarge}, {"18", 18, ""},
               {"17.5", 18, ""},                         {"5.5", 6, ""},
               {"5", 5, ""},                             {" 12 pt", 12, ""}};
  for (const Case& c : cases) {
    const settings::CommentFontSize r = settings::ReadCommentFontSize(c.answer);
    EXPECT_EQ(r.Size, c.size) << c.answer;
    EXPECT_EQ(r.Refusal, c.refusal) << c.answer;
  }
  EXPECT_EQ(settings::CommentFontSizePrompt(),
            "Ener font size (5 to 18) for printing comments.\r\rThis number divided into 72 gives the lines per "
            "inch\rthat will be printed.");
}

TEST(CommentPagePlan, NinetyPercentWidthFivePercentMarginsAndNinetyPercentOfTheLines) {
  const settings::CommentPagePlan p = settings::PlanCommentPages(11520, 15120, 240);
  EXPECT_EQ(p.LineWidth, 10368);
  EXPECT_DOUBLE_EQ(p.LeftMargin, 576);
  EXPECT_DOUBLE_EQ(p.TopMargin, 756);
  EXPECT_EQ(p.LinesPerPage, 51);  // 0.9 x round(13608 / 240 = 56.7)
  EXPECT_EQ(settings::PlanCommentPages(11520, 15120, 0).LinesPerPage, 1);
  EXPECT_EQ(settings::PlanCommentPages(11520, 300, 240).LinesPerPage, 1);  // a font taller than the page
}

// The texts printed on each page, and the places of the number lines.
struct Printed {
  std::vector<Lines> pages{Lines{}};
  std::vector<double> numberX;
  int newPages = 0;
};

Printed PrintPages(const std::string& text, settings::CommentPagePlan plan, settings::CommentPagesResult& r) {
  CharCanvas canvas;
  Printed out;
  size_t seen = 0;
  auto collect = [&] {
    const auto calls = canvas.Calls("Print");
    for (; seen < calls.size(); ++seen) {
      out.pages.back().push_back(calls[seen].text);
      if (calls[seen].text.rfind("Page: ", 0) == 0) out.numberX.push_back(calls[seen].args.at(0));
    }
  };
  r = settings::PrintCommentPages(text, canvas, plan, [&] {
    collect();
    ++out.newPages;
    out.pages.emplace_back();
  });
  collect();
  return out;
}

settings::CommentPagePlan SmallPlan(int32_t perPage) {
  settings::CommentPagePlan p;
  p.LineWidth = 40;
  p.LeftMargin = 2;
  p.TopMargin = 3;
  p.LinesPerPage = perPage;
  p.PageWidth = 60;
  return p;
}

std::string Paragraphs(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return s;
}

TEST(CommentPages, AnEmptyBoxPrintsOneEmptyLineAndThePageNumberEndingMidPage) {
  settings::CommentPagesResult r;
  const Printed p = PrintPages("", SmallPlan(5), r);
  EXPECT_EQ(r.Pages, 1);
  EXPECT_FALSE(r.TooMany);
  ASSERT_EQ(p.pages.size(), 1u);
  EXPECT_EQ(p.pages[0], (Lines{" ", "", "Page: 1"}));
  ASSERT_EQ(p.numberX.size(), 1u);
  EXPECT_NEAR(p.numberX[0], 30 - 7 * 0.999, 0.05);  // "Page: 1" ends at the middle

  // The number follows one empty line under the last line, not at the foot.
  const Printed two = PrintPages("a\r\nb", SmallPlan(5), r);
  EXPECT_EQ(two.pages[0], (Lines{"a", "b", "", "Page: 1"}));
}

TEST(CommentPages, FullPagesBreakAfterTheirNumberAndThe30PageStopEndsTheRun) {
  struct Case {
    int paragraphs;
    int pages;
    bool tooMany;
    size_t printed;
  } cases[] = {
      {3, 2, false, 3},
      // A last page filled to its end is followed by a page with its number only.
      {4, 3, false, 4},
      {59, 30, false, 59},
      {60, 30, true, 60},  // exactly 30 full pages: the stop all the same
      {61, 30, true, 60},  // 31 pages: 30 printed, each numbered
  };
  for (const Case& c : cases) {
    settings::CommentPagesResult r;
    const Printed p = PrintPages(Paragraphs(c.paragraphs), SmallPlan(2), r);
    EXPECT_EQ(r.Pages, c.pages) << c.paragraphs;
    EXPECT_EQ(r.TooMany, c.tooMany) << c.paragraphs;
    EXPECT_EQ(r.LinesPrinted, c.printed) << c.paragraphs;
    EXPECT_EQ(p.newPages, c.pages - 1) << c.paragraphs;
    ASSERT_EQ(p.pages.size(), size_t(c.pages));
    for (int i = 0; i < c.pages; ++i) EXPECT_EQ(p.pages[size_t(i)].back(), "Page: " + std::to_string(i + 1));
  }
  settings::CommentPagesResult r;
  const Printed p = PrintPages(Paragraphs(4), SmallPlan(2), r);
  EXPECT_EQ(p.pages[1], (Lines{"line 3", "line 4", "", "Page: 2"}));
  EXPECT_EQ(p.pages[2], (Lines{"", "Page: 3"}));
}

TEST(CommentWrapForPrinting, TheEdgeCasesOfTheCommentPrintThroughTheSharedWrap) {
  CharCanvas c;
  struct Case {
    const char* text;
    int32_t width;
    Lines lines;
  } cases[] = {
      // A paragraph that fits is printed as it is, not spread.
      {"aa bb", 10, {"aa bb"}},
      {"aaa bbb cc", 10, {"aaa bbb cc"}},
      // Cut after the last blank that fits, blanks added while they fit,
      // each gap from the first word on one more blank; the last line as it is.
      {"aaa bbb ccc ddd eee", 9, {"aaa  bbb ", "ccc  ddd ", "eee"}},
      // A piece whose last character is a blank is printed whole, and spread.
      {"a b c d e f g h i j k l", 9, {"a  b c d e", "f  g h i j", "k l"}},
      // An indent stays on the first line; a continuation starts with its word.
      {"   aaa bbb ccc", 9, {"   aaa bbb", "ccc "}},
      // A word wider than a line: pieces one character wider than what fits.
      {"abcdefghijklmnopqrstuvwxyz", 9, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
      // A piece too wide that ends where its word ends is printed whole. The
      // next line's blank stays in front: a line's last character is never
      // looked at for its first word.
      {"aaaa bbbbb c", 9, {"aaaa bbbbb", " c"}},
      {"aaaa bbbbb cd", 9, {"aaaa bbbbb", "cd "}},
      // Trailing blanks go; an empty paragraph prints an empty line.
      {"ab   \n\ncd", 9, {"ab", " ", "cd"}},
  };
  for (const Case& t : cases) EXPECT_EQ(printing::WrapCommentLines(t.text, c, t.width), t.lines) << t.text;
}

}  // namespace
