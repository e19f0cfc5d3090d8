// The code page 1252 guard every text box of the program passes: characters
// without a code there are refused as they are typed, left out of a paste
// (from the keyboard, the context menu or the program) or an input
// method's text, and named in one message for each input; read-only boxes
// and the boxes of the system's dialogs are left alone.
#include "platform/text_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/scripted_prompts.h"
#include "windowkit/textboxes.h"

namespace {

using platform::MsgResult;

const QString kPolish = QString::fromUtf8("Ża\xC5\x82\xC3\xB3\x62");  // Ż, a, ł, ó, b

class TextGuard : public ::testing::Test {
 protected:
  TextGuard() {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(line = new QLineEdit);
    layout->addWidget(plain = new QPlainTextEdit);
    form.show();
  }
  static void TypeUnicode(QWidget* box, const QString& text) {
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  void Expect(const char* misfits) {
    prompts->ExpectMessage(std::string("cannot be stored and were left out: ") + misfits + "\n", MsgResult::OK);
  }

  platform::ScriptedPromptsScope prompts;
  QWidget form;
  QLineEdit* line;
  QPlainTextEdit* plain;
};

TEST_F(TextGuard, TypedCharactersAreRefusedOneMessageEachAndTheRestGoesIn) {
  ASSERT_TRUE(platform::IsGuardedTextBox(line));
  for (QWidget* box : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain)}) {
    Expect("U+017B");
    Expect("U+0142");
    TypeUnicode(box, kPolish);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(line->text(), QString::fromUtf8("a\xC3\xB3" "b"));
  EXPECT_EQ(plain->toPlainText(), QString::fromUtf8("a\xC3\xB3" "b"));
}

TEST_F(TextGuard, APasteOfAnyKindLeavesTheCharactersOutWithOneMessage) {
  QApplication::clipboard()->setText(kPolish + kPolish);
  // From the keyboard: the rest is pasted where the caret is.
  line->setText("[]");
  line->setCursorPosition(1);
  int edits = 0;
  QObject::connect(line, &QLineEdit::textEdited, [&] { ++edits; });
  Expect("U+017B U+0142");
  QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(line->text(), QString::fromUtf8("[a\xC3\xB3" "ba\xC3\xB3" "b]"));
  EXPECT_EQ(line->cursorPosition(), 7);
  EXPECT_EQ(edits, 1);  // the window hears of the user's edit, once
  // From the context menu (the box's own paste): removed at once.
  line->setText("[]");
  line->setCursorPosition(1);
  Expect("U+017B U+0142");
  line->paste();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(line->text(), QString::fromUtf8("[a\xC3\xB3" "ba\xC3\xB3" "b]"));
  EXPECT_EQ(line->cursorPosition(), 7);
  // A plain text box: removed once its own change has ended.
  plain->setPlainText("first\nsecond");
  plain->moveCursor(QTextCursor::End);
  Expect("U+017B U+0142");
  plain->paste();
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(plain->toPlainText(), QString::fromUtf8("first\nseconda\xC3\xB3" "ba\xC3\xB3" "b"));
}

TEST_F(TextGuard, AnInputMethodsTextIsCheckedToo) {
  QInputMethodEvent commit;
  commit.setCommitString(kPolish);
  Expect("U+017B U+0142");
  QApplication::sendEvent(line, &commit);
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(line->text(), QString::fromUtf8("a\xC3\xB3" "b"));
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
  QWidget other;
  other.show();
  ASSERT_TRUE(activate(other));
  ASSERT_TRUE(activate(form));
  QCoreApplication::processEvents();
  EXPECT_FALSE(line->hasSelectedText());
  QTest::keyClicks(line, " Kowalski");
  EXPECT_EQ(line->text(), "Jan Kowalski");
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
