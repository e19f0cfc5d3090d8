/*
 * Computes the pan window's layout, default zoom, locator sizes, view centre and point conversion,
 * and decides what the picture pop-up offers and what one find step does. It never touches a
 * widget. Each function reads the shared core::StructureModel() rows of the current cemetery,
 * section, block and lot, and checks a row before indexing StrucRcds. PanViewCentre and
 * PointInCurrentLot walk the same path in opposite directions: one rotates by the block's turn and
 * then adds the section and block offsets, the other takes the offsets off and then undoes the
 * turn. Both rotate by the angle that core::GetRotation leaves in render::Drawing().
 */
#include "panwindow/logic/pan_logic.h"

#include <algorithm>

#include "core/findengine.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "render/drawing_state.h"
#include "render/rotation.h"

namespace panwindow {

namespace {
// Rounds a positive value with core::RoundHalfEven32 and turns zero, negatives and NaN into 0,
// because NaN fails v > 0; e.g. 15000 * 0.2 gives 3000 and -5 gives 0.
int32_t NonNegative(double v) { return v > 0 ? core::RoundHalfEven32(v) : 0; }

// Row 0 is never a record: only 1 up to size - 1 index StrucRcds, so a current row of 0 or -1
// counts as none.
bool ValidRow(int32_t row) {
  return row > 0 && size_t(row) < core::StructureModel().StrucRcds.size();
}

// A picture offered only under a safe name of a file that exists.
bool PictureExists(const std::string& name) {
  // The name is checked before it is joined to PicDir, so a name that IsSafeName rejects never
  // reaches the file test.
  return platform::files::IsSafeName(name) && platform::files::IsFile(core::Options().PicDir + "/" + name);
}

// The first file of a picture set whose key is a safe name; "" for none.
std::string FirstOfSet(const std::string& key) {
  // The key is checked first because callers build it from ids; a set that CollectPicSet reports
  // as empty or as a count of 0 or less gives "", and only the set's first file is offered, and
  // only if it exists.
  if (!platform::files::IsSafeName(key)) return "";
  std::vector<std::string> set;
  if (core::CollectPicSet(key, set) <= 0 || set.empty()) return "";
  return PictureExists(set.front()) ? set.front() : "";
}
}  // namespace

// Example with width 15000, height 10000 and lblMaplocHeight 300: locators at most 3000 x 2500,
// frame 3200 wide at left 11800, main map 9300 high, frame 9000 high, h 8700, section caption at
// 3171, block caption at 6042, main map 11700 wide; lblCemTop keeps its default of 300.
PanLayout ArrangePanWindow(int32_t width, int32_t height, int32_t lblMaplocHeight, int32_t picPanLeft,
                           int32_t picPanTop) {
  PanLayout l;
  l.Width = std::max(0, width);
  l.Height = std::max(0, height);
  l.LocatorMaxWidth = NonNegative(l.Width * 0.2);
  l.LocatorMaxHeight = NonNegative(l.Height * 0.25);
  l.frmLocWidth = l.LocatorMaxWidth + 200;
  l.picPanLeft = picPanLeft;
  l.picPanTop = picPanTop;
  l.picPanHeight = NonNegative(l.Height * 0.93);
  l.frmLocHeight = std::max(0, l.picPanHeight - lblMaplocHeight);
  l.frmLocLeft = std::max(0, l.Width - l.frmLocWidth);
  l.frmLocTop = lblMaplocHeight;
  l.lblMaplocLeft = l.frmLocLeft;
  l.lblMaplocWidth = l.frmLocWidth;
  const double h = std::max(0.0, double(l.frmLocHeight) - 300);  // a frame too small keeps the captions in order
  // The section and block captions split the frame below its first 300 twips at one and two
  // thirds; a frame of 300 twips or less makes h 0 and puts both at 300, level with the cemetery
  // caption.
  l.lblSecTop = NonNegative(h * 0.33 + 300);
  l.lblBlkTop = NonNegative(h * 0.66 + 300);
  // The main map takes the width left of the locator frame less a 100-twip gap; when the frame is
  // as wide as the window, the width is clamped to 0.
  l.picPanWidth = std::max(0, l.frmLocLeft - l.picPanLeft - 100);
  return l;
}

int32_t DefaultPanZoom(const std::string& siteKind, int32_t cellWidth) {
  // The campground test comes first, so a campground gets 5000 whatever its cells are; otherwise
  // cellWidth 39 gives 200 and 40 gives 600.
  if (siteKind == "CAMPGROUND") return 5000;
  return cellWidth < 40 ? 200 : 600;
}

int32_t DefaultPanZoomForCurrentLot() {
  core::StructureModelState& m = core::StructureModel();
  // LoadLotGraves refreshes LotGraveGrid for the current lot; without a valid lot, the grid left
  // by the last load decides.
  if (ValidRow(m.CurLot)) core::LoadLotGraves(m.CurLot);
  return DefaultPanZoom(core::Options().SiteKind, m.LotGraveGrid.CellWidth);
}

LocatorSize LocatorSizeOf(int32_t maxWidth, int32_t maxHeight, double xSize, double ySize) {
  LocatorSize s;
  // The negated comparisons also reject NaN sizes; a rejected size stays all zero with Shown
  // false.
  if (!(xSize > 0) || !(ySize > 0) || maxWidth <= 0 || maxHeight <= 0) return s;
  // The width is the smaller of the box width and the width the box height allows at the record's
  // aspect, and the height follows from it: a 3000 x 2500 box with a 400 x 200 record gives 3000 x
  // 1500, and with a 200 x 400 record min(3000, 1250) gives 1250 x 2500.
  const double w = std::min<double>(maxWidth, maxHeight * xSize / ySize);
  s.Width = NonNegative(w);
  s.Height = NonNegative(w * ySize / xSize);
  // Rounding can bring a tiny side to 0, which hides the locator as well.
  s.Shown = s.Width > 0 && s.Height > 0;
  return s;
}

bool PanViewCentre(int32_t& cx, int32_t& cy) {
  const core::StructureModelState& m = core::StructureModel();
  if (!ValidRow(m.CurLot)) return false;
  const core::StrucRcd& lot = m.StrucRcds[size_t(m.CurLot)];
  // The lot's centre in its block's own coordinates, before any turn.
  float x = lot.Xcoord + lot.XSize / 2, y = lot.Ycoord + lot.YSize / 2;
  render::DrawingState& d = render::Drawing();
  // The rotation is applied only when the block is valid and GetRotation returns nonzero.
  if (ValidRow(m.CurBlk) && core::GetRotation(m.CurBlk, d.RotationAngle, d.RotationCenter.x, d.RotationCenter.y) != 0) {
    const render::MapPoint p = render::RotatePoint(x, y, d.RotationAngle);
    x = p.x;
    y = p.y;
  }
  // The section and block offsets are summed in double and rounded only once, with the lot's
  // centre.
  double ox = 0, oy = 0;
  for (int32_t r : {m.CurBlk, m.CurSec}) {
    if (!ValidRow(r)) continue;
    ox += m.StrucRcds[size_t(r)].Xcoord;
    oy += m.StrucRcds[size_t(r)].Ycoord;
  }
  cx = core::RoundHalfEven32(x + ox);
  cy = core::RoundHalfEven32(y + oy);
  return true;
}

bool PointInCurrentLot(float x, float y, float& dx, float& dy) {
  const core::StructureModelState& m = core::StructureModel();
  if (!ValidRow(m.CurLot)) return false;
  // The offsets come off before the turn is undone with the negated angle, the reverse of
  // PanViewCentre's order.
  for (int32_t r : {m.CurSec, m.CurBlk}) {
    if (!ValidRow(r)) continue;
    x -= m.StrucRcds[size_t(r)].Xcoord;
    y -= m.StrucRcds[size_t(r)].Ycoord;
  }
  render::DrawingState& d = render::Drawing();
  if (ValidRow(m.CurBlk) && core::GetRotation(m.CurBlk, d.RotationAngle, d.RotationCenter.x, d.RotationCenter.y) != 0) {
    const render::MapPoint p = render::RotatePoint(x, y, -d.RotationAngle);
    x = p.x;
    y = p.y;
  }
  // dx and dy are measured from the lot's Xcoord, Ycoord corner, not from its centre.
  dx = x - m.StrucRcds[size_t(m.CurLot)].Xcoord;
  dy = y - m.StrucRcds[size_t(m.CurLot)].Ycoord;
  return true;
}

PanPopupItems ComputePanPopup(int32_t markerDistance, const render::HitResult& hit,
                              const render::GraveLineRows& rows) {
  PanPopupItems p;
  const core::StructureModelState& m = core::StructureModel();
  // A marker right under the click (distance 0) is taken too: only -99 means none.
  if (markerDistance != -99 && !hit.SelMrkPicname.empty()) {
    p.MarkerPic = hit.SelMrkPicname;
    // The marker's name is kept even when its file is missing; only Marker says whether it can be
    // shown.
    p.Marker = PictureExists(p.MarkerPic);
  }
  const core::TableGrid* grv = core::Tables().GrvGrid;
  const int32_t idCol = core::Tables().GrvCols.BurialId;
  if (hit.HitGraveLine > 0 && hit.HitGraveLine < int32_t(rows[0].size()) && hit.HitGrave >= 0 &&
      hit.HitGrave < int32_t(rows.size()) && grv) {
    // rows maps a grave and name line to a row of the burial grid; the BurialId column of that row
    // names the set "OBT<id>".
    const int32_t row = rows[size_t(hit.HitGrave)][size_t(hit.HitGraveLine)];
    if (row > 0 && row < grv->Rows() && idCol > 0 && idCol < grv->Cols()) {
      const std::string& id = grv->Text(row, idCol);
      if (!id.empty()) {
        p.BurialPic = FirstOfSet("OBT" + id);
        p.Burial = !p.BurialPic.empty();
      }
    }
  }
  // LotPic is set to "L<id>.jpg" even when no set file is found; Lot stays false in that case.
  if (ValidRow(m.CurLot) && size_t(m.CurLot) < m.StrucIds.size()) {
    const std::string key = "L" + m.StrucIds[size_t(m.CurLot)];
    p.LotPic = key + ".jpg";
    const std::string first = FirstOfSet(key);
    if (!first.empty()) p.LotPic = first;
    p.Lot = !first.empty();
  }
  return p;
}

bool PanFindStep(core::FindRequest& request, int32_t nextLot, int32_t& hilite) {
  // hilite is reset first, so every return, the cancelled one included, leaves -1 unless a hit
  // sets it.
  hilite = -1;
  // A cancelled find returns here before request is changed.
  if (core::Finds().FindResult == "Cancel") return false;
  request.NextLot = nextLot;
  if (core::FindNextInLots(request)) {
    core::SetCurrentRcd(request.LotIndex);
    const core::TableGrid* grv = core::Tables().GrvGrid;
    // Column 1 of the hit's burial row, read with core::Val, is the record number to highlight; a
    // row outside the grid or a grid of one column leaves -1.
    if (grv && request.Row > 0 && request.Row < grv->Rows() && grv->Cols() > 1)
      hilite = int32_t(core::Val(grv->Text(request.Row, 1)));
  }
  // Returns true also when FindNextInLots found nothing, so the caller redraws in both cases.
  return true;
}

}  // namespace panwindow
