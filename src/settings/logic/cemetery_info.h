#pragma once
// The cemetery information form's widget-free part: the nine contact keys
// and the comments key it edits, the figures it shows from the compiled map
// (graves, lots, width, height, area), and the save of its boxes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {
struct StructureModelState;
}

namespace settings {

// The keys of the form's nine boxes, in the order of the boxes; the labels
// beside them show the keys themselves. The list sets the number of boxes:
// the edits and the window's boxes take their size from it.
inline constexpr std::array kCemeteryInfoKeys = {
    "CemeteryName", "SextonName", "SextonPhone", "SextonEmail",    "HelpName",
    "HelpPhone",    "HelpEmail",  "GraveDiggerName", "GraveDiggerPhone"};
inline constexpr const char* kCommentsKey = "Comments";
inline constexpr const char* kSaveChangesQuestion = "Do you want to save the changes you made?";

// Figures from the structure model, over every row from the first data row.
struct CemeteryStats {
  long long Graves = 0;  // per LOT: its type's columns x rows, each rounded half to even
  int32_t Lots = 0;      // LOT records
  long long Width = 0;   // the last CEM record's size, inches, rounded; 0 without one
  long long Height = 0;
  double Acres = 0;      // Width x Height / 43560 / 144
};
CemeteryStats ComputeCemeteryStats(const core::StructureModelState& model);

// Inches as feet and inches: 1234 -> 102'10" (a double quote at the end).
std::string FeetAndInches(long long inches);
// Acres with up to two decimals and no zero before the point: .23, 2.,
// 573.92; "0" for nothing.
std::string AcresText(double acres);
// The five lines of the figures, their labels 17 characters wide so that
// the colons line up.
std::vector<std::string> CemeteryStatsLines(const CemeteryStats& stats);

// The heading: name + " " + site kind + " INFORMATION", in capitals.
std::string CemeteryInfoHeading(const std::string& cemeteryName, const std::string& siteKind);
// The window's caption: name + " cemetery information", in capitals.
std::string CemeteryInfoCaption(const std::string& cemeteryName);

// The comments as the box shows them: the stored text decoded, each CR LF
// shown as LF.
std::string CommentsForBox(const std::string& stored);

// What the form saves: the nine boxes' texts and the comments box's text.
// When the comments box was never edited its stored value goes back
// unchanged (byte for byte), whatever the box shows.
struct CemeteryInfoEdits {
  std::array<std::string, kCemeteryInfoKeys.size()> Values;
  std::string Comments;
  bool CommentsEdited = false;
};

// Stores the nine keys (trimmed) and the comments (trimmed, LF back to CR LF,
// escaped for the table), makes the first box the cemetery's name, sets the
// site kind by the loader's rule, gives the main window its captions and
// saves the changed tables and the database file.
void SaveCemeteryInfo(const CemeteryInfoEdits& edits);

}  // namespace settings
