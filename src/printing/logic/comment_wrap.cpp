#include "printing/logic/comment_wrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "mapcompiler/maptext.h"
#include "platform/surface.h"

namespace printing {

namespace {

// Widths of pieces of a paragraph in the canvas's font. Measuring every
// growing piece again costs the square of the line length; instead each
// character's width is measured once and their sums find where a line
// ends, and the exact width of a piece (kerning, rounding) is measured only
// around that place, where the decision rests on it.
class PieceMeter {
 public:
  explicit PieceMeter(platform::Surface& canvas) : canvas_(canvas) { charWidth_.fill(-1); }

  double Char(char c) {
    double& w = charWidth_[static_cast<unsigned char>(c)];
    if (w < 0) w = canvas_.TextWidth(std::string(1, c));
    return w;
  }
  double Exact(const std::string& text) { return canvas_.TextWidth(text); }
  double Exact(const std::string& p, size_t from, size_t n) { return Exact(p.substr(from, n)); }

 private:
  platform::Surface& canvas_;
  std::array<double, 256> charWidth_{};
};

// The length of the piece from `from` that ends a line: the shortest one
// wider than w (wider set), or the rest of the paragraph when none is.
size_t PieceLength(const std::string& p, size_t from, double w, PieceMeter& meter, bool& wider) {
  const size_t rest = p.size() - from;
  size_t n = 0;
  double sum = 0;
  while (n < rest) {
    sum += meter.Char(p[from + n]);
    ++n;
    if (sum > w) break;
  }
  wider = meter.Exact(p, from, n) > w;
  if (wider) {
    while (n > 1 && meter.Exact(p, from, n - 1) > w) --n;
  } else {
    while (n < rest && !wider) wider = meter.Exact(p, from, ++n) > w;
  }
  return n;
}

// Blanks appended while one more still fits within w. A blank without a
// positive width would never fill the line: none is appended then.
void FillWithBlanks(std::string& piece, double w, PieceMeter& meter) {
  const double blank = meter.Char(' ');
  if (!(blank > 0)) return;
  const double used = meter.Exact(piece);
  const double room = w - used;
  if (!(room >= blank)) return;
  // The estimate from the blank's width, then put right by exact measures;
  // a line never takes more blanks than the width holds.
  const size_t most = static_cast<size_t>(std::floor(w / blank)) + 1;
  size_t k = std::min(most, static_cast<size_t>(std::floor(room / blank)));
  const size_t base = piece.size();
  auto fits = [&](size_t blanks) {
    std::string s = piece;
    s.append(blanks, ' ');
    return meter.Exact(s) <= w;
  };
  while (k > 0 && !fits(k)) --k;
  while (k < most && fits(k + 1)) ++k;
  piece.resize(base + k, ' ');
}

// A line made ready to print. A line that does not begin its paragraph
// starts with its first word; unless it ends its paragraph, the blanks at
// its end go one by one into the gaps between its words, from the left,
// each gap at most one, and the line keeps its length.
std::string FinishLine(std::string s, bool paragraphStart, bool paragraphEnd) {
  if (s.size() < 2) return s;
  // The first non-blank among all characters but the last.
  const size_t f = s.find_first_not_of(' ');
  if (f == std::string::npos || f >= s.size() - 1) return s;
  size_t pos = f;
  if (!paragraphStart && f > 0) {
    s = s.substr(f) + std::string(f, ' ');
    pos = 0;
  }
  if (paragraphEnd) return s;
  const size_t k = s.size();
  const size_t lastWord = s.find_last_not_of(' ');
  size_t trailing = k - (lastWord + 1);
  while (trailing > 0) {
    const size_t gap = s.find(' ', pos);
    if (gap == std::string::npos || gap >= k - trailing) break;  // the blanks at the end
    s.insert(gap, 1, ' ');
    s.pop_back();
    --trailing;
    pos = s.find_first_not_of(' ', gap);
    if (pos == std::string::npos) break;
  }
  return s;
}

// One paragraph cut into lines.
void WrapParagraph(std::string p, double w, PieceMeter& meter, std::vector<std::string>& out) {
  p.erase(p.find_last_not_of(' ') + 1);
  if (p.empty()) p = " ";  // an empty paragraph prints as an empty line
  size_t start = 0;
  while (start < p.size()) {
    bool wider = false;
    size_t n = PieceLength(p, start, w, meter, wider);
    const bool ends = start + n >= p.size();
    std::string piece = p.substr(start, n);
    // A piece too wide that would split a word goes back to its last blank.
    // One that ends at a word's end (a blank follows, or the paragraph
    // ends) is printed whole, its last character past the box.
    if (wider && !ends && piece.back() != ' ' && p[start + n] != ' ') {
      const size_t blank = piece.find_last_of(' ');
      if (blank != std::string::npos) {
        n = blank + 1;
        piece.resize(n);
        FillWithBlanks(piece, w, meter);
      }
    }
    out.push_back(FinishLine(std::move(piece), start == 0, ends));
    start += n;
  }
}

// The canvas's bold switched off for as long as the comments are measured
// or drawn, and put back.
class NotBold {
 public:
  explicit NotBold(platform::Surface& canvas) : canvas_(canvas), bold_(canvas.FontBold()) {
    if (bold_) canvas_.SetFontBold(false);
  }
  ~NotBold() {
    if (bold_) canvas_.SetFontBold(true);
  }
  NotBold(const NotBold&) = delete;
  NotBold& operator=(const NotBold&) = delete;

 private:
  platform::Surface& canvas_;
  bool bold_;
};

std::vector<std::string> Wrap(const std::string& text, platform::Surface& canvas, int32_t width) {
  PieceMeter meter(canvas);
  std::vector<std::string> lines;
  // Every paragraph ends with a line end, so the text after the last one
  // (even an empty one) is a paragraph too: an empty text is one.
  for (std::string& p : mapcompiler::SplitTextLines(text + "\r\n"))
    WrapParagraph(std::move(p), double(width), meter, lines);
  return lines;
}

}  // namespace

std::vector<std::string> WrapCommentLines(const std::string& text, platform::Surface& canvas, int32_t width) {
  NotBold plain(canvas);
  return Wrap(text, canvas, width);
}

namespace {
// Positions come back through pixels: a box filled exactly is no overflow.
constexpr double kSlack = 1e-3;
}  // namespace

size_t PrintCommentLines(const std::vector<std::string>& lines, size_t first, platform::Surface& canvas, double x0,
                         double y0, double height, bool atLeastOne) {
  NotBold plain(canvas);
  const double line = canvas.TextHeight(" ");
  size_t i = first;
  double y = y0;
  while (i < lines.size() && (y - y0 + line <= height + kSlack || (atLeastOne && i == first))) {
    canvas.SetCurrentX(x0);
    canvas.SetCurrentY(y);
    canvas.Print(lines[i++]);
    y = canvas.CurrentY();
  }
  return i;
}

WrappedComments WrapLotComments(const std::string& text, platform::Surface& canvas, double x0, double y0,
                                int32_t width, double height) {
  WrappedComments result;
  result.Lines = WrapCommentLines(text, canvas, width);
  result.Printed = PrintCommentLines(result.Lines, 0, canvas, x0, y0, height);
  NotBold plain(canvas);
  result.UsedHeight = double(result.Lines.size()) * canvas.TextHeight(" ");
  result.Bottom = y0 + result.UsedHeight;
  result.Overflow = result.UsedHeight > height + kSlack;
  return result;
}

}  // namespace printing
