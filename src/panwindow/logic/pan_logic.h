#pragma once
// The pan window's arithmetic and decisions apart from its widgets: the
// layout in twips, the default zoom, the locator sizes, the centre of the
// view, what the picture pop-up offers after a right click, and one find
// step lot by lot. Sizes are 32-bit: twips of a wide screen pass 32,767.
#include <cstdint>
#include <string>

#include "core/find_state.h"
#include "render/request.h"

namespace panwindow {

// The zoom slider: its value is the view height in map units; the left end
// ("+") is the closest view.
constexpr int32_t kPanZoomMin = 50, kPanZoomMax = 10000, kPanZoomSmallStep = 50, kPanZoomLargeStep = 500;

struct PanLayout {
  int32_t Width = 0, Height = 0;
  int32_t LocatorMaxWidth = 0, LocatorMaxHeight = 0;
  int32_t picPanLeft = 0, picPanTop = 0, picPanWidth = 0, picPanHeight = 0;
  int32_t frmLocLeft = 0, frmLocTop = 0, frmLocWidth = 0, frmLocHeight = 0;
  int32_t lblMaplocLeft = 0, lblMaplocWidth = 0;
  // Caption tops inside the locator frame; the maps sit under them.
  int32_t lblLeft = 100, lblCemTop = 300, lblSecTop = 0, lblBlkTop = 0;
};

// The window of width x height twips laid out; the map locator caption is
// lblMaplocHeight high, the main map starts at picPanLeft, picPanTop. No
// size comes out negative.
PanLayout ArrangePanWindow(int32_t width, int32_t height, int32_t lblMaplocHeight, int32_t picPanLeft = 0,
                           int32_t picPanTop = -120);

// The view height the pan window starts at: 5000 for a campground, else 200
// when the grave cells of the lot layout loaded last are narrower than 40
// map units, else 600.
int32_t DefaultPanZoom(const std::string& siteKind, int32_t cellWidth);
// DefaultPanZoom for the current lot: its grave layout is loaded first, so
// only the current lot counts.
int32_t DefaultPanZoomForCurrentLot();

// A locator map's size in twips: the record's aspect ratio inside the
// largest box. Hidden (Shown false) when the record has no width or height.
struct LocatorSize {
  bool Shown = false;
  int32_t Width = 0, Height = 0;
};
LocatorSize LocatorSizeOf(int32_t maxWidth, int32_t maxHeight, double xSize, double ySize);

// The centre of the current lot in the current cemetery's map units, the
// block's turn applied; false when no lot is current.
bool PanViewCentre(int32_t& cx, int32_t& cy);

// A point of the current cemetery in the current lot's own coordinates:
// the section's and block's offsets taken off, the block's turn undone, the
// lot's offset taken off. False when no lot is current.
bool PointInCurrentLot(float x, float y, float& dx, float& dy);

// What the pop-up of the main map offers after a right click.
struct PanPopupItems {
  bool Marker = false, Burial = false, Lot = false;
  std::string MarkerPic, BurialPic, LotPic;
};
// markerDistance as FindNearestMarker returns it (-99: none), the hit of
// LocateGraveInLot and the name-line rows of the last drawing. Names made
// from ids and the marker's picture name must be safe file names; a picture
// offered exists in PicDir.
PanPopupItems ComputePanPopup(int32_t markerDistance, const render::HitResult& hit,
                              const render::GraveLineRows& rows);

// One find step lot by lot (the pan window's Find, Quick Name Find, F3 and
// F4): nothing while FindResult is "Cancel" (returns false: no redraw).
// Otherwise the lot of a hit becomes current and hilite its record number
// (-1 without a hit); returns true.
bool PanFindStep(core::FindRequest& request, int32_t nextLot, int32_t& hilite);

}  // namespace panwindow
