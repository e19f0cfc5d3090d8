// The engine's draws made on a copy of its state.
#include "settings/logic/twister.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// From engines seeded and drawn to every kind of place in their state
// (fresh, mid-block, at and past a block's end), the twister gives the
// engine's own numbers across several twists and leaves the engine where
// those draws of its own would have.
TEST(Twister, DrawsTheEnginesNumbersAndHandsItsStateBack) {
  struct Case {
    unsigned seed;
    int before;  // draws made by the engine before the twister takes over
    int draws;
  } cases[] = {{5, 0, 2000}, {1, 1, 1}, {42, 623, 2}, {42, 624, 700}, {7, 625, 1249}, {2024, 1000, 0}, {3, 5000, 3000}};
  for (const Case& c : cases) {
    std::mt19937 engine(c.seed);
    engine.discard(static_cast<unsigned long long>(c.before));
    std::mt19937 reference = engine;
    {
      settings::Twister twister(engine);
#if defined(__GLIBCXX__)
      EXPECT_TRUE(twister.MakesDraws());  // this library's text form is read
#endif
      for (int i = 0; i < c.draws; ++i) ASSERT_EQ(twister(), reference()) << c.seed << " " << c.before << " " << i;
    }
    EXPECT_TRUE(engine == reference) << c.seed << " " << c.before;
    // The engine goes on from there, and so does a second twister.
    EXPECT_EQ(engine(), reference());
    settings::Twister again(engine);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(again(), reference()) << c.seed << " " << i;
  }
}

}  // namespace
