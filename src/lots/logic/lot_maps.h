#pragma once
// The lot window's four maps: the texts each is drawn with, the size of a
// location map's picture in its frame, and where the frames stand.
#include <cstdint>
#include <string>

#include "lots/logic/lot_layout.h"

namespace lots {

// Detail levels and option texts of the four maps.
struct LotMapTexts {
  std::string lotDetail, lotOptions, otherOptions;
};
// printing: a lot sheet is printed; blank: blank lot forms; showSel: the
// option ShowSelGraves ("Y" fills the selected graves).
LotMapTexts ChooseLotMapTexts(bool printing, bool blank, const std::string& showSel);

// A location map's picture in its frame (twips): as wide as the frame
// allows (less 40) at the record's proportions, below the caption. A record
// without a width or height gets no picture (drawn is false).
struct LocationPicture {
  double left = 0, top = 0, width = 0, height = 0;
  bool drawn = false;
};
LocationPicture FitLocationPicture(double frameWidth, double frameHeight, double labelHeight,
                                   double xSize, double ySize);

// After the pictures are fitted: the block frame as wide as its picture,
// the cemetery and section frames on one left edge and the block frame one
// margin right of the cemetery frame, the pair centred in the map region.
void ArrangeLocationFrames(const LotLayout& layout, double margin, double blockPictureWidth,
                           TwipRect& cemetery, TwipRect& section, TwipRect& block);

// The enlarged map's frame: the window less the lot caption's width, below
// the owner caption.
TwipRect EnlargedMapFrame(double innerWidth, double innerHeight, double margin,
                          double ownerCaptionHeight, double lotLabelWidth);

}  // namespace lots
