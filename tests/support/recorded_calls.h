#pragma once
// The calls a recording surface took, one line of text each with all that
// the call recorded (arguments, text, pen, fill and font): two drawings are
// the same when their lines are.
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace test_support {

inline std::vector<std::string> CallLines(const platform::RecordingSurface& s) {
  std::vector<std::string> out;
  for (const auto& c : s.Calls()) {
    std::ostringstream o;
    o << std::setprecision(17) << c.op << " (";
    for (double a : c.args) o << a << ' ';
    o << ") '" << c.text << "' colour " << c.color << " fill " << c.fillColor << '/' << c.fillStyle << " style "
      << c.drawStyle << " width " << c.drawWidth << " mode " << c.drawMode << " font " << c.fontName << ' '
      << c.fontSize << (c.fontBold ? " bold" : "") << (c.fontItalic ? " italic" : "") << " angle "
      << c.textAngle << " cell " << c.cellHeight;
    out.push_back(o.str());
  }
  return out;
}

}  // namespace test_support
