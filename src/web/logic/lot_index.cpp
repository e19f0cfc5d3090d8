#include "web/logic/lot_index.h"

#include <unordered_set>

#include "platform/files.h"
#include "platform/text.h"

namespace web {

namespace {

constexpr int kLotsPerRow = 18;

void PageStart(WebPage& page, const SiteBuild& b) {
  WritePageHeader(page, 2, b.frame);
  WriteTopMenu(page, 2, b.frame);
}

}  // namespace

void WriteLotIndexPage(SiteBuild& b) {
  WebPage page;
  PageStart(page, b);
  // Menu captions are escaped text: the blanks around Help are no-break spaces.
  WriteMenuCell(page, "\xA0\xA0Help\xA0\xA0", "misc/helplotidx.htm", 2);
  WriteMenuCell(page, "Name List", "index.htm", 2);
  EndTopMenu(page);
  page.Line("<div " + HtmlAttr("align", "center") + " >");
  page.Line(" <p><big><big><big><big><b>" + HtmlText(platform::UpperCase(b.frame.cemeteryName)) + " " +
            HtmlText(b.frame.siteKind) + "</br></b></big></big></big></big></p>");
  page.Line("  <table " + HtmlAttr("border", "6") + HtmlAttr("width", "900") + HtmlAttr("cellspacing", "0") +
            HtmlAttr("cellpadding", "0") + " >");
  int cell = 0;
  // A cell for each of thousands of lots, put together in one buffer; what
  // every cell shares is made once.
  std::unordered_set<std::string> listed;
  listed.reserve(b.lots.size());
  const bool allLots = platform::UpperCase(platform::Trim(b.settings.firstLot)) == "ALL";
  const std::string cellStart = "       <td " + HtmlAttr("width", "45") + "><p>";
  std::string line;
  for (const LotEntry& lot : b.lots) {
    if (!listed.insert(platform::UpperCase(lot.id)).second) continue;  // one page per id
    if (cell == 0) page.Line("    <tr>");
    // The whole id, linked to its page, to the notice page outside the
    // range, or shown alone when no file can be named after it.
    line.assign(cellStart);
    const std::string name = LotPageName(lot.id);
    if (!(allLots || IsLotInRange(b.settings, lot.id))) {
      line += HtmlLink("warn.htm", lot.id);
    } else if (!name.empty() && !lot.id.empty()) {
      // HtmlLink("lots/" + UrlSegment(name), lot.id), put together in place.
      line += "<a href=\"lots/";
      AppendHtmlText(line, UrlSegment(name), /*oneLine=*/false);
      line += "\">";
      AppendHtmlText(line, lot.id, /*oneLine=*/false);
      line += "</a>";
    } else if (!name.empty()) {
      line += HtmlLink("lots/" + UrlSegment(name), lot.id);
    } else {
      AppendHtmlText(line, lot.id, /*oneLine=*/false);
    }
    line += "</p></td>";
    page.Line(line);
    if (cell == kLotsPerRow - 1) {
      page.Line("    </tr>");
      cell = 0;
    } else {
      ++cell;
    }
  }
  if (cell != 0) {
    for (; cell < kLotsPerRow; ++cell) page.Line("       <td " + HtmlAttr("width", "80") + "><p>&nbsp</p></td>");
    page.Line("    </tr>");
  }
  page.Line("</table>");
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  StagePage(b, platform::files::JoinPath(b.paths.rootDir, "lotidx.htm"), page);
}

void WriteWarnPage(SiteBuild& b) {
  WebPage page;
  PageStart(page, b);
  WriteMenuCell(page, "Name List", "index.htm", 2);
  EndTopMenu(page);
  page.Line("<div " + HtmlAttr("align", "center") + ">");
  page.Line("  <br /><table  id=warntbl " + HtmlAttr("border", "6") + HtmlAttr("width", "360") +
            HtmlAttr("cellspacing", "6") + HtmlAttr("cellpadding", "6") + " >");
  const std::string first = platform::UpperCase(platform::Trim(b.settings.firstLot));
  if (first == "ALL") {
    // A build of every lot links no lot here; a visitor who still comes
    // (a page of an earlier range build) learns that every lot is shown.
    page.Line("<tr><td><p><big><br /><big>Lot detail is shown for every lot.</big><br /><br /></big></p></td></tr>");
  } else {
    page.Line("<tr><td><p><big><br /><big>Lot detail will only be shown for lots: <br /><br />");
    page.Line(HtmlText(first) + " thru " + HtmlText(platform::UpperCase(platform::Trim(b.settings.lastLot))) +
              "</big>" + "<br /><br /><big>When the owner approves it, all lots and pictures will be displayed</big>" +
              "</big></p></td></tr>");
  }
  page.Line("</table>");
  page.Line("</div>");
  page.Line("</body>");
  page.Line("</html>");
  StagePage(b, platform::files::JoinPath(b.paths.rootDir, "warn.htm"), page);
}

}  // namespace web
