#include "mainwindow/reportmenu.h"

#include <QAction>

#include "platform/flexgrid.h"

namespace mainwindow {

void FillReportPropertiesMenu(QMenu* menu, ReportWindow& w) {
  ReportWindow* win = &w;
  auto add = [&](const char* name, const char* text, std::function<void()> run) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
  };
  add("mnuReportFontSmaller", "Font Size &Lower", [win] { mnuReportFontSmaller_Click(*win); });
  add("mnuReportFontBigger", "Font Size &Higher", [win] { mnuReportFontBigger_Click(*win); });
  add("mnuReportFontDefault", "Font Size &Default", [win] { mnuReportFontDefault_Click(*win); });
  add("mnuShowBrlCols", "Show Burial columns", [win] { ShowReportColumns(*win, "B"); });
  add("mnuShowAddCols", "Show Address Columns", [win] { ShowReportColumns(*win, "O"); });
  add("mnuShowAddBlCols", "Show Both", [win] { ShowReportColumns(*win, "OB"); });
}

void MainReportWindow::Arrange() { ArrangeMainWindow(controls_()); }

bool MainReportWindow::ReportShown() const {
  const MainControls c = controls_();
  return c.msfReport && c.msfReport->isVisible();
}

void MainReportWindow::SetReportShown(bool shown) {
  if (QWidget* grid = controls_().msfReport) grid->setVisible(shown);
}

void MainReportWindow::ShowReportMenu(int x, int y) {
  const MainControls c = controls_();
  if (!menu_ || !c.msfReport) return;
  menu_->popup(c.msfReport->viewport()->mapToGlobal(QPoint(x, y)));
}

}  // namespace mainwindow
