// Picture re-encoding reads and writes JPEG through Qt, which wants a
// QGuiApplication (offscreen, no windows). This program links Google Test's own main, so the application is
// made by a test environment before the first test.
#include "support/gui_environment.h"

namespace {
const auto* const kEnvironment = test_support::AddGuiEnvironment("web_logic_tests");
}  // namespace
