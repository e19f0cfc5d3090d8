// The cemetery information window over a copy of the sample: typing and OK
// through "&About ...", the save and the next load, the question on every
// other way out, the comments kept byte for byte, underscores, double
// quotes and foreign letters replaced without losing a key, and "Print
// Comments" to a PDF read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "core/database_state.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/tablefiles.h"
#include "platform/printer.h"
#include "platform/scripted_prompts.h"
#include "platform/text_guard.h"
#include "settings/frmcemconfig.h"
#include "settings/logic/cemetery_info.h"
#include "settings/logic/comment_print.h"
#include "support/pdf_printer.h"
#include "support/shell_output.h"
#include "windows/sample_window_fixture.h"

namespace {

using platform::MsgResult;
using platform::PromptKind;

class CemeteryInfoWindow : public window_test::OpenedSampleTest {
 protected:
  void TearDown() override {
    platform::SetPrinterAccess(nullptr);
    OpenedSampleTest::TearDown();
  }
  // The form shown as the menu would show it, without its modal loop.
  std::unique_ptr<frmCemConfig> Shown() {
    auto f = std::make_unique<frmCemConfig>(window.get());
    f->show();
    return f;
  }
  static void Type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
  // The window takes the activation, so that clicks and returns move the
  // focus as they do for the user.
  static void Activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
  }
  // The activation goes to another window and back, as around a message box.
  static void AwayAndBack(QWidget& w) {
    QWidget other;
    other.show();
    Activate(other);
    Activate(w);
    QCoreApplication::processEvents();
  }
};

TEST_F(CemeteryInfoWindow, AClickIntoTheCommentsPlacesTheCaretAndTabSelectsAll) {
  auto f = Shown();
  Activate(*f);
  f->txtComments->setPlainText("abcdef");
  QTextCursor at = f->txtComments->textCursor();
  at.setPosition(3);
  const QPoint click = f->txtComments->cursorRect(at).center();
  f->txtComments->moveCursor(QTextCursor::Start);
  QTest::mouseClick(f->txtComments->viewport(), Qt::LeftButton, {}, click);
  QCoreApplication::processEvents();
  ASSERT_TRUE(f->txtComments->hasFocus());
  Type(f->txtComments, "Q");
  EXPECT_EQ(f->txtComments->toPlainText(), "abcQdef");
  // Tab from box 9 offers the whole comments to be typed over.
  f->txtConfig[9]->setFocus();
  QTest::keyClick(f->txtConfig[9], Qt::Key_Tab);
  QCoreApplication::processEvents();
  ASSERT_TRUE(f->txtComments->hasFocus());
  EXPECT_EQ(f->txtComments->textCursor().selectedText(), "abcQdef");
  prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
  f->close();
  EXPECT_TRUE(prompts->AllAnswered());
}

// A typist at 200 ms a key (here 40 ms, the event loop running between
// keys as it does for the user): a quote, an underscore or a letter the
// code page lacks is replaced in place and said beside the box, and every
// key after it goes into the box. Leaving the box, by a click into the next
// box or by Tab, raises no box either: the keys typed next are the user's.
TEST_F(CemeteryInfoWindow, NoKeyIsLostAfterAQuoteAnUnderscoreOrAForeignLetter) {
  auto f = Shown();
  Activate(*f);
  auto typeSlowly = [](QWidget* box, const QString& text) {
    for (QChar ch : text) {
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::qWait(40);
    }
  };
  auto clickInto = [](QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QTest::qWait(40);
  };
  f->txtConfig[1]->clear();
  typeSlowly(f->txtConfig[1], "Mary Ann \"Hill\" set");
  EXPECT_EQ(f->txtConfig[1]->text(), "Mary Ann 'Hill' set");
  EXPECT_TRUE(platform::NoteShown(f.get()).contains("cannot hold a double quote"));
  EXPECT_TRUE(prompts->AllAnswered());  // no box on the keystroke
  // SextonName, then a click on SextonPhone, then a name with a Polish L.
  clickInto(f->txtConfig[2]);
  typeSlowly(f->txtConfig[2], " Hill_Top");
  EXPECT_EQ(f->txtConfig[2]->text(), " Hill Top");
  EXPECT_TRUE(platform::NoteShown(f.get()).contains("Underscore character not allowed in text."));
  EXPECT_TRUE(prompts->AllAnswered());
  clickInto(f->txtConfig[3]);
  typeSlowly(f->txtConfig[3], QString::fromUtf8(" \xC5\x81ukasz Nowak"));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(f->txtConfig[2]->text(), " Hill Top");
  EXPECT_EQ(f->txtConfig[3]->text(), " Lukasz Nowak");
  EXPECT_TRUE(platform::NoteShown(f.get()).startsWith(QString::fromUtf8("\xC5\x81 became L")));
  // The comments, left by Tab.
  f->txtComments->setFocus();
  f->txtComments->setPlainText("line one\n");
  f->txtComments->moveCursor(QTextCursor::End);
  typeSlowly(f->txtComments, "plot_north side");
  EXPECT_EQ(f->txtComments->toPlainText(), "line one\nplot north side");
  QTest::keyClick(f->txtComments, Qt::Key_Tab);
  QTest::qWait(40);
  EXPECT_TRUE(prompts->AllAnswered());
  f->cmdOK->click();
  EXPECT_EQ(core::GetConfigValue("CemeteryName"), "Mary Ann 'Hill' set");
  EXPECT_EQ(core::GetConfigValue("SextonName"), "Hill Top");
  EXPECT_EQ(core::GetConfigValue("SextonPhone"), "Lukasz Nowak");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(CemeteryInfoWindow, WhatTheWindowShowsAfterOkIsWhatTheNextLoadShows) {
  auto f = Shown();
  QApplication::clipboard()->setText("a\"b");
  f->txtConfig[2]->clear();
  f->txtConfig[2]->paste();
  const QString comments = QString("a\"b, c/d\nx") + QChar(0x1E) + "y";
  f->txtComments->clear();
  QApplication::clipboard()->setText(comments);
  f->txtComments->paste();
  const QString box2 = f->txtConfig[2]->text(), shown = f->txtComments->toPlainText();
  EXPECT_EQ(box2, "a'b");
  EXPECT_EQ(shown, QString(comments).replace('"', '\''));
  f->cmdOK->click();
  EXPECT_TRUE(prompts->AllAnswered());

  core::CloseAllFiles();
  window_test::ExpectFontNotice(prompts);
  OpenSample("");
  auto again = Shown();
  EXPECT_EQ(again->txtConfig[2]->text(), box2);
  EXPECT_EQ(again->txtComments->toPlainText(), shown);
  again->close();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(CemeteryInfoWindow, TypedContactsAndCommentsAreSavedWithTheCaptionsAndKeptByTheNextLoad) {
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<frmCemConfig*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "SAMPLE HILL CEMETERY INFORMATION");
    EXPECT_EQ(f->lblCemInfo->text(), "SAMPLE HILL CEMETERY INFORMATION");
    EXPECT_EQ(f->lblConfig[3]->text(), "SextonPhone");
    EXPECT_EQ(f->txtConfig[3]->text(), "802-555-0142");
    EXPECT_EQ(f->txtComments->toPlainText(),
              "Sample database of Plotward.\nEvery name, date and address in it is invented.");
    EXPECT_TRUE(f->txtConfig[0]->isHidden());
    EXPECT_EQ(f->lblInfo->textFormat(), Qt::PlainText);
    EXPECT_NE(f->lblInfo->text().indexOf("   Total graves: "), -1);
    EXPECT_FALSE(f->ConfigChanged);
    f->txtConfig[3]->clear();
    Type(f->txtConfig[3], "  555-0177 ");
    f->txtComments->clear();
    Type(f->txtComments, "Gate, north side");
    QTest::keyClick(f->txtComments, Qt::Key_Return);
    Type(f->txtComments, "keys/office");
    f->txtConfig[1]->end(false);
    Type(f->txtConfig[1], " & Sons");
    EXPECT_TRUE(f->ConfigChanged);
    f->cmdOK->click();
  });
  window->mnuChgConfig->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetConfigValue("SextonPhone"), "555-0177");
  EXPECT_EQ(core::GetConfigValue("Comments"), core::EncodeTableText("Gate, north side\r\nkeys/office"));
  EXPECT_EQ(core::Options().CemeteryName, "Sample Hill & Sons");
  EXPECT_EQ(window->windowTitle(), "Sample Hill & Sons Select Table Form");
  EXPECT_EQ(window->mnuChgConfig->text(), "About Sample Hill && Sons CEMETERY");

  // The database file was saved: the next load keeps it all.
  OpenSample("");
  EXPECT_EQ(core::GetConfigValue("SextonPhone"), "555-0177");
  EXPECT_EQ(core::Options().CemeteryName, "Sample Hill & Sons");
  auto f = Shown();
  EXPECT_EQ(f->txtComments->toPlainText(), "Gate, north side\nkeys/office");
  EXPECT_EQ(f->txtConfig[1]->text(), "Sample Hill & Sons");
  f->close();
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(CemeteryInfoWindow, ACampgroundNameChangesTheSiteKindAsTheNextLoadWould) {
  auto f = Shown();
  f->txtConfig[1]->setText("Pine Hollow Campground");
  f->cmdOK->click();
  EXPECT_EQ(core::Options().SiteKind, "CAMPGROUND");
  EXPECT_EQ(window->mnuChgConfig->text(), "About Pine Hollow Campground CAMPGROUND");
  OpenSample("");
  EXPECT_EQ(core::Options().SiteKind, "CAMPGROUND");
}

TEST_F(CemeteryInfoWindow, EveryWayOutButOkAsksOnceChangedAndANewDatabasesNameIsKeptByEsc) {
  // From "&New": the name is preset and counts as a change.
  core::DatabaseFile().NewDataBaseName = "ABC";
  {
    auto f = Shown();
    EXPECT_EQ(f->txtConfig[1]->text(), "ABC");
    EXPECT_TRUE(f->ConfigChanged);
    prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::Yes);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(prompts->AllAnswered());
  }
  core::DatabaseFile().NewDataBaseName.clear();
  EXPECT_EQ(core::Options().CemeteryName, "ABC");
  EXPECT_EQ(core::GetConfigValue("CemeteryName"), "ABC");

  // Tab alone marks the window changed.
  {
    auto f = Shown();
    EXPECT_FALSE(f->ConfigChanged);
    QTest::keyClick(f->txtConfig[1], Qt::Key_Tab);
    EXPECT_TRUE(f->ConfigChanged);
    prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
    f->close();
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // A paste without a key (the mouse's) marks it too; so does the comments box.
  for (int box : {2, 0}) {
    auto f = Shown();
    QApplication::clipboard()->setText("pasted");
    if (box == 2)
      f->txtConfig[2]->paste();
    else
      f->txtComments->paste();
    EXPECT_TRUE(f->ConfigChanged) << box;
    prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
    f->close();
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // Untouched: no question.
  auto f = Shown();
  f->close();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetConfigValue("SextonName"), "Martha Greenleaf");
}

TEST_F(CemeteryInfoWindow, UntouchedCommentsGoBackByteForByteAndEditedOnesKeepCrLf) {
  // A lone LF and a CR LF: a round trip through the box would change it.
  const std::string stored = core::EncodeTableText("a,b/c\nd\r\ne");
  core::SetConfigValue("Comments", stored);
  {
    auto f = Shown();
    EXPECT_EQ(f->txtComments->toPlainText(), "a,b/c\nd\ne");
    f->cmdOK->click();
  }
  EXPECT_EQ(core::GetConfigValue("Comments"), stored);
  {
    auto f = Shown();
    f->txtComments->moveCursor(QTextCursor::End);
    Type(f->txtComments, "x");
    f->cmdOK->click();
  }
  EXPECT_EQ(core::GetConfigValue("Comments"), core::EncodeTableText("a,b/c\r\nd\r\nex"));
  EXPECT_TRUE(prompts->AllAnswered());
}

// A paste is replaced in place and said in one note; the box was not left,
// so no message comes.
TEST_F(CemeteryInfoWindow, UnderscoresAndDoubleQuotesArePastedAsBlanksAndSingleQuotesWithOneNote) {
  auto f = Shown();
  QApplication::clipboard()->setText("x_y_z");
  f->txtConfig[2]->clear();
  f->txtConfig[2]->paste();
  EXPECT_EQ(f->txtConfig[2]->text(), "x y z");
  EXPECT_EQ(f->txtConfig[2]->cursorPosition(), 5);
  EXPECT_TRUE(platform::NoteShown(f.get()).startsWith("Underscore character not allowed in text."));

  QApplication::clipboard()->setText("say \"a_b\"");
  f->txtComments->clear();
  f->txtComments->paste();
  EXPECT_EQ(f->txtComments->toPlainText(), "say 'a b'");
  const QString note = platform::NoteShown(f.get());
  EXPECT_TRUE(note.contains("Underscore character not allowed in text.") && note.contains("double quote"))
      << note.toStdString();
  f->cmdOK->click();
  EXPECT_EQ(core::GetConfigValue("SextonName"), "x y z");
  EXPECT_EQ(core::GetConfigValue("Comments"), "say 'a b'");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(CemeteryInfoWindow, PrintCommentsWritesTextThatPdftotextReads) {
  platform::SetPrinterAccess(std::make_unique<test_support::PdfPrinter>());
  auto f = Shown();
  f->txtComments->setPlainText("Gate code 1234, north side.\n\nThe sexton keeps the keys.");

  prompts->ExpectInput("Ener font size (5 to 18)", std::string("4.6"))
      .ExpectMessage(settings::kFontSizeTooSmall, MsgResult::OK);
  f->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());

  const std::string pdf = root + "/comments.pdf";
  prompts->ExpectInput("Ener font size (5 to 18)", std::string("10"))
      .Expect(PromptKind::SaveFile, "", pdf)
      .ExpectMessage("Printed to " + pdf, MsgResult::OK);
  f->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_TRUE(f->isVisible());  // the window stays open
  prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
  f->close();
  if (!test_support::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  EXPECT_EQ(test_support::PdfPages(pdf), 1);
  const std::string text = test_support::PdfText(pdf);
  for (const char* expected : {"Gate code 1234, north side.", "The sexton keeps the keys.", "Page: 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(CemeteryInfoWindow, ThirtyOnePagesOfCommentsGiveTheMessageAndThirtyPages) {
  platform::SetPrinterAccess(std::make_unique<test_support::PdfPrinter>());
  auto f = Shown();
  QString text;
  for (int i = 0; i < 1500; ++i) text += QString("Line %1\n").arg(i);
  f->txtComments->setPlainText(text);
  const std::string pdf = root + "/long.pdf";
  prompts->ExpectInput("Ener font size", std::string("18"))
      .Expect(PromptKind::SaveFile, "", pdf)
      .ExpectMessage(settings::kTooManyCommentPages, MsgResult::OK)
      .ExpectMessage("Printed to " + pdf, MsgResult::OK);
  f->cmdPrint->click();
  EXPECT_TRUE(prompts->AllAnswered());
  prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
  f->close();
  if (!test_support::HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  EXPECT_EQ(test_support::PdfPages(pdf), settings::kMaxCommentPages);
}

}  // namespace
