#pragma once
// The lot comments as printed: justified text in the width of a box, drawn
// on any surface (a page canvas in twips, an image) from a place the caller
// gives. Each line of the text is a paragraph (lines end at CR LF, CR or
// LF); a paragraph is cut at word boundaries into lines no wider than the
// box, and every line but a paragraph's last is justified by moving the
// blanks at its end into the gaps between its words, one a gap from the
// left. A word wider than the box is cut after the first character that
// makes it too wide. An empty text prints one empty line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Surface;
}

namespace printing {

struct WrappedComments {
  std::vector<std::string> Lines;  // every line of the text, wrapped
  size_t Printed = 0;              // the first lines, those that fit the box
  double UsedHeight = 0;           // the height of all the lines
  double Bottom = 0;               // the box's top + UsedHeight
  bool Overflow = false;           // the lines are taller than the box
};

// The lines only, measured in the canvas's current font (its bold switched
// off while measuring); width in the canvas's scale units, whole units.
std::vector<std::string> WrapCommentLines(const std::string& text, platform::Surface& canvas, int32_t width);

// Prints lines from `first` one under the other from (x0, y0), whole lines
// only, while they end within height; with atLeastOne the first always
// prints (further comment pages move on whatever their height). Returns the
// index of the first line left (lines.size() when all are printed).
size_t PrintCommentLines(const std::vector<std::string>& lines, size_t first, platform::Surface& canvas, double x0,
                         double y0, double height, bool atLeastOne = false);

// Wraps the text into the box of width x height at (x0, y0) of the canvas
// and prints the lines that fit the box there, in the canvas's font not
// bold (the canvas's bold is put back afterwards); the box clips as a
// picture box of its size would, so the canvas around it stays clean. Nothing
// else of the canvas is touched: the caller clears, frames and places the box.
WrappedComments WrapLotComments(const std::string& text, platform::Surface& canvas, double x0, double y0,
                                int32_t width, double height);

}  // namespace printing
