#include "windowkit/textboxes.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace windowkit {
namespace {

bool WindowChange(const QEvent* e) {
  const Qt::FocusReason r = static_cast<const QFocusEvent*>(e)->reason();
  return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

bool ByKeyboard(const QEvent* e) {
  const Qt::FocusReason r = static_cast<const QFocusEvent*>(e)->reason();
  return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
}

// Whether the event puts text into the box or moves its caret: after one of
// these the box holds what the user typed.
bool UserInput(const QEvent* e) {
  return e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod;
}

// Selects the whole text of a line box unless it is selected already, with
// the caret at its end (selecting it again lays its text out again).
void SelectWhole(QLineEdit* box) {
  const qsizetype n = box->text().size();
  const bool whole = n > 0 ? box->selectionStart() == 0 && box->selectedText().size() == n : !box->hasSelectedText();
  if (!whole || box->cursorPosition() != n) box->selectAll();
}

void SelectWhole(QPlainTextEdit* box) {
  const QTextCursor c = box->textCursor();
  const int end = box->document()->characterCount() - 1;
  if (c.selectionStart() != 0 || c.selectionEnd() != end || c.position() != end) box->selectAll();
}

template <class Box>
class SelectAllFilter final : public QObject {
 public:
  SelectAllFilter(Box* box, bool keyboardOnly) : QObject(box), box_(box), keyboardOnly_(keyboardOnly) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != box_) return false;
    if (e->type() == QEvent::FocusOut) {
      away_ = WindowChange(e);
      pending_ = typedAhead_ = false;
    } else if (e->type() == QEvent::FocusIn) {
      // Keys typed before the window had the keyboard are the user's: its
      // activation does not select them to be typed over.
      const bool back = (away_ || typedAhead_) && WindowChange(e);
      away_ = typedAhead_ = false;
      if (back || (keyboardOnly_ && !ByKeyboard(e))) return false;
      const bool click = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
      // A click places the caret after this event: its selection waits, as
      // does a box not shown yet (its window selects it as it shows it).
      if (!click && box_->isVisible()) SelectWhole(box_);
      pending_ = true;
      clickPending_ = click;
      // Once the click (or the window's own code that gave the focus) is
      // done with the box; its own queued call, so it runs after whatever
      // the event loop already holds.
      QTimer::singleShot(0, this, [this] {
        if (pending_) SelectWhole(box_);
        pending_ = clickPending_ = false;
      });
    } else if (UserInput(e) && TypedAhead()) {
      // A key that reaches the box before its window has the keyboard (it
      // was typed toward the window this one came over): the box takes it
      // where its window left the caret or selection.
      typedAhead_ = true;
      pending_ = clickPending_ = false;
    } else if (pending_ && UserInput(e)) {
      // The first key after the focus came: what it types is the user's.
      if (clickPending_) SelectWhole(box_);
      pending_ = clickPending_ = false;
    }
    return false;
  }

 private:
  // The box is the one its window gives the keyboard to, and the window
  // has not got it yet.
  bool TypedAhead() const {
    const QWidget* f = box_->window()->focusWidget();
    return !box_->hasFocus() && f && (f == box_ || f->focusProxy() == box_ || box_->focusProxy() == f);
  }

  Box* box_;
  const bool keyboardOnly_;
  // The window lost the activation (to a message box, say) while the box
  // had the focus: its return gives the caret back where it was.
  bool away_ = false;
  // The focus came and no key has reached the box since; clickPending_:
  // it came by a click, and nothing is selected yet.
  bool pending_ = false;
  bool clickPending_ = false;
  // Keys have reached the box while its window had not the keyboard.
  bool typedAhead_ = false;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (box) box->installEventFilter(new SelectAllFilter<QLineEdit>(box, false));
}

void SelectAllOnKeyboardFocus(QPlainTextEdit* box) {
  if (box) box->installEventFilter(new SelectAllFilter<QPlainTextEdit>(box, true));
}

}  // namespace windowkit
