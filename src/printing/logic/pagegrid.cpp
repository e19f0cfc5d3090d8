#include "printing/logic/pagegrid.h"

#include <cmath>
#include <charconv>

#include "core/numbers.h"

namespace printing {
namespace {

constexpr double kTwipsPerInch = 1440;

bool Positive(double v) { return std::isfinite(v) && v > 0; }

// The least page count whose covered length less the record's length
// rounds to 0 or more, and that rounded surplus. Found from an estimate and
// corrected by a step or two, so a huge count costs nothing to find.
void PagesAlong(float page, float overlap, double length, int64_t& count, long long& surplus) {
  auto over = [&](int64_t n) {
    return core::RoundHalfEven(((1 - overlap) * float(n - 1) + 1) * double(page) - length);
  };
  const double estimate = (length - page) / (double(page) * (1 - overlap));
  if (estimate > 1e7) {  // far past any grid that is built; only the message needs the count
    count = 1 + int64_t(std::min(std::ceil(estimate), 4e15));
    surplus = 0;
    return;
  }
  int64_t n = 1 + int64_t(std::max(0.0, std::floor(estimate)));
  while (n > 1 && over(n - 1) >= 0) --n;
  while (over(n) < 0) ++n;
  count = n;
  surplus = over(n);
}

}  // namespace

GridCheck ComputePageGrid(PreviewPageGrid& g, double xSize, double ySize, double printWidth, double printHeight,
                          double pageWidth, double pageHeight) {
  if (!Positive(xSize) || !Positive(ySize) || !Positive(printWidth) || !Positive(printHeight) ||
      !Positive(pageWidth) || !Positive(pageHeight))
    return GridCheck::BadSize;
  const float upiX = float(xSize / printWidth), upiY = float(ySize / printHeight);
  const float pageW = float(pageWidth / kTwipsPerInch * upiX), pageH = float(pageHeight / kTwipsPerInch * upiY);
  if (!Positive(upiX) || !Positive(upiY) || !Positive(pageW) || !Positive(pageH)) return GridCheck::BadSize;
  g.UnitsPerInchX = upiX;
  g.UnitsPerInchY = upiY;
  g.PageW = pageW;
  g.PageH = pageH;
  int64_t across = 0, down = 0;
  long long surplusX = 0, surplusY = 0;
  PagesAlong(pageW, g.Overlap, xSize, across, surplusX);
  PagesAlong(pageH, g.Overlap, ySize, down, surplusY);
  const bool tooMany = across > kMaxPreviewPages || down > kMaxPreviewPages || across * down > kMaxPreviewPages;
  g.PagesAcross = int32_t(std::min<int64_t>(across, INT32_MAX));
  g.PagesDown = int32_t(std::min<int64_t>(down, INT32_MAX));
  if (tooMany) return GridCheck::TooManyPages;
  // Each tile is a drawing of its own: a page of an immense stretch of map
  // would be drawn without end.
  g.TilesAcross = TileCount(pageW);
  g.TilesDown = TileCount(pageH);
  if (int64_t(g.TilesAcross) * g.TilesDown > kMaxPreviewPages) return GridCheck::TooManyTiles;
  g.PageCount = g.PagesAcross * g.PagesDown;
  g.MarginX = int32_t(core::RoundHalfEven(double(surplusX) / 2));
  g.MarginY = int32_t(core::RoundHalfEven(double(surplusY) / 2));
  return GridCheck::Ok;
}

void PageOrigin(const PreviewPageGrid& g, int32_t r, int32_t c, float& x, float& y) {
  x = float(c) * g.PageW * (1 - g.Overlap) - float(g.MarginX);
  y = float(r) * g.PageH * (1 - g.Overlap) - float(g.MarginY);
}

int32_t TileCount(double pageUnits) {
  const double units = std::fabs(pageUnits);
  if (!std::isfinite(units)) return 1;
  const double estimate = std::ceil(units / kTileLimit);
  if (estimate >= double(INT32_MAX)) return INT32_MAX;
  int64_t n = std::max<int64_t>(1, int64_t(estimate));
  while (n > 1 && float(units / double(n - 1)) <= kTileLimit) --n;
  while (float(units / double(n)) > kTileLimit) ++n;
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

double TileEdge(int32_t k, int32_t n, double total) {
  if (n <= 0) return 0;
  return double(core::RoundHalfEven(double(k) * total / double(n)));
}

std::string FormatFeetInches(double inches) {
  if (std::isnan(inches)) return "?'?\"";
  // Held to the 64-bit range (infinities to its ends); the magnitude is
  // taken unsigned, as the bottom of that range has no positive of its own.
  const long long n = core::RoundHalfEven(std::isinf(inches) ? std::copysign(1e19, inches) : inches);
  const unsigned long long a = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  return std::string(n < 0 ? "-" : "") + std::to_string(a / 12) + "'" + std::to_string(a % 12) + "\"";
}

std::string TwoDecimals(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[400];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);  // never the locale's comma
  std::string s(buf, end.ptr);
  if (s == "-0.00") s = "0.00";
  return s;
}

}  // namespace printing
