#pragma once
// The web build window's settings that are not options of the database:
// the build folder's checks and the user's own browser for the preview.
#include <string>

namespace web {

// "" when the folder can take a web site: it exists and this user may
// write in it. Else the message refusing it. The folder must be absolute.
std::string CheckBuildFolder(const std::string& folder);

// The browser the preview starts: a program this user chose, kept in the
// user's data folder ("webbrowser.txt"), never a path from the database
// (a database travels with backups and updates); "" for the desktop's
// default.
std::string UserBrowser();
// Stores the choice ("" for the desktop's default); 0 or an error number.
int SetUserBrowser(const std::string& program);
// "Preview in Browser(" + the program's file name + ")", or without a
// program "Preview in Browser".
std::string PreviewCaption(const std::string& program);

// The select table's rows in name order, as the window puts them when it
// opens: by last name, then first name (the grave table only; the
// highlight comes off, since its row would name another row).
void SortSelectTableByName();
// What a build starts from: the select table takes every row of the grave
// table as it is now, with its burial columns, in name order, as "Publish
// to Web" puts it before the window opens. A burial added or renamed, or a
// find made, while the window stayed open is then on the name pages as on
// the lot pages.
void TakeGraveTableForBuild();

}  // namespace web
