#pragma once
// Program-wide state of the picture windows: the picture the peek window
// shows and the text of the last failed picture conversion.
#include <string>

namespace pictures {

struct PicturesState {
  // The peek window's picture (a file name in PicDir, no folder) and its
  // side: "LEFT" in any case puts it at the screen's left edge.
  std::string PicShowFile;
  std::string PicShowSide;
  // The text of the last failed ConvertImage, for the caller to show; set
  // only by a failure and never cleared.
  std::string WiaErrorText;

  void reset() { *this = PicturesState(); }
};

PicturesState& Pictures();

}  // namespace pictures
