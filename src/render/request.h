#pragma once
// What a window asks of a map drawing and what it gets back. A window fills
// a DrawRequest (the surface, the detail level, the options and its own
// switches) and hands it to DrawMap; screen panes, printed tiles, bitmaps
// and the web site's pictures all go this one way. A click is turned into a
// lot, a grave or a marker by the hit tests, which fill a HitResult that the
// window keeps.
//
// While a drawing runs its request is held by a RequestScope: the renderers
// read it from render::Drawing() and nothing is left there when the scope ends.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform { class Surface; }

namespace render {

struct DrawingState;

// How much of the map a drawing shows, with the text each level is given as.
enum class DetailLevel {
  GraveIds,    // "grv": lots in full with their grave ids
  Names,       // "nam": lots in full with the owner and latest burials of each grave
  Lots,        // "lot": each lot one labelled box
  Blocks,      // "blk": each block the outline of its lots and its id
  Sections,    // "sec": each section one labelled box
  Cemeteries,  // "cem": each cemetery one labelled box
  Maps,        // "wc2": each map one labelled box
  Plain,       // any other text: lots in full without ids or names
};

// The level of a text; blanks and tabs around it and its case do not count.
DetailLevel ParseDetailLevel(const std::string& text);
// "grv" and "nam": the levels that write each grave's id or names into its cell.
inline bool InGraveDetail(DetailLevel level) {
  return level == DetailLevel::GraveIds || level == DetailLevel::Names;
}

struct DrawRequest {
  platform::Surface* Surface = nullptr;  // drawn on in its current pen; nothing drawn without one
  DetailLevel Level = DetailLevel::Plain;
  // The drawing options.
  bool PrintColors = false;    // "PRT": print colours instead of screen colours
  bool ShowCurrent = false;    // "CUR": the current lot, block and section marked
  bool ShowSelection = false;  // "SEL": the selected graves filled
  bool DimensionMode = false;  // "DIM": nothing culled, dimensions drawn
  // Switches of the window that draws: the close-up of the current lot (pan
  // window, marker window, picture mover), blank lot forms being printed (no
  // lot numbers), the web site's map pictures (no markers, the selection in
  // print grey, the cemetery's name as the map's title), the map preview and
  // the map editor being open (NAM records print their title only while one
  // of these, the close-up or the web map is on).
  bool LotCloseUpMode = false;
  bool PrintingBlankLot = false;
  bool WebMapMode = false;
  bool MapPreviewActive = false;
  bool MapEditActive = false;
  // Markers: those flagged "RETAKE" get a filled dot; every marker ringed
  // (the picture mover's marker map).
  bool PicRetakeLogic = false;
  bool MarkerPicRings = false;
  // The grave-table row whose name line the close-up fills; -1 for none.
  int32_t MapHiliteRecord = -1;
  // The title HDR and NAM records print.
  std::string MapHeaderText;

  DrawRequest() = default;
  // On the surface at the level and with the options of the texts.
  DrawRequest(platform::Surface& surface, const std::string& level, const std::string& options);

  // The four options from their text: words separated by ",", any case,
  // blanks around a word allowed; "PRT", "CUR", "SEL" and "DIM" switch
  // theirs on, the others are off afterwards; other words are ignored.
  void SetOptions(const std::string& options);
};

// Which grave-table row stands on which name line of which grave of the
// current lot: [grave 0..30][line 0..6], line 0 the owner line, 1 to 3 the
// burial lines upward; 0 for none.
using GraveLineRows = std::array<std::array<int32_t, 7>, 31>;

// What a drawing leaves for its window. A drawing of the current lot at
// "nam" sets lines 0 to 4 of each grave it draws; every other cell keeps
// what it held, so a window passes the same result to each drawing.
struct DrawResult {
  GraveLineRows MapGraveLineRows{};
};

// What the hit tests found. Each test sets only its own part and leaves the
// rest as it was; a window keeps one and passes it to each test.
struct HitResult {
  // FindLotAtPoint: the lot with the nearest centre so far (left alone when
  // a lot holds the point: callers take the returned lot), its distance, and
  // the point in that lot's block coordinates, rounded.
  int32_t HitLot = 0;
  float HitDistance = 99999;
  int32_t HitX = 0, HitY = 0;
  // LocateGraveInLot: the quarter of the lot (1 upper left .. 4 lower
  // right), the grave cell (row from the top, column from the left, from 0),
  // the grave's number in the lot type and its id, the point's offsets in
  // its cell as number text, and the name line (0 the owner line at the
  // bottom).
  int32_t HitQuadrant = 1, HitGraveRow = 0, HitGraveCol = 0, HitGrave = 1;
  std::string HitGraveId;
  std::string HitCellX = "0", HitCellY = "0";
  int32_t HitGraveLine = 0;
  // FindNearestMarker, only when it finds one: fields 1, 2 and 5 of the
  // marker's line, its place in the block (rounded) and in the cemetery,
  // its block. -999: nothing selected (no marker lies there, so a change
  // of the selected marker changes none).
  std::string SelMrkTyp, SelMrkPicname, SelMrkRefpic, SelMrkBlkid;
  int32_t SelMrkXcd = -999, SelMrkYcd = -999, SelMrkMapX = -999, SelMrkMapY = -999;
};

// Makes a copy of the request the one of the drawing in progress, with
// drawing scratch of its own (rotation, pens, fonts), for as long as the
// scope lives; what the drawing records goes to result (nothing is
// recorded without one). The drawing around it, if any, comes back as it
// was when the scope ends, also by an exception. DrawMap opens one for each
// call; a window that draws texts or shapes on a surface of its own opens
// one around them.
class RequestScope {
 public:
  explicit RequestScope(const DrawRequest& request, DrawResult* result = nullptr);
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  std::unique_ptr<DrawingState> outer_;  // the drawing state this scope replaced
};

}  // namespace render
