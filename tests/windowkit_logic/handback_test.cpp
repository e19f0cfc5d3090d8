/*
 * HandBackTargetOf names a window only for the exact keys "F5", "F6" and "F8", and None for
 * anything else; a HandBackDispatcher keeps one opener per target, and Open runs the opener for
 * the key's target and returns whether one ran.
 */
#include "windowkit/logic/handback.h"

#include <gtest/gtest.h>

using windowkit::HandBackDispatcher;
using windowkit::HandBackTarget;
using windowkit::HandBackTargetOf;

namespace {

TEST(HandBackTest, KeysNameTheirWindowsExactly) {
  const std::pair<const char*, HandBackTarget> cases[] = {
      {"F5", HandBackTarget::LotWindow}, {"F6", HandBackTarget::SelectTable}, {"F8", HandBackTarget::PanWindow},
      {"f5", HandBackTarget::None},      {"", HandBackTarget::None},          {"F7", HandBackTarget::None},
      {" F5", HandBackTarget::None},     {"F5 ", HandBackTarget::None},       {"F", HandBackTarget::None},
      {"F55", HandBackTarget::None},
  };
  for (const auto& [key, target] : cases) EXPECT_EQ(HandBackTargetOf(key), target) << '"' << key << '"';
  // The length-3 string keeps the NUL, so the whole string is compared rather than just the text
  // before the NUL.
  EXPECT_EQ(HandBackTargetOf(std::string("F5\0", 3)), HandBackTarget::None) << "an embedded NUL is not F5";
}

TEST(HandBackTest, OpensTheRegisteredWindowOnceAndReportsWhatHasNoOpener) {
  HandBackDispatcher d;
  int lots = 0, table = 0;
  d.Register(HandBackTarget::LotWindow, [&] { ++lots; });
  d.Register(HandBackTarget::SelectTable, [&] { ++table; });

  EXPECT_TRUE(d.Open("F5"));
  EXPECT_EQ(lots, 1);
  EXPECT_EQ(table, 0);
  EXPECT_TRUE(d.Open("F6"));
  EXPECT_EQ(table, 1);
  EXPECT_EQ(lots, 1);

  // The pan window is not registered; keys naming nothing open nothing.
  for (const char* key : {"F8", "f5", "", "F7"}) EXPECT_FALSE(d.Open(key)) << key;
  EXPECT_EQ(lots + table, 2);

  // A later registration replaces the opener; an empty one removes it.
  int other = 0;
  d.Register(HandBackTarget::LotWindow, [&] { ++other; });
  EXPECT_TRUE(d.Open("F5"));
  EXPECT_EQ(lots, 1);
  EXPECT_EQ(other, 1);
  // A null opener clears the slot, so F5 then reports false.
  d.Register(HandBackTarget::LotWindow, nullptr);
  EXPECT_FALSE(d.Open("F5"));
  // Registering under None still opens nothing: "" maps to None, yet Open returns false and this
  // opener is not run.
  d.Register(HandBackTarget::None, [&] { ++other; });
  EXPECT_FALSE(d.Open(""));
  EXPECT_EQ(other, 1);
}

}  // namespace
