#include "text_guard.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMovie>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <optional>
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

// A label that shows nothing (a place kept for a text to come).
bool IsBlankLabel(const QWidget* w) {
  const auto* l = qobject_cast<const QLabel*>(w);
  return l && l->text().isEmpty() && l->pixmap().isNull() && !l->movie() && l->picture().isNull();
}

// Widgets that only hold others: a note may stand over their empty parts.
bool IsContainer(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || qobject_cast<const QScrollArea*>(w) ||
         qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QSplitter*>(w) ||
         qobject_cast<const QTabWidget*>(w) || qobject_cast<const QDialogButtonBox*>(w) ||
         qobject_cast<const QGroupBox*>(w) || (qobject_cast<const QLabel*>(w) && IsBlankLabel(w));
}

// What a note in the window must leave in sight, in the window's
// coordinates: every control (box, button, list, grid, picture, menu bar)
// and every caption (a label's text, a group box's title), the box the note
// speaks of too, whose text the user goes on typing. The containers are
// looked into.
void CollectObstacles(const QWidget* window, const QWidget* parent, const QWidget* note, std::vector<QRect>& out) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == note || w->isWindow() || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
      continue;
    const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
    if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().isEmpty())
      out.emplace_back(at.x(), at.y(), at.width(), group->fontMetrics().height() + 4);
    if (IsContainer(w)) {
      CollectObstacles(window, w, note, out);
    } else {
      out.push_back(at);
    }
  }
}

bool HidesNothing(const std::vector<QRect>& obstacles, const QRect& r) {
  return std::none_of(obstacles.begin(), obstacles.end(), [&r](const QRect& o) { return o.intersects(r); });
}

// How far r stands from the box: the gap between them, squared.
long long Distance(const QRect& r, const QRect& box) {
  const long long dx = std::max({0, r.left() - box.right() - 1, box.left() - r.right() - 1});
  const long long dy = std::max({0, r.top() - box.bottom() - 1, box.top() - r.bottom() - 1});
  return dx * dx + dy * dy;
}

// The free place nearest the box for a note of one of the widths (its
// height following from its width), searched on a grid of cells: a cell
// any obstacle touches is taken. Empty when no place is free.
QRect NearestFreePlace(const QSize& area, const std::vector<QRect>& obstacles, const QRect& box,
                       const std::vector<int>& widths, const std::function<int(int)>& heightFor) {
  constexpr int kCell = 4;
  const int cols = (area.width() + kCell - 1) / kCell, rows = (area.height() + kCell - 1) / kCell;
  if (cols <= 0 || rows <= 0) return {};
  // taken[y][x] summed from the top left corner: a rectangle of cells is
  // free when its sum is 0.
  std::vector<int> sum(size_t(cols + 1) * size_t(rows + 1), 0);
  auto at = [&](int x, int y) -> int& { return sum[size_t(y) * size_t(cols + 1) + size_t(x)]; };
  for (const QRect& o : obstacles) {
    const QRect r = o.intersected(QRect(QPoint(0, 0), area));
    if (r.isEmpty()) continue;
    for (int y = r.top() / kCell; y <= r.bottom() / kCell; ++y)
      for (int x = r.left() / kCell; x <= r.right() / kCell; ++x) at(x + 1, y + 1) = 1;
  }
  for (int y = 1; y <= rows; ++y)
    for (int x = 1; x <= cols; ++x) at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
  QRect best;
  long long bestDistance = 0;
  for (const int width : widths) {
    const int height = heightFor(width);
    const int wc = (width + kCell - 1) / kCell, hc = (height + kCell - 1) / kCell;
    for (int y = 0; y + hc <= rows; ++y)
      for (int x = 0; x + wc <= cols; ++x) {
        if (at(x + wc, y + hc) - at(x, y + hc) - at(x + wc, y) + at(x, y) != 0) continue;
        const QRect r(x * kCell, y * kCell, width, height);
        if (r.right() >= area.width() || r.bottom() >= area.height()) continue;
        const long long d = Distance(r, box);
        if (best.isNull() || d < bestDistance) best = r, bestDistance = d;
      }
  }
  return best;
}

// Takes the note down when its window is hidden: a window kept loaded and
// shown again (the record form) starts without the last showing's note.
// The note may stand beside its window as a window of its own: the window
// is the one it was made for, not the one it is in.
class NoteKeeper final : public QObject {
 public:
  NoteKeeper(QLabel* note, QWidget* window) : QObject(note), note_(note), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && o == window_) note_->hide();
    return false;
  }

 private:
  QLabel* note_;
  QWidget* window_;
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

// What NoteBeside last said about a box, kept by the box itself: the
// guard clears it before it puts a paste in and reads it after, so that a
// window's own note on that change (a quote it replaced) joins the guard's.
constexpr const char* kNoteSaid = "plotwardNoteSaid";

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

// Where the code point before position i of text starts.
qsizetype PreviousCodePoint(const QString& text, qsizetype i) {
  --i;
  if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) --i;
  return i;
}

char32_t CodePointAt(const QString& text, qsizetype i) {
  if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(text[i], text[i + 1]);
  return text[i].unicode();
}

// Fits every character of a plain text box into the code page in one edit,
// keeping the rest of the text, the caret and the undo history around it;
// the changes made. Each character is fitted with the combining marks that
// follow it, composed as the whole text is (FitCp1252): "e" and a combining
// acute pasted as two code points (as macOS and many web pages copy them)
// become é, never an e whose mark is left out.
std::vector<Cp1252Change> FitPlainTextBox(QPlainTextEdit* box) {
  const QString text = PlainText(box);
  std::vector<Cp1252Change> changes;
  if (FitCp1252(text, &changes) == text) return changes;
  QTextCursor c(box->document());
  c.beginEditBlock();
  for (qsizetype end = text.size(); end > 0;) {
    // The character with its marks: back over the marks to the one they
    // stand on.
    qsizetype start = end;
    do {
      start = PreviousCodePoint(text, start);
    } while (start > 0 && QChar::combiningClass(CodePointAt(text, start)) != 0);
    const QString one = text.mid(start, end - start);
    const QString fit = FitCp1252(one);
    if (fit != one) {
      c.setPosition(int(start));
      c.setPosition(int(end), QTextCursor::KeepAnchor);
      c.insertText(fit);
    }
    end = start;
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
  box->setProperty(kNoteSaid, QVariant());
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    line->insert(fit);  // reported as the user's edit (textEdited), as a paste is
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
    edit->insertPlainText(fit);
  }
  // The window may have said something of its own about the paste (a quote
  // or an underscore it replaced): one note says both.
  const QString windowSaid = box->property(kNoteSaid).toString();
  box->setProperty(kNoteSaid, QVariant());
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
    new NoteKeeper(label, window);
  }
  box->setProperty(kNoteSaid, note);
  label->setText(note);
  auto heightFor = [label](int width) {
    return label->heightForWidth(width) > 0 ? label->heightForWidth(width) : label->sizeHint().height();
  };
  std::vector<QRect> obstacles;
  CollectObstacles(window, window, label, obstacles);
  const QRect boxAt(box->mapTo(window, QPoint(0, 0)), box->size());
  const QRect area(QPoint(0, 0), window->size());
  const int width = std::max(1, std::min(std::max(box->width(), 240), window->width()));
  const int height = heightFor(width);
  const int x = std::max(0, std::min(boxAt.x(), window->width() - width));
  // Under the box; else beside it or over it; else the free place nearest
  // to it, narrower if need be. A note never hides a control or a caption,
  // nor the box itself: the next box the user types into, the buttons they
  // go on to and what they typed stay in sight.
  std::optional<QRect> place;
  for (const QRect& r : {QRect(x, boxAt.bottom() + 1, width, height),
                         QRect(boxAt.right() + 5, boxAt.y(), width, height),
                         QRect(x, boxAt.y() - height, width, height)}) {
    if (area.contains(r) && HidesNothing(obstacles, r)) {
      place = r;
      break;
    }
  }
  if (!place) {
    std::vector<int> widths = {width};
    for (int narrower : {240, 180, 120})
      if (narrower < widths.back()) widths.push_back(narrower);
    if (const QRect r = NearestFreePlace(window->size(), obstacles, boxAt, widths, heightFor); !r.isNull())
      place = r;
  }
  bool outside = false;
  if (!place) {
    // A window with no free room for it: the note stands beside the
    // window, on the screen, where it hides nothing of it.
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect();
    const QPoint global = box->mapToGlobal(QPoint(0, 0));
    const int gx = std::clamp(global.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    const int gy = std::clamp(global.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
    for (const QRect& r : {QRect(gx, frame.bottom() + 1, width, height), QRect(gx, frame.top() - height, width, height),
                           QRect(frame.right() + 1, gy, width, height), QRect(frame.left() - width, gy, width, height)}) {
      if (screen.contains(r)) {
        place = r;
        outside = true;
        break;
      }
    }
  }
  // Nowhere on the screen either (a window that fills it, full of
  // controls): under the box, as close to what it speaks of as it can be.
  if (!place) place = QRect(x, std::min(boxAt.bottom() + 1, std::max(0, window->height() - height)), width, height);
  // Inside the window the note is one of its widgets; outside it, a window
  // of its own that takes no focus, still the window's child.
  const Qt::WindowFlags flags = outside ? Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                        : Qt::WindowFlags(Qt::Widget);
  if (label->windowFlags() != flags) label->setWindowFlags(flags);
  label->setGeometry(*place);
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
