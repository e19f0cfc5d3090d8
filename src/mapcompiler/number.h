#pragma once
// How the compiler reads a number: from a descriptor value, a formula
// operand, a spacing option or a cell the compile itself wrote.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace mapcompiler {

// The decimal number at the start of the text: an optional sign, digits
// with at most one decimal point, and an optional exponent ("E" or "D", an
// optional sign, digits). Reading stops at the first character that cannot
// continue the number, so "1 2" is 1 and "12H" is 12; a text without one
// ("&H2", " 5", "A") is 0. A number too large for a double is an infinity,
// one too small 0.
inline double ReadNumber(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Most texts are a few digits and nothing more: a whole number below
  // 10^15 is exact in a double, as the conversion below would give it.
  if (p < end && end - p <= 15) {
    long long whole = 0;
    const char* q = p;
    for (; q < end && digit(*q); ++q) whole = whole * 10 + (*q - '0');
    if (q == end) return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
  }
  std::string num;
  bool digits = false, significant = false;
  // The decimal place of the first significant digit, for an out-of-range
  // result: digits before the point, or minus the zeros after it.
  long long place = 0;
  for (; p < end && digit(*p); ++p) {
    num += *p;
    digits = true;
    significant = significant || *p != '0';
    if (significant) ++place;
  }
  if (p < end && *p == '.') {
    num += *p++;
    for (; p < end && digit(*p); ++p) {
      num += *p;
      digits = true;
      if (!significant) {
        if (*p == '0')
          --place;
        else
          significant = true;
      }
    }
  }
  if (!digits) return 0;
  long long exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
    if (q < end && digit(*q)) {
      for (; q < end && digit(*q); ++q)
        if (exponent < 1000000) exponent = exponent * 10 + (*q - '0');
      if (negativeExponent) exponent = -exponent;
      num += 'e' + std::to_string(exponent);
    }
  }
  double v = 0;
  const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
  if (r.ec == std::errc::result_out_of_range)
    v = place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -v : v;
}

// Whole numbers up to 2^53 are exact in a double: ids and offsets beyond
// that could not be written back as the number that was read.
inline constexpr double kLargestExactWhole = 9007199254740992.0;
inline bool IsExactWhole(double v) { return std::isfinite(v) && std::fabs(v) <= kLargestExactWhole; }

}  // namespace mapcompiler
