// The code page 1252 guard every text box of the program passes: characters
// without a code there become their nearest letters as they are typed,
// pasted (from the keyboard, the context menu or the program) or given by an
// input method, and a note beside the box says which letters became what,
// once for each input, without taking the keys typed next; read-only boxes
// and the boxes of the system's dialogs are left alone. A message a box
// holds back waits until the box is left.
#include "platform/text_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "platform/scripted_prompts.h"
#include "windowkit/textboxes.h"
#include "windows/note_check.h"

namespace {

using platform::MsgResult;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kPolish = U("\xC5\xBB" "a\xC5\x82\xC3\xB3" "b");  // Ż, a, ł, ó, b

class TextGuard : public ::testing::Test {
 protected:
  TextGuard() {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(line = new QLineEdit);
    layout->addWidget(plain = new QPlainTextEdit);
    layout->addWidget(other = new QLineEdit);
    layout->addWidget(button = new QPushButton("OK"));
    form.resize(400, 300);
    form.show();
  }
  // A typist's keys, 40 ms apart, with the event loop running between them
  // as it does for the user.
  static void TypeSlowly(QWidget* box, const QString& text) {
    for (QChar ch : text) {
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::qWait(40);
    }
  }
  QString Note() const { return platform::NoteShown(&form); }

  platform::ScriptedPromptsScope prompts;  // any message box fails the test
  QWidget form;
  QLineEdit* line;
  QPlainTextEdit* plain;
  QLineEdit* other;
  QPushButton* button;
};

TEST_F(TextGuard, TypedLettersBecomeTheirNearestAndTheNextKeysGoOnIntoTheBox) {
  ASSERT_TRUE(platform::IsGuardedTextBox(line));
  for (QWidget* box : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain)}) {
    TypeSlowly(box, kPolish + U(" Wi\xC5\x9Bniewska-\xC5\x81\xC4\x85" "cka \xE4\xB8\xAD!"));
    // One note for the input, every letter in it once, shown as letters.
    EXPECT_TRUE(Note().startsWith(U("\xC5\xBB became Z, \xC5\x82 became l, \xC5\x9B became s, "
                                    "\xC5\x81 became L, \xC4\x85 became a; \xE4\xB8\xAD was left out:")))
        << Note().toStdString();
    EXPECT_FALSE(Note().contains("U+"));
  }
  const QString stored = U("Zal\xC3\xB3" "b Wisniewska-Lacka !");
  EXPECT_EQ(line->text(), stored);
  EXPECT_EQ(plain->toPlainText(), stored);
  EXPECT_TRUE(prompts->AllAnswered());
  // A window shown again (one kept loaded) starts without the note.
  form.hide();
  form.show();
  EXPECT_TRUE(Note().isEmpty());
}

TEST_F(TextGuard, APasteOfAnyKindGetsTheNearestLettersAndOneNote) {
  QApplication::clipboard()->setText(kPolish + kPolish);
  const QString fitted = U("Zal\xC3\xB3" "bZal\xC3\xB3" "b");
  const QString note = U("\xC5\xBB became Z, \xC5\x82 became l:");
  // From the keyboard: pasted where the caret is.
  line->setText("[]");
  line->setCursorPosition(1);
  int edits = 0;
  QObject::connect(line, &QLineEdit::textEdited, [&] { ++edits; });
  QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(line->text(), "[" + fitted + "]");
  EXPECT_EQ(line->cursorPosition(), 11);
  EXPECT_EQ(edits, 1);  // the window hears of the user's edit, once
  EXPECT_TRUE(Note().startsWith(note)) << Note().toStdString();
  // From the context menu (the box's own paste): fitted at once.
  line->setText("[]");
  line->setCursorPosition(1);
  line->paste();
  EXPECT_EQ(line->text(), "[" + fitted + "]");
  EXPECT_EQ(line->cursorPosition(), 11);
  // A plain text box: fitted once its own change has ended.
  plain->setPlainText("first\nsecond");
  plain->moveCursor(QTextCursor::End);
  plain->paste();
  QCoreApplication::processEvents();
  EXPECT_EQ(plain->toPlainText(), "first\nsecond" + fitted);
  EXPECT_TRUE(Note().startsWith(note)) << Note().toStdString();
  EXPECT_TRUE(prompts->AllAnswered());
}

// Text whose accents come as combining marks after their letters (as
// macOS and many web pages put it on the clipboard) goes into a plain text
// box by every road as it goes in from the keyboard's paste: composed first,
// then fitted as a whole; the note names what changed, and only that.
TEST_F(TextGuard, APasteOfDecomposedAccentsIsComposedOnEveryRoadOfAPlainBox) {
  struct Case {
    QString pasted, stored, note;  // note: how the note starts; "" for none
  } cases[] = {
      {U("Jose\xCC\x81"), U("Jos\xC3\xA9"), ""},                              // e + acute: é
      {U("Dus\xCC\x8C" "an"), U("Du\xC5\xA1" "an"), ""},                      // s + caron: š, in the code page
      {U("Nguye\xCC\x82\xCC\x83n"), U("Nguy\xC3\xAAn"), U("\xE1\xBB\x85 became \xC3\xAA:")},  // ễ: ê
      {U("\xC5\x81uka\xCC\x81sz"), U("Luk\xC3\xA1sz"), U("\xC5\x81 became L:")},
  };
  auto pasteByKeyboard = [this] {
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
  };
  auto pasteFromMenu = [this] { plain->paste(); };  // what the context menu's Paste calls
  auto drop = [this] {
    QMimeData mime;
    mime.setText(QApplication::clipboard()->text());
    const QPoint at = plain->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain->viewport(), &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain->viewport(), &dropped);
  };
  auto middleButton = [this] {
    QApplication::clipboard()->setText(QApplication::clipboard()->text(), QClipboard::Selection);
    QTest::mouseClick(plain->viewport(), Qt::MiddleButton, Qt::NoModifier, plain->viewport()->rect().center());
  };
  struct Road {
    const char* name;
    std::function<void()> paste;
  };
  std::vector<Road> roads = {{"Ctrl+V", pasteByKeyboard}, {"context menu", pasteFromMenu}, {"drop", drop}};
  // The mouse's middle button pastes the selection, where the system has one.
  if (QApplication::clipboard()->supportsSelection()) roads.push_back({"middle button", middleButton});
  for (const Road& road : roads) {
    for (const Case& c : cases) {
      plain->clear();
      if (QLabel* note = form.findChild<QLabel*>("boxNote")) note->hide();
      QApplication::clipboard()->setText(c.pasted);
      road.paste();
      QTest::qWait(20);
      EXPECT_EQ(plain->toPlainText(), c.stored) << road.name << ": " << c.pasted.toStdString();
      if (c.note.isEmpty())
        EXPECT_EQ(Note(), "") << road.name << ": " << c.pasted.toStdString();
      else
        EXPECT_TRUE(Note().startsWith(c.note)) << road.name << ": " << Note().toStdString();
    }
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A window that replaces a character of its own on a change (a quote, as the
// lot comments and the cemetery information do) and says so beside the box:
// a paste from the keyboard of that character with foreign letters gives one
// note saying both, the window's words kept.
TEST_F(TextGuard, AKeyboardPasteKeepsTheWindowsOwnNoteInTheOneNote) {
  const QString said = "Double quotes become single quotes.";
  QObject::connect(line, &QLineEdit::textEdited, line, [&] {
    if (!line->text().contains('"')) return;
    line->setText(line->text().replace('"', '\''));
    platform::NoteBeside(line, said);
  });
  QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [&] {
    if (!plain->toPlainText().contains('"')) return;
    const QSignalBlocker quiet(plain);
    plain->setPlainText(plain->toPlainText().replace('"', '\''));
    platform::NoteBeside(plain, said);
  });
  QApplication::clipboard()->setText(U("say \"\xC5\x81\xC3\xB3" "d\xC5\xBA\""));
  for (QWidget* box : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain)}) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(40);
    const QString text = box == line ? line->text() : plain->toPlainText();
    EXPECT_EQ(text, U("say 'L\xC3\xB3" "dz'"));
    EXPECT_TRUE(Note().startsWith(U("\xC5\x81 became L, \xC5\xBA became z:"))) << Note().toStdString();
    EXPECT_TRUE(Note().endsWith("\n" + said)) << Note().toStdString();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A form of boxes one under the other with buttons to their right (the
// record form): the note for a box stands where it hides none of the others
// nor a button, so the next box typed into after Tab stays in sight; with no
// such place it stays under the box.
TEST(TextGuardNote, StandsWhereItHidesNoOtherBox) {
  platform::ScriptedPromptsScope prompts;
  QWidget form;
  form.resize(600, 200);
  auto* first = new QLineEdit(&form);
  auto* last = new QLineEdit(&form);
  auto* grave = new QLineEdit(&form);
  first->setGeometry(10, 10, 150, 22);
  last->setGeometry(10, 34, 150, 22);
  grave->setGeometry(10, 58, 60, 22);
  auto* update = new QPushButton("Update", &form);
  update->setGeometry(340, 34, 100, 24);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const auto placed = [&](QWidget* box) {
    return QRect(box->mapTo(&form, QPoint(0, 0)), box->size());
  };
  const auto note = [&] { return form.findChild<QLabel*>("boxNote"); };
  first->setFocus();
  for (const char* key : {"\xC5\x81", "u", "\t", "W", "i", "\xC5\x9B", "\t", "3"}) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    if (QString(key) == "\t") {
      QTest::keyClick(focused, Qt::Key_Tab);
    } else {
      QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, U(key), Qt::NoModifier);
    }
    QTest::qWait(40);
  }
  EXPECT_EQ(first->text(), "Lu");
  EXPECT_EQ(last->text(), "Wis");
  EXPECT_EQ(grave->text(), "3");
  ASSERT_NE(note(), nullptr);
  EXPECT_TRUE(note()->isVisible());
  EXPECT_TRUE(platform::NoteShown(&form).startsWith(U("\xC5\x9B became s:")));
  for (QWidget* box : {static_cast<QWidget*>(first), static_cast<QWidget*>(last), static_cast<QWidget*>(grave),
                       static_cast<QWidget*>(update)})
    EXPECT_FALSE(note()->geometry().intersects(placed(box))) << box->objectName().toStdString();
  // No room beside nor above: the free place of the window nearest the
  // box (beside the grave box here), not over the next box.
  form.resize(200, 200);
  platform::NoteBeside(first, "x");
  EXPECT_EQ(note_check::HiddenUnderNote(&form), "");
  EXPECT_TRUE(form.rect().contains(note()->geometry())) << note()->x() << ", " << note()->y();
  EXPECT_GT(note()->y(), placed(last).bottom());
  EXPECT_TRUE(prompts->AllAnswered());
}

// Windows as the program has them: the note for a box stands where it hides
// no control and no caption, nor the box itself: not over the next combo box
// of a find window, not over the caption above a comments box at the
// window's foot nor over its first lines; in a window with no free room,
// beside the window.
TEST(TextGuardNote, CoversNoControlAndNoCaption) {
  platform::ScriptedPromptsScope prompts;
  const QString letters = U("\xC5\x81 became L, \xC5\x9B became s: text holds only the letters of the Western "
                            "European code page (1252).");
  struct Case {
    const char* window;
    std::function<QWidget*(QWidget&)> build;  // lays the window out; the box the note is for
  };
  const Case cases[] = {
      {"find window",
       [](QWidget& w) {
         w.resize(540, 210);
         auto* group = new QGroupBox("Find", &w);
         group->setGeometry(8, 8, 360, 120);
         auto* find = new QComboBox(group);
         find->setEditable(true);
         find->setObjectName("cboFind");
         const char* captions[] = {"Find:", "Column:", "Match:"};
         for (int row = 0; row < 3; ++row) {
           auto* caption = new QLabel(captions[row], group);
           caption->setGeometry(8, 24 + 32 * row, 60, 22);
           QComboBox* combo = row == 0 ? find : new QComboBox(group);
           if (row > 0) combo->setObjectName(row == 1 ? "cboColumns" : "cboMatch");
           combo->setGeometry(72, 24 + 32 * row, 280, 22);
         }
         (new QPushButton("Find Next", &w))->setGeometry(380, 16, 140, 26);
         (new QPushButton("Cancel", &w))->setGeometry(380, 48, 140, 26);
         auto* options = new QGroupBox("Select options", &w);
         options->setGeometry(8, 136, 520, 64);
         (new QPushButton("Build select table", options))->setGeometry(8, 24, 240, 26);
         (new QPushButton("Select all", options))->setGeometry(264, 24, 240, 26);
         return find->lineEdit();
       }},
      {"lot window",
       [](QWidget& w) {
         w.resize(800, 520);
         auto* graves = new QTableWidget(8, 5, &w);
         graves->setGeometry(0, 0, 800, 300);
         (new QLabel("Lot 12", &w))->setGeometry(8, 304, 120, 20);
         (new QPushButton("Print", &w))->setGeometry(680, 304, 110, 24);
         (new QLabel("--- COMMENTS ---", &w))->setGeometry(300, 340, 200, 20);
         auto* comments = new QPlainTextEdit(&w);
         comments->setPlainText("first line\nsecond line\nthird line");
         comments->setGeometry(0, 362, 800, 158);
         return static_cast<QWidget*>(comments);
       }},
      {"a window full of buttons",
       [](QWidget& w) {
         w.resize(300, 120);
         auto* box = new QLineEdit(&w);
         box->setGeometry(0, 0, 300, 24);
         for (int row = 0; row < 4; ++row)
           for (int col = 0; col < 3; ++col) (new QPushButton("B", &w))->setGeometry(100 * col, 24 + 24 * row, 100, 24);
         return static_cast<QWidget*>(box);
       }},
  };
  for (const Case& c : cases) {
    QWidget window;
    QWidget* box = c.build(window);
    window.move(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    platform::NoteBeside(box, letters);
    EXPECT_EQ(platform::NoteShown(&window), letters) << c.window;
    EXPECT_EQ(note_check::HiddenUnderNote(&window), "") << c.window;
    // Nor the box itself.
    const QLabel* note = note_check::Note(&window);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(QRect(note->mapToGlobal(QPoint(0, 0)), note->size())
                     .intersects(QRect(box->mapToGlobal(QPoint(0, 0)), box->size())))
        << c.window;
    // Gone with its window; back inside it when the window has room again.
    window.hide();
    EXPECT_TRUE(platform::NoteShown(&window).isEmpty()) << c.window;
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(TextGuard, AnInputMethodsTextIsFittedToo) {
  QInputMethodEvent commit;
  commit.setCommitString(kPolish);
  QApplication::sendEvent(line, &commit);
  QCoreApplication::processEvents();
  EXPECT_EQ(line->text(), U("Zal\xC3\xB3" "b"));
  EXPECT_TRUE(Note().startsWith(U("\xC5\xBB became Z, \xC5\x82 became l:")));
  EXPECT_TRUE(prompts->AllAnswered());
}

// The boxes that offer their whole text on taking the focus keep the caret
// when the focus only comes back with the window (after a guard's message).
TEST_F(TextGuard, ABoxThatSelectsAllOnFocusKeepsTheCaretWhenItsWindowComesBack) {
  windowkit::SelectAllOnFocus(line);
  auto activate = [](QWidget& w) {
    w.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; });
  };
  ASSERT_TRUE(activate(form));
  line->setText("Jan");
  plain->setFocus();
  line->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(line->selectedText(), "Jan");  // taken by the program or the keyboard: all offered
  line->end(false);
  QWidget elsewhere;
  elsewhere.show();
  ASSERT_TRUE(activate(elsewhere));
  ASSERT_TRUE(activate(form));
  QCoreApplication::processEvents();
  EXPECT_FALSE(line->hasSelectedText());
  QTest::keyClicks(line, " Kowalski");
  EXPECT_EQ(line->text(), "Jan Kowalski");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(TextGuard, ReadOnlyBoxesAndTheSystemsDialogsAreLeftAlone) {
  plain->setReadOnly(true);
  plain->setPlainText(kPolish);  // a log or a listing may show any text
  QCoreApplication::processEvents();
  EXPECT_EQ(plain->toPlainText(), kPolish);
  QFileDialog files;
  files.setOption(QFileDialog::DontUseNativeDialog);
  const QList<QLineEdit*> boxes = files.findChildren<QLineEdit*>();
  ASSERT_FALSE(boxes.isEmpty());
  for (QLineEdit* box : boxes) EXPECT_FALSE(platform::IsGuardedTextBox(box));
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
