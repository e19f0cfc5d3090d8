#include "numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace core {

long long RoundHalfEven(double v) {
  double f = std::floor(v);
  double diff = v - f;
  if (diff > 0.5) return (long long)f + 1;
  if (diff < 0.5) return (long long)f;
  long long fi = (long long)f;
  return (fi % 2 == 0) ? fi : fi + 1;
}

long long Truncate(double v) { return (long long)std::trunc(v); }
long long FloorInt(double v) { return (long long)std::floor(v); }

double Val(const std::string& text) {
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
      long long v = 0;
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
      return double(v);
    }
  }
  // sign, digits, one point, digits, exponent (E or D) with optional sign
  size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
  bool digits = false;
  while (i < s.size() && std::isdigit((unsigned char)s[i])) { num.push_back(s[i++]); digits = true; }
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && std::isdigit((unsigned char)s[i])) { num.push_back(s[i++]); digits = true; }
  }
  if (!digits) return 0.0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exp = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
    bool ed = false;
    while (j < s.size() && std::isdigit((unsigned char)s[j])) { exp.push_back(s[j++]); ed = true; }
    if (ed) num += exp;
  }
  return std::strtod(num.c_str(), nullptr);
}

std::string NumberText(double v) {
  if (v == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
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

}  // namespace core
