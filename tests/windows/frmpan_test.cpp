// The pan window through the real main window on a copy of the sample
// cemetery (two sections; block C turned 20 degrees): opened by a middle
// click and the pan timer, its clicks, slider, finds and hand-back keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/findengine.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "mainwindow/frm1.h"
#include "mainwindow/layout.h"
#include "panwindow/frmpan.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/fonts.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/logic/printrun_state.h"
#include "support/pdf_printer.h"
#include "support/shell_output.h"
#include "windowkit/picturebox.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

class PanWindowOnSample : public window_test::OpenedSampleTest {
 protected:
  // The centre of an unturned lot in the map units of one of its owners.
  static QPointF Centre(int32_t row, int32_t in) {
    const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(row));
    QPointF p(lot.XSize / 2, lot.YSize / 2);
    for (int guard = 0; row > 0 && row != in && guard < 10; ++guard, row = core::StrucOwner(row)) {
      const core::StrucRcd& r = core::StructureModel().StrucRcds.at(size_t(row));
      p += QPointF(r.Xcoord, r.Ycoord);
    }
    return p;
  }
  static QPoint Pixel(const platform::ImageSurface* s, QPointF p) {
    return QPoint(int(s->ToPixelX(p.x())), int(s->ToPixelY(p.y())));
  }
  static void Release(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                  keys);
    QApplication::sendEvent(target, &e);
  }
  // Opens the pan window as the main window does (a middle click on the
  // section pane, then the pan timer) and runs the steps while it is open.
  void WithPanWindow(const char* lotId, std::function<void(frmPan&)> steps) {
    core::SetCurrentRcd(Lot(lotId));
    window->RefreshMainWindow();
    const platform::ImageSurface* pane = mainwindow::PaneSurface(1);
    ASSERT_NE(pane, nullptr);
    const int32_t shown = core::StructureModel().PaneRcds[1];
    window->picCmtry_MouseUp(1, mainwindow::MouseButton::Middle, {}, Pixel(pane, Centre(Lot(lotId), shown)));
    ASSERT_TRUE(window->tmrPanCall->isActive());
    ASSERT_EQ(CurLotId(), lotId);
    bool ran = false;
    // The steps run once the window's event loop has it: a drawing lets
    // pending events through, so the first turn may come while it draws.
    std::function<void()> whenOpen = [&] {
      auto* pan = qobject_cast<frmPan*>(QApplication::activeModalWidget());
      if (!pan || !pan->isEnabled()) {
        QTimer::singleShot(0, whenOpen);
        return;
      }
      ran = true;
      steps(*pan);
      if (pan->isVisible()) pan->close();
    };
    QTimer::singleShot(0, whenOpen);
    window->tmrPancall_Timer();  // the timer's timeout, without waiting for it
    EXPECT_TRUE(ran);
  }
};

TEST_F(PanWindowOnSample, ClicksSliderAndFindLotThenTheLotWindow) {
  WithPanWindow("103", [&](frmPan& pan) {
    const int32_t cem = core::StructureModel().CurCem;
    EXPECT_EQ(pan.DrawCount, 1);  // drawn once, at the first showing
    EXPECT_EQ(pan.windowTitle().toStdString(), "SAMPLE HILL Lot Locator Info");
    EXPECT_EQ(pan.lblMaploc->text().toStdString(), "MAP LOCATOR FOR LOT 103");
    EXPECT_EQ(pan.lblCem->text().toStdString(), "Cemetery sections");
    EXPECT_EQ(pan.lblSec->text().toStdString(), "Section 1 blocks");
    EXPECT_EQ(pan.lblBlk->text().toStdString(), "Block A lots");
    EXPECT_FALSE(pan.picSection->isHidden());
    const int32_t zoom = pan.PanViewHeight;
    EXPECT_TRUE(zoom == 200 || zoom == 600) << zoom;
    EXPECT_EQ(pan.sldMap->value(), zoom);
    EXPECT_FALSE(pan.mnuPictures->isVisible());  // developer mode only

    // The slider changes only the view height.
    pan.sldMap->setValue(3000);
    EXPECT_EQ(pan.PanViewHeight, 3000);
    EXPECT_EQ(pan.DrawCount, 2);
    EXPECT_EQ(CurLotId(), "103");

    const QPoint at105 = Pixel(pan.Surface(0), Centre(Lot("105"), cem));
    Release(pan.picPan, Qt::LeftButton, Qt::ShiftModifier, at105);  // Shift alone: nothing
    EXPECT_EQ(pan.DrawCount, 2);
    EXPECT_EQ(CurLotId(), "103");
    Release(pan.picPan, Qt::LeftButton, Qt::NoModifier, at105);
    EXPECT_EQ(CurLotId(), "105");
    EXPECT_EQ(pan.PanViewHeight, zoom);  // back to the default
    EXPECT_EQ(pan.lblMaploc->text().toStdString(), "MAP LOCATOR FOR LOT 105");

    // The right click picks the lot, keeps the zoom and opens the pop-up.
    std::vector<std::string> popups;
    pan.ShowPopupMenu = [&](QMenu& m) { popups.push_back(m.objectName().toStdString()); };
    pan.sldMap->setValue(2500);
    Release(pan.picPan, Qt::RightButton, Qt::NoModifier, Pixel(pan.Surface(0), Centre(Lot("101"), cem)));
    EXPECT_EQ(popups, std::vector<std::string>{"PicPopUp"});
    EXPECT_EQ(CurLotId(), "101");
    EXPECT_EQ(pan.PanViewHeight, 2500);
    EXPECT_FALSE(pan.mnuShowLotPic->isVisible());  // the sample has no lot pictures

    // A block locator click with Shift acts as a plain one.
    const int32_t blk = core::StructureModel().CurBlk;
    Release(pan.picBlock, Qt::LeftButton, Qt::ShiftModifier, Pixel(pan.Surface(3), Centre(Lot("104"), blk)));
    EXPECT_EQ(CurLotId(), "104");
    EXPECT_EQ(pan.PanViewHeight, zoom);

    // Find Lot into the turned block, then the lot window.
    prompts->ExpectInput("Enter lot ID", "201");
    const int before = pan.DrawCount;
    pan.mnuGoToLot->trigger();
    EXPECT_EQ(CurLotId(), "201");
    EXPECT_EQ(pan.DrawCount, before + 1);
    EXPECT_EQ(pan.lblBlk->text().toStdString(), "Block C lots");
    pan.mnuLotForm->trigger();
    EXPECT_EQ(pan.PanReturnKey, "F5");
  });
  ASSERT_NE(lots::LotWindow(), nullptr);  // "F5": the lot window on the pan window's lot
  EXPECT_TRUE(lots::LotWindow()->isVisible());
  EXPECT_EQ(CurLotId(), "201");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PanWindowOnSample, FindsGoLotByLotAndForeignRequestsFindNothing) {
  WithPanWindow("101", [&](frmPan& pan) {
    core::FindRequest& find = core::Finds().StoredFind;
    core::Finds().FindContext = "Lot";
    core::InitFindRequest(find);
    auto& patterns = core::Tables().FindPatterns;
    std::fill(patterns.begin(), patterns.end(), std::string());
    patterns.at(size_t(core::Tables().GrvCols.Last)) = "Lindqvist";
    core::Finds().FindResult = "Find";
    pan.mnuFindNext->trigger();
    EXPECT_EQ(CurLotId(), "202");

    // A cancelled finder: no search, no drawing.
    core::Finds().FindResult = "Cancel";
    const int before = pan.DrawCount;
    pan.mnuFNextlot->trigger();
    EXPECT_EQ(pan.DrawCount, before);

    // A comment search from another window reads no grave rows here.
    core::Finds().FindResult = "Find";
    core::InitFindRequest(find);
    find.Grid = core::Tables().LotcomGrid;
    find.CommentSearch = 1;
    prompts->ExpectMessage("No more records found.", MsgResult::OK);
    pan.mnuFindNext->trigger();
    EXPECT_EQ(CurLotId(), "202");
    EXPECT_EQ(pan.MapHiliteRecord, -1);
    EXPECT_EQ(pan.DrawCount, before + 1);

    // Report Wdw hands back "F6".
    pan.mnuReportForm->trigger();
    EXPECT_EQ(pan.PanReturnKey, "F6");
  });
  EXPECT_EQ(lots::LotWindow(), nullptr);
  EXPECT_FALSE(window->msfReport->isHidden());
  EXPECT_TRUE(prompts->AllAnswered());
}

// In the turned block the view is centred on the lot's turned centre, and
// a point of the map goes back into the lot's own coordinates.
TEST_F(PanWindowOnSample, TheTurnedBlocksCentreGoesBackIntoItsLot) {
  for (const char* id : {"103", "201", "204"}) {
    core::SetCurrentRcd(Lot(id));
    const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot(id)));
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(panwindow::PanViewCentre(cx, cy));
    float dx = 0, dy = 0;
    ASSERT_TRUE(panwindow::PointInCurrentLot(float(cx), float(cy), dx, dy));
    EXPECT_NEAR(dx, lot.XSize / 2, 2) << id;
    EXPECT_NEAR(dy, lot.YSize / 2, 2) << id;
  }
  // The turn is real: block C's lot 201 is not where its unturned offsets put it.
  core::SetCurrentRcd(Lot("201"));
  int32_t cx = 0, cy = 0;
  panwindow::PanViewCentre(cx, cy);
  const QPointF unturned = Centre(Lot("201"), core::StructureModel().CurCem);
  EXPECT_GT(std::abs(cx - unturned.x()) + std::abs(cy - unturned.y()), 2);
}

TEST_F(PanWindowOnSample, OneSectionShowsBlocksWithoutTheSectionLocatorAndExitGivesNoKey) {
  WithPanWindow("205", [&](frmPan& pan) {
    core::StructureModel().SectionCount = 1;
    pan.DrawPanWindow();
    EXPECT_EQ(pan.lblCem->text().toStdString(), "Cemetery blocks");
    EXPECT_TRUE(pan.picSection->isHidden());
    EXPECT_TRUE(pan.lblSec->isHidden());
    EXPECT_EQ(pan.lblMaploc->text().toStdString(), "MAP LOCATOR FOR LOT 205");
    pan.mnuExit->trigger();
    EXPECT_EQ(pan.PanReturnKey, "");
  });
  EXPECT_EQ(lots::LotWindow(), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The caption upper-cases the cemetery's name, its accented letters too
// (the name is held in cp1252).
TEST_F(PanWindowOnSample, TheCaptionUpperCasesAnAccentedCemeteryName) {
  core::Options().CemeteryName = platform::ToCp1252(QString::fromUtf8("Cimeti\u00e8re Saint-\u00c9tienne \u00e0 l'\u00eele"));
  WithPanWindow("103", [&](frmPan& pan) {
    EXPECT_EQ(pan.windowTitle().toStdString(), "CIMETI\u00c8RE SAINT-\u00c9TIENNE \u00c0 L'\u00ceLE Lot Locator Info");
  });
}

// On a narrow screen the centred captions would lose letters at both ends
// ("MAP LOCATOR FOR LOT 103" in a 120-pixel label): each steps its font
// down until it fits, and takes its own size again where there is room.
TEST_F(PanWindowOnSample, CaptionsShrinkToFitANarrowWindowAndGrowBack) {
  WithPanWindow("103", [&](frmPan& pan) {
    QLabel* caps[] = {pan.lblMaploc, pan.lblCem, pan.lblSec, pan.lblBlk};
    const double design[] = {pan.lblMaploc->font().pointSizeF(), pan.lblCem->font().pointSizeF()};
    for (int32_t width : {9000, 30000}) {
      pan.ArrangePanWindow(width, 9000);
      pan.DrawPanWindow();
      for (QLabel* cap : caps) {
        const int text = QFontMetrics(cap->font()).horizontalAdvance(cap->text());
        EXPECT_LE(text, cap->width()) << cap->objectName().toStdString() << " at " << width;
      }
    }
    EXPECT_EQ(pan.lblMaploc->font().pointSizeF(), design[0]);
    EXPECT_EQ(pan.lblBlk->font().pointSizeF(), design[1]);
  });
}

// The window's page through its "&Print", drawn on a recording printer:
// one page with the title over the composition, the captions and maps
// (one section: no section caption nor map, its dividing line all the
// same), and afterwards the window at the default view as it was shown.
TEST_F(PanWindowOnSample, PrintComposesOnePageOffScreenAndComesBackAtTheDefaultView) {
  auto recording = std::make_unique<platform::RecordingPrinter>();
  const std::shared_ptr<platform::PrintLog> log = recording->Log();
  auto before = platform::SetPrinterAccess(std::move(recording));
  WithPanWindow("205", [&](frmPan& pan) {
    core::StructureModel().SectionCount = 1;
    pan.sldMap->setValue(3000);  // the user's zoom
    const QSize shown = pan.size();
    const int draws = pan.DrawCount;
    pan.mnuPrint->trigger();

    ASSERT_EQ(log->pages.size(), 1u);
    EXPECT_EQ(log->events.back(), "end");
    const auto& calls = log->pages[0];
    std::vector<std::string> texts;
    int pictures = 0, wideLines = 0, wideBoxes = 0;
    for (const auto& c : calls) {
      if (c.op == "Print") texts.push_back(c.text);
      if (c.op == "PaintPicture") {
        ++pictures;
        EXPECT_GE(c.args[1], 720);  // under the title
      }
      if (c.drawWidth == 2) (c.op == "Line" ? wideLines : wideBoxes) += 1;
      if (c.op == "Print" && c.text == "Lot 205 and surrounding area") {
        EXPECT_TRUE(c.fontBold);
        EXPECT_DOUBLE_EQ(c.fontSize, 14);
        EXPECT_LE(c.args[1] + c.textHeight, 720);
      }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Lot 205 and surrounding area", "MAP LOCATOR FOR LOT 205",
                                               "Cemetery blocks", "Block " + core::StructureModel().StrucIds.at(size_t(core::StructureModel().CurBlk)) + " lots"}));
    EXPECT_EQ(pictures, 3);   // main map, cemetery and block locators
    EXPECT_EQ(wideLines, 2);  // the section caption's line though the caption is hidden
    EXPECT_EQ(wideBoxes, 1);

    // The window as shown, redrawn once at the default view in screen colours.
    EXPECT_EQ(pan.size(), shown);
    EXPECT_EQ(pan.DrawCount, draws + 1);
    EXPECT_EQ(pan.PanViewHeight, panwindow::DefaultPanZoomForCurrentLot());
    EXPECT_EQ(pan.PrintCount, 1);
    EXPECT_FALSE(printing::PrintRun().PrintInProgress);
    EXPECT_FALSE(printing::PrintRun().Job);
    EXPECT_EQ(platform::Printer().Page()->orientation, 2);  // left landscape

    // The maps are in print colours while a print is in progress: the
    // current items are not marked in their screen colour.
    auto mapsOf = [&](bool inProgress) {
      printing::PrintRunState& run = printing::PrintRun();
      run.PrintInProgress = inProgress;
      run.Job = core::StartPrintJob("colours");
      pan.PrintPanWindow();
      core::FinishPrintJob(*run.Job);
      run.Job.reset();
      run.PrintInProgress = false;
      std::vector<QImage> maps;
      for (const auto& c : log->pages.back())
        if (c.op == "PaintPicture") maps.push_back(c.picture);
      return maps;
    };
    const std::vector<QImage> printColours = mapsOf(true), screenColours = mapsOf(false);
    ASSERT_EQ(printColours.size(), 3u);
    EXPECT_NE(printColours, screenColours);
    EXPECT_EQ(pan.DrawCount, draws + 1);  // the window itself untouched

    // A job whose end fails says so; the window comes back all the same.
    log->failEnd = "paper jam";
    pan.sldMap->setValue(2500);
    prompts->ExpectMessage("!!! PRINT JOB FAILED !!!", MsgResult::OK);
    pan.mnuPrint->trigger();
    EXPECT_EQ(pan.PanViewHeight, panwindow::DefaultPanZoomForCurrentLot());
    EXPECT_EQ(pan.DrawCount, draws + 3);
    EXPECT_FALSE(printing::PrintRun().PrintInProgress);
    EXPECT_FALSE(printing::PrintRun().Job);
  });
  platform::SetPrinterAccess(std::move(before));
  EXPECT_TRUE(prompts->AllAnswered());
}

using test_support::PdfPrinter;

TEST_F(PanWindowOnSample, PrintToPdfIsOneLandscapePage) {
  auto before = platform::SetPrinterAccess(std::make_unique<PdfPrinter>());
  const std::string pdf = root + "/pan.pdf";
  WithPanWindow("103", [&](frmPan& pan) {
    prompts->Expect(platform::PromptKind::SaveFile, "", pdf);
    prompts->ExpectMessage("Printed to", MsgResult::OK);
    pan.mnuPrint->trigger();
  });
  platform::SetPrinterAccess(std::move(before));
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_TRUE(pf::IsFile(pdf));
  if (!test_support::HaveTool("pdfinfo")) GTEST_SKIP() << "no poppler tools";
  EXPECT_EQ(test_support::PdfPages(pdf), 1);
  EXPECT_NE(test_support::ShellOutput("pdfinfo '" + pdf + "'").find("792 x 612"), std::string::npos);
  const std::string text = test_support::PdfText(pdf);
  EXPECT_NE(text.find("Lot 103 and surrounding area"), std::string::npos) << text;
  EXPECT_NE(text.find("MAP LOCATOR FOR LOT 103"), std::string::npos) << text;
}

// A lot run's locator page: the window prints onto the run's job once it
// is shown and closes by itself.
TEST_F(PanWindowOnSample, AutoPrintPaintsOntoTheRunsJobAndCloses) {
  auto recording = std::make_unique<platform::RecordingPrinter>(platform::PrinterPage{15120, 11520, 2});
  const std::shared_ptr<platform::PrintLog> log = recording->Log();
  auto before = platform::SetPrinterAccess(std::move(recording));
  core::SetCurrentRcd(Lot("102"));
  printing::PrintRunState& run = printing::PrintRun();
  run.Job = core::StartPrintJob("lot run");
  run.PrintInProgress = true;
  run.PanAutoPrint = true;
  // Should the window stay open, this closes it so that the test ends.
  bool stayed = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      stayed = true;
      w->close();
    }
  });
  guard.start(5000);
  EXPECT_EQ(panwindow::ShowPanWindow(window.get()), "");
  guard.stop();
  EXPECT_FALSE(stayed);
  EXPECT_FALSE(run.PanAutoPrint);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<frmPan*>(w) && w->isVisible());
  ASSERT_TRUE(run.Job);
  EXPECT_TRUE(core::FinishPrintJob(*run.Job));
  run.Job.reset();
  run.PrintInProgress = false;
  ASSERT_EQ(log->pages.size(), 1u);
  bool title = false;
  for (const auto& c : log->pages[0]) title |= c.op == "Print" && c.text == "Lot 102 and surrounding area";
  EXPECT_TRUE(title);
  platform::SetPrinterAccess(std::move(before));
  EXPECT_TRUE(prompts->AllAnswered());

  // Without a current lot there is no page: the request does not stay.
  core::StructureModel().CurLot = 0;
  run.PanAutoPrint = true;
  prompts->ExpectMessage("No lot is chosen.", MsgResult::OK);
  EXPECT_EQ(panwindow::ShowPanWindow(window.get()), "");
  EXPECT_FALSE(run.PanAutoPrint);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
