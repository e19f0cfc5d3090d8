// What the platform does in a program without windows: nobody can be asked
// and no printer answers, so nothing waits on a dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/printer.h"
#include "platform/prompts.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"

namespace {

using namespace platform;

TEST(NoWindows, APromptFailsAtOnceNamingWhatItAsked) {
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);
  try {
    MsgBox("Data Base SAVED");
    ADD_FAILURE() << "the prompt was answered";
  } catch (const UnexpectedPrompt& e) {
    EXPECT_NE(std::string(e.what()).find("Data Base SAVED"), std::string::npos) << e.what();
  }
  EXPECT_THROW(InputBox("Enter lot ID ", "", "A1"), UnexpectedPrompt);
  SetPromptHandler(std::move(previous));
}

TEST(NoWindows, NoPrinterAnswersAndTheOrientationIsKeptForTheSetUp) {
  std::unique_ptr<PrinterAccess> previous = SetPrinterAccess(nullptr);
  const PrinterSetupChoice before = PrinterSetupState();
  EXPECT_FALSE(Printer().Page());
  EXPECT_TRUE(Printer().SetOrientation(2));
  EXPECT_EQ(PrinterSetupState().orientation, 2);
  EXPECT_FALSE(Printer().SetOrientation(3));
  EXPECT_EQ(PrinterSetupState().orientation, 2);
  PrinterSetupState() = before;
  SetPrinterAccess(std::move(previous));
}

// A scroll bar is as wide as the style's extent in pixels says, 16 pixels
// where no style answers, in twips of the screen: at 96 dots an inch (the
// tests' offscreen screen) 15 twips a pixel.
TEST(NoWindows, ScrollBarsCountAsSixteenPixels) {
  ASSERT_DOUBLE_EQ(TwipsPerPixelY(), 15.0) << "the offscreen screen has 96 dots an inch";
  EXPECT_EQ(ScrollBarSizeTwips(), 240);
  const struct {
    int pixels;
    int twips;
  } cases[] = {{17, 255}, {20, 300}, {1, 15}, {0, 240}, {-4, 240}};
  for (const auto& c : cases) {
    SetScrollBarExtentSource([&c] { return c.pixels; });
    EXPECT_EQ(ScrollBarSizeTwips(), c.twips) << c.pixels << " pixels";
  }
  SetScrollBarExtentSource(nullptr);
  EXPECT_EQ(ScrollBarSizeTwips(), 240);
}

}  // namespace
