#pragma once
// The main window's geometry, apart from the widgets so that it is checked
// without a window (the widgets are in mainwindow/layout.h). Sizes are
// twips of the window's inner area; a window too small for its panes gives
// zero sizes, never negative ones.
#include <array>

namespace mainwindow {

struct TwipRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// What the layout reads; all lengths in twips.
struct LayoutInput {
  double scaleWidth = 0, scaleHeight = 0;  // the window's inner area
  double margin = 120;                     // LayoutMargin
  double lineWidth = 60;                   // LayoutLineWidth
  double captionHeight = 0;                // the select table caption's height
  double reportCaptionWidth = 0;           // the text width of that caption
  double columnsRight = 0;                 // right edge of the select table's last column
  double scrollBarWidth = 0;
  double splitRatio = 0.45;                // the select table's share of the free height
  bool paneAlone = true;                   // one section, or the whole-cemetery view
  double paneXSize = 0, paneYSize = 0;     // the section pane's record, inches
  double cemXSize = 0, cemYSize = 0;       // the current cemetery, inches
  double sectionCaptionWidth = 0;          // text width of the section caption + "W"
  double cemeteryCaptionWidth = 0;         // text width of "CEMETERY" + "W"
};

struct MainLayout {
  TwipRect lblreport, msfReport, cmdViewCycle, cmdPlusFont, cmdMinusFont, picHorizSep;
  TwipRect lblSection, lblCemetery;
  std::array<TwipRect, 3> picCmtry{};  // 1 the section pane, 2 the cemetery pane
  bool cemeteryShown = false;
};

MainLayout ComputeMainLayout(const LayoutInput& in);

}  // namespace mainwindow
