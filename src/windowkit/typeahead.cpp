#include "windowkit/typeahead.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace windowkit {
namespace {

// Posted when a shortcut is seen; handled once the event loop has nothing
// more urgent to do.
QEvent::Type KeyCommandDone() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// A window a command key opened, and the windows shown when it came.
struct Opened {
  QPointer<QWidget> window;
  std::vector<QPointer<QWidget>> under;
  bool modal = false;    // its modality is kept here, while it is shown
  bool reached = false;  // it has had the keyboard
};

bool Takes(const QWidget* w) {
  if (!w || !w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating)) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
      return false;
    default:
      return true;
  }
}

class CommandKeyWatch final : public QObject {
 public:
  using QObject::QObject;

  bool armed = false;
  unsigned windowsShown = 0;  // windows that take the keyboard, shown so far
  std::vector<Opened> opened;  // at most one per window shown

  Opened* Latest() {
    Drop();
    return opened.empty() ? nullptr : &opened.back();
  }

  // The window an event is aimed at, as a top-level widget.
  static QWidget* WindowOf(QObject* o) {
    if (o->isWidgetType()) return static_cast<QWidget*>(o)->window();
    if (o->isWindowType()) {
      auto* handle = static_cast<QWindow*>(o);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == handle) return w;
    }
    return nullptr;
  }

  // The opening whose windows-under hold `w`, newest first.
  Opened* Over(const QWidget* w) {
    if (!w) return nullptr;
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      if (!it->window || !it->window->isVisible()) continue;
      if (!it->modal && it->reached) continue;
      for (const QPointer<QWidget>& u : it->under)
        if (u == w) return &*it;
    }
    return nullptr;
  }

  void Drop() {
    std::erase_if(opened, [](const Opened& o) { return !o.window || !o.window->isVisible(); });
  }

  void Open(QWidget* w) {
    armed = false;
    Opened o;
    o.window = w;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != w && t->isVisible() && Takes(t)) o.under.emplace_back(t);
    // A window that the window system keeps modal would block these windows
    // at once, dropping the keys still on their way to them. Not when a
    // modal window is up already: this one must then stand over it.
    if (w->isModal() && !QGuiApplication::modalWindow()) {
      if (QWindow* handle = w->windowHandle()) handle->setModality(Qt::NonModal);
      o.modal = true;
    }
    std::erase_if(opened, [w](const Opened& x) { return x.window == w || !x.window; });
    opened.push_back(std::move(o));
  }

  // A window that had the keyboard closes: the window it came from takes
  // it back, unless the window system has given it to another window by
  // the time the event loop runs again (some leave it with no window, and
  // the keys typed next go nowhere).
  // Not when another window has been shown since: that one takes it.
  void GiveBackKeyboard(QWidget* w) {
    // (A window that had it has given it up by the time it is hidden.)
    QWidget* active = QApplication::activeWindow();
    if (!w->isWindow() || (active && active != w) || !w->parentWidget()) return;
    QPointer<QWidget> from = w->parentWidget()->window();
    const unsigned shown = windowsShown;
    QTimer::singleShot(0, from, [this, from, shown] {
      if (from && from->isVisible() && !QApplication::activeWindow() && windowsShown == shown)
        from->activateWindow();
    });
  }

  static bool Give(QWidget* to, const QKeyEvent* k) {
    QWidget* box = to->focusWidget() ? to->focusWidget() : to;
    QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                   k->nativeModifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
    QApplication::sendEvent(box, &copy);
    return true;
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Shortcut:
        // Looked at only: the shortcut goes on to its receiver.
        if (!armed) {
          armed = true;
          QCoreApplication::postEvent(this, new QEvent(KeyCommandDone()), Qt::LowEventPriority);
        }
        return false;
      case QEvent::Show:
        if (watched->isWidgetType() && Takes(static_cast<QWidget*>(watched))) {
          ++windowsShown;
          if (armed) Open(static_cast<QWidget*>(watched));
        }
        return false;
      case QEvent::Hide:
        if (watched->isWidgetType()) GiveBackKeyboard(static_cast<QWidget*>(watched));
        return false;
      case QEvent::WindowActivate:
        for (Opened& o : opened)
          if (o.window == watched) o.reached = true;
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
          // A window under a modal one was given the keyboard (a click on
          // it): the modal one takes it back, as the window system's would.
          Opened* o = Over(static_cast<QWidget*>(watched));
          if (o && o->modal) {
            QPointer<QWidget> to = o->window;
            QTimer::singleShot(0, to, [to] {
              if (to && to->isVisible()) {
                to->raise();
                to->activateWindow();
              }
            });
          }
        }
        return false;
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    if (opened.empty()) return false;
    Opened* o = Over(WindowOf(watched));
    if (!o) return false;
    switch (e->type()) {
      case QEvent::ShortcutOverride:
        // Claimed, so that no command of the window under fires: the key
        // comes as a key press, and goes on to the window opened.
        e->accept();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return Give(o->window, static_cast<QKeyEvent*>(e));
      case QEvent::Close:
        if (!o->modal || !e->spontaneous()) return false;
        e->ignore();
        return true;
      default:
        // A click under a window that is not modal: the user has turned to
        // the window under, which keeps its keys from now on.
        if (!o->modal) {
          o->reached = true;
          return false;
        }
        return true;
    }
  }

  bool event(QEvent* e) override {
    if (e->type() != KeyCommandDone()) return QObject::event(e);
    armed = false;
    return true;
  }
};

QPointer<CommandKeyWatch>& Watch() {
  static QPointer<CommandKeyWatch> watch;
  return watch;
}

}  // namespace

void WatchCommandKeys() {
  QPointer<CommandKeyWatch>& watch = Watch();
  if (!watch && qApp) {
    watch = new CommandKeyWatch(qApp);
    qApp->installEventFilter(watch);
  }
}

bool CommandByKey() { return Watch() && Watch()->armed; }

QWidget* WindowOpenedByKey() {
  if (!Watch()) return nullptr;
  Opened* o = Watch()->Latest();
  return o && (o->modal || !o->reached) ? o->window.data() : nullptr;
}

QWidget* ActiveModalWindow() {
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  if (!Watch()) return nullptr;
  Watch()->Drop();
  for (auto it = Watch()->opened.rbegin(); it != Watch()->opened.rend(); ++it)
    if (it->modal) return it->window.data();
  return nullptr;
}

}  // namespace windowkit
