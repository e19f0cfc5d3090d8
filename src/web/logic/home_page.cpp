/*
 * Fills the user's home page template and stages the result as index.htm of the home page folder,
 * along with a copy of the database's background picture when the template names it.
 * HomePageTemplatePath picks the template, HomePageText swaps the placeholders, and WriteHomePage
 * reads the template, stages the files and writes any failure to the build's report.
 */
#include "web/logic/home_page.h"

#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/page_frame.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

namespace {

const char* const kPicturePlaceholder = "XX-HOMEPIC-XX.jpg";

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // Searching resumes after the inserted text, so a replacement that itself contains the searched
  // text is not scanned again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::string HomePageText(const std::string& templateText, const std::string& dataBaseName,
                         const std::string& cemeteryName, const std::string& rootName) {
  std::string text = templateText;
  // The picture name is lower-cased here, just as WriteHomePage lower-cases the name of the copy,
  // so the link and the copied file match.
  ReplaceAll(text, kPicturePlaceholder, UrlSegment(platform::LowerCase(dataBaseName)) + ".jpg");
  ReplaceAll(text, "XX-NAME-XX", HtmlText(platform::UpperCase(cemeteryName) + " CEMETERY"));
  ReplaceAll(text, "XX-CEM1-XX/XX-CEM1-XX", "../" + UrlSegment(rootName) + "/index.htm");
  return text + "\r\n";
}

std::string HomePageTemplatePath(const SiteBuild& b) {
  for (const std::string& path :
       {pf::JoinPath(b.userDataDir, kHomePageTemplate), pf::JoinPath(pf::JoinPath(b.programDir, "web"), kHomePageTemplate)})
    if (pf::IsFile(path)) return path;
  return "";
}

void WriteHomePage(SiteBuild& b) {
  const std::string source = HomePageTemplatePath(b);
  std::string templateText;
  if (source.empty()) {
    b.report.Error(std::string("The home page template ") + kHomePageTemplate + " is neither in " + b.userDataDir +
                   " nor in " + pf::JoinPath(b.programDir, "web") + ": no home page was written.");
    return;
  }
  if (const int err = pf::ReadAll(source, templateText)) {
    b.report.Error("Could not read " + source + ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
    return;
  }
  const std::string& dir = b.paths.homePageDir;
  StageFile(b, pf::JoinPath(dir, "index.htm"),
            HomePageText(templateText, b.dataBaseName, b.frame.cemeteryName, b.paths.rootName));
  // The page names the picture beside itself: it gets a copy there.
  const std::string background = pf::JoinPath(b.workDir, b.dataBaseName + ".jpg");
  // The page is already staged at this point, so a template without the placeholder still gets its
  // page, only no picture. The source in the work folder keeps the database name's own case.
  if (templateText.find(kPicturePlaceholder) == std::string::npos) return;
  if (pf::IsFile(background))
    StageCopy(b, background, pf::JoinPath(dir, platform::LowerCase(b.dataBaseName) + ".jpg"));
  else
    b.report.Note("The home page names the background picture, which this database does not have.");
}

}  // namespace web
