/*
 * Tests for the page-building helpers: HTML and attribute escaping, URL segment encoding, the CRLF
 * line ending of each `WebPage` line, the page header at different folder levels, the top menu
 * built from extra entries, and the letter menu of name pages. Each test writes into a fresh
 * `WebPage` and checks its lines, so no site or table state is shared between tests. `Joined` and
 * `Has` give a substring check over a whole page.
 */
#include "web/logic/page_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace web {
namespace {

// Lines are joined with a bare LF, so a search sees each line's text without the CRLF that `Bytes`
// adds.
std::string Joined(const WebPage& page) {
  std::string s;
  for (const std::string& l : page.Lines()) s += l + "\n";
  return s;
}

bool Has(const WebPage& page, const std::string& text) { return Joined(page).find(text) != std::string::npos; }

TEST(HtmlText, EscapesTheFourCharactersAndKeepsTheRest) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Oak & Ash", "Oak &amp; Ash"},
               {"<b>", "&lt;b&gt;"},
               {"say \"hi\"", "say &quot;hi&quot;"},
               {"M\xFCller's \x80 5", "M\xFCller's \x80 5"},
               // Control bytes other than TAB, CR and LF are dropped.
               {"a\x01" "b\x1B[0m\x7F" "c", "ab[0mc"},
               {"t\tr\rn\n", "t\tr\rn\n"},
               {"", ""}};
  // Bytes above 0x7F pass through unchanged: only the four markup characters are replaced, and
  // control bytes other than TAB, CR and LF are dropped.
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
  EXPECT_EQ(HtmlAttr("title", "a\"b<"), " title=\"a&quot;b&lt;\"");
  EXPECT_EQ(HtmlLink("lots/lot-a1.htm", "A1 & co"), "<a href=\"lots/lot-a1.htm\">A1 &amp; co</a>");
  // An empty link text leaves only the opening tag, for a caller that adds its own content.
  EXPECT_EQ(HtmlLink("x.htm", ""), "<a href=\"x.htm\">");
  EXPECT_EQ(CssProperty("color", "red"), "color:\"red\";");
}

TEST(UrlSegment, EncodesAsTheSystemNamesTheFile) {
  EXPECT_EQ(UrlSegment("a-b_c.d~1"), "a-b_c.d~1");
  // "\xFC" is taken as a windows-1252 byte and written in UTF-8 as two percent-encoded bytes.
  EXPECT_EQ(UrlSegment("M\xFCller"), "M%C3%BCller");  // the file name is UTF-8 on disk
  EXPECT_EQ(UrlSegment("a b/c?#\""), "a%20b%2Fc%3F%23%22");
}

TEST(WebPage, EveryLineEndsInCrLf) {
  WebPage p;
  p.Line("one");
  p.Line("");
  p.Line("th\xE9");
  // An empty line still gets its CRLF, and non-ASCII bytes are written as given.
  EXPECT_EQ(p.Bytes(), "one\r\n\r\nth\xE9\r\n");
}

FrameValues OakHill() {
  FrameValues f;
  f.cemeteryName = "Oak Hill";
  f.siteKind = "CEMETERY";
  f.dataBaseName = "OakHill";
  return f;
}

TEST(PageHeader, TitleMetaAndBackgroundOfEachLevel) {
  FrameValues f = OakHill();
  f.cemeteryName = "Oak <Hill>\r\n& Co";
  WebPage none;
  WritePageHeader(none, 2, f);
  EXPECT_EQ(none.Lines().front(), "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
  // The title is upper-cased and escaped, and the CR and LF of the name each become a space, which
  // gives two spaces here.
  EXPECT_TRUE(Has(none, "  <title>OAK &lt;HILL&gt;  &amp; CO CEMETERY</title>"));
  EXPECT_TRUE(Has(none, "  <meta content=\"Oak &lt;Hill&gt;  &amp; Co\" Name=\"author\">"));
  EXPECT_TRUE(Has(none, "name=\"GENERATOR\""));
  EXPECT_FALSE(Has(none, "<img"));  // no background picture, no picture element
  EXPECT_EQ(none.Lines().back(), "<body>");
  // Without a background picture the header is 29 lines and ends at the body tag.
  EXPECT_EQ(none.Lines().size(), 29u);

  f = OakHill();
  f.hasBackground = true;
  WebPage two, three;
  WritePageHeader(two, 2, f);
  WritePageHeader(three, 3, f);
  EXPECT_TRUE(Has(two, "  <title>OAK HILL CEMETERY</title>"));
  EXPECT_EQ(two.Lines().back(), "<img class=\"fullscreen\" src=\"misc/oakhill.jpg\" />");
  // One level deeper, the picture path gets one more "../" prefix.
  EXPECT_EQ(three.Lines().back(), "<img class=\"fullscreen\" src=\"../misc/oakhill.jpg\" />");
  EXPECT_TRUE(Has(two, "table#menu  {background-color: #FFF99D;}"));
}

TEST(TopMenu, ExtraEntriesFirstAndHrefsByLevel) {
  std::vector<std::string> refused;
  FrameValues f = OakHill();
  // A leading-dot label and the empty line are dropped without being refused, a hostile href is
  // refused, and blanks around the label and href are trimmed.
  f.extraMenu = ParseExtraMenu({"Home,../index.htm", ".hidden,x.htm", "", "  X , https://a.b/ ", "A<b>,x.htm",
                                "Q,say\"x.htm", "Bad,javascript:alert(1)", "Net,//evil.example/"},
                               refused);
  ASSERT_EQ(f.extraMenu.size(), 4u);
  EXPECT_EQ(refused, (std::vector<std::string>{"Bad,javascript:alert(1)", "Net,//evil.example/"}));
  WebPage name, lot;
  WriteTopMenu(name, 2, f);
  EndTopMenu(name);
  WriteTopMenu(lot, 3, f);
  const std::vector<std::string>& l = lot.Lines();
  // Four extra entries plus the built-in entries, with no closing line because `EndTopMenu` is not
  // called for this page.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "<table id=menu border=\"1\" width=\"960\" align=\"center\"><tr>");
  // At level 3, a relative href gets one more "../", while the absolute https address is kept as
  // given.
  EXPECT_EQ(l[1], "  <td><a href=\"../../index.htm\"><center>&nbsp&nbspHome&nbsp&nbsp</center></a></td>");
  EXPECT_EQ(l[2], "  <td><a href=\"https://a.b/\"><center>&nbsp&nbspX&nbsp&nbsp</center></a></td>");
  EXPECT_EQ(l[3], "  <td><a href=\"../x.htm\"><center>&nbsp&nbspA&lt;b&gt;&nbsp&nbsp</center></a></td>");
  // The quote in the href is escaped to `&quot;` instead of ending the attribute.
  EXPECT_EQ(l[4], "  <td><a href=\"../say&quot;x.htm\"><center>&nbsp&nbspQ&nbsp&nbsp</center></a></td>");
  EXPECT_EQ(l[5], "  <td><a href=\"../cemmap.htm\"><center>&nbsp&nbspCemetery Map&nbsp&nbsp</center></a></td>");
  EXPECT_EQ(l[7], "  <td><a href=\"../misc/contactfile.htm\"><center>&nbsp&nbspContact Us&nbsp&nbsp</center></a></td>");
  // At level 2 a relative href is used as given.
  EXPECT_TRUE(Has(name, "<a href=\"../index.htm\">"));
  EXPECT_TRUE(Has(name, "<a href=\"lotidx.htm\">"));
  EXPECT_EQ(name.Lines().back(), "</tr></table> ");
}

// A browser drops tabs and line breaks inside an address and skips leading
// control bytes: an href holding any of them could be a "javascript:" link
// that no scheme check sees.
TEST(TopMenu, HrefsWithBlanksOrControlBytesAreRefused) {
  const std::vector<std::string> hostile = {
      "X,java\tscript:alert(1)", "X,\x01javascript:alert(1)", "X,java\rscript:alert(1)",
      "X,java\nscript:alert(1)", "X,java script:alert(1)", "X,a\x7F.htm", "X,\\\\evil.example/x",
      "X,/\\evil.example/x", "X,\x1Fjavascript:alert(1)"};
  std::vector<std::string> refused;
  // Each hostile line is refused in input order, and the last, plain relative href is still kept.
  std::vector<std::string> lines = hostile;
  lines.push_back("Ok,names-b.htm");
  const std::vector<MenuEntry> menu = ParseExtraMenu(lines, refused);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].href, "names-b.htm");
  EXPECT_EQ(refused, hostile);
}

TEST(LetterMenu, LeftOutForOnePageAndLinksEveryRange) {
  WebPage one;
  WriteLetterMenu(one, {{"A", "Z"}});
  // A single A-Z range writes no menu at all.
  EXPECT_TRUE(one.Lines().empty());
  WebPage three;
  // The first range links `index.htm` and each other range links `names-` plus its first letter,
  // lower-cased and URL-encoded, with "ALL" linked first.
  WriteLetterMenu(three, {{"A", "F"}, {"G", "M"}, {"\xD6", "Z"}});
  EXPECT_EQ(three.Lines(), (std::vector<std::string>{"<br><center><big><span id=idxmenu >",
                                                     "[<a href=\"names-all.htm\">ALL</a>]",
                                                     "[<a href=\"index.htm\">A-F</a>]",
                                                     "[<a href=\"names-g.htm\">G-M</a>]",
                                                     "[<a href=\"names-%C3%B6.htm\">\xD6-Z</a>]",
                                                     "</span></big></br>"}));
}

}  // namespace
}  // namespace web
