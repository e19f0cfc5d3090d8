#pragma once
// The lot comments as printed: justified text in the width of a box, drawn
// on any surface (a page canvas in twips, an image) from a place the caller
// gives. Each line of the text is a paragraph (lines end at CR LF, CR or
// LF); a paragraph is cut at word boundaries into lines no wider than the
// box, and every line but a paragraph's last is justified by moving the
// blanks at its end into the gaps between its words, one a gap from the
// left. A word wider than the box is cut after the first character that
// makes it too wide. An empty text prints one empty line.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Surface;
}

namespace printing {

struct WrappedComments {
  std::vector<std::string> Lines;  // as printed, one a text line
  double Bottom = 0;               // the canvas's current y after the last line
  double UsedHeight = 0;           // Bottom - the top it started at
  bool Overflow = false;           // the lines ran past the box's height
};

// The lines only, measured in the canvas's current font (its bold switched
// off while measuring); width in the canvas's scale units, whole units.
std::vector<std::string> WrapCommentLines(const std::string& text, platform::Surface& canvas, int32_t width);

// Wraps the text into the box of width x height at (x0, y0) of the canvas
// and prints it there, one line under the other, in the canvas's font not
// bold (the canvas's bold is put back afterwards). Nothing else of the
// canvas is touched: the caller clears, frames and places the box.
WrappedComments WrapLotComments(const std::string& text, platform::Surface& canvas, double x0, double y0,
                                int32_t width, double height);

}  // namespace printing
