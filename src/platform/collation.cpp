#include "collation.h"

#include "text.h"

namespace platform {

const char* CollationLetters(unsigned char c) {
  if (c < 0x80) return nullptr;
  switch (c) {
    case 0x8A: return "S";   // S caron
    case 0x8C: return "OE";  // OE ligature
    case 0x8E: return "Z";   // Z caron
    case 0x9F: return "Y";   // Y diaeresis
    case 0xC6: return "AE";  // AE ligature
    case 0xC7: return "C";
    case 0xD0: return "D";   // eth
    case 0xD1: return "N";
    case 0xD8: return "O";   // O stroke
    case 0xDD: return "Y";
    case 0xDE: return "TH";  // thorn
    case 0xDF: return "SS";  // sharp s
    default: break;
  }
  if (c >= 0xC0 && c <= 0xC5) return "A";
  if (c >= 0xC8 && c <= 0xCB) return "E";
  if (c >= 0xCC && c <= 0xCF) return "I";
  if (c >= 0xD2 && c <= 0xD6) return "O";
  if (c >= 0xD9 && c <= 0xDC) return "U";
  return nullptr;
}

bool HasCollationLetters(std::string_view upperName) {
  for (const char ch : upperName)
    if (CollationLetters(static_cast<unsigned char>(ch))) return true;
  return false;
}

std::string NameSortForm(std::string_view upperName) {
  std::string out;
  out.reserve(upperName.size() + 2);
  for (const char ch : upperName) {
    if (const char* base = CollationLetters(static_cast<unsigned char>(ch))) out += base;
    else out += ch;
  }
  return out;
}

int CompareNames(std::string_view formA, std::string_view upperA, std::string_view formB,
                 std::string_view upperB) {
  int c = formA.compare(formB);
  if (c == 0) c = upperA.compare(upperB);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareNames(std::string_view upperA, std::string_view upperB) {
  // Most names carry no accent: they are their own forms, without a copy.
  const std::string foldA = HasCollationLetters(upperA) ? NameSortForm(upperA) : std::string();
  const std::string foldB = HasCollationLetters(upperB) ? NameSortForm(upperB) : std::string();
  return CompareNames(foldA.empty() ? upperA : std::string_view(foldA), upperA,
                      foldB.empty() ? upperB : std::string_view(foldB), upperB);
}

char NameLetter(std::string_view name) {
  const std::string up = UpperCase(name.substr(0, 1));
  unsigned char ch = up.empty() ? 0 : static_cast<unsigned char>(up[0]);
  // An accented E files under E, an O with a stroke under O, AE under A.
  if (const char* base = CollationLetters(ch)) ch = static_cast<unsigned char>(base[0]);
  if (ch < 'A') return 'A';
  if (ch > 'Z') return 'Z';
  return char(ch);
}

}  // namespace platform
