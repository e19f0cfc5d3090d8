/*
 * Opens a local file in a browser: through a hook a test installed when one is set, otherwise
 * through the named program or the desktop default.
 */
#include "platform/browser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <utility>

#include "platform/files.h"

namespace platform {

namespace {
BrowserHook& Hook() {
  static BrowserHook hook;
  return hook;
}
}  // namespace

// Returns the previous hook so a test can put it back.
BrowserHook SetBrowserHook(BrowserHook hook) { return std::exchange(Hook(), std::move(hook)); }

bool OpenInBrowser(const BrowserRequest& request) {
  if (Hook()) return Hook()(request);
  const QString file = files::QtPath(request.file);
  if (request.program.empty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  return QProcess::startDetached(files::QtPath(request.program), {QUrl::fromLocalFile(file).toString()});
}

}  // namespace platform
