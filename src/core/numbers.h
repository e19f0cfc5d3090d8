#pragma once
// The number rules the stored files and messages rely on: whole numbers
// round half to even, Val-style reading of a leading number, and number
// text that never depends on the locale.
#include <cstdint>
#include <string>

namespace core {

// Whole numbers from any double, never undefined: a value past the range of
// the result gives the nearest end of that range (1e19 gives the largest
// long long), and an infinity or NaN is no number and gives 0.
long long RoundHalfEven(double v);  // 2.5 -> 2, 3.5 -> 4, -2.5 -> -2
long long Truncate(double v);        // toward zero
long long FloorInt(double v);        // toward minus infinity
int32_t RoundHalfEven32(double v);   // RoundHalfEven held to the 32-bit range
// The leading number of a text: blanks, tabs and line feeds are passed over,
// reading stops at the first character that cannot continue the number;
// "&H" and "&O" prefixes read hex and octal. "" and "abc" give 0. The result
// is always finite: a number past the range of a double (1e400, 300 hex
// digits) gives the largest double of its sign, one too small gives 0.
double Val(const std::string& text);
// Shortest text of up to 15 significant digits: "3", "2.5", "0.1", "-4",
// "1E-05", "1.5E+20"; "." is always the decimal point.
std::string NumberText(double v);
// The number pattern "###.##": rounded to two decimals (half to even), no
// leading zero and no trailing zeros, the point always written: 0.5 -> ".5",
// 1 -> "1.", 1.256 -> "1.26", 0 -> ".".
std::string FormatHashes2(double v);

}  // namespace core
