#pragma once
// Printing pictures without widgets: the print size the big picture window
// and its print size dialog pass between them, the dialog's arithmetic, the
// fit of a picture on a page of its own, painting a picture file onto a
// page, and the list of chosen pictures that the selection window writes.
#include <cstdint>
#include <string>
#include <vector>

#include <QSize>

namespace platform {
class Surface;
}

namespace pictures {

// Program-wide: the picture's size as shown and its printed size, in twips
// (32-bit: a 3,840-pixel work area is 57,600 twips; the paper check bounds
// the printed size). PicPrintWidth 0 means nothing is to be printed.
struct PicPrintSize {
  int32_t PicShownWidth = 0, PicShownHeight = 0;
  int32_t PicPrintWidth = 0, PicPrintHeight = 0;
  void reset() { *this = PicPrintSize(); }
};
PicPrintSize& PrintSize();

// A size in inches as the dialog's boxes show it: two decimals, "." always.
std::string InchText(double inches);

// "&Best Fit": the largest width that fits 95% of the page width and keeps
// the picture within the page height, and the height at the picture's
// proportions, as the boxes show them. A picture shown without a width or a
// height gives "0.00" for both: nothing is printed.
struct InchTexts {
  std::string width, height;
};
InchTexts BestFitTexts(double pageWidthTwips, double pageHeightTwips, int32_t shownWidth, int32_t shownHeight);

// The other box while one is typed in: the typed number (its leading
// number, 0 for none) x num / den, two decimals; "0.00" when den is 0.
std::string ProportionalText(const std::string& typed, double num, double den);

// "Print": the boxes checked against the paper. TooWide and TooHigh keep
// the dialog open (after the message, at the best fit); Print sets the
// size, rounded to whole twips, or 0 x 0 when either box holds no size
// above 0 (nothing is printed).
struct PrintSizeCheck {
  enum Verdict { Print, TooWide, TooHigh } verdict = Print;
  int32_t widthTwips = 0, heightTwips = 0;
};
PrintSizeCheck CheckPrintSize(const std::string& widthText, const std::string& heightText, double pageWidthTwips,
                              double pageHeightTwips);
std::string TooWideMessage();
std::string TooHighMessage();

// A picture of shownWidth x shownHeight on a page of its own ("Print
// Multiples"): whole inches, as wide as fits 95% of the page width with
// the height within the page; a picture too long or too tall for one whole
// inch each way (a panorama) is sized in twips by the same rule instead.
// 0 x 0 for a picture without area.
struct PageFit {
  int32_t width = 0, height = 0;
};
PageFit FitPictureToPage(double pageWidthTwips, double pageHeightTwips, int32_t shownWidth, int32_t shownHeight);

// Pictures go to paper at 300 dots to the inch: as sharp as a photograph
// prints, whatever the page's own pen pixels (15 twips) are.
inline constexpr double kPictureDotsPerInch = 300;
// The pixels of a picture printed w x h twips at that density.
QSize PrintedPixels(double widthTwips, double heightTwips);
// Paints the picture file at (0, 0) of the page, w x h twips, decoded once
// at its printed pixels, at most its own size. False when the file holds
// no picture; nothing is painted then.
bool PaintPictureFile(platform::Surface& page, const std::string& path, double widthTwips, double heightTwips);

// The list of chosen pictures: WorkDir + "/MultPicPrint.txt", the line
// "Empty", or the count and one file name of PicDir a line.
std::string MultPicPrintFile();
// Names that can stand in the list and its window: no control characters
// (a line feed would split the name into two lines of the list).
bool ListablePictureName(const std::string& name);
// Sorts names as the selection window keeps its lists: by the name without
// regard to case, then byte by byte (each name upper-cased once).
void SortPictureNames(std::vector<std::string>& names);
// Writes the list whole; an empty choice is "Empty". 0 or the error number.
int WriteMultPicPrintFile(const std::vector<std::string>& names);
// Reads the list: empty is true when its first line is "Empty" or the file
// cannot be read; else the names from the second line on.
struct MultPicList {
  bool empty = true;
  std::vector<std::string> names;
};
MultPicList ReadMultPicPrintFile();
// The message when the list cannot be written.
std::string ListFileError(int error);

// The selection window's texts.
std::string SelectionCaption(const std::string& cemeteryName);
std::string StillSelectedQuestion();
std::string PrintMultiplesNotice(size_t count);

}  // namespace pictures
