/*
 * Builds the HTML frame of every site page as code page 1252 lines in a WebPage. Escaping helpers
 * (HtmlText, HtmlAttr, HtmlLink, UrlSegment) make stored text fit inside element text, quoted
 * attributes and link paths, and the writers build the head, style sheet, background picture, top
 * menu and letter menu from them. A page calls WritePageHeader, then WriteTopMenu and any extra
 * WriteMenuCell, then EndTopMenu, before its own content. LevelHref adds the "../" that a page one
 * folder down needs for each relative link. ParseExtraMenu filters the extra menu file's entries
 * that FrameValues carries into WriteTopMenu.
 */
#include "web/logic/page_frame.h"

#include <QByteArray>
#include <algorithm>

#include "platform/text.h"

namespace web {

// Each entry of ends_ is the offset just past a line's CR LF, so a line runs from the previous end
// to this end less 2. For lines "ab" and "c" the bytes are "ab\r\nc\r\n" and the ends are 4 and 7,
// which give (0,2) and (4,1).
std::vector<std::string> WebPage::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(ends_.size());
  size_t from = 0;
  for (const size_t end : ends_) {
    lines.emplace_back(bytes_, from, end - 2 - from);
    from = end;
  }
  return lines;
}

// Appends the longest run of plain bytes in one go, then handles the single byte that stopped it.
// Bytes at 0x80 and above count as plain, so code page 1252 letters pass unchanged. For example
// "a<b" appends "a", then "&lt;", then "b".
void AppendHtmlText(std::string& out, std::string_view text, bool oneLine) {
  // Runs of bytes that stand as they are go in whole: nearly every text
  // is such a run.
  auto plain = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && plain(text[end])) ++end;
    out.append(text.data() + at, end - at);
    // A text that ends inside a plain run is done; without this break the code would read
    // text[end] past the end.
    if (end == text.size()) break;
    const char c = text[end];
    at = end + 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r':
      case '\n':
      case '\t':
        // With oneLine a CR LF pair becomes two blanks, one for each byte.
        out += oneLine ? ' ' : c;
        break;
      default:
        // Other control bytes (all that is left here) have no place in a
        // page (a browser may act on them, tidy refuses them): they are
        // dropped.
        break;
    }
  }
}

std::string HtmlText(const std::string& text) {
  std::string out;
  // This is only a first guess at the size: entities make the text longer, and dropped control
  // bytes make it shorter.
  out.reserve(text.size());
  AppendHtmlText(out, text, /*oneLine=*/false);
  return out;
}

std::string QuoteText(const std::string& text) { return "\"" + text + "\""; }

std::string HtmlAttr(const std::string& name, const std::string& value) {
  // HtmlText turns '"' into &quot;, so a value cannot close its own quotes early.
  return " " + name + "=" + QuoteText(HtmlText(value));
}

std::string HtmlLink(const std::string& target, const std::string& text) {
  std::string s = "<a href=" + QuoteText(HtmlText(target)) + ">";
  if (!text.empty()) s += HtmlText(text) + "</a>";
  return s;
}

std::string UrlSegment(const std::string& cp1252Text) {
  // Nearly every segment (a lot page's name) is letters, digits and "-._~"
  // only, the same in UTF-8 and left as they are.
  auto unreserved = [](char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  };
  if (std::all_of(cp1252Text.begin(), cp1252Text.end(), unreserved)) return cp1252Text;
  // Other text is turned into UTF-8 first, so each non-ASCII character is encoded as its UTF-8
  // bytes: "é" (0xE9 in code page 1252) becomes "%C3%A9", and a blank becomes "%20".
  const QByteArray utf8 = platform::FromCp1252(cp1252Text).toUtf8();
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      // High nibble, then low nibble, in upper-case hex: byte 0x2F gives "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string CssProperty(const std::string& name, const std::string& value) {
  return name + ":" + QuoteText(value) + ";";
}

namespace {

// One line: line breaks of a stored text would end the attribute's line.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

std::string LowerScheme(const std::string& href) {
  const size_t colon = href.find(':');
  if (colon == std::string::npos) return "";
  const std::string scheme = platform::LowerCase(href.substr(0, colon));
  for (char c : scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return "";
  return scheme;
}

// A leading "/" counts as absolute, so "//host" and "/misc/x.htm" both stay as they are.
bool IsAbsoluteHref(const std::string& href) { return !LowerScheme(href).empty() || (!href.empty() && href[0] == '/'); }

}  // namespace

// Level 2 or below gets no prefix, level 3 gets one "../", level 4 gets two. At level 3,
// "cemmap.htm" becomes "../cemmap.htm".
std::string LevelHref(const std::string& href, int level) {
  if (IsAbsoluteHref(href)) return href;
  std::string prefix;
  for (int l = level; l > 2; --l) prefix += "../";
  return prefix + href;
}

void WritePageHeader(WebPage& page, int level, const FrameValues& frame) {
  // Flattened to one line because the name goes into the title and into the meta attribute lines.
  const std::string name = OneLine(frame.cemeteryName);
  page.Line("<!DOCTYPE HTML PUBLIC " + QuoteText("-//W3C//DTD HTML 4.0 Transitional//EN") + ">");
  page.Line("<html>");
  page.Line("<head>");
  page.Line("  <title>" + HtmlText(platform::UpperCase(name) + " " + OneLine(frame.siteKind)) + "</title>");
  page.Line("  <meta http-equiv=" + QuoteText("Content-Type"));
  page.Line("  content=" + QuoteText("text/html; Charset=iso-8859-1") + ">");
  page.Line("  <meta content=" + QuoteText("Plotward") + " name=" + QuoteText("GENERATOR") + ">");
  // The name is escaped inside quotes, so a '"' in it becomes &quot; and cannot end the attribute.
  page.Line("  <meta content=" + QuoteText(HtmlText(name)) + " Name=" + QuoteText("author") + ">");
  page.Line("  <meta content=" + QuoteText(HtmlText(name)));
  page.Line("  name=" + QuoteText("Description") + ">");
  page.Line("<style>");
  page.Line("  <!--");
  page.Line("     p{font-size:10.0pt;font-weight:600;font-family:" + QuoteText("Times New Roman") + ";}");
  WriteBackgroundStyle(page);
  WriteColorStyles(page, frame);
  page.Line("  -->");
  page.Line("</style>");
  page.Line("</head>");
  page.Line("<body>");
  if (frame.hasBackground) {
    // The picture is named after the lower-cased database name in misc and is resolved for this
    // page's level, so a page in a subfolder still finds it.
    const std::string picture =
        LevelHref("misc/" + UrlSegment(platform::LowerCase(frame.dataBaseName)) + ".jpg", level);
    page.Line("<img" + HtmlAttr("class", "fullscreen") + HtmlAttr("src", picture) + " />");
  }
}

void WriteBackgroundStyle(WebPage& page) {
  page.Line("img.fullscreen  {");
  page.Line("border: 0; height: auto;left: 0; min-height: 100%; min-width: 1024px;");
  page.Line(" background-repeat: repeat-y;");
  page.Line(" padding: 0; position: absolute; top:  0; width: 100%; z-index: -1001;}");
}

void WriteColorStyles(WebPage& page, const FrameValues& frame) {
  // boxColor colours the tables, the letter menu span and the lot number and lot picture rules, so
  // one setting changes all of them.
  const std::string& b = frame.boxColor;
  page.Line("table  {background-color: " + b + ";}");
  page.Line("span#idxmenu  {background-color: " + b + ";}");
  page.Line("table#menu  {background-color: " + frame.menuColor + ";}");
  page.Line("p#nbr  {background-color: " + frame.numberColor + ";}");
  page.Line("p#arealotnbr  {background-color: " + b + ";}");
  page.Line("img#lot  {background-color: " + b + ";}");
  page.Line("img#arealots  {background-color: " + b + ";}");
  page.Line("table#warntbl  {background-image:url(misc/htmlblankpic.png);}");
}

// Opens the menu table and its row and leaves both open, so callers can add their own cells.
// EndTopMenu must follow. The extra menu entries come before the three fixed cells.
void WriteTopMenu(WebPage& page, int level, const FrameValues& frame) {
  page.Line("<table id=menu" + HtmlAttr("border", "1") + HtmlAttr("width", "960") + HtmlAttr("align", "center") +
            "><tr>");
  for (const MenuEntry& e : frame.extraMenu) WriteMenuCell(page, e.caption, e.href, level);
  WriteMenuCell(page, "Cemetery Map", "cemmap.htm", level);
  WriteMenuCell(page, "Lot Index", "lotidx.htm", level);
  WriteMenuCell(page, "Contact Us", "misc/contactfile.htm", level);
}

void WriteMenuCell(WebPage& page, const std::string& caption, const std::string& href, int level) {
  // The href is adjusted for the level and then escaped, so a "&" in a query string becomes
  // "&amp;" inside the attribute.
  page.Line("  <td><a href=" + QuoteText(HtmlText(LevelHref(href, level))) + "><center>&nbsp&nbsp" +
            HtmlText(caption) + "&nbsp&nbsp</center></a></td>");
}

void EndTopMenu(WebPage& page) { page.Line("</tr></table> "); }

void WriteLetterMenu(WebPage& page, const std::vector<NamePageRange>& ranges) {
  // Zero or one page needs no letter menu: a single page already covers A to Z.
  if (ranges.size() < 2) return;
  page.Line("<br><center><big><span id=idxmenu >");
  page.Line("[" + HtmlLink("names-all.htm", "ALL") + "]");
  for (size_t k = 0; k < ranges.size(); ++k) {
    const NamePageRange& r = ranges[k];
    // Page 0 is index.htm. Every other page is "names-" plus its first letter in lower case, so a
    // page covering B to D links to names-b.htm.
    const std::string target =
        k == 0 ? std::string("index.htm") : "names-" + UrlSegment(platform::LowerCase(r.firstLetter)) + ".htm";
    page.Line("[" + HtmlLink(target, r.firstLetter + "-" + r.lastLetter) + "]");
  }
  page.Line("</span></big></br>");
}

std::vector<MenuEntry> ParseExtraMenu(const std::vector<std::string>& lines, std::vector<std::string>& refused) {
  std::vector<MenuEntry> menu;
  for (const std::string& raw : lines) {
    const std::string line = platform::Trim(raw);
    if (line.empty() || line[0] == '.') continue;
    const std::vector<std::string> fields = platform::Split(line, ',');
    MenuEntry e;
    // Fields after the second are ignored. A line with no comma gets an empty href, which has no
    // scheme and no leading "//" and so is kept.
    e.caption = fields.empty() ? std::string() : platform::Trim(fields[0]);
    e.href = fields.size() > 1 ? platform::Trim(fields[1]) : std::string();
    // A browser drops tabs and line breaks inside an address and skips
    // leading blanks and control bytes, so "java<TAB>script:" is a scheme
    // to it; a backslash reads as "/" ("\host" names a server). An href
    // holding any of them is refused before its scheme is judged.
    const bool plain = std::none_of(e.href.begin(), e.href.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c <= 0x20 || c == 0x7F || c == '\\';
    });
    const std::string scheme = LowerScheme(e.href);
    // With no scheme the href is relative and must not start with "//", which would name another
    // host. With a scheme, only http, https and mailto pass. "javascript:x" is refused, while
    // "lots/a.htm" is kept.
    const bool ok = plain && (scheme.empty() ? e.href.rfind("//", 0) != 0
                                             : (scheme == "http" || scheme == "https" || scheme == "mailto"));
    if (ok)
      menu.push_back(std::move(e));
    else
      refused.push_back(line);
  }
  return menu;
}

}  // namespace web
