#pragma once
// The main window's layout: from the top, the select table's caption with
// the buttons "V", "+" and "-", the select table, the splitter bar, and
// below it the section pane (the section of the current lot, every lot with
// its graves) with, to its left, the smaller cemetery pane (the whole
// cemetery, its sections as boxes). A cemetery of one section, or the
// whole-cemetery view, shows the section pane alone, centred.
//
// The geometry is computed apart from the widgets (ComputeMainLayout in
// mainwindow/logic/main_layout.h); ArrangeMainWindow applies it to the
// controls and draws both panes through the map renderer.
#include <array>
#include <string>
#include <vector>

#include "mainwindow/logic/main_layout.h"

class QLabel;
class QPushButton;
class QWidget;
namespace platform {
class FlexGrid;
class ImageSurface;
}

namespace mainwindow {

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
  // Controls kept above everything the layout places (the window's border
  // lines): raised after it, in this order.
  std::vector<QWidget*> onTop;
};

// Makes the captions, buttons and splitter on the form (hidden); the window
// connects the buttons to its own commands.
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
