#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace core {

namespace {

// A whole double as a long long, held to its range. 2^63 is the first
// double past the top; -2^63 is the bottom itself.
long long WholeToLongLong(double f) {
  constexpr double kTop = 9223372036854775808.0;
  if (!std::isfinite(f)) return 0;
  if (f >= kTop) return std::numeric_limits<long long>::max();
  if (f < -kTop) return std::numeric_limits<long long>::min();
  return static_cast<long long>(f);
}

constexpr double kLargest = std::numeric_limits<double>::max();

}  // namespace

long long RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5) return WholeToLongLong(f + 1);
  if (diff < 0.5) return WholeToLongLong(f);
  return WholeToLongLong(std::fmod(f, 2) == 0 ? f : f + 1);
}

long long Truncate(double v) { return WholeToLongLong(std::trunc(v)); }
long long FloorInt(double v) { return WholeToLongLong(std::floor(v)); }

int32_t RoundHalfEven32(double v) {
  return static_cast<int32_t>(std::clamp<long long>(RoundHalfEven(v), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

double Val(std::string_view text) {
  if (text.empty()) return 0.0;  // most link cells
  // The common cell: at most 15 digits (exact in a double), alone or before
  // a character that cannot go on with the number.
  size_t n = 0;
  long long whole = 0;
  while (n < text.size() && n <= 15 && text[n] >= '0' && text[n] <= '9') whole = whole * 10 + (text[n++] - '0');
  if (n > 0 && n <= 15) {
    const char c = n < text.size() ? text[n] : '<';
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd'))
      return static_cast<double>(whole);
  }
  // A text that starts with a letter holds no number (a formula cell read
  // before its build: "RLOT12+24").
  if (n == 0 && !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
    return 0.0;
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
  if (s.size() >= 2 && s[0] == '&') {
    int base = 0;
    size_t i = 2;
    if (s[1] == 'H' || s[1] == 'h') base = 16;
    else if (s[1] == 'O' || s[1] == 'o') base = 8;
    else if (s[1] >= '0' && s[1] <= '7') { base = 8; i = 1; }
    if (base) {
      // Read as a double: any number of digits only grows the value.
      double v = 0;
      for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (d >= base) break;
        v = v * base + d;
      }
      return std::min(v, kLargest);
    }
  }
  // sign, digits, one point, digits, exponent (E or D) with optional sign.
  // Where the first significant digit stands is counted on the way, so a
  // number out of range can be told too large from too small.
  size_t i = 0;
  std::string num;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (negative) num.push_back('-');
  bool digits = false, significant = false;
  long long intDigits = 0, fracZeros = 0;  // significant digits before the point; zeros after it
  while (i < s.size() && std::isdigit((unsigned char)s[i])) {
    significant = significant || s[i] != '0';
    if (significant) ++intDigits;
    num.push_back(s[i++]);
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && std::isdigit((unsigned char)s[i])) {
      significant = significant || s[i] != '0';
      if (!significant) ++fracZeros;
      num.push_back(s[i++]);
      digits = true;
    }
  }
  if (!digits) return 0.0;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exp = "e";
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      expNegative = s[j] == '-';
      exp.push_back(s[j++]);
    }
    bool ed = false;
    while (j < s.size() && std::isdigit((unsigned char)s[j])) {
      exponent = std::min(exponent * 10 + (s[j] - '0'), 1000000000LL);
      exp.push_back(s[j++]);
      ed = true;
    }
    if (expNegative) exponent = -exponent;
    if (ed) num += exp;
    else exponent = 0;
  }
  // Read without the locale: the program's own files always use ".".
  double v = 0;
  const std::errc ec = std::from_chars(num.data(), num.data() + num.size(), v).ec;
  if (ec == std::errc::result_out_of_range) {
    const long long magnitude = intDigits > 0 ? intDigits + exponent : exponent - fracZeros;
    if (magnitude <= 0) return 0.0;
    return negative ? -kLargest : kLargest;
  }
  if (ec != std::errc()) return 0.0;
  return v;
}

std::string NumberText(double v) {
  if (v == 0) return "0";
  // A whole number of up to 15 digits is written as its digits by "%.15g".
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  // As printf's "%.15g" writes it, but never with the locale's decimal mark.
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // 1e-05 -> 1E-05, 1.5e+20 -> 1.5E+20
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  char sign = exp[0];
  std::string digits = exp.substr(1);
  while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
  if (digits.size() < 2) digits = "0" + digits;
  return mant + "E" + sign + digits;
}

std::string PlainNumberText(double v) {
  const std::string s = NumberText(v);
  const size_t e = s.find('E');
  if (e == std::string::npos || !std::isfinite(v)) return s;
  const bool negative = s[0] == '-';
  const std::string mant = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  const int exp = std::stoi(s.substr(e + 1));
  std::string digits;  // the mantissa's digits, without its point
  size_t pointAt = mant.size();
  for (size_t i = 0; i < mant.size(); ++i) {
    if (mant[i] == '.')
      pointAt = i;
    else
      digits += mant[i];
  }
  // Where the point stands among the digits once the exponent is applied.
  const long long point = static_cast<long long>(pointAt) + exp;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= static_cast<long long>(digits.size())) {
    out = digits + std::string(static_cast<size_t>(point - static_cast<long long>(digits.size())), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return negative ? "-" + out : out;
}

std::string FormatUpToTwoDecimals(double v) {
  const long long hundredths = RoundHalfEven(std::fabs(v) * 100);
  std::string s = hundredths > 0 && v < 0 ? "-" : "";
  if (hundredths >= 100) s += std::to_string(hundredths / 100);
  s += '.';
  const int frac = int(hundredths % 100);
  if (frac % 10 != 0) s += char('0' + frac / 10), s += char('0' + frac % 10);
  else if (frac != 0) s += char('0' + frac / 10);
  return s;
}

}  // namespace core
