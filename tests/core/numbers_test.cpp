/*
 * Tests the number helpers that turn typed or stored text into numbers and back. Val reads a
 * leading number, including &H hex and &O octal forms and a D exponent. The rounding helpers round
 * half to even, and the truncating and flooring ones hold results at the ends of their range.
 * Three formatters write numbers as text: with an exponent, without one, and with at most two
 * decimals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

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

// Val skips blanks between digits ("1 2 3" gives 123) and stops at a second sign or point. "1E"
// with no exponent digits reads as 1, and "1d3" takes D as an exponent.
TEST(Numbers, ValReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 0},        {"abc", 0},       {"12abc", 12},   {"  -3.5x", -3.5}, {"1 2 3", 123},
      {"&H1F", 31},   {"&O17", 15},     {"1.5E2", 150},  {"1E", 1},         {".5", 0.5},
      {"12-3", 12},   {"1.2.3", 1.2},   {"+7", 7},       {"-", 0},
      {"5.", 5},      {"-.25", -0.25},  {"1d3", 1000},   {"+", 0}};
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(core::Val(text), want) << text;
}

// Texts typed or stored where a number belongs, through Val and then into a
// whole number: nothing overflows, nothing is undefined, and a value past a
// range is held at its end.
TEST(Numbers, HugeAndOddNumbersReadAndRoundWithinRange) {
  // An overflowing text reads as the largest double and an underflowing one as 0. Texts such as
  // "inf" and "nan" read as 0, and whole results are held at the ends of long long and int32.
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr long long kTop = std::numeric_limits<long long>::max(), kBottom = std::numeric_limits<long long>::min();
  constexpr int32_t kTop32 = INT32_MAX, kBottom32 = INT32_MIN;
  const struct {
    std::string text;
    double val;
    long long whole;
    int32_t whole32;
  } cases[] = {
      {"1e19", 1e19, kTop, kTop32},
      {"-1e19", -1e19, kBottom, kBottom32},
      {"1e308", 1e308, kTop, kTop32},
      {"1e400", kMax, kTop, kTop32},
      {"-1D400", -kMax, kBottom, kBottom32},
      {"0.0001e-400", 0, 0, 0},
      {"100000e-330", 0, 0, 0},
      {"0.1e310", kMax, kTop, kTop32},
      {"1" + std::string(400, '0') + "e-5", kMax, kTop, kTop32},
      {"inf", 0, 0, 0},
      {"-infinity", 0, 0, 0},
      {"nan", 0, 0, 0},
      {"&H7FFFFFFF", 2147483647, 2147483647, kTop32},
      {"&H80000000", 2147483648.0, 2147483648LL, kTop32},
      {"&H8000000000000000", 9223372036854775808.0, kTop, kTop32},
      {"&HFFFFFFFFFFFFFFFF", 18446744073709551616.0, kTop, kTop32},
      {"&O77777777777777777777", 1152921504606846976.0, 1152921504606846976LL, kTop32},
      {"&H" + std::string(300, 'F'), kMax, kTop, kTop32},
      {"9223372036854775807", 9223372036854775808.0, kTop, kTop32},
      {"-9223372036854775808", -9223372036854775808.0, kBottom, kBottom32},
      {"-2147483648.5", -2147483648.5, -2147483648LL, kBottom32},
      {"2147483647.5", 2147483647.5, 2147483648LL, kTop32},
  };
  // Worked case: "2147483647.5" rounds half to even to 2147483648, which fits in 64 bits but is
  // held at INT32_MAX in 32.
  for (const auto& c : cases) {
    const double v = core::Val(c.text);
    EXPECT_EQ(v, c.val) << c.text;
    EXPECT_EQ(core::RoundHalfEven(v), c.whole) << c.text;
    EXPECT_EQ(core::RoundHalfEven32(v), c.whole32) << c.text;
  }
  // Values that arithmetic, not Val, can make.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Infinities and NaN can arise from arithmetic even though Val never returns them; every
  // whole-number helper maps them to 0.
  for (double v : {kInf, -kInf, std::nan("")}) {
    EXPECT_EQ(core::RoundHalfEven(v), 0) << v;
    EXPECT_EQ(core::RoundHalfEven32(v), 0) << v;
    EXPECT_EQ(core::Truncate(v), 0) << v;
    EXPECT_EQ(core::FloorInt(v), 0) << v;
  }
  EXPECT_EQ(core::Truncate(1e19), kTop);
  EXPECT_EQ(core::FloorInt(-1e19), kBottom);
  EXPECT_EQ(core::FloorInt(-9223372036854775808.0), kBottom);
}

// Exponents are written as E with a sign and at least two digits, as in "1E-05" and "1.5E+20", and
// whole values get no point.
TEST(Numbers, NumberTextIsLocaleFree) {
  const std::vector<std::pair<double, std::string>> cases = {
      {3, "3"},         {2.5, "2.5"},     {0.1, "0.1"},           {-4, "-4"},
      {1e-5, "1E-05"},  {1.5e20, "1.5E+20"}, {0, "0"},            {3974486400.25, "3974486400.25"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(core::NumberText(v), want) << v;
}

TEST(Numbers, PlainNumberTextNeverWritesAnExponent) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1e15, "1000000000000000"},        {1.00000002725642e16, "10000000272564200"},
      {-2.5e20, "-250000000000000000000"}, {1e-5, "0.00001"}, {-1.25e-7, "-0.000000125"},
      {999999999999999, "999999999999999"}, {2.5, "2.5"}, {0, "0"}, {123456.5, "123456.5"}};
  // Both texts must read back through Val as the same value, so choosing the plain form loses
  // nothing.
  for (const auto& [v, want] : cases) {
    EXPECT_EQ(core::PlainNumberText(v), want) << v;
    EXPECT_EQ(core::Val(core::PlainNumberText(v)), core::Val(core::NumberText(v))) << v;
  }
}

// Values are rounded to two decimals with trailing zeros dropped, but the point always stays: 6
// gives "6." and 1.999 gives "2.". A leading zero is dropped even after a minus sign, as in
// "-.75".
TEST(Numbers, UpToTwoDecimalsKeepsThePointAndDropsTheLeadingZero) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.5, ".5"},  {6, "6."},     {10.25, "10.25"}, {3, "3."},      {0, "."},
      {9.5, "9.5"}, {1.999, "2."}, {0.125, ".12"},   {-1.5, "-1.5"}, {123.456, "123.46"},
      {0.05, ".05"}, {1.256, "1.26"}, {12.3, "12.3"}, {-0.75, "-.75"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(core::FormatUpToTwoDecimals(v), want) << v;
}

// Both nonzero widths come out at 1.4 times: 255 × 1.4 = 357 and 240 × 1.4 = 336.
TEST(Notices, ScrollBarAllowanceIsRoundedOneAndAHalfish) {
  EXPECT_EQ(core::ScrollBarAllowance(255), 357);
  EXPECT_EQ(core::ScrollBarAllowance(0), 0);
  EXPECT_EQ(core::ScrollBarAllowance(240), 336);
}
