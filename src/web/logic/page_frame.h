#pragma once
// The frame every page of the web site begins with: the head with its
// style sheet, the background picture, the top menu and the name pages'
// letter menu. Pages are built in memory as code page 1252 lines and
// written whole (CR LF after every line) by the site build.
//
// Every text that comes from the database or a file (names, captions,
// menu entries) goes through HtmlText; every attribute value is quoted.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// A page being written: its lines, without line ends.
class WebPage {
 public:
  // The page is kept as the bytes of its file, which a site build stages
  // as they stand: a lot page of thousands of lines is copied once.
  void Line(std::string_view text) {
    // Room for a lot page at the first line: a page grown by doubling
    // would copy its bytes several times over.
    if (bytes_.capacity() < kFirstRoom) {
      bytes_.reserve(kFirstRoom);
      ends_.reserve(kFirstRoom / 32);
    }
    bytes_.append(text);
    bytes_.append("\r\n", 2);
    ends_.push_back(bytes_.size());
  }
  // Room for a page of about this many bytes, made before its lines: a
  // page of megabytes grown by doubling would copy them over and again.
  void Reserve(size_t bytes) { bytes_.reserve(std::max(bytes, bytes_.capacity())); }
  // The lines as written, each without its CR LF.
  std::vector<std::string> Lines() const;
  // The bytes of the file: every line followed by CR LF.
  const std::string& Bytes() const { return bytes_; }

 private:
  static constexpr size_t kFirstRoom = 64 * 1024;
  std::string bytes_;
  std::vector<size_t> ends_;  // where each line's CR LF ends
};

// Text with "&", "<", ">" and '"' written as entities.
std::string HtmlText(const std::string& text);
// The same appended to out; oneLine puts a blank for each line break and
// tab (a table cell's stored line break would break its row).
void AppendHtmlText(std::string& out, std::string_view text, bool oneLine);
// The text between two double quotes (as it stands: callers escape).
std::string QuoteText(const std::string& text);
// " " + name + "=" + the value escaped and quoted.
std::string HtmlAttr(const std::string& name, const std::string& value);
// "<a href=" + the target quoted + ">" then the text (escaped) and "</a>";
// an empty text gives only the opening tag.
std::string HtmlLink(const std::string& target, const std::string& text);
// A piece of a path in a link: the text's characters as UTF-8 (the way
// the system names the file), every byte but letters, digits and "-._~"
// percent-encoded.
std::string UrlSegment(const std::string& cp1252Text);
// name + ":" + the value quoted + ";".
std::string CssProperty(const std::string& name, const std::string& value);

// One entry of the extra menu file.
struct MenuEntry {
  std::string caption, href;
};

// The pieces of a page's frame a build fixes once.
struct FrameValues {
  std::string cemeteryName, siteKind, dataBaseName;
  bool hasBackground = false;  // the site's misc folder holds the background picture
  std::string boxColor = "#D4ECFB", menuColor = "#FFF99D", numberColor = "#D4ECFB";
  std::vector<MenuEntry> extraMenu;
};

// The letters one name page covers.
struct NamePageRange {
  std::string firstLetter, lastLetter;
};

// Pages in the site folder are of level 2, pages one folder down of level 3.
void WritePageHeader(WebPage& page, int level, const FrameValues& frame);
void WriteBackgroundStyle(WebPage& page);
void WriteColorStyles(WebPage& page, const FrameValues& frame);
void WriteTopMenu(WebPage& page, int level, const FrameValues& frame);
// A relative href gets "../" for every level above 2; an absolute one
// (with a scheme, or starting with "/") stays as it is.
void WriteMenuCell(WebPage& page, const std::string& caption, const std::string& href, int level);
void EndTopMenu(WebPage& page);
// Nothing for fewer than two pages.
void WriteLetterMenu(WebPage& page, const std::vector<NamePageRange>& ranges);

// The href as a page of this level reaches it.
std::string LevelHref(const std::string& href, int level);

// The extra menu file's lines (caption, href): trimmed, empty lines and
// lines starting with "." skipped. Hrefs must be relative, http(s) or
// mailto addresses; the lines with any other are left out and each is
// named in refused.
std::vector<MenuEntry> ParseExtraMenu(const std::vector<std::string>& lines, std::vector<std::string>& refused);

}  // namespace web
