/*
 * Checks how a length in inches becomes text: in feet and inches, or as whole inches, with the
 * format given or taken from the dimension format option.
 */
#include <gtest/gtest.h>

#include "core/distance.h"
#include "core/options_state.h"
#include "core/state_reset.h"

namespace {

struct DistanceCase {
  double length;
  int format;
  const char* text;
};

// The fraction is dropped, not rounded. For example, 23.6 gives 1'11" and 47.9 gives 47. A
// negative length keeps its sign in front: -30 gives -2'6".
TEST(FormatDistance, FeetAndInchesOrInches) {
  const DistanceCase cases[] = {
      {126, 1, "10'6\""}, {0, 1, "0'0\""},   {23.6, 1, "1'11\""}, {48, 1, "4'0\""},
      {11.9, 1, "0'11\""}, {-30, 1, "-2'6\""}, {126, 0, "126"},     {0, 0, "0"},
      {23.6, 0, "23"},     {47.9, 0, "47"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::FormatDistance(c.length, c.format), c.text) << c.length << " format " << c.format;
}

TEST(FormatDistance, FollowsTheDimensionFormatOption) {
  core::ResetAllState();
  EXPECT_EQ(core::FormatDistance(126), "10'6\"");
  core::Options().DimensionFormat = 0;
  EXPECT_EQ(core::FormatDistance(126), "126");
  // Resets again so the changed option does not reach later tests.
  core::ResetAllState();
}

}  // namespace
