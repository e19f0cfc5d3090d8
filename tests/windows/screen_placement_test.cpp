// Windows that place themselves lie on the work area of the screen with
// their frame and title bar, whatever the screen's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <string>

#include "lots/frmOwner.h"
#include "mainwindow/frmsort.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "printing/frmprtreport.h"
#include "windows/sample_window_fixture.h"

namespace {

using window_test::OpenedSampleTest;

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

void ExpectOnWorkArea(QWidget* w, const char* what) {
  ASSERT_NE(w, nullptr) << what;
  QApplication::processEvents();
  const QRect area = w->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w->frameGeometry()))
      << what << ": frame " << Describe(w->frameGeometry()) << " on " << Describe(area);
}

class ScreenPlacement : public OpenedSampleTest {};

TEST_F(ScreenPlacement, FullScreenWindowsAndTheSortWindowKeepTheirFrameOnTheScreen) {
  frmOwner* lot = lots::OpenLotWindow(Lot("101"));
  ExpectOnWorkArea(lot, "lot window");
  // Filling the screen, frame counted: the whole work area.
  EXPECT_EQ(lot->frameGeometry(), lot->screen()->availableGeometry());
  lots::CloseLotWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  prompts->ExpectMessage("ALERT", platform::MsgResult::OK);  // the sample is in lot order
  frmPrtReport* report = printing::OpenReportPrintWindow();
  ExpectOnWorkArea(report, "report window");
  if (report) report->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  frmSort sort;
  sort.show();
  ExpectOnWorkArea(&sort, "sort window");
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
