#pragma once
// The help pages and the contact page of the site's misc folder. The help
// texts are files of the program folder (web/help*.txt, one line of the
// page a line); the contact page is made here.
#include <string>
#include <vector>

#include "web/logic/page_frame.h"

namespace web {

struct SiteBuild;

// The address of the product's own web site, linked from the contact page
// under " PLOTWARD"; empty: the text stands without a link.
inline constexpr const char* kProductAddress = "";
// The program level the contact page names.
inline constexpr const char* kProgramLevel = "32.18";

// The five help pages in their writing order.
const std::vector<std::string>& HelpPageNames();

// A help page around its text lines (the frame at level 3 with the Name
// List cell, the text in one big table cell).
WebPage HelpPageContent(const FrameValues& frame, const std::vector<std::string>& textLines);

// The contact address as the page shows it: escaped, and a mailto link when
// it is one plain address (one "@", no blank, nothing HTML would read).
std::string ContactAddress(const std::string& email);
WebPage ContactPageContent(const FrameValues& frame, const std::string& email, const std::string& buildTime,
                           const std::string& productAddress = kProductAddress);

// The five help pages (a total build only; the caller decides); a missing
// text file is a report line and that page is left out.
void WriteHelpPages(SiteBuild& b);
// misc/contactfile.htm, with the option "SextonEmail".
void WriteContactPage(SiteBuild& b);

}  // namespace web
