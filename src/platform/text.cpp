#include "text.h"
#include "text_fit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace platform {
namespace {

// 0x80..0x9F of code page 1252; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t ToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) {
    char16_t u = kHigh[c - 0x80];
    return u ? u : char16_t(c);  // unassigned codes pass through as C1 controls
  }
  return char16_t(c);
}

char FromUnicode(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
  if (u >= 0x80 && u <= 0x9F) {
    // a C1 control only survives where cp1252 leaves the code unassigned
    return kHigh[u - 0x80] == 0 ? char(u) : '?';
  }
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == u) return char(0x80 + i);
  return '?';
}

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString out;
  out.reserve(int(bytes.size()));
  for (unsigned char c : bytes) out.append(QChar(ToUnicode(c)));
  return out;
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (QChar c : text) out.push_back(FromUnicode(c.unicode()));
  return out;
}

namespace {

// The code point at i (a surrogate pair taken whole) and how many units it has.
std::pair<char32_t, qsizetype> CodePointAt(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
  return {c.unicode(), 1};
}

bool FitsCp1252(char32_t u) {
  if (u > 0xFFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  return u == '?' || FromUnicode(char16_t(u)) != '?';
}

}  // namespace

namespace {

// Letters without a canonical decomposition, and their nearest letters.
constexpr std::pair<char16_t, const char16_t*> kNearestLetters[] = {
    {0x0110, u"D"}, {0x0111, u"d"},  // Đ đ
    {0x0126, u"H"}, {0x0127, u"h"},  // Ħ ħ
    {0x0131, u"i"},                  // ı
    {0x0132, u"IJ"}, {0x0133, u"ij"},  // Ĳ ĳ
    {0x013F, u"L"}, {0x0140, u"l"},  // Ŀ ŀ
    {0x0141, u"L"}, {0x0142, u"l"},  // Ł ł
    {0x0166, u"T"}, {0x0167, u"t"},  // Ŧ ŧ
    {0x0180, u"b"}, {0x0197, u"I"}, {0x01B5, u"Z"}, {0x01B6, u"z"},  // ƀ Ɨ Ƶ ƶ
    {0x0268, u"i"}, {0x1E9E, u"SS"},  // ɨ ẞ
};

bool AllFit(const QString& s) {
  for (qsizetype i = 0; i < s.size();) {
    const auto [u, n] = CodePointAt(s, i);
    if (!FitsCp1252(u)) return false;
    i += n;
  }
  return true;
}

}  // namespace

QString NearestCp1252(char32_t code) {
  for (const auto& [letter, nearest] : kNearestLetters)
    if (letter == code) return QString::fromUtf16(nearest);
  const QString one = QString::fromUcs4(&code, 1);
  const QString parts = one.normalized(QString::NormalizationForm_D);
  // The base letter with as many of its marks as the code page can show
  // (ầ keeps its circumflex: â); never a mark alone.
  for (qsizetype n = parts.size(); n > 0; --n) {
    const QString candidate = parts.left(n).normalized(QString::NormalizationForm_C);
    if (candidate == one || candidate.isEmpty() || candidate[0].isMark()) continue;
    if (AllFit(candidate)) return candidate;
  }
  return QString();
}

namespace {

// The marks a Latin letter carries, by the combining code of its canonical
// decomposition.
constexpr std::pair<char16_t, const char*> kMarkNames[] = {
    {0x0300, "grave"},      {0x0301, "acute"},     {0x0302, "circumflex"}, {0x0303, "tilde"},
    {0x0304, "macron"},     {0x0306, "breve"},     {0x0307, "dot above"},  {0x0308, "diaeresis"},
    {0x030A, "ring above"}, {0x030B, "double acute"}, {0x030C, "caron"},   {0x031B, "horn"},
    {0x0323, "dot below"},  {0x0326, "comma below"}, {0x0327, "cedilla"},  {0x0328, "ogonek"},
    {0x0331, "line below"},
};

// The letters without a decomposition, named.
constexpr std::pair<char16_t, const char*> kLetterNames[] = {
    {0x0110, "D with stroke"}, {0x0111, "d with stroke"}, {0x0126, "H with stroke"}, {0x0127, "h with stroke"},
    {0x0131, "dotless i"},     {0x0132, "ligature IJ"},   {0x0133, "ligature ij"},   {0x013F, "L with middle dot"},
    {0x0140, "l with middle dot"}, {0x0141, "L with stroke"}, {0x0142, "l with stroke"}, {0x0166, "T with stroke"},
    {0x0167, "t with stroke"}, {0x0180, "b with stroke"}, {0x0197, "I with stroke"}, {0x01B5, "Z with stroke"},
    {0x01B6, "z with stroke"}, {0x0268, "i with stroke"}, {0x1E9E, "capital sharp s"},
};

}  // namespace

std::string Cp1252LetterName(char32_t code) {
  for (const auto& [letter, name] : kLetterNames)
    if (letter == code) return name;
  const QString parts = QString::fromUcs4(&code, 1).normalized(QString::NormalizationForm_D);
  if (parts.size() < 2 || !parts[0].isLetter() || !AllFit(parts.left(1))) return std::string();
  std::string name = ToCp1252(parts.left(1));
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const auto mark = std::find_if(std::begin(kMarkNames), std::end(kMarkNames),
                                   [c = parts[i].unicode()](const auto& m) { return m.first == c; });
    name += std::string(i == 1 ? " with " : " and ") + (mark != std::end(kMarkNames) ? mark->second : "a mark");
  }
  return name;
}

QString FitCp1252(const QString& whole, std::vector<Cp1252Change>* changes) {
  if (AllFit(whole)) return whole;
  // A letter typed as its base and a combining mark is one letter here.
  const QString text = whole.normalized(QString::NormalizationForm_C);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const auto [u, n] = CodePointAt(text, i);
    if (FitsCp1252(u)) {
      out.append(text.mid(i, n));
    } else {
      const QString nearest = NearestCp1252(u);
      out.append(nearest);
      if (changes) MergeCp1252Changes(*changes, {{text.mid(i, n), nearest}});
    }
    i += n;
  }
  return out;
}

bool MergeCp1252Changes(std::vector<Cp1252Change>& into, const std::vector<Cp1252Change>& more) {
  bool any = false;
  for (const Cp1252Change& c : more) {
    if (std::any_of(into.begin(), into.end(), [&c](const Cp1252Change& k) { return k.from == c.from; })) continue;
    into.push_back(c);
    any = true;
  }
  return any;
}

QString Cp1252ChangeNote(const std::vector<Cp1252Change>& changes) {
  QString became, left;
  for (const Cp1252Change& c : changes) {
    if (c.to.isEmpty()) {
      left += (left.isEmpty() ? "" : " ") + c.from;
    } else {
      became += (became.isEmpty() ? "" : ", ") + c.from + " became " + c.to;
    }
  }
  if (became.isEmpty() && left.isEmpty()) return QString();
  QString note = became;
  if (!left.isEmpty()) note += (note.isEmpty() ? "" : "; ") + left + (left.contains(' ') ? " were" : " was") + " left out";
  return note + ": text holds only the letters of the Western European code page (1252).";
}

QString DisplayLines(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      s.push_back('\n');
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
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(sep, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

std::string Join(const std::vector<std::string>& pieces, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += sep;
    out += pieces[i];
  }
  return out;
}

}  // namespace platform
