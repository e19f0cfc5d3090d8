#pragma once
// The one web build window of the program (not modal): opened by "Publish
// to Web", closed before a command replaces the open database.
class QWidget;
class frmBldCemHtMs;

namespace web {

// Shows the window, made the first time; a window already open comes to
// the front.
void OpenWebBuilder(QWidget* mainWindow);
// Closes the window. While it builds the build is asked to stop and false
// comes back after a message: the caller must not go on.
bool CloseWebBuilder();
frmBldCemHtMs* WebBuilderWindow();

}  // namespace web
