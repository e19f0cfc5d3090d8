// Clicks on the map panes and the splitter of the real main window, on a
// copy of the sample cemetery (two sections; block C turned 20 degrees).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "mainwindow/frm1.h"
#include "mainwindow/layout.h"
#include "mapeditor/frmMapEdit.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/fonts.h"
#include "platform/forms.h"
#include "platform/scripted_prompts.h"
#include "windows/sample_window_fixture.h"
#include "platform/surface.h"
#include "platform/system.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

class MainWindowPanes : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    window->ShowPopupMenu = [this](QMenu& m) { popups.push_back(m.objectName().toStdString()); };
  }
  // The top-left corner of a record in the map units of one of its owners.
  static QPointF Corner(int32_t row, int32_t in) {
    QPointF p;
    for (int guard = 0; row > 0 && row != in && guard < 10; ++guard, row = core::StrucOwner(row)) {
      const core::StrucRcd& r = core::StructureModel().StrucRcds.at(size_t(row));
      p += QPointF(r.Xcoord, r.Ycoord);
    }
    return p;
  }
  // The pixels of a record's rectangle on pane 1 or 2.
  static QRect PaneRect(int pane, int32_t row) {
    const int32_t shown = core::StructureModel().PaneRcds[size_t(pane)];
    const platform::ImageSurface* s = mainwindow::PaneSurface(pane);
    const core::StrucRcd& r = core::StructureModel().StrucRcds.at(size_t(row));
    const QPointF c = Corner(row, shown);
    return QRect(QPoint(int(s->ToPixelX(c.x())), int(s->ToPixelY(c.y()))),
                 QPoint(int(s->ToPixelX(c.x() + r.XSize)) - 1, int(s->ToPixelY(c.y() + r.YSize)) - 1));
  }
  static int CurrentColourPixels(int pane, const QRect& r) {
    const QImage img = mainwindow::PaneSurface(pane)->Image();
    const unsigned bgr = core::Options().CurLotColor;
    const QColor cur(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
        n += QColor(img.pixel(x, y)) == cur;
    return n;
  }
  void Release(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                  keys);
    QApplication::sendEvent(target, &e);
  }
  void ClickLot(int pane, const char* id, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Release(window->picCmtry[size_t(pane)], button, keys, PaneRect(pane, Lot(id)).center());
  }
  // The lot the open lot window shows, "" when none is open; the main
  // window is hidden while it is open.
  std::string LotWindowLot() const {
    frmOwner* lotWindow = lots::LotWindow();
    if (!lotWindow || !lotWindow->isVisible()) return "";
    EXPECT_FALSE(window->isVisible());
    return lotWindow->lblLot->text().toStdString();
  }
  void CloseLotWindow() {
    lots::CloseLotWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lots::LotWindow(), nullptr);
    EXPECT_TRUE(window->isVisible());
  }
  int32_t HilitedRow() const {
    const core::HiliteInfo& h = core::SelectTable().HiliteState;
    return h.grid == &core::SelectTable().ReportGrid ? h.row : 0;
  }

  std::vector<std::string> popups;
};

TEST_F(MainWindowPanes, LeftClickMakesTheLotCurrentFindsItsRowAndRedrawsBothPanes) {
  core::SetCurrentRcd(Lot("207"));
  window->RefreshMainWindow();
  const int32_t sec1 = core::StrucOwner(core::StrucOwner(Lot("101")));
  const int32_t sec2 = core::StrucOwner(core::StrucOwner(Lot("207")));
  ASSERT_TRUE(window->picCmtry[2]->isVisible());
  ASSERT_EQ(core::StructureModel().PaneRcds[1], sec2);
  // Markers are drawn in the current-lot colour too: the probes compare
  // counts of that colour before and after.
  const int sec1Before = CurrentColourPixels(2, PaneRect(2, sec1));
  const int sec2Before = CurrentColourPixels(2, PaneRect(2, sec2));

  // On the cemetery pane: lot 101 of the other section.
  ClickLot(2, "101");
  EXPECT_EQ(CurLotId(), "101");
  EXPECT_EQ(core::StructureModel().PaneRcds[1], sec1);
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  ASSERT_GT(HilitedRow(), 6);
  EXPECT_EQ(report.Text(HilitedRow(), lotCol), "101");
  EXPECT_EQ(HilitedRow(), mainwindow::FirstShownLotRow(report, lotCol, "101"));
  EXPECT_GT(CurrentColourPixels(2, PaneRect(2, sec1)), sec1Before);
  EXPECT_LT(CurrentColourPixels(2, PaneRect(2, sec2)), sec2Before);
  const int lot101 = CurrentColourPixels(1, PaneRect(1, Lot("101")));
  const int lot102 = CurrentColourPixels(1, PaneRect(1, Lot("102")));

  // On the section pane: lot 102 beside it.
  ClickLot(1, "102");
  EXPECT_EQ(CurLotId(), "102");
  EXPECT_EQ(report.Text(HilitedRow(), lotCol), "102");
  EXPECT_LT(CurrentColourPixels(1, PaneRect(1, Lot("101"))), lot101);
  EXPECT_GT(CurrentColourPixels(1, PaneRect(1, Lot("102"))), lot102);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(popups.empty());
  EXPECT_FALSE(window->tmrPanCall->isActive());
}

TEST_F(MainWindowPanes, OtherButtonsAndKeysMakeTheLotCurrentFirst) {
  // Shift: the lot window on the lot clicked.
  ClickLot(1, "101", Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(CurLotId(), "101");
  EXPECT_EQ(LotWindowLot(), "LOT: 101");
  CloseLotWindow();
  EXPECT_TRUE(prompts->AllAnswered());

  ClickLot(1, "104", Qt::RightButton);
  EXPECT_EQ(CurLotId(), "104");
  EXPECT_EQ(popups, std::vector<std::string>{"mnuPicPopup"});
  EXPECT_FALSE(window->tmrPanCall->isActive());

  ClickLot(1, "105", Qt::MiddleButton);
  EXPECT_EQ(CurLotId(), "105");
  EXPECT_TRUE(window->tmrPanCall->isActive());
  window->tmrPanCall->stop();

  ClickLot(1, "106", Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(CurLotId(), "106");
  EXPECT_TRUE(window->tmrPanCall->isActive());
  window->tmrPanCall->stop();
  EXPECT_EQ(popups.size(), 1u);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowPanes, TheWholeCemeteryViewIsHitInTheCemetery) {
  ASSERT_TRUE(window->mnuSectionShowOpt->isVisible());
  ASSERT_EQ(window->mnuSectionShowOpt->text(), "Show Whole Cemetery");
  window->mnuSectionShowOpt_Click();
  EXPECT_EQ(window->mnuSectionShowOpt->text(), "Show By Section");
  EXPECT_EQ(core::StructureModel().WholeCemeteryView, -1);
  EXPECT_FALSE(window->picCmtry[2]->isVisible());

  // Pane 1 shows the cemetery: lot 208 of section 2 is found there.
  const int32_t cem = core::StructureModel().PaneRcds[2];
  const QPointF c = Corner(Lot("208"), cem);
  const core::StrucRcd& r = core::StructureModel().StrucRcds.at(size_t(Lot("208")));
  const platform::ImageSurface* s = mainwindow::PaneSurface(1);
  Release(window->picCmtry[1], Qt::LeftButton, Qt::NoModifier,
          QPoint(int(s->ToPixelX(c.x() + r.XSize / 2)), int(s->ToPixelY(c.y() + r.YSize / 2))));
  EXPECT_EQ(CurLotId(), "208");

  window->mnuSectionShowOpt_Click();
  EXPECT_EQ(window->mnuSectionShowOpt->text(), "Show Whole Cemetery");
  EXPECT_EQ(core::StructureModel().WholeCemeteryView, 0);
  EXPECT_TRUE(window->picCmtry[2]->isVisible());
}

TEST_F(MainWindowPanes, LotsWithoutARowAreMadeCurrentWithoutAWalk) {
  // Another table in the select table (developer mode): its columns are
  // not the grave table's.
  window->SetDevMode(-1);
  core::TableGrid* config = core::FindTableGrid("config");
  ASSERT_NE(config, nullptr);
  core::TableGrid& report = core::SelectTable().ReportGrid;
  core::CopyGridTable(*config, report, "ALL", 0);
  core::ClearHilite();
  ClickLot(1, "103");
  EXPECT_EQ(CurLotId(), "103");
  EXPECT_EQ(HilitedRow(), 0);
  EXPECT_TRUE(window->msfReport->isVisible());

  // The grave table with lot 104's rows hidden.
  core::CopyGridTable(*core::Tables().GrvGrid, report, "ALL", 0);
  const int32_t lotCol = core::Tables().GrvCols.Lot;
  for (int32_t row = 7; row < report.Rows(); ++row)
    if (report.Text(row, lotCol) == "104") report.RowHeight(row) = 0;
  core::ClearHilite();
  ClickLot(1, "104");
  EXPECT_EQ(CurLotId(), "104");
  EXPECT_EQ(HilitedRow(), 0);
  EXPECT_TRUE(prompts->AllAnswered());

  // "Select &All" shows every row of the table the select table holds.
  window->mnuSelectAll->trigger();
  EXPECT_EQ(core::CountShownRows(report), 63);
  EXPECT_EQ(window->lblreport->text(), "SELECT REPORT       LINES= 63");

  // The lot window takes the grave rows back into the select table first.
  core::CopyGridTable(*config, report, "ALL", 0);
  window->mnuLotForm->trigger();
  EXPECT_EQ(LotWindowLot(), "LOT: 104");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::GetTableName(report), "grv");
  EXPECT_EQ(core::CountShownRows(report), 63);
}

// "&Find Lot" opens the lot window whatever the answer was.
TEST_F(MainWindowPanes, FindLotAsksThenOpensTheLotWindow) {
  prompts->ExpectInput("Enter lot ID", std::string("105"));
  window->mnuLot->trigger();
  EXPECT_EQ(CurLotId(), "105");
  EXPECT_EQ(LotWindowLot(), "LOT: 105");
  CloseLotWindow();
  prompts->ExpectInput("Enter lot ID", std::nullopt);
  window->mnuLot->trigger();
  EXPECT_EQ(LotWindowLot(), "LOT: 105");
  EXPECT_TRUE(prompts->AllAnswered());
}

// A key a modal window hands back: "F5" the lot window.
TEST_F(MainWindowPanes, HandBackF5OpensTheLotWindowOnTheCurrentLot) {
  core::SetCurrentRcd(Lot("207"));
  window->ReadHandBackKey("F5");
  EXPECT_EQ(LotWindowLot(), "LOT: 207");
  CloseLotWindow();
  EXPECT_TRUE(prompts->AllAnswered());
}

// "Map &Edit" (offered after "Allow Map Editing") opens the map editor
// modally over the main window; leaving it unchanged asks nothing, and the
// database is loaded again.
TEST_F(MainWindowPanes, MapEditOpensTheEditorOverTheMainWindow) {
  window->mnuAllowMapEdit->trigger();
  core::SetCurrentRcd(Lot("207"));
  bool seen = false;
  int ticks = 0;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* editor = qobject_cast<frmMapEdit*>(QApplication::activeModalWidget());
    if (++ticks > 20000 && editor) {  // never left waiting: the test fails instead
      driver.stop();
      editor->QDialog::done(0);
      return;
    }
    if (!editor || editor->Compiling || !editor->lblProgress->text().startsWith("(Compile complete")) return;
    driver.stop();
    seen = editor->isModal() && editor->parentWidget() == window.get();
    editor->mnuCancel_Click();
  });
  driver.start();
  window_test::ExpectFontNotice(prompts);
  window->mnuMapEdit->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(CurLotId(), "101");  // loaded again: the first lot is current
  EXPECT_TRUE(prompts->AllAnswered());
}

// Save always writes the database and says so, with the notice, not a beep.
TEST_F(MainWindowPanes, SaveWritesTheFileAndShowsItsNotice) {
  struct Recorder : core::CoreWindows {
    std::vector<std::string> calls;
    void ShowSavedNotice(const std::string& cemetery, const std::string& database) override {
      calls.push_back("notice " + cemetery + " " + database + " " +
                      std::to_string(core::DatabaseFile().ShowSaveNotice));
    }
    void Beep() override { calls.push_back("beep"); }
  };
  auto recorder = std::make_unique<Recorder>();
  Recorder* seen = recorder.get();
  std::unique_ptr<core::CoreWindows> windows = core::SetWindows(std::move(recorder));
  const std::string path = core::StartUpValues().DataBasePath;
  std::string before;
  ASSERT_EQ(pf::ReadAll(path, before), 0);
  // Nothing has changed, yet the file is written: a new file in its place.
  const std::optional<pf::FileIdentity> was = pf::IdentityAt(path);
  ASSERT_TRUE(was.has_value());

  window->mnuDataBaseSave->trigger();
  EXPECT_EQ(seen->calls, std::vector<std::string>{"notice Sample Hill hill -1"});
  EXPECT_EQ(core::DatabaseFile().ShowSaveNotice, 0);
  const std::optional<pf::FileIdentity> is = pf::IdentityAt(path);
  ASSERT_TRUE(is.has_value());
  EXPECT_NE(is->inode, was->inode);
  std::string after;
  ASSERT_EQ(pf::ReadAll(path, after), 0);
  EXPECT_EQ(after.substr(0, 4), before.substr(0, 4));  // a database file again
  core::SetWindows(std::move(windows));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MainWindowPanes, FontAndViewCommandsLayTheTableOutAtOnce) {
  // Wide enough that the table is as wide as its columns.
  window->resize(2600, 700);
  window->RefreshMainWindow();
  const int before = window->msfReport->width();
  for (int i = 0; i < 3; ++i) window->cmdPlusFont->click();
  EXPECT_EQ(core::Options().ReportFontSize, 15);
  const int bigger = window->msfReport->width();
  EXPECT_GT(bigger, before);

  ASSERT_EQ(core::SelectTable().ReportShowMode, "OB");
  window->cmdViewCycle->click();
  EXPECT_EQ(core::SelectTable().ReportShowMode, "B");
  EXPECT_LT(window->msfReport->width(), bigger);

  window->cmdMinusFont->click();
  EXPECT_EQ(core::Options().ReportFontSize, 13);
}

TEST_F(MainWindowPanes, TheSplitterIsDroppedOnTheTableOrAPane) {
  window->mnuDefaultSize_Click();
  const QPoint sep = window->picHorizSep->geometry().center();
  auto drag = [&](QPoint to) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(window->picHorizSep->mapFromParent(sep)),
                      window->picHorizSep->mapToGlobal(QPointF(window->picHorizSep->mapFromParent(sep))), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->picHorizSep, &press);
    EXPECT_TRUE(window->splitterBand && window->splitterBand->isVisible());
    const QPoint local = window->picHorizSep->mapFromParent(to);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), window->picHorizSep->mapToGlobal(QPointF(local)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->picHorizSep, &release);
    EXPECT_FALSE(window->splitterBand->isVisible());
  };
  // Over the table, a third of the way down it.
  const QRect table = window->msfReport->geometry();
  const QPoint onTable(table.center().x(), table.top() + table.height() / 3);
  const double H = window->ScaleHeight();
  drag(onTable);
  EXPECT_NEAR(core::Options().SplitRatio, (platform::PxToTwipsY(onTable.y()) - 120) / (H - 360), 1e-9);
  const double ratio = core::Options().SplitRatio;
  EXPECT_LT(window->msfReport->height(), table.height());

  // Over a caption: nothing.
  drag(window->lblSection->geometry().center());
  EXPECT_EQ(core::Options().SplitRatio, ratio);

  // Over the section pane, low down.
  const QRect pane = window->picCmtry[1]->geometry();
  const QPoint onPane(pane.center().x(), pane.bottom() - 2);
  drag(onPane);
  EXPECT_NE(core::Options().SplitRatio, ratio);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
