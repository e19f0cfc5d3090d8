#pragma once
// Table and file text is kept as bytes in code page 1252; Unicode appears only
// at the widget boundary, through these two conversions.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

QString FromCp1252(std::string_view bytes);
// Characters outside code page 1252 become "?".
std::string ToCp1252(const QString& text);
// Whether a code point has a code in code page 1252 (a lone surrogate has none).
bool InCp1252(char32_t u);

// Message texts carry their line breaks as CR or CR LF; widgets want LF.
QString DisplayLines(const std::string& text);

std::string UpperCase(std::string_view s);  // ASCII and the Latin-1 letters of cp1252
void UpperCaseInPlace(std::string& s);     // the same, byte for byte, in s itself
std::string LowerCase(std::string_view s);
std::string Trim(std::string_view s);       // spaces only; tabs and other blanks stay
std::string_view TrimView(std::string_view s);  // the same, as a view of s
bool EqualsNoCase(const std::string& a, const std::string& b);

// The pieces between the separators: n separators give n + 1 pieces, empty
// ones included ("" is one empty piece).
std::vector<std::string> Split(const std::string& text, char sep);
// The pieces with the separator between them.
std::string Join(const std::vector<std::string>& pieces, const std::string& sep);

}  // namespace platform
