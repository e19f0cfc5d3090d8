#include "core/distance.h"

#include <cmath>

#include "core/numbers.h"
#include "core/options_state.h"

namespace core {

std::string FormatDistance(double length) { return FormatDistance(length, Options().DimensionFormat); }

std::string FormatDistance(double length, int dimensionFormat) {
  // A length past any map's size is nonsense; keep it inside what a whole
  // number holds rather than overflow the conversion.
  if (!std::isfinite(length)) length = 0;
  length = std::fmax(-1e15, std::fmin(1e15, length));
  const long long n = FloorInt(length);
  if (dimensionFormat != 1) return std::to_string(n);
  const long long a = n < 0 ? -n : n;
  std::string text = n < 0 ? "-" : "";
  text += std::to_string(a / 12) + "'" + std::to_string(a % 12) + "\"";
  return text;
}

}  // namespace core
