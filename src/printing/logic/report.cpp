#include "printing/logic/report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/sortrows.h"
#include "core/tablegrid.h"
#include "platform/surface.h"

namespace printing {
namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr int kDotted = 2;
constexpr int32_t kTitleRow = 5;

bool RowHasMemo(const core::TableGrid& grid, int32_t row, int32_t memoCol) {
  return memoCol > 0 && memoCol < grid.Cols() && !grid.Text(row, memoCol).empty();
}

// A page is full once its next line would pass LinesPerPage - 2.
bool PageFull(int32_t line, int32_t linesPerPage) { return line > linesPerPage - 2; }

const std::string kEllipsis = "\x85";  // "…" in code page 1252

// FitReportText for every cell of a run, with few measurements: a text is
// first judged by the sum of its characters' widths (measured once a run,
// for the plain and the bold font). Well inside the room it is taken whole
// unmeasured; well past it, the cut the sum points to is measured and moved
// a character at a time to the longest start that fits, which is what the
// halving search gives. Near the edge the text is measured the whole way.
class CellFitter {
 public:
  explicit CellFitter(const platform::Surface& canvas) : canvas_(canvas) {
    plain_.fill(-1);
    bold_.fill(-1);
  }

  std::string Fit(const std::string& text, double width) {
    double sum = 0;
    for (char c : text) sum += Width(c);
    if (sum <= 0.97 * width) return text;
    if (sum < 1.03 * width) return FitReportText(canvas_, text, width);
    const double ellipsis = Width(kEllipsis[0]);
    size_t n = 0;
    for (double room = width - ellipsis; n + 1 < text.size() && Width(text[n]) <= room; ++n) room -= Width(text[n]);
    auto fits = [&](size_t k) { return canvas_.TextWidth(text.substr(0, k) + kEllipsis) <= width; };
    while (n > 0 && !fits(n)) --n;
    if (n == 0 && !fits(0)) return {};
    while (n + 1 < text.size() && fits(n + 1)) ++n;
    return text.substr(0, n) + kEllipsis;
  }

 private:
  double Width(char c) {
    double& w = (canvas_.FontBold() ? bold_ : plain_)[static_cast<unsigned char>(c)];
    if (w < 0) w = canvas_.TextWidth(std::string(1, c));
    return w;
  }

  const platform::Surface& canvas_;
  std::array<double, 256> plain_, bold_;
};

}  // namespace

int32_t ReportFontSize(const std::string& answer) {
  const double v = std::clamp(core::Val(answer), double(kReportFontMin), double(kReportFontMax));
  return static_cast<int32_t>(std::clamp<long long>(core::RoundHalfEven(v), kReportFontMin, kReportFontMax));
}

ReportGeometry ComputeReportGeometry(const core::TableGrid& grid, double pageWidth, double pageHeight,
                                     double lineHeight) {
  ReportGeometry g;
  g.PW = pageWidth;
  g.PH = pageHeight;
  g.L = 0.05 * pageWidth;
  g.R = pageWidth - g.L;
  g.T = 0.1 * pageHeight;
  g.S = lineHeight;
  // A page of at most three lines would hold only its titles and never
  // move on to the rows.
  const long long lines = lineHeight > 0 ? core::RoundHalfEven(0.85 * pageHeight / lineHeight) : 3;
  g.LinesPerPage = static_cast<int32_t>(std::clamp<long long>(lines, 3, 1000000));

  const int32_t cols = grid.Cols();
  const int32_t fixed = std::clamp(grid.FixedCols, 0, cols);
  std::vector<double> offset(static_cast<size_t>(cols), 0);
  double p = 0;
  for (int32_t c = fixed; c < cols; ++c) {
    offset[static_cast<size_t>(c)] = p;
    p += std::max(0, grid.ColWidth(c));
  }
  g.ColX.assign(static_cast<size_t>(cols), g.L);
  g.ColEnd.assign(static_cast<size_t>(cols), g.L);
  if (p > 0) {
    for (int32_t c = fixed; c < cols; ++c) {
      const auto i = static_cast<size_t>(c);
      g.ColX[i] = g.L + 0.9 * pageWidth * offset[i] / p;
      g.ColEnd[i] = g.L + 0.9 * pageWidth * (offset[i] + std::max(0, grid.ColWidth(c))) / p;
    }
  }
  return g;
}

std::string FitReportText(const platform::Surface& canvas, const std::string& text, double width) {
  if (text.empty() || canvas.TextWidth(text) <= width) return text;
  // The longest start that fits with the ellipsis, found by halving: the
  // width grows with the length.
  auto fits = [&](size_t n) { return canvas.TextWidth(text.substr(0, n) + kEllipsis) <= width; };
  if (!fits(0)) return {};
  size_t lo = 0, hi = text.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return text.substr(0, lo) + kEllipsis;
}

int32_t EstimateReportPages(const core::TableGrid& grid, int32_t linesPerPage, int32_t memoCol) {
  int32_t pages = 0, line = 0;
  for (int32_t row = core::kFirstRecordRow; row < grid.Rows(); ++row) {
    if (line == 0) {
      ++pages;
      line = 1;  // the column titles
    }
    if (grid.RowHeight(row) == 0) continue;
    line += RowHasMemo(grid, row, memoCol) ? 2 : 1;
    if (PageFull(line, linesPerPage)) line = 0;
  }
  return std::max(1, pages);
}

bool ReportRowsSorted(const core::TableGrid& grid, int32_t lastCol, int32_t firstCol) {
  const int32_t cols = grid.Cols();
  const bool haveLast = lastCol > 0 && lastCol < cols, haveFirst = firstCol > 0 && firstCol < cols;
  if (!haveLast && !haveFirst) return true;
  const std::string lastType = haveLast ? core::GetColType(grid, lastCol) : std::string();
  const std::string firstType = haveFirst ? core::GetColType(grid, firstCol) : std::string();
  for (int32_t row = core::kFirstRecordRow; row + 1 < grid.Rows(); ++row) {
    int32_t c = 0;
    if (haveLast) c = core::CompareSortCells(grid.Text(row, lastCol), grid.Text(row + 1, lastCol), lastType, grid, lastCol);
    if (c == 0 && haveFirst)
      c = core::CompareSortCells(grid.Text(row, firstCol), grid.Text(row + 1, firstCol), firstType, grid,
                                 firstCol);
    if (c > 0) return false;
  }
  return true;
}

ReportRunResult RunReport(ReportMode mode, const ReportOptions& options, const core::TableGrid& grid,
                          double pageWidth, double pageHeight, platform::Surface& canvas,
                          const ReportPageSink& sink, const std::function<bool()>& stop) {
  ReportRunResult result;
  const bool print = mode == ReportMode::Print;

  canvas.ScaleDefault();
  if (!options.FontName.empty()) canvas.SetFontName(options.FontName);
  canvas.SetFontSize(std::clamp(options.FontSize, kReportFontMin, kReportFontMax));
  canvas.SetFontBold(false);
  canvas.SetFontItalic(false);
  canvas.SetTextAngle(0);
  canvas.SetDrawWidth(1);
  canvas.SetDrawStyle(0);
  canvas.SetDrawMode(13);
  canvas.SetFillStyle(1);
  canvas.SetForeColor(0);

  const ReportGeometry g = ComputeReportGeometry(grid, pageWidth, pageHeight, canvas.TextHeight("ASDF"));
  result.Geometry = g;
  result.EstimatedPages = EstimateReportPages(grid, g.LinesPerPage, options.MemoCol);
  canvas.SetBackColor(kWhite);
  canvas.Cls();

  const double memoWidth = canvas.TextWidth("Memo: " + std::string(25, 'M'));
  const double onePixel = canvas.PixelsToScaleY(1);
  const int32_t cols = grid.Cols();
  const int32_t fixed = std::clamp(grid.FixedCols, 0, cols);
  int32_t limit = print ? std::numeric_limits<int32_t>::max() : kReportPreviewLines;
  CellFitter fitter(canvas);
  int32_t line = 0;
  double rowTop = g.T;

  auto endPage = [&] {
    if (options.PageBox) canvas.Line(g.L, rowTop + g.S, g.R, g.T, platform::LineForm::Box);
    canvas.SetCurrentX((g.L + g.R) / 2);
    canvas.SetCurrentY(g.T + g.S * (g.LinesPerPage + 1));
    canvas.PrintNoNewline("- " + std::to_string(result.Pages) + " -");
    if (print) {
      if (sink) sink(canvas);
      canvas.Cls();
      if (stop && stop()) limit = 0;
    }
  };

  for (int32_t row = core::kFirstRecordRow; row < grid.Rows() && limit > 0;) {
    if (line == 0) {
      canvas.SetFontBold(true);
      const std::string header = FitReportText(canvas, options.Header, g.R - g.L);
      canvas.SetCurrentX((g.L + g.R - canvas.TextWidth(header)) / 2);
      canvas.SetCurrentY(0.05 * g.PH);
      canvas.PrintNoNewline(header);
      canvas.SetFontBold(false);
      ++result.Pages;
    }
    const bool titles = line == 0;
    if (!titles && grid.RowHeight(row) == 0) {
      ++row;
      continue;
    }
    const double y = g.T + g.S * line;
    const int32_t cellRow = titles ? kTitleRow : row;
    const bool memo = !titles && RowHasMemo(grid, row, options.MemoCol);
    rowTop = y;
    canvas.SetFontBold(titles);
    for (int32_t c = fixed; c < cols; ++c) {
      if (grid.ColWidth(c) <= 0) continue;
      const double x = g.ColX[static_cast<size_t>(c)];
      const std::string& cell = grid.Text(cellRow, c);
      // An empty cell would write a lone blank, which shows nothing.
      if (!cell.empty()) {
        const std::string text = fitter.Fit(" " + cell, g.ColEnd[static_cast<size_t>(c)] - x);
        canvas.SetCurrentX(x);
        canvas.SetCurrentY(y);
        canvas.PrintNoNewline(text);
        // The surface's fonts have no underline: the titles get a rule under their text.
        if (titles && !options.HdrBox) canvas.Line(x, y + g.S - onePixel, x + canvas.TextWidth(text), y + g.S - onePixel);
      }
      if (options.ColLines) canvas.Line(x, y, x, y + g.S * (memo ? 2 : 1));
    }
    canvas.SetFontBold(false);
    if (memo) {
      // The box grows to the left for a longer memo, up to the page box.
      const std::string text = FitReportText(canvas, " Memo: " + grid.Text(row, options.MemoCol), g.R - g.L);
      const double left = std::max(g.L, g.R - std::max(memoWidth, canvas.TextWidth(text))), top = y + g.S;
      canvas.Line(left, top, g.R, top + g.S, platform::LineForm::BoxFill, kWhite);
      canvas.SetDrawStyle(kDotted);
      canvas.Line(left, top, g.R, top + g.S, platform::LineForm::Box);
      canvas.SetDrawStyle(0);
      canvas.SetCurrentX(left);
      canvas.SetCurrentY(top);
      canvas.PrintNoNewline(text);
      ++line;
      rowTop = top;
    }
    if (options.UnderLine) canvas.Line(g.L, rowTop + g.S, g.R, g.T, platform::LineForm::Box);
    if (options.HdrBox && titles) canvas.Line(g.L, rowTop + g.S, g.R, g.T, platform::LineForm::Box);
    ++line;
    --limit;
    ++result.Lines;
    if (!titles) ++row;
    if (PageFull(line, g.LinesPerPage)) {
      endPage();
      line = 0;
    }
  }
  if (line > 0) endPage();
  return result;
}

}  // namespace printing
