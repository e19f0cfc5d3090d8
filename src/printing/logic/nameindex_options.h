#pragma once
// The name index options of the map preview's frame fraNameIdx, apart from
// the widgets: the window copies its controls into IndexOptionControls,
// calls these, and copies the texts, choices and red marks back.
//
//   ShowIndexOptions     fills the controls from the options
//   StoreIndexOptions    checks the controls and stores the seven option keys
//   PrepareIndexPreview  the index preview up to the page build: store,
//                        lay out, size the IDX record, set the print size
#include <array>
#include <string>

namespace printing {

struct IndexOptionControls {
  std::string txtIdxBlanks = "20";  // "Extra name slots"
  std::string txtIdxWid, txtIdxHgt; // "Index width", "Index Height" (inches)
  std::string txtCemWidth;          // the preview's width box: the inset's width (inches)
  bool optFmt1 = false;             // "Name(typ)   lot/grv"; else optFmt0 "Name   lot/typ/grv"
  std::array<bool, 4> chkNamTyp{};  // Burials, Owners, Reserved, Contacts
  int optPosition = 0;              // the chosen inset position, 0 (UL) to 9 (No cemetery)
  // Boxes marked red by a refusal, and the box given the focus.
  bool txtCemWidthRed = false, txtIdxWidRed = false, txtIdxHgtRed = false;
  std::string Focus;
  // -1 while the controls are being filled: their click events do nothing.
  int OptionsLoading = 0;
};

void ShowIndexOptions(IndexOptionControls& c);

// "" when the options were stored; else the refusal (the faulty box marked
// and focused) and nothing stored. The index width and height must be
// numbers from 1 to 500 inches.
std::string StoreIndexOptions(IndexOptionControls& c);

// mode "BIG": the index prints at its own size, over several pages when
// larger than one; any other mode fits it to one page. Clears the red marks,
// stores the options, lays the page out for the scope and inset record of
// render::NameIndexPage().Layout, and only then sizes the IDX record (in
// memory) and the print size. A refusal is shown in a message box and the
// answer is false: the preview keeps its pages. True: build the preview of
// the IDX record.
bool PrepareIndexPreview(IndexOptionControls& c, const std::string& mode);

inline constexpr const char* kIndexWidthZeroMessage = "Index map width must be > 0 \r\nFix and retry.";
inline constexpr const char* kIndexWidthMessage =
    "Index map width must be a number from 1 to 500 inches.\r\nFix and retry.";
inline constexpr const char* kIndexHeightMessage =
    "Index map height must be a number from 1 to 500 inches.\r\nFix and retry.";

}  // namespace printing
