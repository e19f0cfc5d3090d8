#pragma once
// The marker window's and the picture peek window's arithmetic apart from
// their widgets: the marker window's layout, its lot view's size in inches,
// the drag box and the thumbnails; the preview of the selected marker's
// picture; the peek window's place and size. Sizes are 32-bit and never
// negative; a division by a size of 0 leaves its result empty instead.
#include <cstdint>
#include <string>

namespace pictures {

// What the marker window is laid out from, in twips unless said otherwise.
struct MarkerLayoutInput {
  int32_t WindowWidth = 0, WindowHeight = 0;  // the room under the menu bar
  int32_t PaletteWidth = 0;                   // the palette frame
  int32_t LabelHeight = 0;                    // the captions over the maps
  bool DevMode = false;                       // room for the larger preview
  int32_t CellWidth = 0;                      // the current lot's grave cell width, inches
  // The cemetery's, section's and block's sizes in inches (XSize, YSize).
  double CemWidth = 0, CemHeight = 0, SecWidth = 0, SecHeight = 0, BlkWidth = 0, BlkHeight = 0;
};

// A thumbnail box: shown only for a record with a width and a height.
struct ThumbBox {
  bool Shown = false;
  int32_t Width = 0, Height = 0;
};

struct MarkerLayout {
  int32_t Gap = 200;
  // The lot view in inches: 200 high for grave cells narrower than 40
  // inches, else 600; as wide as the view's proportions make it.
  int32_t H = 600, W = 600;
  // The screen size of a 12 by 24 inch marker, 1.2 times larger.
  int32_t DragWidth = 1, DragHeight = 1;
  // The thumbnail size: each thumbnail at most t/2 by t/2.
  int32_t t = 0;
  int32_t lblLotLeft = 0, picLotLeft = 0, picLotTop = 0, picLotWidth = 1, picLotHeight = 1;
  // The thumbnails' column: captions at their tops, t/2 wide; each box
  // right under its caption.
  int32_t ThumbLeft = 0, lblCemTop = 0, lblSecTop = 0, lblBlkTop = 0, ThumbSide = 1;
  ThumbBox Cem, Sec, Blk;
};

MarkerLayout ComputeMarkerLayout(const MarkerLayoutInput& in);

// The view height for a grave cell width: 200 below 40 inches, else 600.
int32_t MarkerViewHeight(int32_t cellWidth);

// A record's thumbnail inside a square of side: its own proportions, as
// wide as the square allows; not shown for a record without a width or a
// height.
ThumbBox ThumbnailBox(int32_t side, double recordWidth, double recordHeight);

// The preview of a picture w0 x h0 in a square of side m: m wide, or m high
// when the picture is taller than wide. Not shown (Shown false) for a
// picture without a side or a square of no size.
struct PreviewSize {
  bool Shown = false;
  int32_t Width = 0, Height = 0;
};
PreviewSize ComputePreviewSize(int32_t m, int32_t w0, int32_t h0);

// The peek window: its place and size on the work area, in any one unit.
struct PeekInput {
  int32_t WorkWidth = 0, WorkHeight = 0;  // the screen's work area
  int32_t MainWidth = 0, MainHeight = 0;  // the main window
  int32_t WindowWidth = 0, WindowHeight = 0;  // the peek window as it is before the picture
  std::string Side;                       // "LEFT" in any case: the left edge
  int32_t PictureWidth = 0, PictureHeight = 0;  // 0: the picture did not load
};
struct PeekGeometry {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool NotAvailable = false;  // "PICTURE NOT AVAILABLE" shown, window centred over the main window
};
PeekGeometry ComputePeekGeometry(const PeekInput& in);

}  // namespace pictures
