#pragma once
// The map editor's widget-free arithmetic and texts: the window layout in
// twips, the diagram boxes and captions, the enlarged view's caption, the
// find in the editor's text, the New command's type and prompt, and the
// recovery file of unsaved text.
#include <QString>
#include <array>
#include <optional>
#include <string>

namespace mapeditor {

// --- layout (twips) -------------------------------------------------------

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
};

// Where the template box and its label stand in the form.
inline constexpr double kTemplateLeft = 120, kTemplateTop = 360, kTemplateLabelTop = 120;
// The enlarged view's picture inside its frame.
inline constexpr double kBigLeft = 240, kBigTop = 360;

struct MapEditLayout {
  Rect templateBox;                 // the size every diagram fits into
  std::array<Rect, 5> picCem{};     // 1..4: diagram 4 at the left, diagram 1 at the right
  std::array<Rect, 5> lblPic{};     // above each box
  Rect lblProgress, rtfMap, lblFerr;
};

// The layout of a window of this inner size; nothing is negative.
MapEditLayout ComputeMapEditLayout(double windowWidth, double windowHeight, double progressHeight);

// A box that keeps a record's proportions inside the template: as wide as
// the template unless that makes it too high. Empty (not drawn) for a record
// without a size: no proportions to keep, and the drawing's scale would
// divide by it.
std::optional<Rect> FitRecord(double boxWidth, double boxHeight, double xSize, double ySize);

// --- captions ---------------------------------------------------------------

// "LOT.101(TYPE=F)", "BLK.A Lots"; a record that is not drawn adds "(no size)".
std::string DiagramCaption(const std::string& type, const std::string& id, const std::string& suffix,
                           const std::string& lotTypeId, bool drawn);

// Inches as feet and inches: 150 -> 12'6" (rounded to whole inches, half to even).
std::string FeetInches(double inches);
// "Expanded view of <label> Right coord: 12'6"Bottom coord: 7'6"".
std::string ExpandedViewCaption(const std::string& label, double left, double top, double xSize, double ySize);

// --- find --------------------------------------------------------------------

// The editor's find: the text searched without regard to case.
struct FindState {
  QString FindText;
  int FindPos = 0;    // the last match's start + 1; 0 after a miss
  int MatchStart = -1;  // the match to select; -1 on a miss
  // From the start of the text. An empty find string matches at 0 with
  // nothing to select.
  bool Find(const QString& text, const QString& what);
  // From the character after the last match's start.
  bool FindNext(const QString& text);
};

// --- New -----------------------------------------------------------------------

// The type asked for: upper case, trimmed; empty (or cancelled) is "BSC".
std::string NewConfigType(const std::string& answer);
// The prompt of New's input box in developer mode, lines joined by CR LF.
std::string NewTypePrompt();

// --- recovery file ---------------------------------------------------------------

// The editor's text kept after every change, per database, so that another
// database never offers it: "tmpmap2-<name>.txt" in the work folder. "" for a
// name that cannot be part of a file name.
std::string RecoveryFilePath(const std::string& workDir, const std::string& dataBaseName);
// Line 1 the database path, then the text.
std::string RecoveryFileText(const std::string& dataBasePath, const std::string& text);
// The text kept for this database; nothing when the file is another's.
std::optional<std::string> RecoveredText(const std::string& fileBytes, const std::string& dataBasePath);

}  // namespace mapeditor
