#pragma once
// The keys a fast typist sends behind a command that opens a modal window
// (Ctrl+F, then the name to find). The window system gives each key to the
// window that had the keyboard when it was typed; once the modal window is
// shown, that window is blocked and the keys still queued for it are
// dropped, before any widget or filter sees them. So the command takes the
// keys already queued before it shows its window, and types them into the
// window's box once its event loop runs.
#include <QObject>
#include <QString>
#include <vector>

class QEvent;
class QWidget;

namespace windowkit {

// Watches, for the whole program, which command a key started (a menu
// item's shortcut); installed once, by the main window.
void WatchCommandKeys();
// Whether the command running now was started by its key: only then can
// keys typed behind it wait in the queue.
bool CommandByKey();

class KeysTypedAhead final : public QObject {
 public:
  // For a command started by its key (CommandByKey), lets the events
  // already queued for the program arrive, once, while no
  // window is blocked yet, and keeps every key among them instead of
  // delivering it (no shortcut fires for one). Mouse buttons and wheels
  // that come meanwhile are dropped, as the modal window about to show
  // would drop them.
  void TakeQueued();
  // Types the keys taken into `box` (the modal window's box that has the
  // keyboard) when the event loop next runs, in their order and before any
  // key typed later; a key that comes after the box's window has closed
  // goes to the box that has the keyboard then.
  void GiveOnNextTurn(QWidget* box);
  size_t Count() const { return keys_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Key {
    int type;
    int key;
    int modifiers;
    QString text;
    bool autoRepeat;
    int count;
  };
  std::vector<Key> keys_;
};

}  // namespace windowkit
