#include "text_guard.h"

#include <QAbstractButton>
#include <QAbstractPrintDialog>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <utility>
#include <vector>

#include "prompts.h"
#include "text_fit.h"

namespace platform {
namespace {

constexpr const char* kGuarded = "plotwardCp1252Guard";

bool InSystemDialog(const QWidget* w) {
  const QWidget* top = w->window();
  return qobject_cast<const QFileDialog*>(top) || qobject_cast<const QFontDialog*>(top) ||
         qobject_cast<const QColorDialog*>(top) || qobject_cast<const QAbstractPrintDialog*>(top) ||
         qobject_cast<const QPageSetupDialog*>(top);
}

// The box an event of w is meant for: the box itself, or the plain text box
// whose viewport w is.
QWidget* BoxOf(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return nullptr;
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w;
  auto* edit = qobject_cast<QPlainTextEdit*>(w->parentWidget());
  return edit && edit->viewport() == w ? edit : nullptr;
}

bool Editable(const QWidget* box) {
  if (auto* l = qobject_cast<const QLineEdit*>(box)) return !l->isReadOnly() && l->isEnabled();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(box)) return !p->isReadOnly() && p->isEnabled();
  return false;
}

constexpr const char* kNoteName = "boxNote";
constexpr int kNoteMilliseconds = 8000;

QLabel* NoteLabel(const QWidget* window) {
  return window ? window->findChild<QLabel*>(kNoteName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The box or button of the window (other than the box a note speaks of)
// that a note at r (in the window's coordinates) would hide, the leftmost
// one; none when it hides none. The next box the user types into and the
// buttons they go on to must stay in sight.
const QWidget* HiddenControl(const QWidget* window, const QWidget* box, const QRect& r) {
  const QWidget* hidden = nullptr;
  int hiddenX = 0;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w == box || !w->isVisible() || box->isAncestorOf(w) || w->isAncestorOf(box)) continue;
    if (!qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w) &&
        !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
        !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QAbstractButton*>(w))
      continue;
    const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
    if (at.intersects(r) && (!hidden || at.x() < hiddenX)) {
      hidden = w;
      hiddenX = at.x();
    }
  }
  return hidden;
}

// Takes the note down when its window is hidden: a window kept loaded and
// shown again (the record form) starts without the last showing's note.
class NoteKeeper final : public QObject {
 public:
  explicit NoteKeeper(QLabel* note) : QObject(note), note_(note) { note->window()->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && o == note_->window()) note_->hide();
    return false;
  }

 private:
  QLabel* note_;
};

// What the guard's note for a box has said while it stands: a second
// letter typed into the same box joins the note instead of replacing it.
struct ToldChanges {
  QPointer<QWidget> box;
  QString note;
  std::vector<Cp1252Change> changes;
};
ToldChanges& Told() {
  static ToldChanges told;
  return told;
}

// How many notes have been put up; a change that raised one of its own is
// told by comparing the count before and after it.
int& NotesPut() {
  static int count = 0;
  return count;
}

// Says which letters became what, beside the box, joining what the note
// standing there for the same box already says; also (the window's own note
// for the same input, such as a quote it replaced) follows in the same note.
void Tell(QWidget* box, const std::vector<Cp1252Change>& changes, const QString& also = {}) {
  if (!box || changes.empty()) return;
  ToldChanges& told = Told();
  if (told.box != box || NoteShown(box->window()) != told.note) {
    told.box = box;
    told.changes.clear();
  }
  if (!MergeCp1252Changes(told.changes, changes) && also.isEmpty() && NoteShown(box->window()) == told.note)
    return;
  told.note = Cp1252ChangeNote(told.changes) + (also.isEmpty() ? QString() : "\n" + also);
  NoteBeside(box, told.note);
}

// A plain text box's text with its paragraph breaks as line breaks, so that
// positions in it are the document's positions.
QString PlainText(const QPlainTextEdit* box) { return box->document()->toPlainText(); }

// Fits every character of a plain text box into the code page in one edit,
// keeping the rest of the text, the caret and the undo history around it;
// the changes made.
std::vector<Cp1252Change> FitPlainTextBox(QPlainTextEdit* box) {
  const QString text = PlainText(box);
  std::vector<Cp1252Change> changes;
  if (FitCp1252(text, &changes) == text) return changes;
  QTextCursor c(box->document());
  c.beginEditBlock();
  for (qsizetype i = text.size(); i > 0;) {
    qsizetype start = i - 1;
    if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate()) --start;
    const QString one = text.mid(start, i - start);
    const QString fit = FitCp1252(one);
    if (fit != one) {
      c.setPosition(int(start));
      c.setPosition(int(i), QTextCursor::KeepAnchor);
      c.insertText(fit);
    }
    i = start;
  }
  c.endEditBlock();
  return changes;
}

// A change that did not come through the keyboard (a paste from the context
// menu or the mouse's middle button, a drop, an edit by the program): the
// characters it brought are fitted at once and named.
void Attach(QWidget* box) {
  if (box->property(kGuarded).toBool()) return;
  box->setProperty(kGuarded, true);
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    QObject::connect(line, &QLineEdit::textEdited, line, [line] {
      // The box's text now: a window's own handler of the change may have
      // replaced other characters meanwhile.
      const QString text = line->text();
      std::vector<Cp1252Change> changes;
      const QString fit = FitCp1252(text, &changes);
      if (fit == text) return;
      const int caret = int(FitCp1252(text.left(line->cursorPosition())).size());
      line->setText(fit);
      line->setCursorPosition(caret);
      Tell(line, changes);
    });
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [edit](int position, int, int added) {
                       if (added <= 0 || !Editable(edit)) return;
                       QTextCursor c(edit->document());
                       c.setPosition(position);
                       c.setPosition(std::min(position + added, edit->document()->characterCount() - 1),
                                     QTextCursor::KeepAnchor);
                       QString text = c.selectedText();
                       text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
                       if (FitCp1252(text) == text) return;
                       // Not inside the document's own change.
                       QTimer::singleShot(0, edit, [edit] { Tell(edit, FitPlainTextBox(edit)); });
                     });
  }
}

// A paste from the keyboard: the clipboard's text, fitted, goes in as a
// paste would put it, with one note.
bool PasteFitted(QWidget* box) {
  const QString text = QGuiApplication::clipboard()->text();
  std::vector<Cp1252Change> changes;
  const QString fit = FitCp1252(text, &changes);
  if (fit == text) return false;
  const int notesBefore = NotesPut();
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    line->insert(fit);  // reported as the user's edit (textEdited), as a paste is
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    edit->insertPlainText(fit);
  }
  // The window may have said something of its own about the paste (a quote
  // or an underscore it replaced): one note says both.
  const QString windowSaid = NotesPut() != notesBefore ? NoteShown(box->window()) : QString();
  Tell(box, changes, windowSaid);
  return true;
}

class TextGuard final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::Polish && t != QEvent::FocusIn && t != QEvent::KeyPress && t != QEvent::InputMethod)
      return false;
    QWidget* box = BoxOf(o);
    if (!box || !IsGuardedTextBox(box)) return false;
    Attach(box);
    if (!Editable(box)) return false;
    switch (t) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->matches(QKeySequence::Paste)) return PasteFitted(box);
        std::vector<Cp1252Change> changes;
        const QString fit = FitCp1252(key->text(), &changes);
        if (fit == key->text()) return false;
        // The key goes in as its nearest letter; typing goes on.
        if (!fit.isEmpty()) {
          QKeyEvent nearest(QEvent::KeyPress, key->key(), key->modifiers(), fit, key->isAutoRepeat(),
                            ushort(key->count()));
          QCoreApplication::sendEvent(o, &nearest);
        }
        Tell(box, changes);
        return true;
      }
      case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        std::vector<Cp1252Change> changes;
        const QString fit = FitCp1252(im->commitString(), &changes);
        if (fit == im->commitString()) return false;
        im->setCommitString(fit, im->replacementStart(), im->replacementLength());
        QPointer<QWidget> alive(box);
        QTimer::singleShot(0, box, [alive, changes] { Tell(alive, changes); });  // once the composition has ended
        return false;
      }
      default:
        return false;
    }
  }
};

}  // namespace

bool IsGuardedTextBox(const QWidget* w) {
  return w && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) && !InSystemDialog(w);
}

void NoteBeside(QWidget* box, const QString& note) {
  if (!box) return;
  QWidget* window = box->window();
  QLabel* label = NoteLabel(window);
  if (!label) {
    label = new QLabel(window);
    label->setObjectName(kNoteName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setFrameShape(QFrame::Box);
    label->setMargin(2);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    label->setPalette(p);
    auto* timer = new QTimer(label);
    timer->setObjectName("boxNoteTimer");
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, label, &QLabel::hide);
    new NoteKeeper(label);
  }
  ++NotesPut();
  label->setText(note);
  const QPoint top = box->mapTo(window, QPoint(0, 0));
  auto heightFor = [label](int width) {
    return label->heightForWidth(width) > 0 ? label->heightForWidth(width) : label->sizeHint().height();
  };
  // Under the box, over it at the window's foot.
  const int x = std::max(0, std::min(top.x(), window->width() - 240));
  const int width = std::max(1, std::min(std::max(box->width(), 240), window->width() - x));
  const int height = heightFor(width);
  int y = top.y() + box->height();
  if (y + height > window->height()) y = std::max(0, top.y() - height);
  QRect place(x, y, width, height);
  if (HiddenControl(window, box, place)) {
    // Where that hides the box the user goes on to (the next box of a
    // form) or a button, beside the box (narrower up to the next control
    // there) or over it, if one of them leaves every control in sight.
    std::vector<QRect> others;
    const int rightX = top.x() + box->width() + 4;
    int rightWidth = std::min(std::max(box->width(), 240), window->width() - rightX);
    for (int tries = 0; tries < 4 && rightWidth >= 120; ++tries) {
      const QRect r(rightX, top.y(), rightWidth, heightFor(rightWidth));
      const QWidget* hidden = HiddenControl(window, box, r);
      if (!hidden) {
        others.push_back(r);
        break;
      }
      const int next = hidden->mapTo(window, QPoint(0, 0)).x() - 4 - rightX;
      if (next >= rightWidth) break;  // a control under the box's own column
      rightWidth = next;
    }
    if (top.y() - height >= 0) others.emplace_back(x, top.y() - height, width, height);
    for (const QRect& r : others) {
      if (r.bottom() < window->height() && !HiddenControl(window, box, r)) {
        place = r;
        break;
      }
    }
  }
  label->setGeometry(place);
  label->raise();
  label->show();
  label->findChild<QTimer*>("boxNoteTimer")->start(kNoteMilliseconds);
}

QString NoteShown(const QWidget* window) {
  const QLabel* label = NoteLabel(window);
  return label && !label->isHidden() ? label->text() : QString();
}

void GuardTextInput() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || app->property(kGuarded).toBool()) return;
  app->setProperty(kGuarded, true);
  app->installEventFilter(new TextGuard(app));
}

}  // namespace platform
