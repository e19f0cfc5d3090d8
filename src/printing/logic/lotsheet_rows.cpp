#include "printing/logic/lotsheet_rows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace printing {

namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr int kDotted = 2;  // draw style
constexpr int32_t kFirstHeaderLine = 3;

struct PrintedColumn {
  int32_t col = 0;
  double x = 0, width = 0;
};

bool ValidMemoCol(const core::TableGrid& grid, int32_t memoCol) {
  return memoCol >= grid.FixedCols && memoCol > 0 && memoCol < grid.Cols();
}

std::vector<PrintedColumn> Columns(const core::TableGrid& grid, int32_t memoCol, double left) {
  std::vector<PrintedColumn> cols;
  double x = left;
  for (int32_t j = std::max(grid.FixedCols, 0); j < grid.Cols(); ++j) {
    const int32_t w = grid.ColWidth(j);
    if (w <= 0 || j == memoCol) continue;
    cols.push_back({j, x, double(w)});
    x += w;
  }
  return cols;
}

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The memo printed under a row: only record rows of a grid printed with
// memo lines, and only a memo with text.
std::optional<core::CellText> MemoOf(const core::TableGrid& grid, const SheetGrid& place, int32_t row) {
  if (!place.MemoLines || row < core::kFirstRecordRow || !ValidMemoCol(grid, place.MemoCol)) return std::nullopt;
  const core::CellText memo = grid.Text(row, place.MemoCol);
  if (Blank(memo)) return std::nullopt;
  return memo;
}

// The memo's lines within the table's width: "  Memo: " and the memo,
// broken at blanks (a word wider than the room at a character), each
// further line indented as far as the memo's text. Nothing is cut.
std::vector<std::string> MemoLines(const platform::Surface& canvas, std::string_view memo, double width) {
  const std::string head = "  Memo: ";
  const std::string indent(head.size(), ' ');
  std::vector<std::string> lines;
  std::string line = head;
  bool lineHasWord = false;
  auto fits = [&](const std::string& text) { return canvas.TextWidth(text) <= width; };
  size_t at = 0;
  while (at < memo.size()) {
    const size_t start = memo.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = memo.find(' ', start);
    if (end == std::string_view::npos) end = memo.size();
    std::string word(memo.substr(start, end - start));
    at = end;
    if (lineHasWord && fits(line + " " + word)) {
      line += " " + word;
      continue;
    }
    if (lineHasWord) {
      lines.push_back(line);
      line = indent;
    }
    // A word wider than a whole line goes over several, a character at a time.
    while (!fits(line + word) && word.size() > 1) {
      size_t n = 0;
      while (n + 1 < word.size() && fits(line + word.substr(0, n + 1))) ++n;
      if (n == 0) n = 1;
      lines.push_back(line + word.substr(0, n));
      word.erase(0, n);
      line = indent;
    }
    line += word;
    lineHasWord = true;
  }
  lines.push_back(line);
  return lines;
}

// The canvas's bold and draw style, put back however the rows end.
class PenKept {
 public:
  explicit PenKept(platform::Surface& canvas)
      : canvas_(canvas), bold_(canvas.FontBold()), style_(canvas.DrawStyle()) {}
  ~PenKept() {
    canvas_.SetFontBold(bold_);
    canvas_.SetDrawStyle(style_);
  }
  PenKept(const PenKept&) = delete;
  PenKept& operator=(const PenKept&) = delete;

 private:
  platform::Surface& canvas_;
  bool bold_;
  int style_;
};

}  // namespace

double PrintedColumnsWidth(const core::TableGrid& grid, int32_t memoCol) {
  double w = 0;
  for (const PrintedColumn& c : Columns(grid, memoCol, 0)) w += c.width;
  return w;
}

std::vector<std::string> LeaveOutColumnsPast(core::TableGrid& grid, int32_t memoCol, double limit) {
  std::vector<std::string> names;
  bool past = false;
  for (const PrintedColumn& c : Columns(grid, memoCol, 0)) {
    past = past || c.x + c.width > limit;
    if (!past) continue;
    std::string name;
    for (int32_t row = kFirstHeaderLine; row < core::kFirstRecordRow - 1 && row < grid.Rows(); ++row) {
      const std::string text = platform::Trim(grid.Text(row, c.col));
      if (text.empty()) continue;
      name += (name.empty() ? "" : " ") + text;
    }
    names.push_back(name.empty() ? "#" + std::to_string(c.col) : name);
    grid.ColWidth(c.col) = 0;
  }
  return names;
}

int32_t PrintGridRows(const core::TableGrid& grid, platform::Surface& canvas, const SheetGrid& place,
                      double limit) {
  PenKept pen(canvas);
  const double left = place.Left, top = place.Top;
  const std::vector<PrintedColumn> cols = Columns(grid, place.MemoCol, left);
  canvas.SetFontBold(false);
  const double line = canvas.TextHeight(" ");
  // Rows drawn below the canvas would count as printed but never reach
  // the paper; the last two rows' room is kept for the continuation line.
  const double rowHeight =
      grid.Rows() > core::kFirstRecordRow && grid.RowHeight(core::kFirstRecordRow) > 0
          ? grid.RowHeight(core::kFirstRecordRow)
          : line;
  limit = std::min(limit, canvas.ScaleTop() + canvas.ScaleHeight() - 2 * rowHeight);

  canvas.SetCurrentY(top);
  double y = top;
  double right = left;
  // The memo lines stay within the table's width, however long the memo.
  const double tableRight = cols.empty() ? left : cols.back().x + cols.back().width;
  auto memoLines = [&](int32_t row) {
    const std::optional<core::CellText> memo = MemoOf(grid, place, row);
    // A printer's fonts run wider than the screen-sized canvas measures
    // them at small sizes (by several per cent):
    // the lines keep a margin inside the table.
    const double room = 0.88 * (tableRight - left) - canvas.TextWidth(" ");
    return memo ? MemoLines(canvas, std::string_view(memo->data(), memo->size()), room)
                : std::vector<std::string>();
  };
  int32_t result = 6;
  for (int32_t i = kFirstHeaderLine; i < grid.Rows(); ++i) {
    if (grid.RowHeight(i) <= 0) continue;
    if (!(y < limit)) break;
    const std::optional<core::CellText> memo = MemoOf(grid, place, i);
    const double h = double(core::RoundHalfEven(canvas.CurrentY()));
    canvas.SetFontBold(i < core::kFirstRecordRow);  // the header lines
    for (const PrintedColumn& c : cols) {
      canvas.SetCurrentX(c.x);
      canvas.SetCurrentY(h);
      canvas.Print(" " + grid.Text(i, c.col));
      const double bottom = canvas.CurrentY() + (memo ? line : 0);
      canvas.Line(c.x, bottom, c.x, h);
      right = c.x + c.width;
    }
    canvas.SetFontBold(false);
    double bottom = h + line;
    if (memo) {
      const std::vector<std::string> texts = memoLines(i);
      const double m0 = bottom;
      const double m1 = m0 + line * double(texts.size());
      const int32_t chars = core::GetColWidth(grid, place.MemoCol);
      // The box is as wide as the memo column says; a memo longer than
      // that takes the table's whole width, its lines wrapped with room to
      // spare at the right.
      const double wide = canvas.TextWidth("Memo: " + std::string(size_t(std::max(chars, 0)), '9'));
      bool longer = texts.size() > 1;
      for (const std::string& t : texts) longer = longer || canvas.TextWidth(t) > wide;
      const double x0 = longer ? left : std::max(left, right - wide);
      canvas.Line(x0, m0, right, m1, platform::LineForm::BoxFill, kWhite);  // erases the cell lines there
      canvas.SetCurrentX(x0);
      canvas.SetCurrentY(m0);
      for (const std::string& t : texts) {
        canvas.SetCurrentX(x0);
        canvas.Print(t);
      }
      canvas.SetDrawStyle(kDotted);
      canvas.Line(right, m1, x0, m0, platform::LineForm::Box);
      canvas.SetDrawStyle(0);
      bottom = m1 + line;  // and an empty line under the memo
    }
    canvas.Line(left, top, right, bottom, platform::LineForm::Box);  // the table's frame so far
    canvas.SetCurrentX(left);
    canvas.SetCurrentY(bottom);
    // Where the next row will end: as tall as this one, or three lines
    // when it has a memo, so that it never runs into the reserve below.
    const int32_t next = core::NextShownRow(grid, i);
    const size_t nextMemo = next > 0 && MemoOf(grid, place, next) ? memoLines(next).size() : 0;
    y = double(core::RoundHalfEven(nextMemo > 0 ? bottom + double(2 + nextMemo) * line : 2 * bottom - h));
    if (i >= core::kFirstRecordRow && !Blank(grid.Text(i, 1))) result = i;
  }

  if (result > 6) {
    const int32_t next = core::NextShownRow(grid, result);
    if (next > 0 && !Blank(grid.Text(next, 1))) {
      static const std::string kContinued = "-------- (CONTINUED ON NEXT PAGE) ----------";
      canvas.SetFontBold(true);
      canvas.SetCurrentX(left + (right - left - canvas.TextWidth(kContinued)) / 2);
      canvas.Print(kContinued);
      canvas.SetFontBold(false);
    }
  }
  return result;
}

}  // namespace printing
