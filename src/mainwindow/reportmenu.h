#pragma once
// The select table's pop-up menu "Report Properties" and the main window as
// the select table's commands see it (finddialogs/reportclicks.h).
#include <QMenu>
#include <functional>

namespace platform {
class FlexGrid;
}

#include "finddialogs/reportclicks.h"
#include "mainwindow/layout.h"

namespace mainwindow {

// Adds the six items of "Report Properties" to the menu, each running its
// command on the window: "Font Size &Lower", "Font Size &Higher", "Font Size
// &Default", "Show Burial columns", "Show Address Columns", "Show Both".
void FillReportPropertiesMenu(QMenu* menu, finddialogs::ReportWindow& w);

// Runs msfReport_MouseUp for every mouse button released over the grid's
// cells, on the grid's current cell (the cell the press made current) and
// at the release point. The filter lives as long as the grid.
void AttachReportClicks(platform::FlexGrid* grid, finddialogs::ReportWindow& w);

// The main window behind the select table's commands: its layout controls
// (read afresh at each use) and its "Report Properties" menu. `arrange`
// lays the window out (the main window's own, which keeps its border lines
// on top); without it, ArrangeMainWindow on the controls.
class MainReportWindow final : public finddialogs::ReportWindow {
 public:
  MainReportWindow(std::function<MainControls()> controls, QMenu* menu, std::function<void()> arrange = {})
      : controls_(std::move(controls)), menu_(menu), arrange_(std::move(arrange)) {}
  void Arrange() override;
  bool ReportShown() const override;
  void SetReportShown(bool shown) override;
  // x and y in pixels of the select table's cell area.
  void ShowReportMenu(int x, int y) override;

 private:
  std::function<MainControls()> controls_;
  QMenu* menu_;
  std::function<void()> arrange_;
};

}  // namespace mainwindow
