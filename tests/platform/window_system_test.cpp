// The window system in use: the widget style's scroll bars and the Qt
// dialogs behind the prompts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>
#include <cstdlib>
#include <memory>

#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/window_system.h"

namespace {

using namespace platform;

TEST(WindowSystem, PrintingToPdfWhenAskedAndNotToAChosenPrinterThatIsGone) {
  const PrinterSetupChoice before = PrinterSetupState();
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  PrinterSetupState().orientation = 2;
  std::unique_ptr<PrinterAccess> printers = MakeSystemPrinters();
  const std::optional<PrinterPage> page = printers->Page();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->widthTwips, 15120);
  EXPECT_EQ(page->heightTwips, 11520);
  EXPECT_EQ(printers->DeviceName(), kPdfDeviceName);
  ::unsetenv("PLOTWARD_PRINT_TO");

  // A printer chosen in the set-up that no longer answers is reported, not
  // replaced by a file.
  PrinterSetupState().printerName = "No Such Printer Here";
  EXPECT_FALSE(printers->Page());
  PrinterSetupState() = before;
}

TEST(WindowSystem, ScrollBarsAreTheStyles) {
  const int px = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  ASSERT_GT(px, 0);
  EXPECT_EQ(ScrollBarSizeTwips(), int(px * TwipsPerPixelY() + 0.5));
}

TEST(WindowSystem, TheDefaultPromptIsAMessageBox) {
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);
  QString shown;
  int waits = 0;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (++waits < 200) QTimer::singleShot(0, answer);
      return;
    }
    shown = box->text();
    box->button(QMessageBox::No)->click();
  };
  QTimer::singleShot(0, answer);
  EXPECT_EQ(MsgBox("Save changes?", MsgButtons::YesNo), MsgResult::No);
  EXPECT_EQ(shown, "Save changes?");
  SetPromptHandler(std::move(previous));
}

// Enter in the message box presses its default button: the way out (No,
// Cancel) for a question whose Yes or OK destroys something, the first
// button for any other.
TEST(WindowSystem, EnterPressesTheDefaultButtonOfTheMessageBox) {
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);
  struct Case {
    const char* name;
    std::function<MsgResult()> ask;
    MsgResult enter;
  };
  const Case cases[] = {
      {"yes/no", [] { return MsgBox("Stop the build?", MsgButtons::YesNo); }, MsgResult::Yes},
      {"destroying, yes/no", [] { return AskBeforeDestroying("Replace this file?"); }, MsgResult::No},
      {"destroying, with help", [] { return AskBeforeDestroying("Make it permanent?", MsgButtons::YesNoHelp); },
       MsgResult::No},
      {"destroying, ok/cancel", [] { return AskBeforeDestroying("Delete it?", MsgButtons::OKCancel); },
       MsgResult::Cancel},
  };
  for (const Case& c : cases) {
    int waits = 0;
    std::function<void()> enter = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        if (++waits < 200) QTimer::singleShot(0, enter);
        return;
      }
      QTest::keyClick(box, Qt::Key_Return);
    };
    QTimer::singleShot(0, enter);
    EXPECT_EQ(c.ask(), c.enter) << c.name;
  }
  SetPromptHandler(std::move(previous));
}

}  // namespace
