#include "printing/logic/printrun_state.h"

#include <gtest/gtest.h>

#include "core/state_reset.h"

namespace {

// The run state lives in its own library: linked into a program, it still
// takes part in the reset of every state area.
TEST(PrintRunStateTest, ResetAllStatePutsBackACancelledRun) {
  printing::PrintRun().PrintCancelled = -1;
  core::ResetAllState();
  EXPECT_EQ(printing::PrintRun().PrintCancelled, 0);
}

}  // namespace
