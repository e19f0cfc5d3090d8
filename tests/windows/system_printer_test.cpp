// The printer pages through the system's printers, as the program has them.
#include <gtest/gtest.h>

#include <QPrinterInfo>

#include "core/printer.h"
#include "platform/scripted_prompts.h"

namespace {

TEST(SystemPrinter, NoPrinterInstalledGivesTheFallBacks) {
  if (!QPrinterInfo::availablePrinters().isEmpty() || !QPrinterInfo::defaultPrinterName().isEmpty())
    GTEST_SKIP() << "this machine has a printer";
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(core::GetPrinterWidth(), 11520);
  EXPECT_EQ(core::GetPrinterHeight(), 15120);
  EXPECT_EQ(core::GetPrinterOrientation(), 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
