// The window system in use: the widget style's scroll bars and the Qt
// dialogs behind the prompts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>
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

}  // namespace
