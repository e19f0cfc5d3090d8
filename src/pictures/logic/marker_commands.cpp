/*
 * Carries out the marker window's commands on one render::HitResult. Each command locates a lot or
 * marker through the render hit tests, makes that lot current, and edits the marker file of the
 * selection's own block through core calls. It then copies the changed selection to the
 * program-wide holder with KeepSelectedMarker. The selection is held in the SelMrk place fields,
 * with -999 meaning none, and HasSelection guards the commands on it. When a picture is replaced
 * or renamed, the new file is copied and checked before the line is rewritten, and the old file is
 * deleted only after that. Map places of the selection come from block places: turned with the
 * block's rotation, then offset by the block and its section.
 */
#include "pictures/logic/marker_commands.h"

#include <cmath>

#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/searchset.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/hittest.h"
#include "render/markers.h"
#include "render/rotation.h"

namespace pictures {
namespace pf = platform::files;

// Shown by DropSelectedMarker when the lot under the drop belongs to another block than the
// selected marker.
const char kCrossBlockRefusal[] =
    "You tried to drag a marker from one block to another.\r\n"
    "That is illegal.  To do that you must delete the \r\n"
    "and add a new one in the new block.";
// Asked by DeleteSelectedMarker only when the marker names a picture; any answer but Yes cancels
// the delete.
const char kDeleteWithPicture[] =
    "Marker has an attached file.\r\n"
    "Do you still want to delete it?\r\n"
    "If so, the picture will be deleted also.";

// Asked by AttachPictureToSelection when the marker already names a picture; any answer but Yes
// leaves marker and files untouched.
const char kReplacePictureQuestion[] =
    "Marker already has an attached picture.\r\n"
    "Do you want to change it?";

// Built once on first call and shared; DropPaletteItem indexes it by palette position, so the
// order must follow the palette's controls. Both lot marker entries add LMARKR, and only the snap
// entry carries the SNAP flag.
const std::array<PaletteEntry, kPaletteItems>& MarkerPalette() {
  static const std::array<PaletteEntry, kPaletteItems> palette = {{
      {"picNewStone", "Head Stone", "STONE", ""},
      {"picNewTree", "Tree", "TREE", ""},
      {"picNewLotMarkRd", "Lot Marker  (Free Style) ", "LMARKR", ""},
      {"picNewLotMarkSnap", "Lot Marker (Snap to Corner)", "LMARKR", "SNAP"},
      {"picNewPlaque", "Plaque", "PLAQ", ""},
      {"picNewMonu", "Monument", "MONU", ""},
      {"picNewMrkSqu", "Lot Marker (Square)", "SQMRK", ""},
  }};
  return palette;
}

namespace {

using render::Rcd;
// Row 0, negative rows and rows past the end of StrucIds all give an empty id, so an unknown row
// reads as no record.
std::string Id(int32_t row) {
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < ids.size() ? ids[size_t(row)] : std::string();
}

// The lot at a point of the current cemetery made current; 0 when there is
// none.
int32_t MakeLotAtPointCurrent(render::HitResult& hit, float x, float y) {
  // FindLotAtPoint also fills hit with the located point that callers read next (HitX, HitY, the
  // grave, the quadrant); the current record changes only when a lot is found.
  const int32_t lot = render::FindLotAtPoint(core::StructureModel().CurCem, 0, x, y, hit);
  if (lot > 0) core::SetCurrentRcd(lot);
  return lot;
}

}  // namespace

// Only the block places are tested, so a selection whose map place could not be worked out (map
// places -999) still counts as selected.
bool HasSelection(const render::HitResult& hit) { return hit.SelMrkXcd != -999 || hit.SelMrkYcd != -999; }

void Deselect(render::HitResult& hit) {
  // Only the four places are reset; type, block and picture fields keep their old values and are
  // ignored while the places say nothing is selected.
  hit.SelMrkXcd = hit.SelMrkYcd = hit.SelMrkMapX = hit.SelMrkMapY = -999;
  render::KeepSelectedMarker(hit);
}

render::MapPoint BlockPointAsDrawn(int32_t blockRow, int32_t x, int32_t y) {
  render::MapPoint p{float(x), float(y)};
  render::DrawingState& d = render::Drawing();
  // GetRotation leaves the angle and centre in the drawing state; RotatePoint is given only the
  // angle, and the point is turned only when GetRotation reports nonzero.
  if (core::GetRotation(blockRow, d.RotationAngle, d.RotationCenter.x, d.RotationCenter.y) != 0)
    p = render::RotatePoint(p.x, p.y, d.RotationAngle);
  return p;
}

bool BlockPlaceOnMap(const std::string& blockId, int32_t x, int32_t y, int32_t& mapX, int32_t& mapY) {
  // An empty id skips the lookup and uses row 0; when Rcd finds no record, false is returned and
  // mapX and mapY are left untouched.
  const int32_t block = blockId.empty() ? 0 : core::FindStrucRcd(blockId, "BLK");
  const core::StrucRcd* bk = Rcd(block);
  if (!bk) return false;
  const render::MapPoint p = BlockPointAsDrawn(block, x, y);
  // Block origin plus section origin, rounded half to even: a turned point (10.4, 20.5) in a block
  // at (100, 200) of a section at (1000, 2000) gives 1110.4 -> 1110 and 2220.5 -> 2220.
  double ox = bk->Xcoord, oy = bk->Ycoord;
  // A block without an owner record is placed by its own coordinates alone.
  if (const core::StrucRcd* sec = Rcd(core::StrucOwner(block))) {
    ox += sec->Xcoord;
    oy += sec->Ycoord;
  }
  mapX = core::RoundHalfEven32(p.x + ox);
  mapY = core::RoundHalfEven32(p.y + oy);
  return true;
}

void SelectAtPlace(render::HitResult& hit, int32_t x, int32_t y) {
  // The block places are set first, so the selection moves even for an unknown block; only its map
  // places then become -999.
  hit.SelMrkXcd = x;
  hit.SelMrkYcd = y;
  if (!BlockPlaceOnMap(hit.SelMrkBlkid, x, y, hit.SelMrkMapX, hit.SelMrkMapY)) hit.SelMrkMapX = hit.SelMrkMapY = -999;
  render::KeepSelectedMarker(hit);
}

bool SelectionInView(const render::HitResult& hit, double left, double top, double right, double bottom) {
  if (!HasSelection(hit)) return false;
  // Edges count as inside; nothing matches unless left <= right and top <= bottom.
  return hit.SelMrkMapX >= left && hit.SelMrkMapX <= right && hit.SelMrkMapY >= top && hit.SelMrkMapY <= bottom;
}

bool SelectMarkerAtPoint(render::HitResult& hit, float x, float y) {
  // The lot becomes current before the marker search and stays current even when no marker is
  // found.
  MakeLotAtPointCurrent(hit, x, y);
  // -99 means no marker was found: the old selection is dropped rather than kept.
  if (render::FindNearestMarker(x, y, hit) == -99) {
    Deselect(hit);
    return false;
  }
  render::KeepSelectedMarker(hit);
  return true;
}

bool GoToLotAtPoint(render::HitResult& hit, int32_t record, float x, float y) {
  // An unknown record is refused before any hit test; only a lot row above 0 becomes current.
  if (!Rcd(record)) return false;
  const int32_t lot = render::FindLotAtPoint(record, 0, x, y, hit);
  if (lot <= 0) return false;
  core::SetCurrentRcd(lot);
  return true;
}

DropOutcome DropPaletteItem(render::HitResult& hit, int item, float x, float y) {
  // An index outside 0..6 or a point in no lot adds nothing.
  if (item < 0 || item >= kPaletteItems) return DropOutcome::Nothing;
  if (MakeLotAtPointCurrent(hit, x, y) <= 0) return DropOutcome::Nothing;
  const PaletteEntry& e = MarkerPalette()[size_t(item)];
  // AddMarkerRcd is given no block, so the lot made current just before decides the file;
  // HitQuadrant lets the SNAP entry take the corner in the point's quarter.
  return core::AddMarkerRcd(e.Type, hit.HitX, hit.HitY, e.Flag, hit.HitQuadrant) ? DropOutcome::Added
                                                                                  : DropOutcome::Nothing;
}

DropOutcome DropSelectedMarker(render::HitResult& hit, float x, float y) {
  // Read before the drop changes the current lot, because the picture rename needs the lot the
  // marker left.
  const std::string oldLotId = Id(core::StructureModel().CurLot);
  if (MakeLotAtPointCurrent(hit, x, y) <= 0 || !HasSelection(hit)) return DropOutcome::Nothing;
  // The block of the lot under the drop is compared with the selection's own block; on a mismatch
  // the whole selection is dropped.
  if (Id(core::StructureModel().CurBlk) != hit.SelMrkBlkid) {
    platform::MsgBox(kCrossBlockRefusal);
    Deselect(hit);
    return DropOutcome::Refused;
  }
  // The located place in the block's own inches, copied before MoveMarker and SelectAtPlace use
  // the selection.
  const int32_t nx = hit.HitX, ny = hit.HitY;
  // New place first, old place second; the selection still holds the old place at this point.
  if (!core::MoveMarker(hit.SelMrkBlkid, nx, ny, hit.SelMrkXcd, hit.SelMrkYcd)) return DropOutcome::Nothing;
  // The moved marker is the one at its new place, whatever other marker
  // lies there too: selected directly, not searched for.
  SelectAtPlace(hit, nx, ny);
  // Only a marker with a picture name is renamed; a failed rename still reports Moved, since the
  // line has already moved.
  if (!hit.SelMrkPicname.empty()) MovePictureWithMarker(hit, oldLotId);
  return DropOutcome::Moved;
}

bool MovePictureWithMarker(render::HitResult& hit, const std::string& oldLotId) {
  // Copied because SelMrkPicname is overwritten at the end.
  const std::string old = hit.SelMrkPicname;
  // A name that can be no file of the picture folder is left as it is.
  if (!core::PictureNameOk(old)) return false;
  const std::string lotId = Id(core::StructureModel().CurLot);
  // Built from the current lot (the drop's lot) and HitGraveId, the grave located by the drop.
  const std::string name = core::NextMarkerPicName("MRK" + lotId + "-" + hit.HitGraveId);
  if (name.empty()) return false;  // all nine taken: said already
  const std::string& dir = core::Options().PicDir;
  const std::string target = pf::JoinPath(dir, name);
  // A nonzero result and a missing target both count as failure; nothing has been changed yet at
  // that point.
  if (core::CopyFileStamped(pf::JoinPath(dir, old), target) != 0 || !pf::IsFile(target)) {
    platform::MsgBox("The picture " + old + " could not be copied to " + name + ".\r\nThe marker keeps its picture.");
    return false;
  }
  // The new lot is stamped as soon as its folder gains the copy.
  core::StampLotUpdate(lotId);
  // Only the moved marker's line takes the new name: another marker at the
  // same place keeps its own.
  bool renamed = false;
  // The rewrite works on the selection's block file; the two texts are its messages for a missing
  // file and for an unwritten one.
  const bool written = core::RewriteMarkerFile(
      hit.SelMrkBlkid, "Missing Marker index file - move not done", "Marker index file not written - move not done",
      [&](std::string& line) {
        // After the first match every later line passes unchanged, so a second marker with the
        // same place and picture keeps its name.
        if (renamed) return true;
        std::vector<std::string> f = core::SplitMarkerLine(line);
        // A line matches by the marker's new place (already set by SelectAtPlace) and its old
        // picture name; field 1 is the picname.
        if (!core::MarkerLineAt(f, hit.SelMrkXcd, hit.SelMrkYcd) || f[1] != old) return true;
        renamed = true;
        f[1] = name;
        // The line is written back as its first six fields, comma-joined.
        line = f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[5];
        return true;
      });
  // On either failure the copy is removed and the old file stays; a missing or unwritten file has
  // already been reported by the rewrite, and only the no-match case is reported here.
  if (!written || !renamed) {
    core::DeletePicture(name);
    if (written) platform::MsgBox("The marker was not found again.\r\nThe marker keeps its picture " + old + ".");
    return false;
  }
  // The old file is deleted only after the line names the new one; the old lot is stamped because
  // its folder lost a file.
  core::DeletePicture(old);
  core::StampLotUpdate(oldLotId);
  hit.SelMrkPicname = name;
  render::KeepSelectedMarker(hit);
  return true;
}

// No lot or block bounds are checked here; MoveMarker alone decides whether the move is accepted.
bool MoveSelectedMarkerBy(render::HitResult& hit, int32_t dx, int32_t dy) {
  if (!HasSelection(hit)) return false;
  const int32_t nx = hit.SelMrkXcd + dx, ny = hit.SelMrkYcd + dy;
  if (!core::MoveMarker(hit.SelMrkBlkid, nx, ny, hit.SelMrkXcd, hit.SelMrkYcd)) return false;
  SelectAtPlace(hit, nx, ny);
  return true;
}

bool SmallMoveSelectedMarker(render::HitResult& hit, int32_t dx, int32_t dy) {
  if (!HasSelection(hit)) return false;
  const int32_t block = core::FindStrucRcd(hit.SelMrkBlkid, "BLK");
  double angle = 0;
  float cx = 0, cy = 0;
  // In an unturned or unknown block, map inches and block inches coincide, so the offset is used
  // as given.
  if (block > 0 && core::GetRotation(block, angle, cx, cy) != 0) {
    // The drop point on the map taken back into the block, its turn undone.
    render::HitResult probe = hit;
    const int32_t lot = render::FindLotAtPoint(core::StructureModel().CurCem, 0, float(hit.SelMrkMapX + dx),
                                               float(hit.SelMrkMapY + dy), probe);
    // Only a lot of the selection's own block is used; otherwise the map offset is applied
    // unturned.
    if (lot > 0 && Id(core::StrucOwner(lot)) == hit.SelMrkBlkid)
      return MoveSelectedMarkerBy(hit, probe.HitX - hit.SelMrkXcd, probe.HitY - hit.SelMrkYcd);
  }
  return MoveSelectedMarkerBy(hit, dx, dy);
}

bool AlignSelectedMarker(render::HitResult& hit, bool left) {
  if (!HasSelection(hit)) return false;
  const core::StructureModelState& m = core::StructureModel();
  // The grave column under the marker itself, not under the last point
  // located (which a thumbnail click may have put into another lot).
  render::HitResult probe = hit;
  // The search starts from the marker's own map place, as SelMrkMapX/Y were set by SelectAtPlace.
  const int32_t lot = render::FindLotAtPoint(m.CurCem, 0, float(hit.SelMrkMapX), float(hit.SelMrkMapY), probe);
  const core::StrucRcd* rc = Rcd(lot);
  if (!rc || Id(core::StrucOwner(lot)) != hit.SelMrkBlkid) return false;
  // LoadLotGraves fills the shared grid for the marker's lot; w is copied before the current lot
  // is loaded again over the same grid.
  core::LoadLotGraves(lot);
  const double w = m.LotGraveGrid.CellWidth, c = probe.HitGraveCol, x = rc->Xcoord;
  core::LoadLotGraves(m.CurLot);
  // Column c spans x + c*w to x + (c+1)*w: with x 100, w 48 and column 1, left gives floor(166) =
  // 166 and right floor(178) = 178.
  const int32_t nx = int32_t(std::floor(left ? x + c * w + 18 : x + (c + 1) * w - 18));
  return MoveSelectedMarkerBy(hit, nx - hit.SelMrkXcd, 0);
}

bool DeleteSelectedMarker(render::HitResult& hit) {
  if (!HasSelection(hit)) return false;
  const std::string picture = hit.SelMrkPicname;
  // The question is asked only for a marker with a picture name.
  if (!picture.empty() && platform::AskBeforeDestroying(kDeleteWithPicture) != platform::MsgResult::Yes)
    return false;
  if (!core::DeleteMarker(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd)) return false;
  // The line first, then its picture, by its exact name only.
  if (!picture.empty() && core::PictureNameOk(picture)) core::DeletePicture(picture);
  // The current lot is stamped even when there was no picture.
  core::StampLotUpdate(Id(core::StructureModel().CurLot));
  hit.SelMrkPicname.clear();
  Deselect(hit);
  return true;
}

bool ToggleRetake(render::HitResult& hit) {
  if (!HasSelection(hit)) return false;
  // Any non-empty refpic, RETAKE or a mass-load reference, becomes empty; only an empty one
  // becomes RETAKE.
  const std::string refpic = hit.SelMrkRefpic.empty() ? "RETAKE" : "";
  // The current picname is passed unchanged, so only the refpic changes.
  if (!core::UpdateMarkerPicname(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd, hit.SelMrkPicname, refpic))
    return false;
  hit.SelMrkRefpic = refpic;
  render::KeepSelectedMarker(hit);
  return true;
}

bool ChangeSelectedMarkerType(render::HitResult& hit, const std::string& type) {
  if (!HasSelection(hit)) return false;
  if (!core::UpdateMarkerType(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd, type)) return false;
  // The selection takes the type only after the file accepted it, so the drag box shows what the
  // file holds.
  hit.SelMrkTyp = type;
  render::KeepSelectedMarker(hit);
  return true;
}

bool DeleteSelectedPicture(render::HitResult& hit) {
  if (!HasSelection(hit)) return false;
  const std::string picture = hit.SelMrkPicname;
  // The file goes first, by its exact name; one that stays keeps its line,
  // so no marker is left pointing nowhere while the file lingers.
  if (!picture.empty() && core::PictureNameOk(picture)) {
    const std::string path = pf::JoinPath(core::Options().PicDir, picture);
    // A file already absent is no error and the line is still cleared; a nonzero result or a file
    // still present after deletion stops here.
    if (pf::IsFile(path) && (core::DeletePicture(picture) != 0 || pf::IsFile(path))) {
      platform::MsgBox("The picture " + picture + " could not be deleted.\r\nThe marker keeps its picture.");
      return false;
    }
    // Stamped only when a valid name was handled.
    core::StampLotUpdate(Id(core::StructureModel().CurLot));
  }
  // Clears both picname and refpic in the selection's block file.
  if (!core::UpdateMarkerPicname(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd, "", "")) return false;
  hit.SelMrkPicname.clear();
  hit.SelMrkRefpic.clear();
  render::KeepSelectedMarker(hit);
  return true;
}

bool AttachPictureToSelection(render::HitResult& hit, const std::string& chosen) {
  if (chosen.empty() || !HasSelection(hit)) return false;
  if (!core::IsPictureFile(chosen)) {
    platform::MsgBox(core::InvalidPictureMessage(chosen));
    return false;
  }
  // Set once the file is a valid picture, even if the replace question is then declined.
  core::Options().PicSourceDir = pf::ParentDir(chosen);
  const std::string old = hit.SelMrkPicname;
  if (!old.empty() && platform::AskBeforeDestroying(kReplacePictureQuestion) != platform::MsgResult::Yes)
    return false;
  const std::string lotId = Id(core::StructureModel().CurLot);
  // Named after the current lot and the last located grave, not after the marker's place.
  const std::string name = core::NextMarkerPicName("MRK" + lotId + "-" + hit.HitGraveId);
  if (name.empty()) return false;  // all nine taken: said already
  const std::string target = pf::JoinPath(core::Options().PicDir, name);
  if (core::CopyFileStamped(chosen, target) != 0 || !pf::IsFile(target)) {
    platform::MsgBox("The picture could not be copied to " + name + ".\r\nThe marker keeps its picture.");
    return false;
  }
  core::StampLotUpdate(lotId);
  // If the line cannot be written, the new copy is removed and the old picture stays named.
  if (!core::UpdateMarkerPicname(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd, name, "")) {
    core::DeletePicture(name);
    return false;
  }
  // The old file goes only once the line names the new one.
  if (!old.empty() && old != name && core::PictureNameOk(old)) {
    core::DeletePicture(old);
    core::StampLotUpdate(lotId);
  }
  hit.SelMrkPicname = name;
  // Cleared because the line was written with an empty refpic.
  hit.SelMrkRefpic.clear();
  render::KeepSelectedMarker(hit);
  return true;
}

bool ClearCurrentBlockRefs() {
  const std::string block = Id(core::StructureModel().CurBlk);
  // With no current block, false is returned without touching any file.
  if (block.empty()) return false;
  return core::ClrMarkerRef(block);
}

bool QuickAddStone(render::HitResult& hit, float x, float y) {
  if (MakeLotAtPointCurrent(hit, x, y) <= 0) return false;
  // Called without a quadrant, unlike DropPaletteItem, and with no flag.
  return core::AddMarkerRcd("STONE", hit.HitX, hit.HitY, "");
}

int32_t PixelsToInches(double pixels, double scaleSize, double sizePx) {
  // A size of zero, a negative size or NaN gives 0 instead of dividing; 30 pixels at scaleSize 600
  // over 900 pixels gives 20 inches.
  if (!(sizePx > 0)) return 0;
  return core::RoundHalfEven32(pixels * scaleSize / sizePx);
}

}  // namespace pictures
