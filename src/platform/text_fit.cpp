#include "text_fit.h"

#include <QChar>
#include <algorithm>
#include <iterator>
#include <utility>

#include "text.h"

namespace platform {
namespace {

// The code point at i (a surrogate pair taken whole) and how many units it has.
std::pair<char32_t, qsizetype> CodePointAt(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
  return {c.unicode(), 1};
}

// The letters that have no canonical decomposition to take their marks off:
// what each becomes and what it is called. One row per letter, so that a
// letter given a nearest letter is always named too.
struct LetterWithoutDecomposition {
  char16_t code;
  const char16_t* nearest;
  const char* name;
};
constexpr LetterWithoutDecomposition kLettersWithoutDecomposition[] = {
    {0x0110, u"D", "D with stroke"},       {0x0111, u"d", "d with stroke"},
    {0x0126, u"H", "H with stroke"},       {0x0127, u"h", "h with stroke"},
    {0x0131, u"i", "dotless i"},           {0x0132, u"IJ", "ligature IJ"},
    {0x0133, u"ij", "ligature ij"},        {0x013F, u"L", "L with middle dot"},
    {0x0140, u"l", "l with middle dot"},   {0x0141, u"L", "L with stroke"},
    {0x0142, u"l", "l with stroke"},       {0x0166, u"T", "T with stroke"},
    {0x0167, u"t", "t with stroke"},       {0x0180, u"b", "b with stroke"},
    {0x0197, u"I", "I with stroke"},       {0x01B5, u"Z", "Z with stroke"},
    {0x01B6, u"z", "z with stroke"},       {0x0268, u"i", "i with stroke"},
    {0x1E9E, u"SS", "capital sharp s"},
};

const LetterWithoutDecomposition* WithoutDecomposition(char32_t code) {
  const auto at = std::find_if(std::begin(kLettersWithoutDecomposition), std::end(kLettersWithoutDecomposition),
                               [code](const LetterWithoutDecomposition& l) { return l.code == code; });
  return at == std::end(kLettersWithoutDecomposition) ? nullptr : at;
}

// The marks a Latin letter carries, by the combining code of its canonical
// decomposition.
constexpr std::pair<char16_t, const char*> kMarkNames[] = {
    {0x0300, "grave"},      {0x0301, "acute"},     {0x0302, "circumflex"}, {0x0303, "tilde"},
    {0x0304, "macron"},     {0x0306, "breve"},     {0x0307, "dot above"},  {0x0308, "diaeresis"},
    {0x030A, "ring above"}, {0x030B, "double acute"}, {0x030C, "caron"},   {0x031B, "horn"},
    {0x0323, "dot below"},  {0x0326, "comma below"}, {0x0327, "cedilla"},  {0x0328, "ogonek"},
    {0x0331, "line below"},
};

bool AllFit(const QString& s) {
  for (qsizetype i = 0; i < s.size();) {
    const auto [u, n] = CodePointAt(s, i);
    if (!InCp1252(u)) return false;
    i += n;
  }
  return true;
}

}  // namespace

QString NearestCp1252(char32_t code) {
  if (const LetterWithoutDecomposition* l = WithoutDecomposition(code)) return QString::fromUtf16(l->nearest);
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

std::string Cp1252LetterName(char32_t code) {
  if (const LetterWithoutDecomposition* l = WithoutDecomposition(code)) return l->name;
  const QString one = QString::fromUcs4(&code, 1);
  const QString parts = one.normalized(QString::NormalizationForm_D);
  if (parts == one || !parts[0].isLetter() || !AllFit(parts.left(1))) return std::string();
  // A letter that is another one only in its code (the Kelvin sign is K)
  // is named as that letter.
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
    if (InCp1252(u)) {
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

}  // namespace platform
