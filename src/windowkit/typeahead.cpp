#include "windowkit/typeahead.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <utility>
#include <vector>

#include "windowkit/keyseam.h"
// X's key events, as Qt's X platform hands them to native event filters.
#include <xcb/xcb.h>

namespace windowkit {
namespace {

// Posted when a key is seen; handled once the event loop has nothing more
// urgent to do.
QEvent::Type KeyCommandDone() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// A window a key opened, and the windows shown when it came.
struct Opened {
  QPointer<QWidget> window;
  std::vector<QPointer<QWidget>> under;
  bool modal = false;    // Qt keeps it modal to the whole program: it takes the keys while shown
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

// The widget that has the focus in `window` once it has the keyboard: its
// focus widget, or, where it has none yet, the first widget of its Tab
// order that takes the focus, as Qt gives it on the window's activation.
QWidget* FocusOnceActive(QWidget* window) {
  if (QWidget* f = window->focusWidget()) return f;
  // (Bounded: a window of more widgets than this is no question box.)
  QWidget* w = window->nextInFocusChain();
  for (int n = 0; w && w != window && n < 4096; ++n, w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)) return w;
  return nullptr;
}

// Whether a key typed at `w` goes into text: a line box, a text box, a
// spin box, a combo box that takes typing, none of them read-only. A
// button, a list, a grid, a check box or a menu bar is no such box: a key
// typed at one of them answers, chooses or runs something.
bool TakesText(const QWidget* w) {
  if (!w || !w->isEnabled()) return false;
  if (auto* box = qobject_cast<const QLineEdit*>(w)) return !box->isReadOnly();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(w)) return !box->isReadOnly();
  if (auto* box = qobject_cast<const QTextEdit*>(w)) return !box->isReadOnly();
  if (auto* box = qobject_cast<const QAbstractSpinBox*>(w)) return !box->isReadOnly();
  if (auto* box = qobject_cast<const QComboBox*>(w)) return box->isEditable();
  return false;
}

// Whether the window system window `handle` shows a box that takes text
// where its keys go: only such a window takes the keys typed toward
// another. A question, message or notice box, whose focus is a button,
// takes none of them: they are dropped, as Qt drops the keys typed at a
// window a modal one blocks, and it waits for the keys typed at it.
bool TakesTypedKeys(const QWindow* handle);

// The top-level widget of a window-system window.
QWidget* WidgetOf(const QWindow* handle) {
  if (!handle) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == handle) return w;
  return nullptr;
}

bool TakesTypedKeys(const QWindow* handle) {
  QWidget* w = WidgetOf(handle);
  return w && TakesText(FocusOnceActive(w));
}

// A letter (or any key that types) without Alt, Ctrl or Meta at a menu bar
// that shows no item chosen: the menu bar holds the focus only because Qt
// left it there when a menu closed (with no box to give it back to), not
// because the user pressed Alt alone to enter it. A letter there would
// open a menu, and the next one run its item.
bool StrayLetterAtMenuBar(QObject* watched, const QEvent* e) {
  auto* bar = qobject_cast<QMenuBar*>(watched);
  if (!bar || bar->activeAction()) return false;
  const auto* key = static_cast<const QKeyEvent*>(e);
  if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
  return !key->text().isEmpty() && key->text().at(0).isPrint();
}

// When each window was last put on the screen, by the window system's
// clock (the one its key events carry), and the last key it dropped, kept
// on the window itself.
constexpr const char* kShownAt = "plotwardShownAt";
constexpr const char* kDroppedAt = "plotwardDroppedAt";
ShowClock showClock = &WindowSystemTimeNow;
// No one reads a question and answers it within half a second of its
// coming up: a key typed that soon was typed on, for what was there before.
constexpr std::int32_t kReadingMs = 500;
// A key within this of the last one dropped carries on the same word.
constexpr std::int32_t kWordGapMs = 350;

void NoteExposed(QWindow* w) {
  if (!w->isExposed()) {
    w->setProperty(kShownAt, QVariant());
    w->setProperty(kDroppedAt, QVariant());
  } else if (!w->property(kShownAt).isValid()) {
    if (const unsigned now = showClock()) w->setProperty(kShownAt, now);
  }
}

// The clock wraps after 49 days: the sign of the difference orders two
// stamps.
std::int32_t Since(unsigned stamp, const QVariant& before) { return std::int32_t(stamp - before.toUInt()); }

// A key the clerk typed before `w` was on the screen, or so soon after it
// (or in the same run of keys as one such) that it was typed on, unread,
// where the focus is no box that takes text (a question, a list, a
// button): it answers nothing. The window system may still hand it to `w`
// once `w` has the keyboard (typed on a busy desktop, it waited in the
// queue). A window not yet on the screen takes no key either, where the
// clock says when windows were shown.
bool TypedBeforeRead(QWindow* w, const QKeyEvent* key) {
  if (!w || TakesTypedKeys(w)) return false;
  const QVariant at = w->property(kShownAt);
  if (!at.isValid()) return showClock() != 0 && !w->isExposed();
  const unsigned stamp = unsigned(key->timestamp());
  const QVariant dropped = w->property(kDroppedAt);
  if (Since(stamp, at) >= kReadingMs && (!dropped.isValid() || Since(stamp, dropped) >= kWordGapMs)) return false;
  if (key->type() == QEvent::KeyPress) w->setProperty(kDroppedAt, stamp);
  return true;
}

// The window a shortcut's owner lives in: an action's widget, a menu's
// owner for an action in a menu (a menu is a window of its own).
QWidget* OwnerWindow(QObject* owner) {
  QWidget* w = nullptr;
  if (auto* action = qobject_cast<QAction*>(owner)) {
    for (QObject* o : action->associatedObjects())
      if (o->isWidgetType()) {
        w = static_cast<QWidget*>(o);
        break;
      }
  }
  // (Bounded: an object tree has no cycles, and a deep one is no owner.)
  for (int n = 0; !w && owner && n < 256; ++n, owner = owner->parent())
    if (owner->isWidgetType()) w = static_cast<QWidget*>(owner);
  for (int n = 0; w && n < 64 && w->window()->windowType() == Qt::Popup && w->window()->parentWidget(); ++n)
    w = w->window()->parentWidget();
  return w ? w->window() : nullptr;
}

class CommandKeyWatch final : public QObject {
 public:
  using QObject::QObject;

  bool armed = false;
  bool routed = false;         // the keys typed toward another window can be sent on (keyseam.h)
  bool activating = false;     // a key sent on is activating its window
  unsigned windowsShown = 0;   // windows that take the keyboard, shown so far
  std::vector<Opened> opened;  // at most one per window shown

  Opened* Latest() {
    Drop();
    return opened.empty() ? nullptr : &opened.back();
  }

  // The opening whose windows-under hold `w` and which still takes the keys
  // typed toward them, newest first.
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
    o.modal = w->windowModality() == Qt::ApplicationModal;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != w && t->isVisible() && Takes(t)) o.under.emplace_back(t);
    std::erase_if(opened, [w](const Opened& x) { return x.window == w || !x.window || !x.window->isVisible(); });
    opened.push_back(std::move(o));
  }

  // Whether `w` is the window of an opening that the keys typed toward it
  // reach before Qt has made it the active window.
  bool OpenedAndShown(const QWindow* w) {
    for (const Opened& o : opened)
      if (o.window && o.window->isVisible() && o.window->windowHandle() == w) return true;
    return false;
  }

  // The newest opening that still takes the keys typed toward another
  // window.
  Opened* Taking() {
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
      if (it->window && it->window->isVisible() && (it->modal || !it->reached)) return &*it;
    return nullptr;
  }

  // The window a key typed toward `to` goes to instead; null to leave it.
  // A key typed toward a window that has gone, or toward none, is one the
  // window system still had on its way there: typed at a menu, which held
  // the keyboard until the item chosen opened a window (that window takes
  // it), or at a window a key closed (the window that has the keyboard
  // now, or else the one it came from, takes it).
  // A window a key opened takes it only into a box that takes text (see
  // TakesTypedKeys): it was typed before the window was shown. The window
  // under one that closed takes it unless it is a dialog whose keys go to
  // anything but such a box (a question under a help window): typed for
  // the window under, it never answers a question. Otherwise the key goes
  // where the window system sent it: dropped by Qt at a window a modal one
  // blocks, and by this watch at a window hidden (see eventFilter) or gone.
  QWindow* Redirect(QWindow* to) {
    bool byKey = false;
    QWindow* instead = RedirectAny(to, byKey);
    if (!instead || TakesTypedKeys(instead)) return instead;
    return !byKey && !qobject_cast<QDialog*>(WidgetOf(instead)) ? instead : nullptr;
  }

  // The window that would take the key, whatever its focus; `byKey`: it is
  // a window a key opened.
  QWindow* RedirectAny(QWindow* to, bool& byKey) {
    byKey = true;
    if (to && to->isVisible()) {
      Opened* o = opened.empty() ? nullptr : Over(WidgetOf(to));
      QWindow* handle = o ? o->window->windowHandle() : nullptr;
      return handle != to ? handle : nullptr;
    }
    if (Opened* o = Taking()) return o->window->windowHandle();
    byKey = false;
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus != to && focus->isVisible()) return focus;
    const QWidget* gone = WidgetOf(to);
    QWidget* from = gone && gone->parentWidget() ? gone->parentWidget()->window() : nullptr;
    return from && from->isVisible() ? from->windowHandle() : nullptr;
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

  void Arm() {
    if (armed) return;
    armed = true;
    QCoreApplication::postEvent(this, new QEvent(KeyCommandDone()), Qt::LowEventPriority);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Shortcut:
        // A shortcut of a window under one that waits for the keys typed
        // toward it (or under a modal one): the key was meant for the
        // window on top, where it has gone as a key.
        if (!opened.empty() && Over(OwnerWindow(watched))) return true;
        Arm();
        return false;
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (e->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
          // A button's letter typed before its window was shown: the
          // focus box claims it, so no shortcut fires, and the key itself
          // is dropped at the window below.
          const QWidget* at = static_cast<QWidget*>(watched)->window();
          if (TypedBeforeRead(at->windowHandle(), static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
          }
        }
        if (e->type() == QEvent::KeyPress && StrayLetterAtMenuBar(watched, e)) {
          // Qt left the menu bar the focus: it gives it up (the window's
          // keys go to the window itself, as at the start) and takes no
          // letter.
          static_cast<QWidget*>(watched)->clearFocus();
          return true;
        }
        if (!watched->isWindowType()) return false;
        // A key the window system gives a window that is hidden (typed at
        // it before it was hidden, or before a window shown over it had
        // the keyboard): the user sees no window to take it.
        if (e->spontaneous() && e->type() != QEvent::ShortcutOverride && !static_cast<QWindow*>(watched)->isVisible())
          return true;
        if (e->type() != QEvent::ShortcutOverride &&
            TypedBeforeRead(static_cast<QWindow*>(watched), static_cast<QKeyEvent*>(e)))
          return true;
        // Any key may open a window: a menu's letter, Return on a menu
        // item or in a list, a window's own key handler, Space on a button
        // (which clicks as the key comes up).
        Arm();
        return false;
      case QEvent::Expose:
        if (watched->isWindowType()) NoteExposed(static_cast<QWindow*>(watched));
        return false;
      case QEvent::Show:
        if (watched->isWidgetType() && Takes(static_cast<QWidget*>(watched))) {
          ++windowsShown;
          if (armed && routed) Open(static_cast<QWidget*>(watched));
        }
        return false;
      case QEvent::Hide:
        if (watched->isWidgetType()) GiveBackKeyboard(static_cast<QWidget*>(watched));
        return false;
      case QEvent::WindowActivate:
        // Given the keyboard by the window system (not by the keys sent on
        // to it): it takes the keys typed toward it from now on. A window
        // under one that is not modal given it: the user has turned to it.
        if (!activating && watched->isWidgetType())
          for (Opened& o : opened) {
            if (o.window == watched) o.reached = true;
            for (const QPointer<QWidget>& u : o.under)
              if (u == watched && !o.modal) o.reached = true;
          }
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (!watched->isWindowType() || !e->spontaneous()) return false;
        // A click on a window under one that is not modal: the user has
        // turned to the window under, which keeps its keys from now on.
        if (e->type() == QEvent::MouseButtonPress && !opened.empty())
          if (Opened* o = Over(WidgetOf(static_cast<QWindow*>(watched))); o && !o->modal) o->reached = true;
        // A click opens a window as a key does (a row clicked opens its
        // record form): that window takes the keys typed at once as well.
        Arm();
        return false;
      default:
        return false;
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

// Sends each key typed toward a window that waits for one a key opened to
// that window, before Qt decides whether the window typed at may take it.
QWindow* RedirectKey(QWindow* to) {
  if (!Watch()) return nullptr;
  QWindow* instead = Watch()->Redirect(to);
  QWindow* target = instead;
  if (!target && to && Watch()->OpenedAndShown(to)) {
    // Typed at the window a key opened, which the window system gave
    // the keyboard before Qt has heard so: the same as a key sent on.
    target = to;
  }
  // The window takes the keys as the window that has the keyboard:
  // Tab selects the box it moves to, its own shortcuts answer and
  // those of the windows under it do not, and its focus box knows it
  // has the focus (a file dialog whose name box thinks otherwise
  // writes the names it selects over what was typed). The window
  // manager's own activation, when it comes, finds it active already.
  if (target && QGuiApplication::focusWindow() != target) {
    Watch()->activating = true;
    ActivateWindowNow(target);
    if (Watch()) Watch()->activating = false;
  }
  return instead;
}

// X gives a key to the window that held the keyboard when it was typed: a
// menu's keys go to the menu, which grabs the keyboard while it is shown,
// and a window's keys to it until the window manager has given the
// keyboard to another. Those typed behind the menu's letter that chose an
// item, or behind the key that closed a window, come after that window has
// gone, and Qt's X platform drops a key for a window it no longer has
// before any other seam sees it; they are given to the window that takes
// them instead (see Redirect), as though typed there.
class GoneWindowKeys final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!Watch() || type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    // (A key release has the key press's layout.)
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    QWindow* gone = nullptr;  // hidden, or destroyed (null)
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (!w->handle() || w->winId() != WId(key->event)) continue;
      if (w->isVisible()) return false;
      gone = w;
    }
    QWindow* to = Watch()->Redirect(gone);
    if (!to || !to->handle()) return false;
    key->event = xcb_window_t(to->winId());
    return false;
  }
};

}  // namespace

void WatchCommandKeys() {
  QPointer<CommandKeyWatch>& watch = Watch();
  if (!watch && qApp) {
    watch = new CommandKeyWatch(qApp);
    qApp->installEventFilter(watch);
    // Without the window-system seam (another Qt; its slot taken) the keys
    // typed toward another window go where Qt sends them, and no window a
    // key opens takes them (the log says why).
    watch->routed = RouteWindowSystemKeys(RedirectKey);
    if (!watch->routed) return;
    // It lives as long as the program: Qt holds it to the end, past the
    // point where its destructor could still reach Qt to let go.
    static auto* goneWindowKeys = new GoneWindowKeys;
    qApp->installNativeEventFilter(goneWindowKeys);
  }
}

bool CommandByKey() { return Watch() && Watch()->armed; }

QWidget* WindowOpenedByKey() {
  if (!Watch()) return nullptr;
  Opened* o = Watch()->Latest();
  return o && (o->modal || !o->reached) ? o->window.data() : nullptr;
}

QWidget* ActiveModalWindow() { return QApplication::activeModalWidget(); }

ShowClock SetShowClock(ShowClock clock) { return std::exchange(showClock, clock ? clock : &WindowSystemTimeNow); }

}  // namespace windowkit
