#pragma once
// The text of a length in map units (inches), as the map's dimension labels,
// the dimensions box and the lot window show it.
#include <string>

namespace core {

// Whole inches, rounded down. With the option DimensionFormat 1 the text is
// feet and inches without blanks (126 -> 10'6"), otherwise plain inches
// (126 -> 126). A negative length (a corner offset past a block's edge) keeps
// its sign in front of the same form: -30 -> -2'6".
std::string FormatDistance(double length);
// The same with the format given, for callers that do not read the options.
std::string FormatDistance(double length, int dimensionFormat);

}  // namespace core
