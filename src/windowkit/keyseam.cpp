#include "windowkit/keyseam.h"

#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <string>

// Qt's private window-system interface carries no promise from one version
// to the next (a later Qt 6 renames handleWindowActivated; the key event's
// fields and the handler's slot may change in any): this is built for the
// Qt it was written for and no other, and runs only on the very Qt it was
// built with.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define WINDOWKIT_KEY_SEAM 1
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#endif

namespace windowkit {
namespace {

// Says once, in the program's log, why the keys are left to Qt.
bool Refused(const std::string& why) {
  static bool said = false;
  if (!said)
    std::fprintf(stderr, "plotward: keys typed before a window has the keyboard go where Qt sends them: %s\n",
                 why.c_str());
  said = true;
  return false;
}

#ifdef WINDOWKIT_KEY_SEAM

class KeyRouter final : public QWindowSystemEventHandler {
 public:
  explicit KeyRouter(KeyRoute r) : route(r) {}
  const KeyRoute route;

  bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override {
    if (e->type == QWindowSystemInterfacePrivate::Key) {
      auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(e);
      if (key->keyType == QEvent::KeyPress || key->keyType == QEvent::KeyRelease) {
        QWindow* to = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
        if (QWindow* instead = route(to); instead && instead != to) {
          key->window = instead;
          key->flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
        }
      }
    }
    return QWindowSystemEventHandler::sendEvent(e);
  }
};

// Lives as long as the program: Qt holds it to the end, past the point
// where its destructor could still reach Qt to let go.
KeyRouter* installed = nullptr;

#endif

}  // namespace

bool RouteWindowSystemKeys(KeyRoute route) {
#ifdef WINDOWKIT_KEY_SEAM
  if (std::strcmp(qVersion(), QT_VERSION_STR) != 0)
    return Refused(std::string("built with Qt ") + QT_VERSION_STR + ", running on Qt " + qVersion() +
                   ", whose private interface may differ");
  if (!installed) {
    auto* router = new KeyRouter(route);
    // Qt keeps the first handler installed and ignores the others.
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(router);
    if (QWindowSystemInterfacePrivate::eventHandler == router)
      installed = router;
    else
      delete router;
  }
  if (installed && installed->route == route && QWindowSystemInterfacePrivate::eventHandler == installed) return true;
  return Refused("another handler holds Qt's window-system event slot");
#else
  (void)route;
  return Refused("its seam was written for Qt 6.4, and this build uses Qt " QT_VERSION_STR);
#endif
}

void ActivateWindowNow(QWindow* window) {
#ifdef WINDOWKIT_KEY_SEAM
  QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
      window, Qt::ActiveWindowFocusReason);
#else
  (void)window;
#endif
}

unsigned WindowSystemTimeNow() {
#ifdef WINDOWKIT_KEY_SEAM
  if (std::strcmp(qVersion(), QT_VERSION_STR) != 0 || !qGuiApp) return 0;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!native || !screen) return 0;
  // Qt's X platform answers with the server's time (a property change's
  // time, read back); other platforms have no such resource and answer null.
  return unsigned(reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen)));
#else
  return 0;
#endif
}

}  // namespace windowkit
