#pragma once
// Help topics by context number, shown from our own HTML pages
// (ProgramDir()/help/<context>.html, index.html when a topic has no page).
#include <string>

namespace platform {

// The program's help pages: ProgramDir()/help.
std::string DefaultHelpFolder();

// Opens (or brings forward) the help window at the topic.
void ShowHelp(const std::string& helpFolder, int context);  // "" = DefaultHelpFolder()
void ShowHelp(int context);  // from DefaultHelpFolder()
void CloseHelp();
bool HelpIsOpen();
int CurrentHelpContext();  // the topic last shown, 0 when none
// The page file a context opens.
std::string HelpPagePath(const std::string& helpFolder, int context);

}  // namespace platform
