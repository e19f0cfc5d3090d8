#pragma once
// What the marker window's commands do to the markers, the current lot and
// the selection, apart from its widgets. The window keeps one HitResult:
// its last located point (FindLotAtPoint, LocateGraveInLot) and its
// selected marker (SelMrk...), which each command here reads and sets and
// copies into the program-wide holder (render::KeepSelectedMarker).
//
// Every command on the selected marker writes the file of the marker's own
// block (SelMrkBlkid), whatever lot is current, so a marker selected in one
// block and a lot made current in another never moves or deletes a marker
// of the other block. Points are in the current cemetery's map units;
// places in whole inches of the marker's block, unturned.
#include <array>
#include <cstdint>
#include <string>

#include "render/drawing_state.h"
#include "render/request.h"

namespace pictures {

// The palette, top to bottom: the control, its label, the marker type it
// adds and the flag it adds it with.
struct PaletteEntry {
  const char* Control;
  const char* Label;
  const char* Type;
  const char* Flag;
};
constexpr int kPaletteItems = 7;
const std::array<PaletteEntry, kPaletteItems>& MarkerPalette();

// The messages of the commands.
extern const char kCrossBlockRefusal[];
extern const char kDeleteWithPicture[];

// A marker is selected (its places are not -999).
bool HasSelection(const render::HitResult& hit);
// Nothing selected: the four places -999, kept program-wide.
void Deselect(render::HitResult& hit);
// A place (x, y) in a block's own frame as the block is drawn: turned by
// the block's rotation, which is left in the drawing state as a drawing of
// the block leaves it.
render::MapPoint BlockPointAsDrawn(int32_t blockRow, int32_t x, int32_t y);
// The place (x, y) of a block on the cemetery map: turned with the block,
// offset by the block and its section, whole. False for an unknown block.
bool BlockPlaceOnMap(const std::string& blockId, int32_t x, int32_t y, int32_t& mapX, int32_t& mapY);
// The selection moved to (x, y) of its own block, its map place turned
// with the block; kept program-wide. The type, picture and flag stay.
void SelectAtPlace(render::HitResult& hit, int32_t x, int32_t y);
// Whether the selected marker's map place lies in the view (edges included).
bool SelectionInView(const render::HitResult& hit, double left, double top, double right, double bottom);

// A left release on the lot view: the lot at the point current, then the
// nearest marker of its block within 12 inches selected, or nothing.
// True when a marker is selected.
bool SelectMarkerAtPoint(render::HitResult& hit, float x, float y);
// A left release on a thumbnail: the lot at (x, y) of the record (the
// cemetery, section or block, in its own map units) current. True when a
// lot was found.
bool GoToLotAtPoint(render::HitResult& hit, int32_t record, float x, float y);

enum class DropOutcome { Nothing, Added, Moved, Refused };
// A palette item (index into MarkerPalette) dropped at (x, y): the lot
// there current, the marker appended to its block's file at the point (a
// snap item on the lot's corner in the point's quarter). The selection
// stays.
DropOutcome DropPaletteItem(render::HitResult& hit, int item, float x, float y);
// The drag box dropped at (x, y): the lot there current; into a lot of
// another block the move is refused with a message and the selection
// dropped; else the marker moves to the point, its picture renamed for the
// lot and grave there (MovePictureWithMarker).
DropOutcome DropSelectedMarker(render::HitResult& hit, float x, float y);
// The selected marker's picture after the marker moved into a grave of the
// current lot: copied to the next free name of that grave, the marker's
// line (only the moved one) given the new name, then the old file deleted
// by its exact name and both lots stamped. When no name is free, the copy
// fails or the line cannot be written, the marker keeps its picture (a
// message says so where nothing else has). True when renamed.
bool MovePictureWithMarker(render::HitResult& hit, const std::string& oldLotId);
// The selected marker moved by (dx, dy) inches of its block (a nudge, a
// small move). False with nothing selected.
bool MoveSelectedMarkerBy(render::HitResult& hit, int32_t dx, int32_t dy);
// The small move: the selected marker moved by (dx, dy) inches on the map.
// In a turned block the offset is turned back into the block's own frame,
// so the marker lands where it was dropped.
bool SmallMoveSelectedMarker(render::HitResult& hit, int32_t dx, int32_t dy);
// The selected marker aligned to the left (+ 18) or right (- 18) side of
// the grave column under its own place, y kept. False with nothing
// selected or no lot of its block under it.
bool AlignSelectedMarker(render::HitResult& hit, bool left);
// "Delete Marker": a marker with a picture asks first (No: nothing). The
// line goes, then its picture by its exact name when that is a picture
// name; the current lot stamped; nothing selected. True when deleted.
bool DeleteSelectedMarker(render::HitResult& hit);
// "Set for  retake": the selected marker's refpic becomes "RETAKE" when it
// is empty, else empty (a mass-load reference is cleared by the same
// toggle); its picture stays. False with nothing selected or not written.
bool ToggleRetake(render::HitResult& hit);
// The selected marker's type becomes the given one, in its own block's file;
// the drag box then shows the new symbol.
bool ChangeSelectedMarkerType(render::HitResult& hit, const std::string& type);
// "Delete Picture": the picture file deleted by its exact name first (a file
// that cannot be deleted leaves the line as it is, with a message), then
// the line's picname and refpic cleared in the marker's own block; the
// current lot stamped. No question is asked.
bool DeleteSelectedPicture(render::HitResult& hit);
// "Add/Update Picture " with the chosen file (an absolute path; "" when the
// dialog was cancelled: nothing happens). A file that holds no picture says
// "Invalid picture selected."; PicSourceDir becomes the file's folder; a
// marker with a picture asks before replacing it. The file is copied to the
// next free marker name of the last located grave, checked, the old picture
// deleted by its exact name, then the line given the new name with its
// refpic cleared; on any failure the marker keeps its picture and file and
// a message says why. True when attached.
bool AttachPictureToSelection(render::HitResult& hit, const std::string& chosen);
extern const char kReplacePictureQuestion[];

// "Clear Marker Ref Files": every marker of the current lot's block loses
// its refpic, except those flagged "RETAKE".
bool ClearCurrentBlockRefs();

// Developer mode's quick add: the lot at (x, y) current, a "STONE" at the
// point in its block (the block's turn undone).
bool QuickAddStone(render::HitResult& hit, float x, float y);

// The small move of a release inside the drag box: the offset from the
// grab point in pixels to inches of the view, whole.
int32_t PixelsToInches(double pixels, double scaleSize, double sizePx);

}  // namespace pictures
