#pragma once
// The picture mover's arithmetic and filing apart from its widgets: the
// layout of its panels, the pages of the source folder's pictures and of
// the lot's burials, the grave labels, the slot file names, and what a drop
// does to the picture folder, the grave table and the marker files.
//
// Every replace goes name, copy, check, old file deleted by its exact name,
// then the line written; a failure at any step leaves the old picture and
// the old line as they were and a message says why.
#include <cstdint>
#include <string>
#include <vector>

#include "render/request.h"

namespace pictures {

// --- layout (twips) ---------------------------------------------------------

struct MoverLayoutInput {
  int32_t WindowWidth = 0, WindowHeight = 0;  // the room under the menu bar
  int32_t Cols = 1, Rows = 1;                 // the current lot's grave grid
  int32_t OnePixel = 15;                      // the smallest size drawn
};

struct MoverLayout {
  int32_t Gap = 200, ColumnGap = 400;
  // Directory panel: rows of DirPerRow DirThumbW x DirThumbH thumbnails
  // with their names.
  int32_t DirPerRow = 3;
  int32_t DirThumbW = 800, DirThumbH = 600;
  int32_t DirRows = 1, DirFrameWidth = 0, DirFrameHeight = 0;
  // Lot and grave slots: each thumbnail GraveW x GraveH.
  int32_t GraveW = 1, GraveH = 1;
  int32_t LotFrameWidth = 0, LotFrameHeight = 0, GrvFrameWidth = 0, GrvFrameHeight = 0;
  // Burial panel.
  int32_t BurialSlots = 0, ObitFrameWidth = 0, ObitFrameHeight = 0;
  // Marker map.
  int32_t MapWidth = 1, MapHeight = 1;
};
// Every size is at least one pixel and every count at least what fits; a
// lot of many rows on a small screen gets small slots, never negative ones.
MoverLayout ComputeMoverLayout(const MoverLayoutInput& in);

// The block map's size inside a square of side b for a block of x by y
// inches, keeping its proportions; 0 x 0 for a block without a size.
void BlockMapSize(int32_t b, double x, double y, int32_t& width, int32_t& height);

// --- pages ----------------------------------------------------------------

// A page of n items, perPage to a page, starting at the scroll bar's value
// (from 1): the first item (from 0), how many, and the scroll bar (hidden
// when everything fits, else its maximum and large change).
struct PageSlice {
  int32_t First = 0, Count = 0;
  bool ScrollShown = false;
  int32_t ScrollMax = 1, LargeChange = 1;
};
PageSlice ComputePage(int32_t n, int32_t perPage, int32_t value);

// A picture of the source folder: the name shown (without ".jpg") and the
// file's own name, as the folder spells it.
struct DirPicture {
  std::string Name, File;
};
// The ".jpg" files of a folder in any case, case-blind in name order; an
// unreadable folder gives none.
// error (when given): the listing's error number, 0 when the folder was read.
std::vector<DirPicture> ListDirPictures(const std::string& dir, int* error = nullptr);

// The burial-list nodes of a lot whose rows have the type "B", ordered as
// their numbers' texts ("12" before "3"); the walk is bounded.
std::vector<int32_t> ListLotBurials(int32_t lotRow);

// The grave-table row that labels grave g of the lot: the last row of the
// lot's burial list, in list order, whose grave range holds g and whose
// type is "B", "R" or empty; 0 when none.
int32_t GraveLabelRow(int32_t lotRow, const std::string& graveId);

// --- slot names -------------------------------------------------------------

std::string LotPicName(const std::string& lotId);                               // "L" + lot + ".jpg"
std::string GravePicName(const std::string& lotId, const std::string& grave);  // "G" + lot + "-" + grave + ".jpg"
std::string ObitPicName(const std::string& burialId);                           // "OBT" + id + ".jpg"

// --- filing -----------------------------------------------------------------

enum class FileOutcome { Filed, Nothing, Declined, Failed };

extern const char kOverlayQuestion[];
extern const char kNotInPictureDir[];
// The folder a picked file lies in; "" for a name without folder.
std::string FolderOf(const std::string& path);
// Whether two names are one file (resolved, links and case of an existing
// file followed); two missing files are one when their paths are.
bool SameFile(const std::string& a, const std::string& b);

// Copies the dragged picture onto a slot's file: nothing when both are one
// file; a vanished source, an existing target the user keeps, or a folder
// that cannot be written (made and cleared once, then tried again) is said
// and changes nothing. The old target is only replaced by a whole copy.
FileOutcome CopyPictureToSlot(const std::string& source, const std::string& target);

// The burial id of a grave-table row, asked for when the row has none:
// trimmed, underscores as blanks, refused when it cannot be part of a
// picture name, a question when another live row holds it in any case;
// then written into the row (table marked changed, the select table's
// copies refreshed). "" when nothing was written.
std::string AskBurialIdForRow(int32_t row);

// The mover's marker drop at (x, y) of the cemetery map: the lot there
// current, the nearest marker of its block within 12 inches takes a new
// picture named for the lot and grave under the point. A drag of a marker's
// own picture back onto that marker (same block and place) files nothing;
// a marker with a picture asks first. The name is found and the copy made
// before anything of the old picture changes; then the marker's first line
// at its place names the new picture and the old file is deleted by its
// exact name. Without a marker, name or copy the marker keeps its picture.
struct MarkerDrag {
  std::string Kind;    // "IMG", "GRV", "OBT", "MRK"
  std::string Source;  // full path of the picture dragged
  std::string Blkid;   // for "MRK": the dragged marker's block and place
  int32_t Xcd = -999, Ycd = -999;
};
FileOutcome DropOnMarker(render::HitResult& hit, const MarkerDrag& drag, float x, float y);

// "Delete Picture" on a file of PicDir (the confirmation is the window's):
// the file deleted by its exact name; a marker's picname cleared only once
// its file is gone. For the marker map give the selected marker's block and
// place, else an empty block. False after a message when nothing changed.
bool DeleteSlotPicture(const std::string& path, const std::string& blkid = "", int32_t xcd = 0, int32_t ycd = 0);

}  // namespace pictures
