/*
 * Prepares the lot window's four maps. It chooses their detail and option texts by printing, blank
 * form and the ShowSelGraves option, and fits a location picture into its frame at the record's
 * proportions. ArrangeLocationFrames then sizes the block frame to its fitted picture and centres
 * the frames, and EnlargedMapFrame gives the frame of the enlarged map.
 */
#include "lots/logic/lot_maps.h"

#include <algorithm>

namespace lots {

LotMapTexts ChooseLotMapTexts(bool printing, bool blank, const std::string& showSel) {
  // "xxx" is a word the renderer ignores: it keeps a place in the options.
  if (printing)
    return {blank ? "grv" : "nam", "prt", std::string("prt,") + (blank ? "xxx" : "cur")};
  // Only the exact text "Y" selects "sel"; no trimming or case folding is done.
  const std::string s = showSel == "Y" ? "sel" : "xxx";
  return {"nam", s + ",xxx", "cur," + s};
}

LocationPicture FitLocationPicture(double frameWidth, double frameHeight, double labelHeight,
                                   double xSize, double ySize) {
  LocationPicture p;
  p.top = labelHeight;
  // The negated tests also reject NaN sizes. Such a picture keeps only its top below the caption.
  if (!(xSize > 0) || !(ySize > 0)) return p;
  // Example: frame 1000 x 1200, label 200, record 30 x 20 gives min(960, 960*1.5) = 960 and height
  // 640.
  p.width = std::max(0.0, std::min(frameWidth - 40, (frameHeight - labelHeight - 40) * xSize / ySize));
  p.height = p.width * ySize / xSize;
  p.drawn = true;
  return p;
}

void ArrangeLocationFrames(const LotLayout& layout, double margin, double blockPictureWidth,
                           TwipRect& cemetery, TwipRect& section, TwipRect& block) {
  block.width = std::max(0.0, blockPictureWidth);
  // Measured before the block frame moves.
  const double pair = block.right() - cemetery.left;
  const double left = (layout.MapWidth - pair) / 2 + layout.MapLeft;
  cemetery.left = left;
  section.left = left;
  block.left = cemetery.right() + margin;
}

TwipRect EnlargedMapFrame(double innerWidth, double innerHeight, double margin,
                          double ownerCaptionHeight, double lotLabelWidth) {
  return {margin, margin + ownerCaptionHeight, std::max(0.0, innerWidth - lotLabelWidth),
          std::max(0.0, innerHeight - 4 * margin)};
}

}  // namespace lots
