#include "windowkit/typeahead.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace windowkit {
namespace {

int commandKeys = 0;  // shortcut deliveries under way

class CommandKeyWatch final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Shortcut) return false;
    // The shortcut delivered here, with the mark set while it runs.
    ++commandKeys;
    const bool done = watched->event(e);
    --commandKeys;
    return done;
  }
};

}  // namespace

void WatchCommandKeys() {
  static QPointer<CommandKeyWatch> watch;
  if (!watch && qApp) {
    watch = new CommandKeyWatch(qApp);
    qApp->installEventFilter(watch);
  }
}

bool CommandByKey() { return commandKeys > 0; }

void KeysTypedAhead::TakeQueued() {
  if (!CommandByKey()) return;
  qApp->installEventFilter(this);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(this);
}

bool KeysTypedAhead::eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // Claimed, so that no shortcut takes the key: it comes as a key press.
      e->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* k = static_cast<const QKeyEvent*>(e);
      keys_.push_back({int(k->type()), k->key(), int(k->modifiers()), k->text(), k->isAutoRepeat(), k->count()});
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

void KeysTypedAhead::GiveOnNextTurn(QWidget* box) {
  if (keys_.empty() || !box) return;
  QTimer::singleShot(0, box, [keys = std::move(keys_), box = QPointer<QWidget>(box)] {
    for (const Key& k : keys) {
      QWidget* to = box && box->isVisible() ? box.data() : QApplication::focusWidget();
      if (!to || !to->isVisible()) continue;
      QKeyEvent e(QEvent::Type(k.type), k.key, Qt::KeyboardModifiers(k.modifiers), k.text, k.autoRepeat,
                  ushort(k.count));
      QApplication::sendEvent(to, &e);
    }
  });
  keys_.clear();
}

}  // namespace windowkit
