/*
 * Keeps the program's single web build window in a static QPointer. Because the window deletes
 * itself on close, the pointer goes null and the next OpenWebBuilder makes a new window.
 * CloseWebBuilder refuses while a build or an upload runs.
 */
#include "web/web_commands.h"

#include <QPointer>

#include "platform/prompts.h"
#include "web/frmbldcemhtms.h"

namespace web {

namespace {
QPointer<frmBldCemHtMs>& Window() {
  static QPointer<frmBldCemHtMs> window;
  return window;
}
}  // namespace

void OpenWebBuilder(QWidget* mainWindow) {
  QPointer<frmBldCemHtMs>& w = Window();
  // An existing window is not recreated, only raised and activated.
  if (!w) {
    w = new frmBldCemHtMs(mainWindow);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
  w->raise();
  w->activateWindow();
}

bool CloseWebBuilder() {
  QPointer<frmBldCemHtMs>& w = Window();
  if (!w) return true;
  // The build is asked to stop, and false tells the caller to retry after it has stopped.
  if (w->Building()) {
    w->RequestStop();
    platform::MsgBox("The web build is being stopped. Try again once it has stopped.");
    return false;
  }
  if (w->Uploading()) {
    w->close();  // stops the upload; the window closes after its end message
    platform::MsgBox("The web upload is being stopped. Try again once it has stopped.");
    return false;
  }
  w->close();
  return true;
}

frmBldCemHtMs* WebBuilderWindow() { return Window().data(); }

}  // namespace web
