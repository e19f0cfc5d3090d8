#pragma once
// The home page: a page of the user's own design, from the template
// "htmhomepage.txt", written beside the site folder into <database>-hpg.
#include <string>

namespace web {

struct SiteBuild;

inline constexpr const char* kHomePageTemplate = "htmhomepage.txt";

// The template with its placeholders filled: "XX-HOMEPIC-XX.jpg" by the
// background picture's name, "XX-NAME-XX" by the cemetery's name (escaped)
// and " CEMETERY", "XX-CEM1-XX/XX-CEM1-XX" by the link to the site's first
// name page; a line break after it.
std::string HomePageText(const std::string& templateText, const std::string& dataBaseName,
                         const std::string& cemeteryName, const std::string& rootName);

// The template the build reads: the user's own (user data folder) before
// the program's (program folder, web/); "" when neither exists.
std::string HomePageTemplatePath(const SiteBuild& b);

// Writes <home page folder>/index.htm; a template that names the background
// picture gets a copy of it beside the page. A missing template is a report
// line.
void WriteHomePage(SiteBuild& b);

}  // namespace web
