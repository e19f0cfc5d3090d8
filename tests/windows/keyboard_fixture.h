#pragma once
// A fast typist's keyboard for the window tests. The keys come in bursts:
// the keys of one burst are queued together, before the event loop runs
// again, into the queue where the platform puts the keys it reads (as X's
// keys come when the program was busy); what the program queued meanwhile
// (a selection left for later, a window's activation) comes between one
// burst and the next. Each
// key takes the window system's road: to the window that had the keyboard
// when its burst was typed, even when a window shown since (by a key of the
// same burst) is about to take the keyboard, as on a busy desktop whose
// window manager has not yet given it to that window (dropped there when a
// modal window blocks that window), through the shortcuts first, then to
// its focus widget. A burst typed while a popup menu is shown goes to the
// menu, which has grabbed the keyboard (and, with a slow window manager,
// so do the bursts after it, though the menu has gone; once it is
// destroyed, they go to the window that had the keyboard at the first).
// Letters, digits and Space come with their keys, as X's do, so a button's
// mnemonic and Space on a button answer them.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <deque>
#include <functional>
#include <utility>

namespace window_test {

class TypeAheadKeyboard : public QObject {
 public:
  // Letters and marks as typed ('\t' is Tab, '\r' is Enter), each with its key
  // (see KeyOf) and Shift for a capital.
  TypeAheadKeyboard& Type(const QString& text) {
    for (QChar ch : text) {
      if (ch == '\t')
        Press(Qt::Key_Tab);
      else if (ch == '\r')
        Press(Qt::Key_Return);
      else
        keys_.push_back({KeyOf(ch), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch)});
    }
    return *this;
  }
  // A key with its modifiers: Ctrl+S, Shift+Tab (as Key_Backtab).
  TypeAheadKeyboard& Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QString text;
    if (key == Qt::Key_Tab) text = "\t";
    if (key == Qt::Key_Return) text = "\r";
    if (modifiers & Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z) text = QChar(key - Qt::Key_A + 1);
    keys_.push_back({key, modifiers, text});
    return *this;
  }

  // A click of the left button at `at` in `window` (a top-level window),
  // queued with the keys of its burst; it goes to the window clicked.
  TypeAheadKeyboard& Click(QWidget* window, QPoint at) {
    Key k{Qt::Key_unknown, Qt::NoModifier, QString()};
    k.clicked = window;
    k.at = at;
    keys_.push_back(k);
    return *this;
  }

  // The keys after this wait until `ready` holds (a pause of the typist's,
  // or of the program's: a question not yet on the screen); they start a
  // burst of their own.
  TypeAheadKeyboard& Until(std::function<bool()> ready) {
    keys_.push_back({Qt::Key_unknown, Qt::NoModifier, QString(), std::move(ready)});
    return *this;
  }

  // Every burst goes to the window that had the keyboard when the first
  // one was typed, as when the window manager gives the keyboard to a
  // window shown meanwhile only after the last key.
  TypeAheadKeyboard& SlowWindowManager() {
    hold_ = true;
    return *this;
  }

  // Types every key given, `burst` keys at a time (0: all in one burst),
  // once `window` has the keyboard; returns when the last key has been
  // delivered and `then` has run after it (in whatever event loop runs then:
  // a modal window's, where one was left open).
  void Send(QWidget* window, int burst, std::function<void()> then = {}) {
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() == window;
    }))
        << "the window never had the keyboard";
    burst_ = burst > 0 ? burst : int(keys_.size());
    first_ = nullptr;
    then_ = std::move(then);
    done_ = false;
    QCoreApplication::postEvent(this, new QEvent(kBurst));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done_; })) << "the keys were not all delivered";
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == kBurst) {
      // The burst's keys queued together where the window system queues
      // them, ahead of Qt: each is handed over as the event loop takes it.
      // A popup menu grabs the keyboard: the keys typed while one is shown
      // go to it.
      // With a slow window manager, once the pop-up typed at is destroyed
      // (with the window it belonged to), the keys go to the window that
      // had the keyboard when the first burst was typed, as the window
      // system's do once the pop-up's grab has ended.
      if (!first_) first_ = QGuiApplication::focusWindow();
      if (QWidget* popup = QApplication::activePopupWidget())
        held_ = popup->windowHandle();
      else if (!hold_)
        held_ = QGuiApplication::focusWindow();
      else if (!held_)
        held_ = first_ ? first_.data() : QGuiApplication::focusWindow();
      for (int n = 0; n < burst_ && !keys_.empty(); ++n) {
        if (keys_.front().until) {
          if (n > 0) break;  // the burst ends at the pause
          if (!keys_.front().until()) {
            // Not yet: the program runs on (its timers too) and the burst
            // starts again a moment later.
            QTimer::singleShot(1, this, [this] { QCoreApplication::postEvent(this, new QEvent(kBurst)); });
            return true;
          }
          keys_.pop_front();
          --n;
          continue;
        }
        const Key k = keys_.front();
        keys_.pop_front();
        if (k.clicked) {
          QWindow* w = k.clicked->windowHandle();
          const QPointF global = k.clicked->mapToGlobal(QPointF(k.at));
          QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
              w, QPointF(k.at), global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
          QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
              w, QPointF(k.at), global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
          continue;
        }
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
          QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(held_, type, k.key,
                                                                                             k.modifiers, k.text);
      }
      QCoreApplication::postEvent(this, new QEvent(kDrained));
      return true;
    }
    if (e->type() == kDrained) {
      // The burst ends when the window system's queue is empty (a modal
      // window one of its keys opened takes the rest in its own loop).
      if (QWindowSystemInterface::windowSystemEventsQueued() > 0) {
        QCoreApplication::postEvent(this, new QEvent(kDrained));
      } else if (!keys_.empty()) {
        QCoreApplication::postEvent(this, new QEvent(kBurst));
      } else {
        if (then_) then_();
        done_ = true;
        // A loop `then` ended (a box answered) sees its end at once rather
        // than at the next timer: the wake-up it had went to the loops run
        // inside `then`.
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
      }
      return true;
    }
    return QObject::event(e);
  }

 private:
  // The key a character is typed with, as X names it: a letter's, a
  // digit's, Space's (a button's mnemonic and Space on a button go by it);
  // none for the others, which only type their text.
  static int KeyOf(QChar ch) {
    const char16_t u = ch.toUpper().unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ') return int(u);
    return Qt::Key_unknown;
  }
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::function<bool()> until = {};  // a pause (see Until), not a key
    QPointer<QWidget> clicked = {};    // a click (see Click), not a key
    QPoint at = {};
  };
  static constexpr QEvent::Type kBurst = QEvent::Type(QEvent::User + 101);
  static constexpr QEvent::Type kDrained = QEvent::Type(QEvent::User + 102);
  std::deque<Key> keys_;
  int burst_ = 0;
  bool hold_ = false;
  QPointer<QWindow> held_;
  QPointer<QWindow> first_;
  std::function<void()> then_;
  bool done_ = false;
};

}  // namespace window_test
