// The label runs measure text, which needs a QGuiApplication (offscreen, no
// windows). This program links Google Test's own main, so the application is
// made by a test environment before the first test.
#include "support/gui_environment.h"

namespace {
const auto* const kEnvironment = test_support::AddGuiEnvironment("printing_logic_tests");
}  // namespace
