#include "printing/logic/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/sortrows.h"
#include "core/tablegrid.h"
#include "platform/surface.h"

namespace printing {
namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr int kDotted = 2;
constexpr int32_t kFirstTitleRow = 3, kTitleRow = 5;
// The share of the page's width between the margins.
constexpr double kReportRoom = 0.9;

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

std::string ReportColumnTitle(const core::TableGrid& grid, int32_t col) {
  std::string title;
  if (col < 0 || col >= grid.Cols()) return title;
  for (int32_t r = kFirstTitleRow; r <= kTitleRow && r < grid.Rows(); ++r) {
    const std::string_view line = grid.Text(r, col);
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    const size_t last = line.find_last_not_of(' ');
    if (!title.empty()) title += ' ';
    title.append(line.substr(first, last - first + 1));
  }
  return title;
}

int32_t ReportFontSize(const std::string& answer) {
  const double v = std::clamp(core::Val(answer), double(kReportFontMin), double(kReportFontMax));
  return static_cast<int32_t>(std::clamp<long long>(core::RoundHalfEven(v), kReportFontMin, kReportFontMax));
}

void SetReportFont(platform::Surface& canvas, const ReportOptions& options) {
  if (!options.FontName.empty()) canvas.SetFontName(options.FontName);
  canvas.SetFontSize(std::clamp(options.FontSize, kReportFontMin, kReportFontMax));
  canvas.SetFontBold(false);
  canvas.SetFontItalic(false);
}

std::vector<double> MeasureReportColumns(const core::TableGrid& grid, platform::Surface& canvas) {
  const int32_t cols = grid.Cols();
  const int32_t fixed = std::clamp(grid.FixedCols, 0, cols);
  std::vector<double> widths(static_cast<size_t>(cols), 0);
  const bool bold = canvas.FontBold();
  canvas.SetFontBold(false);
  // The cells are first judged by the sum of their characters' widths, and
  // only the few widest of each column are measured: a 30,000-row table is
  // measured in a handful of calls a column. Kerning moves a text's width
  // by far less than the gap each column keeps at its right.
  std::array<double, 256> charWidth;
  for (size_t i = 0; i < charWidth.size(); ++i) charWidth[i] = canvas.TextWidth(std::string(1, static_cast<char>(i)));
  const double blank = charWidth[static_cast<unsigned char>(' ')];
  constexpr size_t kMeasured = 6;
  struct Candidate {
    double sum;
    std::string_view text;  // into the grid's text, which the walk leaves alone
  };
  std::vector<Candidate> widest;
  for (int32_t c = fixed; c < cols; ++c) {
    if (grid.ColWidth(c) <= 0) continue;
    widest.clear();
    for (int32_t row = core::kFirstRecordRow; row < grid.Rows(); ++row) {
      if (grid.RowHeight(row) == 0) continue;
      const std::string_view text = grid.Text(row, c);
      if (text.empty()) continue;
      double sum = blank;
      for (char ch : text) sum += charWidth[static_cast<unsigned char>(ch)];
      if (widest.size() == kMeasured && sum <= widest.back().sum) continue;
      if (std::any_of(widest.begin(), widest.end(), [&](const Candidate& k) { return k.text == text; })) continue;
      auto at = std::find_if(widest.begin(), widest.end(), [&](const Candidate& k) { return k.sum < sum; });
      widest.insert(at, {sum, text});
      if (widest.size() > kMeasured) widest.pop_back();
    }
    double width = 0;
    for (const Candidate& k : widest) width = std::max({width, k.sum, canvas.TextWidth(" " + std::string(k.text))});
    const std::string title = ReportColumnTitle(grid, c);
    if (!title.empty()) {
      canvas.SetFontBold(true);
      width = std::max(width, canvas.TextWidth(" " + title));
      canvas.SetFontBold(false);
    }
    // The next column's line and leading blank follow: a third of a blank
    // keeps the text off the line.
    widths[static_cast<size_t>(c)] = width + blank / 3;
  }
  canvas.SetFontBold(bold);
  return widths;
}

namespace {

double Sum(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

}  // namespace

bool ReportWiderThanPage(const ReportOptions& options, const core::TableGrid& grid, double pageWidth,
                         platform::Surface& canvas) {
  SetReportFont(canvas, options);
  return Sum(MeasureReportColumns(grid, canvas)) > kReportRoom * pageWidth;
}

ReportColumns FitReportColumns(const ReportOptions& options, const core::TableGrid& grid, double pageWidth,
                               platform::Surface& canvas) {
  ReportColumns fit;
  SetReportFont(canvas, options);
  fit.FontSize = canvas.FontSize();
  fit.Width = MeasureReportColumns(grid, canvas);
  double total = Sum(fit.Width);
  fit.Natural = total;
  const double room = kReportRoom * pageWidth;
  if (total <= 0) return fit;
  // Text widths follow the font size nearly in proportion; hinting makes
  // the first guess a little off, so the size is measured again and
  // lowered until the row fits or the floor is reached.
  for (int i = 0; i < 8 && total > room && fit.FontSize > kReportFontFloor; ++i) {
    const double size = std::floor(10 * fit.FontSize * room / total) / 10;
    fit.FontSize = std::max(kReportFontFloor, std::min(size, fit.FontSize - 0.1));
    canvas.SetFontSize(fit.FontSize);
    fit.Width = MeasureReportColumns(grid, canvas);
    total = Sum(fit.Width);
  }
  if (total <= room) {
    // The room left over is shared out in proportion, so that the table
    // spans the page as its rules do.
    for (double& w : fit.Width) w *= room / total;
    return fit;
  }
  // Still too wide at the floor: the narrow columns keep their text whole
  // and the widest share what is left, each cut to one common width.
  std::vector<double> shown;
  for (double w : fit.Width)
    if (w > 0) shown.push_back(w);
  std::stable_sort(shown.begin(), shown.end());
  double left = room, cap = 0;
  size_t n = shown.size();
  for (double w : shown) {
    cap = left / static_cast<double>(n);
    if (w > cap) break;
    left -= w;
    --n;
  }
  for (double& w : fit.Width) w = std::min(w, cap);
  fit.Cut = true;
  return fit;
}

ReportGeometry ComputeReportGeometry(const std::vector<double>& colWidths, double pageWidth, double pageHeight,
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
  double x = g.L;
  for (double w : colWidths) {
    g.ColX.push_back(x);
    x += std::max(0.0, w);
    g.ColEnd.push_back(x);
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
  const ReportColumns fit = FitReportColumns(options, grid, pageWidth, canvas);
  result.FontSize = fit.FontSize;
  result.Cut = fit.Cut;
  canvas.SetTextAngle(0);
  canvas.SetDrawWidth(1);
  canvas.SetDrawStyle(0);
  canvas.SetDrawMode(13);
  canvas.SetFillStyle(1);
  canvas.SetForeColor(0);

  const ReportGeometry g = ComputeReportGeometry(fit.Width, pageWidth, pageHeight, canvas.TextHeight("ASDF"));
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
    const bool memo = !titles && RowHasMemo(grid, row, options.MemoCol);
    rowTop = y;
    canvas.SetFontBold(titles);
    for (int32_t c = fixed; c < cols; ++c) {
      if (grid.ColWidth(c) <= 0) continue;
      const double x = g.ColX[static_cast<size_t>(c)];
      const std::string cell = titles ? ReportColumnTitle(grid, c) : std::string(grid.Text(row, c));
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
