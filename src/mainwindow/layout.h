#pragma once
// The main window's layout: from the top, the select table's caption with
// the buttons "V", "+" and "-", the select table, the splitter bar, and
// below it the section pane (the section of the current lot, every lot with
// its graves) with, to its left, the smaller cemetery pane (the whole
// cemetery, its sections as boxes). A cemetery of one section, or the
// whole-cemetery view, shows the section pane alone, centred.
//
// The geometry is computed apart from the widgets (ComputeMainLayout), so
// it is checked without a window; ArrangeMainWindow applies it to the
// controls and draws both panes through the map renderer. Sizes are twips
// of the window's inner area; a window too small for its panes gives zero
// sizes, never negative ones.
#include <array>
#include <string>

class QLabel;
class QPushButton;
class QWidget;
namespace platform {
class FlexGrid;
class ImageSurface;
}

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

// The section caption: the cemetery name in capitals and the site word when
// the section pane is alone, else "SECTION " and the current section's id.
std::string SectionCaption(bool paneAlone);

// The main window's controls the layout places. The caller owns them.
struct MainControls {
  QWidget* form = nullptr;  // the inner area the controls are placed on
  platform::FlexGrid* msfReport = nullptr;
  QLabel* lblreport = nullptr;
  QLabel* lblSection = nullptr;
  QLabel* lblCemetery = nullptr;
  QPushButton* cmdViewCycle = nullptr;
  QPushButton* cmdPlusFont = nullptr;
  QPushButton* cmdMinusFont = nullptr;
  QWidget* picHorizSep = nullptr;
  std::array<QLabel*, 3> picCmtry{};
};

// Makes the captions, buttons and splitter on the form (hidden), wires the
// buttons to the select table's view and font size, and fills them in.
void CreateLayoutControls(MainControls& c);

// Lays out and redraws the main window.
void ArrangeMainWindow(const MainControls& c);
// The same under the name the commands use.
void RefreshMainWindow(const MainControls& c);
// Sizes, places and draws pane 1 or 2 (called by ArrangeMainWindow).
void DrawMainMap(const MainControls& c, const MainLayout& layout, int pane);
// Hides the select table, both panes, the captions, the buttons and the splitter.
void HideMainMaps(const MainControls& c);

// The surface pane 1 or 2 was drawn on last (nullptr before the first
// drawing): the map units of a click are read back through its scale.
platform::ImageSurface* PaneSurface(int pane);

}  // namespace mainwindow
