/*
 * Pure helpers for the map editor window, with no widgets of their own. They compute where its
 * controls go, fit a record's size into a diagram box, build the diagram and expanded-view
 * captions, and run a case-insensitive find over the editor text. They also name, write and read
 * back the recovery file.
 */
#include "mapeditor/logic/mapedit_logic.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "platform/files.h"
#include "platform/text.h"

namespace mapeditor {

namespace pf = platform::files;

// Negative window sizes count as zero. Each diagram gets a quarter of the width inside both
// margins, less 100, and a third of the height.
MapEditLayout ComputeMapEditLayout(double windowWidth, double windowHeight, double progressHeight) {
  MapEditLayout l;
  const double w = std::max(0.0, windowWidth), h = std::max(0.0, windowHeight);
  Rect& t = l.templateBox;
  t.left = kTemplateLeft;
  t.top = kTemplateTop;
  t.width = std::max(0.0, (w - 2 * kTemplateLeft) / 4 - 100);
  t.height = h / 3;
  const double labelHeight = std::max(0.0, kTemplateTop - kTemplateLabelTop);
  for (int i = 1; i <= 4; ++i) {
    // Diagram 4 (the cemetery) stands at the left, diagram 1 (the lot) at the right.
    l.picCem[i] = {(t.left + t.width) * (4 - i) + t.left, t.top, t.width, t.height};
    l.lblPic[i] = {l.picCem[i].left, kTemplateLabelTop, t.width, labelHeight};
  }
  const double editorWidth = std::max(0.0, w - 2 * t.left);
  l.lblProgress = {t.left, t.top + t.height + 200, editorWidth, std::max(0.0, progressHeight)};
  l.rtfMap = {t.left, l.lblProgress.top + l.lblProgress.height, editorWidth, h / 2};
  // The error label lies over the diagram row rather than having its own space.
  l.lblFerr = {t.left, t.top, editorWidth, t.height};
  return l;
}

// The negated tests also reject NaN. Only width and height are set. Example: box 1000x500 and
// record 40x10 give width min(1000, 2000) = 1000 and height 250.
std::optional<Rect> FitRecord(double boxWidth, double boxHeight, double xSize, double ySize) {
  if (!(xSize > 0) || !(ySize > 0) || !(boxWidth > 0) || !(boxHeight > 0)) return std::nullopt;
  Rect r;
  r.width = std::min(boxWidth, boxHeight * xSize / ySize);
  r.height = r.width * ySize / xSize;
  return r;
}

std::string DiagramCaption(const std::string& type, const std::string& id, const std::string& suffix,
                           const std::string& lotTypeId, bool drawn) {
  std::string caption = type + "." + id + suffix;
  if (type == "LOT") caption += "(TYPE=" + lotTypeId + ")";
  if (!drawn) caption += "(no size)";
  return caption;
}

std::string FeetInches(double inches) {
  // Flooring keeps the inch part within 0..11 for negative values: -13 inches gives feet -2 and
  // prints -2'11".
  const long long whole = core::RoundHalfEven(inches);
  const long long feet = core::FloorInt(double(whole) / 12);
  return std::to_string(feet) + "'" + std::to_string(whole - feet * 12) + "\"";
}

std::string ExpandedViewCaption(const std::string& label, double left, double top, double xSize, double ySize) {
  return "Expanded view of " + label + " Right coord: " + FeetInches(left + xSize) +
         "Bottom coord: " + FeetInches(top + ySize);
}

bool FindState::Find(const QString& text, const QString& what) {
  FindText = what;
  FindPos = 0;
  return FindNext(text);
}

bool FindState::FindNext(const QString& text) {
  // An empty search text counts as a match at 0 every time.
  const int found = FindText.isEmpty() ? 0 : int(text.indexOf(FindText, FindPos, Qt::CaseInsensitive));
  if (found < 0) {
    // After a miss the next search starts again from the top.
    FindPos = 0;
    MatchStart = -1;
    return false;
  }
  MatchStart = found;
  // Resuming one past the match start lets the next search find overlapping matches.
  FindPos = found + 1;
  return true;
}

std::string NewConfigType(const std::string& answer) {
  const std::string t = platform::UpperCase(platform::Trim(answer));
  return t.empty() ? "BSC" : t;
}

std::string NewTypePrompt() {
  return "Enter\r\nCCF if for CCF layout file\r\nGGG if for GGG layout file\r\nEXP if for expanded file\r\n"
         "BSC or spaces if for basic file";
}

std::string RecoveryFilePath(const std::string& workDir, const std::string& dataBaseName) {
  if (!pf::IsPlainName(dataBaseName)) return {};
  return pf::JoinPath(workDir, "tmpmap2-" + dataBaseName + ".txt");
}

std::string RecoveryFileText(const std::string& dataBasePath, const std::string& text) {
  return dataBasePath + "\r\n" + text;
}

std::optional<std::string> RecoveredText(const std::string& fileBytes, const std::string& dataBasePath) {
  // The first line must equal the database path exactly. It may end in CRLF, a lone CR or a lone
  // LF, and everything after it is the text.
  const size_t end = fileBytes.find_first_of("\r\n");
  if (end == std::string::npos || fileBytes.compare(0, end, dataBasePath) != 0 || dataBasePath.empty())
    return std::nullopt;
  size_t start = end + 1;
  if (fileBytes[end] == '\r' && start < fileBytes.size() && fileBytes[start] == '\n') ++start;
  return fileBytes.substr(start);
}

}  // namespace mapeditor
