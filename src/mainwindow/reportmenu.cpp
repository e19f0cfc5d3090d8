/*
 * Joins the select table to its commands: fills the "Report Properties" menu, forwards each mouse
 * release on the grid's cell area to msfReport_MouseUp, and gives the window interface over the
 * main window's controls, fetched afresh through controls_ at every call.
 */
#include "mainwindow/reportmenu.h"

#include <QAction>
#include <QMouseEvent>

#include "platform/flexgrid.h"

namespace mainwindow {

using finddialogs::ReportButton;
using finddialogs::ReportWindow;

void FillReportPropertiesMenu(QMenu* menu, ReportWindow& w) {
  // The actions run after this function returns, so each holds the window's address; the window
  // has to outlive the menu.
  ReportWindow* win = &w;
  auto add = [&](const char* name, const char* text, std::function<void()> run) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    // With the menu as context, the connection ends when the menu is deleted.
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
  };
  add("mnuReportFontSmaller", "Font Size &Lower", [win] { mnuReportFontSmaller_Click(*win); });
  add("mnuReportFontBigger", "Font Size &Higher", [win] { mnuReportFontBigger_Click(*win); });
  add("mnuReportFontDefault", "Font Size &Default", [win] { mnuReportFontDefault_Click(*win); });
  add("mnuShowBrlCols", "Show Burial columns", [win] { ShowReportColumns(*win, "B"); });
  add("mnuShowAddCols", "Show Address Columns", [win] { ShowReportColumns(*win, "O"); });
  add("mnuShowAddBlCols", "Show Both", [win] { ShowReportColumns(*win, "OB"); });
}

namespace {

class ReleaseFilter final : public QObject {
 public:
  // Parented to the grid, so it is deleted with it.
  ReleaseFilter(platform::FlexGrid* grid, ReportWindow& w) : QObject(grid), grid_(grid), w_(w) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const ReportButton b = m->button() == Qt::LeftButton    ? ReportButton::Left
                             : m->button() == Qt::RightButton ? ReportButton::Right
                                                              : ReportButton::Other;
      const QPoint p = m->position().toPoint();
      // Row and column are the grid's current cell, not the cell under the release point, which
      // goes as x and y in viewport pixels.
      msfReport_MouseUp(w_, b, grid_->Row(), grid_->Col(), p.x(), p.y());
    }
    // The release is passed on, not consumed, so the grid still handles it.
    return QObject::eventFilter(watched, e);
  }

 private:
  platform::FlexGrid* grid_;
  ReportWindow& w_;
};

}  // namespace

void AttachReportClicks(platform::FlexGrid* grid, ReportWindow& w) {
  grid->viewport()->installEventFilter(new ReleaseFilter(grid, w));
}

void MainReportWindow::Arrange() {
  if (arrange_)
    arrange_();
  else
    ArrangeMainWindow(controls_());
}

bool MainReportWindow::ReportShown() const {
  // False when there is no select table widget.
  const MainControls c = controls_();
  return c.msfReport && c.msfReport->isVisible();
}

void MainReportWindow::SetReportShown(bool shown) {
  if (QWidget* grid = controls_().msfReport) grid->setVisible(shown);
}

void MainReportWindow::ShowReportMenu(int x, int y) {
  const MainControls c = controls_();
  if (!menu_ || !c.msfReport) return;
  // The point is mapped from the cell area to the screen; without a menu or a grid nothing pops
  // up.
  menu_->popup(c.msfReport->viewport()->mapToGlobal(QPoint(x, y)));
}

}  // namespace mainwindow
