#pragma once
// The renderer's scratch: what one drawing keeps while it runs. No window
// sets anything here; a window hands its wishes over in a DrawRequest
// (render/request.h) and the RequestScope of the drawing puts a copy of it
// here and takes it away again when the drawing ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/markerpics.h"
#include "platform/files.h"
#include "render/request.h"

namespace render {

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
// Files a drawing reads again and again (each block's marker file, the
// picture folder's names), kept from their first read to the end of the
// drawing while a DrawingFileScope is open; see render/markers.h.
struct DrawingFiles {
  int Depth = 0;  // open scopes; 0: every read goes to the disk
  // Marker lines by file path; null: the block has no marker file.
  std::unordered_map<std::string, std::shared_ptr<const std::vector<std::string>>> MarkerLines;
  std::shared_ptr<const core::PicDirListing> PicDirNames;  // PicDir, listed at the first use
  // The identities of the picture files shown (render/mappictures.h), by
  // path; nullopt: no such file.
  std::unordered_map<std::string, std::optional<platform::files::FileIdentity>> PictureFiles;
};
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

struct DrawingState {
  // The drawing in progress: a copy of its request (no surface outside a
  // drawing, so nothing draws) and where its results go (none: nothing
  // recorded). A NAM record of a web map puts the cemetery's name into the
  // copy's MapHeaderText for the rest of the drawing.
  DrawRequest Request;
  DrawResult* Result = nullptr;
  int32_t DrawTopRecord = 0;  // the record DrawMap draws at the origin

  // Rotation: the turn in force, degrees counter-clockwise (0 = none), and
  // its centre. The rotations saved by PushRotation, innermost last: a
  // stack, so a member that turns and unturns itself cannot unturn its
  // siblings. The hit tests leave the turn of the last turned block they
  // read here too.
  double RotationAngle = 0;
  MapPoint RotationCenter;
  std::vector<SavedRotation> RotationSave;
  RotatedFontSpec RotatedFont;
  bool RotatedFontMade = false;  // a rotated font is on the surface

  // The structure rows the drawing under way has reached, by row, while a
  // StrucVisitScope is open (render/drawmap.h); open scopes. Each request
  // scope starts with none reached.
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

  std::string MarkerFileName;  // the marker file of the block handled last
  // Shared by a drawing and the drawings inside it: a RequestScope leaves
  // it where it is.
  DrawingFiles DrawingFileCache;

  void reset() { *this = DrawingState(); }
};

// Read thousands of times a drawing (every figure asks for its surface and
// pen): inline, so each read is a guard test and an address.
inline DrawingState& Drawing() {
  static DrawingState s;
  return s;
}

// The surface of the drawing in progress; nullptr outside a drawing.
inline platform::Surface* DrawTarget() { return Drawing().Request.Surface; }

}  // namespace render
