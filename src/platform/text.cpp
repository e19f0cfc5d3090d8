/*
 * Converts between code page 1252 bytes and Qt's UTF-16 text one unit at a time, through a
 * 32-entry table for 0x80..0x9F; every other byte keeps its Latin-1 code point. Byte-level helpers
 * build on it: case mapping over ASCII and the cp1252 Latin letters, trimming of spaces,
 * case-blind comparison, splitting and joining. DisplayLines turns CR and CR LF into LF before
 * decoding.
 */
#include "text.h"

#include <array>

namespace platform {
namespace {

// 0x80..0x9F of code page 1252; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t ToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) {
    // For example, byte 0x80 gives U+20AC, while unassigned 0x81 gives U+0081.
    char16_t u = kHigh[c - 0x80];
    return u ? u : char16_t(c);  // unassigned codes pass through as C1 controls
  }
  return char16_t(c);
}

char FromUnicode(char16_t u) {
  // Below 0x80 and from 0xA0 to 0xFF cp1252 and Unicode share their codes.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
  if (u >= 0x80 && u <= 0x9F) {
    // a C1 control only survives where cp1252 leaves the code unassigned
    return kHigh[u - 0x80] == 0 ? char(u) : '?';
  }
  // A linear search over the 32 entries, e.g. U+20AC sits at index 0 and gives byte 0x80; the zero
  // entries cannot match because u is at least 0x100 here.
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == u) return char(0x80 + i);
  return '?';
}

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString out;
  out.reserve(int(bytes.size()));
  // One QChar per byte, so the result has exactly as many units as there are bytes.
  for (unsigned char c : bytes) out.append(QChar(ToUnicode(c)));
  return out;
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (QChar c : text) out.push_back(FromUnicode(c.unicode()));
  return out;
}

bool InCp1252(char32_t u) {
  if (u > 0xFFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  // '?' is let through by name because FromUnicode also answers '?' for every character it cannot
  // encode.
  return u == '?' || FromUnicode(char16_t(u)) != '?';
}

QString DisplayLines(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      s.push_back('\n');
      // A CR followed by LF gives a single LF; a lone LF is copied as it is, so "a\r\nb\rc"
      // becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      s.push_back(text[i]);
    }
  }
  return FromCp1252(s);
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  UpperCaseInPlace(r);
  return r;
}

void UpperCaseInPlace(std::string& s) {
  for (char& ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Latin-1 small letters 0xE0..0xFE sit 32 above their capitals, skipping 0xF7 (whose partner
    // 0xD7 is not a letter); š, œ, ž at 0x9A, 0x9C, 0x9E sit 0x10 above theirs, and ÿ at 0xFF
    // pairs with 0x9F. ß at 0xDF is left alone.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = char(c - 32);
    else if (c == 0x9A || c == 0x9C || c == 0x9E) ch = char(c - 0x10);
    else if (c == 0xFF) ch = char(0x9F);
  }
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& ch : r) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = char(c + 32);
    else if (c == 0x8A || c == 0x8C || c == 0x8E) ch = char(c + 0x10);
    else if (c == 0x9F) ch = char(0xFF);
  }
  return r;
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string_view TrimView(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  // find_last_not_of cannot fail here, since b found a non-space.
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // Case mapping keeps the length, so different sizes answer false without uppercasing.
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(sep, start);
    // For example, "a,,b" split on ',' gives "a", "" and "b".
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

std::string Join(const std::vector<std::string>& pieces, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The separator goes before every piece but the first, so one piece gives no separator.
    if (i) out += sep;
    out += pieces[i];
  }
  return out;
}

}  // namespace platform
