#pragma once
// The map bitmap export: the map the preview shows drawn at about 200
// pixels to the inch of its printed width into one picture, written as
// PLOTWARD.BMP into a folder the user picks, for a print shop to print large.
// The window frmMakeBmp runs ExportMapBitmap once; everything it does is
// here, apart from the widgets.
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "render/request.h"

namespace printing {

// What the preview shows: its record, drawn with its level, options and
// switches (the request's surface is not used), and its printed width.
struct MapBitmapJob {
  int32_t Record = 0;
  render::DrawRequest Request;
  double PrintWidth = 0;  // inches (MapPrintWidth)
};

// Whether a picture of so many pixels may be made. Under the system's
// overcommit a picture of any size seems to be made and the program is
// killed later, losing unsaved edits; so a size is refused before any
// memory is taken. The default allows 32,767 pixels a side and 2^27 pixels.
using BitmapBudget = std::function<bool(int64_t widthPx, int64_t heightPx)>;
bool DefaultBitmapBudget(int64_t widthPx, int64_t heightPx);
// Installs a budget (an empty one: the default) and returns the one before.
BitmapBudget SetBitmapBudget(BitmapBudget budget);

inline constexpr int kBitmapPixelsPerInch = 200;

// Draws the record at the width in inches into a picture of width x 200
// pixels across and the record's proportions down: 0 when drawn, 1 when the
// picture could not be made (over the budget, no size, no record).
int RenderMapBitmap(const MapBitmapJob& job, double widthInches, QImage& picture);

// The whole export: draws at the printed width, one inch narrower at a time
// while the drawing fails and the width is above 1 inch; asks for the
// folder; writes PLOTWARD.BMP there in one piece; reports the result. Every
// failure is a message and leaves no file behind.
void ExportMapBitmap(const MapBitmapJob& job);

inline constexpr const char* kBitmapFileName = "PLOTWARD.BMP";
inline constexpr const char* kRenderFailedMessage = "Could not render the bit map file.  Contact technical support.";
inline constexpr const char* kNoFolderMessage = "No drive letter entered - Try again";

}  // namespace printing
