#include "printing/logic/nameindex_layout.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/strucmodel_state.h"
#include "platform/prompts.h"
#include "render/nameindex.h"

namespace printing {
namespace {

constexpr int kNoInset = 10;
constexpr int kPasses = 6;
constexpr int32_t kFixedLines = 22;  // the 19 lines of the legend and 3 more
constexpr int kFitAttempts = 12;

int32_t Nearest(double v) { return core::RoundHalfEven32(v); }
int32_t Floor(double v) { return int32_t(std::clamp<long long>(core::FloorInt(v), INT32_MIN, INT32_MAX)); }

// Sizes the lines and columns of the page for lineCount lines (names,
// blank lines and the legend's), and finds the inset's columns and lines:
// "" or the refusal.
std::string SizePage(render::NameIndexLayout& l, int32_t lineCount, int pos) {
  const float w = l.IdxAreaWidth, h = l.IdxAreaHeight;
  l.IdxColumns = 0;
  l.IdxColumnRatio = 20;
  l.IdxHeaderLines = 0;
  const double area = double(l.IdxInsetHeight) * l.IdxInsetWidth;
  double waste = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    // The area one line may take.
    const float perLine = float((double(w) * h - area - waste) / (l.IdxHeaderLines + lineCount));
    if (!(perLine > 0) || !std::isfinite(perLine)) return kNoRoomMessage;
    l.IdxLineHeight = std::sqrt(perLine / float(l.IdxColumnRatio));
    l.IdxLinesPerColumn = Nearest(h / l.IdxLineHeight);
    l.IdxColumnWidth = float(l.IdxColumnRatio) * l.IdxLineHeight;
    l.IdxColumns = Nearest(w / l.IdxColumnWidth);
    if (l.IdxColumns < 1) return kNoRoomMessage;
    l.IdxColumnWidth = float(Floor(w / float(l.IdxColumns)));
    if (l.IdxColumnWidth < 1) return kNoRoomMessage;
    l.IdxColumnRatio = std::max(1, Nearest(l.IdxColumnWidth / l.IdxLineHeight));
    l.IdxLineHeight = perLine / l.IdxColumnWidth;
    l.IdxLinesPerColumn = Nearest(h / l.IdxLineHeight);

    // Columns and lines the inset covers.
    const float iw = l.IdxInsetWidth, ih = l.IdxInsetHeight, cw = l.IdxColumnWidth, lh = l.IdxLineHeight;
    const bool centre = pos == 2 || pos == 5 || pos == 8;
    int32_t k = Floor((iw - 1) / cw) + 1;
    if (centre) {
      const int32_t left = Nearest((w - iw) / 2);
      k = Floor((left + iw) / cw) - Floor(left / cw) + 1;
    }
    // An inset as wide as the index may reach a pixel past the last whole
    // column; it covers no more columns than there are.
    k = std::min(k, l.IdxColumns);
    const int32_t m = Floor((ih - 1) / lh) + 1;

    if (pos <= 3 || pos == kNoInset) {
      l.IdxInsetTop = 0;
      l.IdxInsetTopLine = -4;
    } else if (pos <= 6) {
      l.IdxInsetTop = Nearest((h - ih) / 2);
      l.IdxInsetTopLine = Floor((l.IdxInsetTop - 1) / lh) - 4;
    } else {
      l.IdxInsetTop = Nearest(h - ih);
      l.IdxInsetTopLine = Floor((h - ih) / lh) - 4;
    }
    if (pos == kNoInset) {
      l.IdxInsetLeft = Nearest(w);
      l.IdxInsetLeftCol = l.IdxColumns + 1;
    } else if (pos % 3 == 1) {
      l.IdxInsetLeft = 0;
      l.IdxInsetLeftCol = 0;
    } else if (centre) {
      l.IdxInsetLeft = Nearest((w - iw) / 2);
      l.IdxInsetLeftCol = Floor(l.IdxInsetLeft / cw);
    } else {
      l.IdxInsetLeft = Nearest(w - iw);
      l.IdxInsetLeftCol = l.IdxColumns - k;
    }
    l.IdxInsetBottomLine = Floor((l.IdxInsetTop + ih) / lh) - 4;
    l.IdxInsetRightCol = Floor((l.IdxInsetLeft + iw - 1) / cw);

    render::ChooseIndexStart(l);
    render::CountIndexHeaderLines(l);
    waste = double(perLine) * k * m - area;
  }
  // Rounded up, the last line of a column would run off the page's foot.
  l.IdxLinesPerColumn = std::min(l.IdxLinesPerColumn, Floor(h / l.IdxLineHeight));
  // Every column needs its header and at least one name below the title.
  if (l.IdxLinesPerColumn < 6) return kNoRoomMessage;

  return "";
}

}  // namespace

std::string NamesDoNotFitMessage(int32_t missing, int32_t names) {
  return std::to_string(missing) + " of the " + std::to_string(names) + (missing == 1 ? " names does" : " names do") +
         " not fit the index.\r\nMake the index larger or the inset smaller and retry.";
}

std::string LayoutNameIndex(const render::NameIndexLayout& inputs) {
  render::NameIndexState& page = render::NameIndexPage();
  const core::OptionsState& o = core::Options();
  const int pos = o.IdxCemPos;
  if (pos < 1 || pos > kNoInset) return kBadPositionMessage;

  render::NameIndexLayout l = inputs;
  const float w = l.IdxAreaWidth, h = l.IdxAreaHeight;
  if (!(w > 0) || !(h > 0)) return kNoRoomMessage;

  // The names are counted as the index will list them.
  if (page.NameIndexGridLoaded == 0) render::LoadNameIndexGrid();
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  const int32_t scopeBefore = page.Layout.IdxScopeRcd;
  page.Layout.IdxScopeRcd = l.IdxScopeRcd;
  int32_t names = 0;
  for (int32_t r = core::kFirstRecordRow; r < grid.Rows(); ++r)
    if (render::NameInIndexScope(grid, r)) ++names;
  page.Layout.IdxScopeRcd = scopeBefore;
  l.IdxNameCount = names;

  const int32_t lineCount = names + std::clamp(o.IdxExtraLines, 0, 32767) + kFixedLines;

  // The inset keeps its record's proportions; a record without a size, or
  // one so flat that the inset has no height, cannot be an inset.
  if (pos == kNoInset) {
    l.IdxInsetWidth = 0;
    l.IdxInsetHeight = 0;
  } else {
    const auto& rcds = core::StructureModel().StrucRcds;
    const core::StrucRcd* inset =
        l.IdxInsetRcd > 0 && size_t(l.IdxInsetRcd) < rcds.size() ? &rcds[size_t(l.IdxInsetRcd)] : nullptr;
    if (!inset || !(inset->XSize > 0) || !(inset->YSize > 0)) return kInsetWidthMessage;
    l.IdxInsetHeight = float(Floor(double(l.IdxInsetWidth) * inset->YSize / inset->XSize));
    l.IdxInsetWidth = float(Floor(l.IdxInsetWidth));
    if (l.IdxInsetWidth < 1 || l.IdxInsetHeight < 1) return kInsetWidthMessage;
  }
  if (l.IdxInsetWidth > w) return kInsetTooWideMessage;
  if (l.IdxInsetHeight > h) return kInsetTooHighMessage;

  // The sizing is an estimate: the flow round the inset, the headers and the
  // legend may place fewer lines than it counted on. The page is sized again
  // for more lines (smaller ones) until every name finds a line.
  int32_t more = 0, missing = 0;
  for (int attempt = 0;; ++attempt) {
    render::NameIndexLayout trial = l;
    const std::string refused = SizePage(trial, lineCount + more, pos);
    if (!refused.empty()) return attempt == 0 ? refused : NamesDoNotFitMessage(missing, names);
    render::PlaceIndexLegend(trial);
    missing = names - render::CountPlacedNames(trial, names);
    if (missing <= 0) {
      l = trial;
      break;
    }
    if (attempt == kFitAttempts) return NamesDoNotFitMessage(missing, names);
    more = int32_t(std::min<long long>(INT32_MAX / 4, (long long)more + missing + more / 2));
  }
  page.Layout = l;
  if (l.LegendForced) platform::MsgBox(kLegendForcedMessage);
  return "";
}

}  // namespace printing
