#pragma once
// Help topics by context number, shown from our own HTML pages
// (ProgramDir()/help/<context>.html, index.html when a topic has no page).
#include <string>

namespace platform {

// Opens (or brings forward) the help window at the topic.
void ShowHelp(const std::string& helpFolder, int context);
void CloseHelp();
bool HelpIsOpen();
int CurrentHelpContext();  // the topic last shown, 0 when none
// The page file a context opens.
std::string HelpPagePath(const std::string& helpFolder, int context);

}  // namespace platform
