#include "text_guard.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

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

void Tell(const std::string& misfits) { MsgBox(Cp1252MisfitMessage(misfits)); }

// A plain text box's text with its paragraph breaks as line breaks, so that
// positions in it are the document's positions.
QString PlainText(const QPlainTextEdit* box) { return box->document()->toPlainText(); }

// Removes every misfit from a plain text box in one edit, keeping the rest of
// the text, the caret and the undo history around it; the misfits it removed.
std::string CleanPlainTextBox(QPlainTextEdit* box) {
  const QString text = PlainText(box);
  const std::string misfits = Cp1252Misfits(text);
  if (misfits.empty()) return misfits;
  QTextCursor c(box->document());
  c.beginEditBlock();
  for (qsizetype i = text.size(); i > 0;) {
    qsizetype start = i - 1;
    if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate()) --start;
    const QString one = text.mid(start, i - start);
    if (!Cp1252Misfits(one).empty()) {
      c.setPosition(int(start));
      c.setPosition(int(i), QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    i = start;
  }
  c.endEditBlock();
  return misfits;
}

// A change that did not come through the keyboard (a paste from the context
// menu or the mouse's middle button, a drop, an edit by the program): the
// misfits it brought are removed at once and named.
void Attach(QWidget* box) {
  if (box->property(kGuarded).toBool()) return;
  box->setProperty(kGuarded, true);
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString& text) {
      const std::string misfits = Cp1252Misfits(text);
      if (misfits.empty()) return;
      const int caret = int(WithoutCp1252Misfits(text.left(line->cursorPosition())).size());
      line->setText(WithoutCp1252Misfits(text));
      line->setCursorPosition(caret);
      Tell(misfits);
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
                       if (Cp1252Misfits(text).empty()) return;
                       // Not inside the document's own change.
                       QTimer::singleShot(0, edit, [edit] {
                         const std::string misfits = CleanPlainTextBox(edit);
                         if (!misfits.empty()) Tell(misfits);
                       });
                     });
  }
}

// A paste from the keyboard: the clipboard's text without its misfits goes
// in, as a paste would put it, after one message naming them.
bool PasteWithoutMisfits(QWidget* box) {
  const QString text = QGuiApplication::clipboard()->text();
  const std::string misfits = Cp1252Misfits(text);
  if (misfits.empty()) return false;
  QPointer<QWidget> alive(box);
  Tell(misfits);
  if (!alive) return true;
  const QString clean = WithoutCp1252Misfits(text);
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    line->insert(clean);  // reported as the user's edit (textEdited), as a paste is
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    edit->insertPlainText(clean);
  }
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
        if (key->matches(QKeySequence::Paste)) return PasteWithoutMisfits(box);
        const std::string misfits = Cp1252Misfits(key->text());
        if (misfits.empty()) return false;
        Tell(misfits);  // refused as typed
        return true;
      }
      case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        const std::string misfits = Cp1252Misfits(im->commitString());
        if (misfits.empty()) return false;
        im->setCommitString(WithoutCp1252Misfits(im->commitString()), im->replacementStart(),
                            im->replacementLength());
        QTimer::singleShot(0, box, [misfits] { Tell(misfits); });  // once the composition has ended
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

void GuardTextInput() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || app->property(kGuarded).toBool()) return;
  app->setProperty(kGuarded, true);
  app->installEventFilter(new TextGuard(app));
}

}  // namespace platform
