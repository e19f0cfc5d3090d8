#include <gtest/gtest.h>

#include "core/notices.h"
#include "core/numbers.h"

TEST(Numbers, RoundHalfEvenAndTruncate) {
  const std::vector<std::pair<double, long long>> halfEven = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {0.5, 0}, {1.5, 2}};
  for (auto [v, want] : halfEven) EXPECT_EQ(core::RoundHalfEven(v), want) << v;
  EXPECT_EQ(core::Truncate(-2.7), -2);
  EXPECT_EQ(core::Truncate(2.7), 2);
  EXPECT_EQ(core::FloorInt(-2.2), -3);
}

TEST(Numbers, ValReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 0},        {"abc", 0},       {"12abc", 12},   {"  -3.5x", -3.5}, {"1 2 3", 123},
      {"&H1F", 31},   {"&O17", 15},     {"1.5E2", 150},  {"1E", 1},         {".5", 0.5},
      {"12-3", 12},   {"1.2.3", 1.2},   {"+7", 7},       {"-", 0}};
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(core::Val(text), want) << text;
}

TEST(Numbers, NumberTextIsLocaleFree) {
  const std::vector<std::pair<double, std::string>> cases = {
      {3, "3"},         {2.5, "2.5"},     {0.1, "0.1"},           {-4, "-4"},
      {1e-5, "1E-05"},  {1.5e20, "1.5E+20"}, {0, "0"},            {3974486400.25, "3974486400.25"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(core::NumberText(v), want) << v;
}

TEST(Notices, ScrollBarAllowanceIsRoundedOneAndAHalfish) {
  EXPECT_EQ(core::ScrollBarAllowance(255), 357);
  EXPECT_EQ(core::ScrollBarAllowance(0), 0);
  EXPECT_EQ(core::ScrollBarAllowance(240), 336);
}
