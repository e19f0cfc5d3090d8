#pragma once
// Program-wide drawing state of the renderer.

// --- drawing target and rotation (render/rotation) ---
#include <string>
#include <vector>
namespace platform { class Surface; }
// --- end drawing target and rotation includes ---
// --- hit tests and grave markers (render/hittest, render/markers) ---
#include <cstdint>
#include <optional>
#include <unordered_map>
#include "core/markerpics.h"
// --- end hit tests and grave markers includes ---
// --- lot drawing and map records (render/lot, render/records) ---
#include <array>
// --- end lot drawing and map records includes ---
// --- map drawing frame, shapes and labels (render/drawmap, shapes, labels, dimensions) ---
// (no further includes)
// --- end map drawing frame includes ---

namespace render {

// --- drawing target and rotation types (render/rotation) ---
struct MapPoint {  // a point in map units, single precision
  float x = 0, y = 0;
};
struct SavedRotation {
  double angle = 0;
  MapPoint center;
};
// The font a turned text is drawn with (what the surface is given).
struct RotatedFontSpec {
  int Height = 0;      // cell height in pixels of a 96 dpi surface: points x 1.7
  int Escapement = 0;  // tenths of a degree, counter-clockwise
  int Weight = 400;    // 600 when the target's font is bold
  std::string FaceName;
};
// --- end drawing target and rotation types ---
// --- hit tests and grave markers types (render/hittest, render/markers) ---
// Files a drawing reads again and again (each block's marker file, the
// picture folder's names), kept from their first read to the end of the
// drawing while a DrawingFileScope is open; see render/markers.h.
struct DrawingFiles {
  int Depth = 0;  // open scopes; 0: every read goes to the disk
  // Marker lines by file path; nullopt: the block has no marker file.
  std::unordered_map<std::string, std::optional<std::vector<std::string>>> MarkerLines;
  std::optional<core::PicDirListing> PicDirNames;  // PicDir, listed at the first use
};
// --- end hit tests and grave markers types ---
// --- map drawing frame, shapes and labels types (render/drawmap, shapes, labels, dimensions) ---
// The pen of map drawing, as SavePen keeps it.
struct MapPen {
  unsigned ForeColor = 0;
  int FillStyle = 1;
  unsigned FillColor = 0;
  std::string FontName;
  bool FontBold = false;
  int DrawWidth = 1, DrawStyle = 0, DrawMode = 13;
};
// Where the texts of the shape being drawn go.
struct ShapeTextState {
  std::string Arrow;                 // "P": the next text gets an arrow
  std::string Orientation = "HORZ";  // or "VERT": reads upward
  std::string HAlign, VAlign;
  int Size = 0;                      // text height in map units; 0: from the record's size
};
// --- end map drawing frame, shapes and labels types ---

struct RenderState {
  // --- drawing target and rotation (render/rotation) ---
  platform::Surface* DrawTarget = nullptr;  // every rotated primitive draws here
  double RotationAngle = 0;                 // degrees, counter-clockwise; 0 = none
  MapPoint RotationCenter;
  // The rotations saved by PushRotation, innermost last: a stack, so a
  // member that turns and unturns itself cannot unturn its siblings.
  std::vector<SavedRotation> RotationSave;
  RotatedFontSpec RotatedFont;
  bool RotatedFontMade = false;             // a rotated font is on the target
  // --- end drawing target and rotation ---

  // --- hit tests and grave markers (render/hittest, render/markers) ---
  // FindLotAtPoint: the lot with the nearest centre so far (left alone when a
  // lot holds the point: callers take the returned lot), its distance, and
  // the point in that lot's block coordinates, rounded.
  int32_t HitLot = 0;
  float HitDistance = 99999;
  int32_t HitX = 0, HitY = 0;
  // LocateGraveInLot: the quarter of the lot (1 upper left .. 4 lower right),
  // the grave cell (row from the top, column from the left, from 0), the
  // grave's number in the lot type and its id, the point's offsets in its
  // cell as number text, and the name line (0 the owner line at the bottom).
  int32_t HitQuadrant = 1, HitGraveRow = 0, HitGraveCol = 0, HitGrave = 1;
  std::string HitGraveId;
  std::string HitCellX = "0", HitCellY = "0";
  int32_t HitGraveLine = 0;
  // The marker FindNearestMarker selected last: fields 1, 2 and 5 of its
  // line, its place in the block (rounded) and in the cemetery, its block.
  std::string SelMrkTyp, SelMrkPicname, SelMrkRefpic, SelMrkBlkid;
  int32_t SelMrkXcd = 0, SelMrkYcd = 0, SelMrkMapX = 0, SelMrkMapY = 0;
  std::string MarkerFileName;  // the marker file of the block handled last
  // Switches the windows set around their drawing: no markers on the web
  // site's map pictures; flagged markers marked for a new photograph; every
  // marker ringed on the picture mover's marker map.
  bool WebMapMode = false;
  bool PicRetakeLogic = false;
  bool MarkerPicRings = false;
  DrawingFiles DrawingFileCache;
  // --- end hit tests and grave markers ---

  // --- map drawing frame, shapes and labels (render/drawmap, shapes, labels, dimensions) ---
  // Set by every DrawMap and read by the renderers while it runs.
  std::string DetailLevel;     // "grv", "nam", "lot", "blk", "sec", "cem", "wc2" or other
  bool PrintColors = false;    // "PRT"
  bool ShowCurrent = false;    // "CUR"
  bool ShowSelection = false;  // "SEL"
  bool DimensionMode = false;  // "DIM": nothing culled, dimensions drawn
  int32_t DrawTopRecord = 0;
  // The structure rows the drawing under way has reached, by row, while a
  // StrucVisitScope is open (render/drawmap.h); open scopes.
  std::vector<uint8_t> StrucVisited;
  int StrucVisitDepth = 0;
  // The attribute being read: its items, the fields of one item.
  std::vector<std::string> AttrItems;
  std::vector<std::string> AttrFields;
  ShapeTextState ShapeText;
  // Saved pens, innermost last: a save inside a save (a mark inside a
  // collapsed box) does not lose the outer one. PenRestored answers a
  // restore without a save with the pen restored last.
  std::vector<MapPen> PenSave;
  MapPen PenRestored;
  // --- end map drawing frame, shapes and labels ---

  // --- lot drawing and map records (render/lot, render/records) ---
  // Switches the windows set around their drawing: the close-up of the
  // current lot (pan window, marker window, picture mover), blank lot forms
  // printing, and the map editor and map preview being open (NAM records
  // print their title only while one of these or WebMapMode is on).
  bool LotCloseUpMode = false;
  bool PrintingBlankLot = false;
  bool MapEditActive = false;
  bool MapPreviewActive = false;
  // The grave-table row whose name line the close-up fills; -1 for none.
  int32_t MapHiliteRecord = -1;
  // The title HDR and NAM records print.
  std::string MapHeaderText;
  // Which grave-table row stands on which name line of which grave of the
  // current lot, as last drawn at "nam": [grave 0..30][line 0..6], line 0 the
  // owner line, 1 to 3 the burial lines upward; 0 for none.
  std::array<std::array<int32_t, 7>, 31> MapGraveLineRows{};
  // --- end lot drawing and map records ---

  void reset() { *this = RenderState(); }
};

RenderState& R();

}  // namespace render
