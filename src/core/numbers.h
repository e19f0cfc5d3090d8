#pragma once
// The number rules the stored files and messages rely on: whole numbers
// round half to even, Val-style reading of a leading number, and number
// text that never depends on the locale.
#include <cstdint>
#include <string>
#include <string_view>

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
double Val(std::string_view text);
// Shortest text of up to 15 significant digits: "3", "2.5", "0.1", "-4",
// "1E-05", "1.5E+20"; "." is always the decimal point.
std::string NumberText(double v);
// The same number (up to 15 significant digits) in plain decimal notation
// with a period, never an exponent: 1e16 -> "10000000000000000", 1e-05 ->
// "0.00001". For files whose other readers take no exponent (struc.txt).
// An infinity or NaN has no such text and is written as NumberText writes it.
std::string PlainNumberText(double v);
// The number with at most two decimals, no leading zero and the decimal
// point always written, as report messages show sizes in inches: 0.5 ->
// ".5", 6 -> "6.", 10.25 -> "10.25", 0 -> ".". Halves of a hundredth go to
// the even neighbour.
std::string FormatUpToTwoDecimals(double v);

}  // namespace core
