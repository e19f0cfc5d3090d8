#include "printing/logic/comment_wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace {
using platform::RecordingSurface;
using printing::WrapCommentLines;
using printing::WrapLotComments;
using Lines = std::vector<std::string>;

// A page canvas in twips with the sheet's font.
struct Canvas : RecordingSurface {
  Canvas() : RecordingSurface(800, 1000) { SetFontSize(10); }
  int32_t Fit(const std::string& text, double blanks = 0) const {
    return int32_t(std::floor(TextWidth(text) + blanks * TextWidth(" ")));
  }
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST(CommentWrap, ParagraphsSplitAtEveryLineEnd) {
  Canvas c;
  const int32_t wide = 8640;
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {" "}},  // one empty line
      {"a\r\n\r\nb", {"a", " ", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n", {"a", " "}},
      {"a   \r\n  b c", {"a", "  b c"}},  // trailing blanks go, an indent stays
  };
  for (const Case& t : cases) EXPECT_EQ(WrapCommentLines(t.text, c, wide), t.lines) << t.text;
}

TEST(CommentWrap, JustifiesGapByGapFromTheLeftOnePassOnly) {
  Canvas c;
  // Room for the words, their ending blank and one blank more: two blanks
  // for three gaps.
  Lines lines = WrapCommentLines("aa bb cc dd WWWW", c, c.Fit("aa bb cc dd  ", 0.5));
  EXPECT_EQ(lines, (Lines{"aa  bb  cc dd", "WWWW"}));

  // Five blanks to spare and two gaps: each gap one, the rest stays at the end.
  const int32_t w = c.Fit("aa bb cc", 5.5);
  lines = WrapCommentLines("aa bb cc WWWWWWWWWWWWWWWWWWWW", c, w);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("aa  bb  cc   ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find_last_not_of(' '), 9u);
  EXPECT_LE(c.TextWidth(lines[0]), w);
}

TEST(CommentWrap, ContinuationStartsWithItsWordAndTheLastLineStaysAsItIs) {
  Canvas c;
  // "aaaa bbbb" is the first piece too wide, and a blank follows it: it is
  // printed whole, and the next line takes its blank to its end.
  const int32_t w = c.Fit("aaaa bbbb") - 1;
  ASSERT_LT(c.TextWidth("aaaa bbb"), w);
  EXPECT_EQ(WrapCommentLines("aaaa bbbb cc dd", c, w), (Lines{"aaaa bbbb", "cc dd "}));
}

TEST(CommentWrap, AWordWiderThanTheBoxIsCutAfterTheFirstCharacterTooMany) {
  Canvas c;
  const int32_t w = c.Fit("WWW") + 1;
  EXPECT_EQ(WrapCommentLines("WWWWWWWWWW", c, w), (Lines{"WWWW", "WWWW", "WW"}));
  // A box narrower than any character still moves on, one character a line.
  EXPECT_EQ(WrapCommentLines("ab c", c, 1), (Lines{"a", "b", " ", "c"}));
  // A long text without a blank ends.
  const std::string solid(20000, 'm');
  const Lines many = WrapCommentLines(solid, c, 8640);
  size_t chars = 0;
  for (const std::string& l : many) chars += l.size();
  EXPECT_EQ(chars, solid.size());
}

// Every line holds whole words in order; a line of several words fits the
// box; and no line could have taken the next line's first word.
TEST(CommentWrap, LinesAreAsFullAsTheBoxAllowsOverALongText) {
  Canvas c;
  std::mt19937 random(7);
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 1500; ++i) {
    std::string w(size_t(1 + random() % 11), 'a');
    for (char& ch : w) ch = "aeiouWMlitrsnmQ.,"[random() % 17];
    words.push_back(w);
    text += (i ? (i % 300 == 0 ? "\r\n" : " ") : "") + w;
  }
  const int32_t w = 8640;  // six inches
  const Lines lines = WrapCommentLines(text, c, w);
  std::vector<std::string> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> here = Words(lines[i]);
    ASSERT_FALSE(here.empty()) << i;
    seen.insert(seen.end(), here.begin(), here.end());
    if (here.size() > 1) {
      // Only a word's last character may stand past the box.
      const std::string joined = Joined(here);
      EXPECT_LE(c.TextWidth(joined.substr(0, joined.size() - 1)), w) << lines[i];
      const std::string shown = lines[i].substr(0, lines[i].find_last_not_of(' '));
      EXPECT_LE(c.TextWidth(shown), w) << lines[i];
    }
    if (i + 1 < lines.size() && seen.size() % 300 != 0) {
      EXPECT_GT(c.TextWidth(Joined(here) + " " + Words(lines[i + 1]).front()), w) << lines[i];
    }
  }
  EXPECT_EQ(seen, words);
}

TEST(CommentWrap, PrintsAtTheBoxAndReportsOverflow) {
  Canvas c;
  const double line = c.TextHeight("M");
  c.SetFontBold(true);
  // "one two" and its blank are the first piece too wide: printed whole,
  // the blank moved into the gap.
  const int32_t w = c.Fit("one two", 0.5);
  printing::WrappedComments r = WrapLotComments("one two three\r\nfour", c, 300, 500, w, 3 * line);
  EXPECT_TRUE(c.FontBold());  // put back
  const auto prints = c.Calls("Print");
  ASSERT_EQ(prints.size(), 3u);
  EXPECT_EQ(r.Lines, (Lines{"one  two", "three", "four"}));
  for (size_t i = 0; i < prints.size(); ++i) {
    EXPECT_EQ(prints[i].text, r.Lines[i]);
    EXPECT_FALSE(prints[i].fontBold);
    EXPECT_DOUBLE_EQ(prints[i].args[0], 300);
    EXPECT_NEAR(prints[i].args[1], 500 + double(i) * line, 0.01);
  }
  EXPECT_NEAR(r.Bottom, 500 + 3 * line, 0.01);
  EXPECT_NEAR(r.UsedHeight, 3 * line, 0.01);
  EXPECT_FALSE(r.Overflow);  // exactly full
  EXPECT_EQ(r.Printed, 3u);

  // Too tall: the lines that fit are printed, nothing below the box.
  c.ClearCalls();
  r = WrapLotComments("one two three\r\nfour", c, 0, 0, w, 3 * line - 1);
  EXPECT_TRUE(r.Overflow);
  EXPECT_EQ(r.Printed, 2u);
  EXPECT_NEAR(r.Bottom, 3 * line, 0.01);  // as tall as all its lines, for measuring
  EXPECT_EQ(c.Calls("Print").size(), 2u);
  EXPECT_FALSE(WrapLotComments("", c, 0, 0, w, 0.5 * line).Lines.empty());

  // Pages of comments: each takes what fits, the next goes on from there;
  // a page lower than a line still takes one.
  c.ClearCalls();
  const std::vector<std::string> lines = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(printing::PrintCommentLines(lines, 0, c, 0, 0, 2.5 * line), 2u);
  EXPECT_EQ(printing::PrintCommentLines(lines, 2, c, 0, 0, 2 * line), 4u);
  EXPECT_EQ(printing::PrintCommentLines(lines, 4, c, 0, 0, 0.5 * line), 4u);
  EXPECT_EQ(printing::PrintCommentLines(lines, 4, c, 0, 0, 0.5 * line, true), 5u);
  EXPECT_EQ(c.Calls("Print").size(), 5u);
}

}  // namespace
