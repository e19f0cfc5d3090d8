#pragma once
// The grave markers of a block (stones, plaques, trees, monuments ...) on
// the map, from the block's marker file in the work folder, which the marker
// window and the picture mover write: WorkDir + "/mrk-" + block id + ".TXT",
// one marker a line, comma-separated: kind, picture file name, the centre's
// x and y in map units from the block's top-left corner, the picture
// reference ("RETAKE" when a new photograph is wanted); later fields are not
// read here. A block without a file has no markers.
//
// Markers are drawn inside a drawing (render/drawmap.h) through the turned
// primitives on its surface in its current scale (map units), so they turn
// with their block.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "render/request.h"

namespace render {

// Keeps the files a drawing reads again and again from their first read to
// the end of the drawing: each block's marker file, the picture folder's
// names and the state of each picture record's file. DrawMap holds one for
// the whole walk, a preview page one for all its tiles; scopes nest.
// Outside a scope every read goes to the disk, so a search after a marker
// file changed finds the change.
class DrawingFileScope {
 public:
  DrawingFileScope();
  ~DrawingFileScope();
  DrawingFileScope(const DrawingFileScope&) = delete;
  DrawingFileScope& operator=(const DrawingFileScope&) = delete;

 private:
  // The work folder is looked at once for the names of all its files.
  platform::files::ResolveRound round_;
};

// MarkerFileName = the marker file of the block id.
void SetMarkerFileName(const std::string& blockId);

// The lines of the block's marker file; false when the block has none (no
// file, an id that cannot be part of a file name, a file that cannot be read).
bool ReadMarkerLines(const std::string& blockId, std::vector<std::string>& lines);
// The same lines without a copy (core::KeptMarkerLines, or the drawing's
// own when a DrawingFileScope is open); null when the block has none.
std::shared_ptr<const std::vector<std::string>> MarkerLinesOf(const std::string& blockId);

// Draws the markers of a BLK record whose top-left corner is at (x, y):
// each in black, or in red on screen when it has a picture, 2 pixels wide,
// then its retake mark, its reference text (developer mode) and its ring
// (MarkerPicRings), as the drawing's request asks. Nothing in web map mode.
// The pen is left black, 1 wide.
void DrawBlockMarkers(int32_t block, float x, float y);

// The symbol of a marker kind centred on (x, y), in the current pen (the
// filled ones in the fill colour): TREE, MONU, LMARKR, SQMRK, STONE, PLAQ;
// nothing for any other kind.
void DrawMarkerSymbol(std::string_view kind, float x, float y);

// A ring about one marker: red when it has a picture, else blue.
void DrawMarkerPicRing(std::string_view picname, float x, float y);

// The marker of the current block (CurBlk) nearest to (x, y), a point in
// the current cemetery's coordinates: its distance in whole map units, and
// the SelMrk results of hit set; -99 when none lies within 12 map units or
// the block has no marker file (the results are then left as they were). Of
// markers at the same distance the first in the file wins. The block's turn
// is left in Drawing() as GetRotation leaves it.
int32_t FindNearestMarker(float x, float y, HitResult& hit);

// The program-wide selected marker (core::RecordEdits().SelMrk) made the one
// a window's hit test found: each window calls it after a marker was found.
void KeepSelectedMarker(const HitResult& hit);

// CollectPicSet (core/markerpics.h) for the drawing: inside a
// DrawingFileScope the picture folder is listed once for all calls.
int CollectDrawingPicSet(const std::string& key, std::vector<std::string>& collection);

}  // namespace render
