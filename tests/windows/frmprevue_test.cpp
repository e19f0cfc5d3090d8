// The map preview on the sample cemetery under the main window: the map
// choice and its header, the page grid, thumbnails and their clicks, the
// size refusals, cancelling, printing to a recording printer and to PDF,
// the name index with its options, and what the unload puts back.
#include "printing/frmprevue.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "core/database.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/printer_state.h"
#include "core/searchset.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "printing/dlgprintinfo.h"
#include "printing/logic/nameindex_options.h"
#include "printing/logic/preview_state.h"
#include "printing/logic/printrun_state.h"
#include "printing/lotprint.h"
#include "render/drawmap.h"
#include "render/nameindex_state.h"
#include "render/request.h"
#include "settings/frmoptadv.h"
#include "support/shell_output.h"
#include "windowkit/notices.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class MapPreview : public window_test::SampleWindowTest {
 protected:
  void SetUp() override {
    SampleWindowTest::SetUp();
    if (HasFatalFailure()) return;
    OpenSample();
    auto rec = std::make_unique<platform::RecordingPrinter>();
    log = rec->Log();
    previousPrinter = platform::SetPrinterAccess(std::move(rec));
  }
  void TearDown() override {
    printing::UnloadMapPreview();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetPrinterAccess(std::move(previousPrinter));
    SampleWindowTest::TearDown();
  }
  // Through the main window's "Print &Map" (Ctrl+M).
  frmPrevue* Open() {
    window->mnuWallChart->trigger();
    return printing::MapPreviewWindow();
  }
  // Block C at the name level, printed 12 inches high.
  frmPrevue* BlockCNames(frmPrevue* w) {
    prompts->ExpectInput("Enter BLK id", "c");
    w->mnuBlockMap->trigger();
    w->optNames->setChecked(true);
    w->txtCemHeight->setText("12");
    w->cmdFullSizePrevu->click();
    return w;
  }
  std::vector<int> VisiblePages(frmPrevue* w) {
    std::vector<int> pages;
    for (size_t n = 1; n < w->picPvw.size(); ++n)
      if (w->picPvw[n]->isVisibleTo(w)) pages.push_back(int(n));
    return pages;
  }
  // A press and release at the point, as the window system delivers them.
  static void Click(QWidget* w, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {},
                    QPoint at = {5, 5}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, m);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, m);
    QCoreApplication::sendEvent(w, &release);
  }
  static void Move(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
  }

  std::shared_ptr<platform::PrintLog> log;
  std::unique_ptr<platform::PrinterAccess> previousPrinter;
};

TEST_F(MapPreview, OpensOnTheCemeteryHidingTheMainWindowAndPutsBackWhatItChangedOnUnload) {
  core::StructureModelState& s = core::StructureModel();
  const int32_t hdr = core::FindStrucRcd("1", "HDR");
  const core::StrucRcd hdrBefore = s.StrucRcds.at(size_t(hdr)), idxBefore = s.StrucRcds.at(size_t(s.IdxRcd));
  core::Options().MapNameTypes = "B";
  core::StartUpValues().DevMode = -1;
  frmPrevue* w = Open();
  ASSERT_TRUE(w);
  // Developer mode offers the index by scope from the first activation on.
  EXPECT_TRUE(w->mnuNamIdxType->menuAction()->isVisible());
  EXPECT_FALSE(w->mnuBigMap->isVisible());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(printing::Preview().MapPreviewActive, -1);
  EXPECT_EQ(w->windowTitle(), "Sample Hill CEMETERY Map Preview");
  const printing::PreviewPageGrid& g = printing::Preview().PageGrid;
  EXPECT_EQ(g.PageCount, 1);
  EXPECT_TRUE(w->PageSelected(1));
  EXPECT_EQ(VisiblePages(w), std::vector<int>{1});
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "lot");
  EXPECT_EQ(w->lblPicWidth->text(), "Cem width");
  EXPECT_EQ(w->lblOrigin->text(), "Origin:\n    Horz=0'0\"\n    Vert=0'0\"\n    Diag=0'0\"");

  // A lot map wraps the lot in the header record: a band of 3 name heights.
  prompts->ExpectInput("Enter LOT id", "105");
  w->mnuLotMap->trigger();
  EXPECT_EQ(printing::Preview().PreviewRcd, hdr);
  EXPECT_EQ(s.StrucRcds[size_t(hdr)].FirstMbr, core::FindStrucRcd("105", "LOT"));
  EXPECT_FLOAT_EQ(s.StrucRcds[size_t(hdr)].YSize, s.StrucRcds[size_t(core::FindStrucRcd("105", "LOT"))].YSize + 36);
  EXPECT_EQ(w->lblPicWidth->text(), "Lot width");
  s.StrucRcds[size_t(s.IdxRcd)].NextSib = 0;  // as a name index leaves it
  core::Finds().StoredFind.State = core::kFindReady;

  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(printing::MapPreviewWindow(), nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(printing::Preview().MapPreviewActive, 0);
  EXPECT_EQ(core::Options().MapNameTypes, "BORC");
  EXPECT_EQ(s.StrucRcds[size_t(hdr)].FirstMbr, hdrBefore.FirstMbr);
  EXPECT_EQ(s.StrucRcds[size_t(hdr)].YSize, hdrBefore.YSize);
  EXPECT_EQ(s.StrucRcds[size_t(s.IdxRcd)].NextSib, idxBefore.NextSib);
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindReady) << "without a name index the find goes on";
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, TheLotWindowAsCallerIsHiddenAndShownAgain) {
  QWidget lotWindow;
  lotWindow.show();
  printing::SetPreviewCaller("OWN", [&] { return &lotWindow; });
  core::ShowPrintPreview("CEM", "1", "OWN");
  ASSERT_TRUE(printing::MapPreviewWindow());
  EXPECT_FALSE(lotWindow.isVisible());
  EXPECT_TRUE(window->isVisible()) << "only the caller hides";
  printing::UnloadMapPreview();
  EXPECT_TRUE(lotWindow.isVisible());
  printing::SetPreviewCaller("OWN", nullptr);
}

TEST_F(MapPreview, AMissingRecordFallsBackToTheCemetery) {
  frmPrevue* w = Open();
  prompts->ExpectInput("Enter BLK id", "ZZ");
  prompts->ExpectMessage("!!! COULD NOT FIND BLK.ZZ !!!\r\rCemetery will be shown instead.", MsgResult::OK);
  w->mnuBlockMap->trigger();
  EXPECT_EQ(printing::Preview().PreviewRcd, core::StructureModel().CurCem);
  EXPECT_EQ(core::MapPreviewRequest().PreviewMapType, "CEM");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, PagesAreClickedMeasuredAndPrintedAcrossThenDown) {
  frmPrevue* w = BlockCNames(Open());
  const printing::PreviewPageGrid& g = printing::Preview().PageGrid;
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "nam");
  ASSERT_GE(g.PageCount, 4);
  EXPECT_EQ(int(VisiblePages(w).size()), g.PageCount);

  // Left click toggles; Ctrl+Shift is no Ctrl alone and toggles too; Ctrl alone sets the origin.
  Click(w->picPvw[3]);
  Click(w->picPvw[1], Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(w->PageSelected(1));
  EXPECT_TRUE(w->PageSelected(3));
  const printing::ViewScale& v = w->PageView(2);
  Click(w->picPvw[2], Qt::LeftButton, Qt::ControlModifier, {10, 20});
  EXPECT_FALSE(w->PageSelected(2));
  EXPECT_DOUBLE_EQ(w->DistOriginX, v.X(10));
  EXPECT_DOUBLE_EQ(w->DistOriginY, v.Y(20));
  Move(w->picPvw[2], {10, 20});
  EXPECT_NE(w->lblMousePos->text().indexOf("Horz=0'0\"\n    Vert=0'0\"\n    Diag=0'0\""), -1)
      << w->lblMousePos->text().toStdString();
  Click(w->picPvw[1]);

  // Pages 3 and 1 chosen: printed 1 then 3, each one page of tiles.
  w->cmdPrint->click();
  ASSERT_EQ(log->pages.size(), 2u);
  EXPECT_EQ(log->events, (std::vector<std::string>{"start hill-Map", "begin", "end"}));
  for (const auto& page : log->pages) {
    ASSERT_FALSE(page.empty());
    for (const auto& c : page) EXPECT_EQ(c.op, "PaintPicture");
  }
  EXPECT_EQ(w->PagesPrinted, 2);

  // Nothing selected: nothing printed, nothing asked.
  Click(w->picPvw[1]);
  Click(w->picPvw[3]);
  log->events.clear();
  w->cmdPrint->click();
  EXPECT_TRUE(log->events.empty());
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, SizesThatCannotBePrintedAreRefusedAndNothingIsBuilt) {
  frmPrevue* w = Open();
  const printing::PreviewPageGrid before = printing::Preview().PageGrid;
  prompts->ExpectMessage("Printed size must be a number above 0.", MsgResult::OK);
  w->txtCemHeight->setText("-5");
  w->cmdFullSizePrevu->click();
  prompts->ExpectMessage("!!! TOO MANY PAGES !!!", MsgResult::OK);
  w->txtCemHeight->setText("500");
  w->cmdFullSizePrevu->click();
  EXPECT_NE(prompts->Transcript().back().text.find(" across x "), std::string::npos);
  // So small a height that a page would be drawn in endless parts: said at once.
  prompts->ExpectMessage("!!! TOO MANY PAGES !!!", MsgResult::OK);
  w->txtCemHeight->setText("1e-30");
  w->cmdFullSizePrevu->click();
  EXPECT_NE(prompts->Transcript().back().text.find("Choose a larger size."), std::string::npos);
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, before.PageCount);
  EXPECT_EQ(printing::Preview().PageGrid.PageW, before.PageW);
  // A height that reads 0 is the one-page fit.
  w->txtCemHeight->setText("abc");
  w->cmdFullSizePrevu->click();
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, 1);
  // Best Fit fills the boxes with a point, and builds nothing.
  w->txtCemHeight->setText("12");
  w->cmdBestFit_Click();
  EXPECT_NE(w->txtCemWidth->text().indexOf('.'), -1);
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, NamesWithDimensionsDrawAtTheGraveLevel) {
  frmPrevue* w = Open();
  w->optNames->setChecked(true);
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "nam");
  prompts->ExpectMessage("You checked the show dimension option", MsgResult::OK);
  w->chkDimen->setChecked(true);
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "grv");
  EXPECT_EQ(printing::Preview().PreviewDrawOptions, "prt,dim");
  // A lot map offers no block level.
  w->chkDimen->setChecked(false);
  prompts->ExpectInput("Enter LOT id", "101");
  w->mnuLotMap->trigger();
  w->optBlocks->setChecked(true);
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "lot");
  EXPECT_TRUE(prompts->AllAnswered());
}

// A build shows its progress box only when it is long: after a page as slow
// as the last one was, from its first page on; a quick one shows its pages
// without it.
TEST_F(MapPreview, OnlyALongBuildShowsItsProgressBox) {
  frmPrevue* w = Open();
  struct Case {
    double lastPageSeconds;
    bool boxed;
  };
  for (const Case c : {Case{0, false}, Case{5, true}, Case{0.01, false}}) {
    SCOPED_TRACE(c.lastPageSeconds);
    bool boxed = !c.boxed;
    w->PageDrawn = [&](int32_t n) {
      if (n == 1) boxed = w->findChild<dlgPrintInfo*>() != nullptr;
    };
    printing::Preview().LastPageSeconds = c.lastPageSeconds;
    w->cmdFullSizePrevu->click();
    EXPECT_EQ(boxed, c.boxed);
    EXPECT_EQ(w->findChild<dlgPrintInfo*>(), nullptr) << "the box goes with the build";
    EXPECT_GT(printing::Preview().LastPageSeconds, 0.0);
  }
  w->PageDrawn = nullptr;
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, ACancelledBuildKeepsItsPagesAndPrintingAsksToRebuild) {
  frmPrevue* w = BlockCNames(Open());
  ASSERT_GE(printing::Preview().PageGrid.PageCount, 4);
  w->PageDrawn = [&](int32_t n) {
    if (n == 2) {
      // The close box while building: the window stays and the build stops.
      w->close();
      EXPECT_TRUE(w->isVisible());
    }
  };
  prompts->ExpectMessage("!!! PRINT PREVIEW CANCELED !!!", MsgResult::OK);
  w->cmdOnePagePrevu->click();
  w->cmdFullSizePrevu->click();
  EXPECT_EQ(printing::PrintRun().PrintCancelled, -1);
  EXPECT_EQ(VisiblePages(w), (std::vector<int>{1}));
  w->PageDrawn = nullptr;
  prompts->ExpectMessage("YOU CANCELLED THE PREVIEW", MsgResult::No);
  w->cmdPrint->click();
  EXPECT_TRUE(log->events.empty());
  EXPECT_EQ(printing::PrintRun().PrintCancelled, -1);
  prompts->ExpectMessage("YOU CANCELLED THE PREVIEW", MsgResult::Yes);
  w->cmdPrint->click();
  EXPECT_EQ(printing::PrintRun().PrintCancelled, 0);
  EXPECT_GE(int(VisiblePages(w).size()), 4);
  EXPECT_TRUE(log->events.empty());

  // Cancel after the first printed page: nothing sent, and the next print asks again.
  for (int n = 2; n <= 3; ++n) Click(w->picPvw[size_t(n)]);
  w->PageDrawn = [](int32_t) { printing::PrintRun().PrintCancelled = -1; };
  prompts->ExpectMessage("!!! PRINT JOB CANCELED !!!", MsgResult::OK);
  w->cmdPrint->click();
  EXPECT_TRUE(log->pages.empty());
  EXPECT_EQ(log->events.back(), "abort");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, TheHeaderDialogChangesTextAndBandAndTheMapIsRebuilt) {
  frmPrevue* w = Open();
  prompts->ExpectMessage("Header change not allowed for this map type.", MsgResult::OK);
  w->cmdHeader->click();

  prompts->ExpectInput("Enter LOT id", "102");
  w->mnuLotMap->trigger();
  core::StructureModelState& s = core::StructureModel();
  const int32_t lot = core::FindStrucRcd("102", "LOT");
  s.StrucRcds[size_t(lot)].YSize = 30.6f;
  frmPrevuHdr dialog(w);
  EXPECT_EQ(dialog.windowTitle(), "Sample Hill Header Modify for LOT 102");
  EXPECT_EQ(dialog.lblCrrtHt->text(), "Current lot height is 31");
  EXPECT_EQ(dialog.txtHeader->text(), "LOT 102");
  dialog.txtHeader->setText("Lot 102 of Block A");
  dialog.txtSize->setText("4.5");
  prompts->ExpectMessage("Header size must be greater than 4. Try again.", MsgResult::OK);
  dialog.CMDok_Click();
  EXPECT_EQ(printing::Preview().MapHeaderText, "Lot 102 of Block A");
  dialog.txtSize->setText("10");
  dialog.CMDok_Click();
  EXPECT_FLOAT_EQ(s.StrucRcds[size_t(printing::Preview().PreviewRcd)].YSize, 41);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MapPreview, PrinterSetUpToLandscapeFitsAndRebuildsOnTheTurnedPage) {
  frmPrevue* w = BlockCNames(Open());
  ASSERT_GT(printing::Preview().PageGrid.PageCount, 1);
  const platform::PrinterSetupChoice before = platform::PrinterSetupState();
  prompts->Expect(PromptKind::PrinterSetup, "", "Landscape");
  w->cmdPSetup->click();
  EXPECT_EQ(w->PrintOrientation, 2);
  EXPECT_GT(w->PrintPageWidth, w->PrintPageHeight);
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, 1);
  // The advanced options, cancelled: the preview is built again on the turned page.
  QTimer::singleShot(0, [] {
    auto* options = qobject_cast<frmOptAdv*>(QApplication::activeModalWidget());
    ASSERT_NE(options, nullptr);
    options->cmdCancel->click();
  });
  w->mnuAdvOptions->trigger();
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, 1);
  EXPECT_TRUE(prompts->AllAnswered());
  platform::PrinterSetupState() = before;
}

TEST_F(MapPreview, APageWiderThanOneDrawingIsCutIntoTilesThatMeetWithoutSeams) {
  frmPrevue* w = Open();
  // 40,000 x 52,500 map units on 769 x 1009 pixels: 3 tiles across, 4 down, of
  // no whole share of the pixels.
  platform::RecordingSurface page(769, 1009);
  w->RenderPreviewPage(page, -100, -200, 40000, 52500);
  const auto tiles = page.Calls("PaintPicture");
  ASSERT_EQ(tiles.size(), 12u);
  double right = 0, bottom = 0;
  for (size_t k = 0; k < tiles.size(); ++k) {
    const auto& a = tiles[k].args;  // x, y, w, h in twips (the page's default scale)
    EXPECT_EQ(a[0], k % 3 == 0 ? 0 : right) << k;  // each tile starts where the one before ends
    if (k % 3 == 0) {
      EXPECT_EQ(a[1], bottom) << k;
    }
    right = a[0] + a[2];
    if (k % 3 == 2) {
      EXPECT_EQ(right, 769 * 15) << k;
      bottom = a[1] + a[3];
    }
    EXPECT_EQ(tiles[k].picture.width() * 15, a[2]) << "painted at its own size";
  }
  EXPECT_EQ(bottom, 1009 * 15);
}

TEST_F(MapPreview, TheFullSizeViewShowsTheMapAtItsPrintedScale) {
  frmPrevue* w = BlockCNames(Open());
  const printing::PreviewPageGrid& g = printing::Preview().PageGrid;
  Click(w->picPvw[1], Qt::RightButton, {}, {30, 40});
  ASSERT_TRUE(w->fraBig->isVisible());
  EXPECT_EQ(w->fraBig->title(), "Actual print size");
  const printing::ViewScale& big = w->BigView();
  // As many map units as the view is wide in inches at the printed scale.
  EXPECT_NEAR(big.width, w->picBig->width() * 15.0 / 1440 * g.UnitsPerInchX, 1e-3);
  EXPECT_NEAR(big.left + big.width / 2, w->PageView(1).X(30), 1e-3);
  Click(w->picBig);
  EXPECT_FALSE(w->fraBig->isVisible());
  EXPECT_TRUE(w->PageSelected(1)) << "a click on the view selects nothing";
}

TEST_F(MapPreview, SelectedPagesPrintToAPdfOfLetterPagesThatMatchTheTiles) {
  platform::SetPrinterAccess(nullptr);  // the system's printers: none here, so a PDF file
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  frmPrevue* w = BlockCNames(Open());
  Click(w->picPvw[2]);
  const std::string pdf = root + "/map.pdf";
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint->click();
  ::unsetenv("PLOTWARD_PRINT_TO");
  EXPECT_TRUE(prompts->AllAnswered());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (test_support::ShellOutput("command -v pdftoppm").empty()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string info = test_support::ShellOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;

  // Page 2 at 96 dpi against the same page drawn on an image surface of the
  // printable area: the map's pixels, a quarter inch (24 px) in from the paper's edge.
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -f 2 -l 2 '" + pdf + "' '" + root + "/p'").c_str()), 0);
  QImage printed;
  for (const char* name : {"/p-2.png", "/p-02.png"})
    if (printed.isNull()) printed.load(QString::fromStdString(root + name));
  ASSERT_FALSE(printed.isNull());
  const printing::PreviewPageGrid& g = printing::Preview().PageGrid;
  float ox = 0, oy = 0;
  printing::PageOrigin(g, 0, 1, ox, oy);
  platform::ImageSurface expected(768, 1008);
  w->RenderPreviewPage(expected, ox, oy, g.PageW, g.PageH);
  int compared = 0, differing = 0, dark = 0;
  for (int y = 4; y < 1008; y += 13)
    for (int x = 4; x < 768; x += 11) {
      const QColor a = printed.pixelColor(x + 24, y + 24), b(expected.Image().pixel(x, y));
      ++compared;
      if (b.lightness() < 128) ++dark;
      // Ink or paper: the PDF's edges are smoothed, the tile's are not.
      if ((a.lightness() < 160) != (b.lightness() < 160)) ++differing;
    }
  EXPECT_GT(dark, 0) << "the page shows some map";
  EXPECT_LT(differing, compared / 50) << differing << " of " << compared;
}

// The index of the whole sample from the menu: laid out with the stored
// options, rebuilt by a position, a refused box marked, printed to PDF and
// written as a bitmap; the unload rebuilds the selection and ends the find.
TEST_F(MapPreview, TheNameIndexIsLaidOutPrintedAndWrittenAndTheUnloadRebuildsTheSelection) {
  core::StartUpValues().ScreenDpiX = core::StartUpValues().ScreenDpiY = 96;
  core::StructureModelState& s = core::StructureModel();
  const int32_t cem = core::FindStrucRcd("1", "CEM"), idx = s.IdxRcd;
  const render::NameIndexState& page = render::NameIndexPage();
  const float idxSizeBefore = s.StrucRcds.at(size_t(idx)).XSize;
  frmPrevue* w = Open();
  core::Finds().StoredFind.State = core::kFindReady;
  w->mnuBigMap->trigger();
  ASSERT_TRUE(w->IndexPreviewed());
  EXPECT_TRUE(w->fraNameIdx->isVisibleTo(w));
  EXPECT_FALSE(w->cmdBestFit->isVisibleTo(w));
  EXPECT_GT(w->fraPrevue->x(), w->fraNameIdx->x() + w->fraNameIdx->width()) << "the pages beside the index options";
  EXPECT_EQ(std::make_tuple(page.Layout.IdxScopeRcd, page.Layout.IdxInsetRcd), std::make_tuple(cem, cem));
  EXPECT_EQ(page.Layout.IdxNameCount, 63);
  EXPECT_EQ(page.NameIndexGridLoaded, -1);
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
  EXPECT_EQ(w->txtIdxWid->text(), "8.25");
  EXPECT_EQ(w->txtIdxHgt->text(), "10");
  EXPECT_TRUE(w->optPosition[0]->isChecked());
  for (QCheckBox* c : w->chkNamTyp) EXPECT_TRUE(c->isChecked());
  EXPECT_FLOAT_EQ(s.StrucRcds[size_t(idx)].XSize, 8.25f * 96);
  EXPECT_EQ(printing::Preview().PageGrid.PageCount, 1);
  // The size boxes hold the inset and keep the cemetery's aspect.
  const core::StrucRcd& c = s.StrucRcds[size_t(cem)];
  EXPECT_EQ(w->txtCemHeight->text().toStdString(),
            printing::TwoDecimals(core::Val(w->txtCemWidth->text().toStdString()) * c.YSize / c.XSize));

  // A position click lays out and builds again at once; the options are stored.
  w->optPosition[8]->click();
  EXPECT_EQ(core::GetConfigValue("IdxCemPos"), "9");
  EXPECT_GT(page.Layout.IdxInsetTop, 0) << "the inset at the foot";
  // A refused width is marked red, nothing is stored and the pages stay.
  w->txtIdxWid->setText("0");
  prompts->ExpectMessage(printing::kIndexWidthZeroMessage, MsgResult::OK);
  w->cmdFullSizePrevu->click();
  EXPECT_EQ(w->txtIdxWid->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(core::GetConfigValue("IdxMapWidth"), "8.25");
  w->txtIdxWid->setText("17");
  EXPECT_EQ(w->txtIdxWid->palette().color(QPalette::Base), QColor(255, 255, 255));
  w->cmdFullSizePrevu->click();
  EXPECT_GT(printing::Preview().PageGrid.PageCount, 1) << "at its own size over several pages";
  w->txtIdxWid->setText("8.25");
  w->cmdOnePagePrevu->click();
  ASSERT_EQ(printing::Preview().PageGrid.PageCount, 1);

  // The page holds the sample's names.
  platform::RecordingSurface drawn(792, 960);
  {
    render::DrawRequest request(drawn, printing::Preview().PreviewDetailLevel, printing::Preview().PreviewDrawOptions);
    request.MapPreviewActive = true;
    render::DrawMap(request, 0, 0, s.StrucRcds[size_t(idx)].XSize, s.StrucRcds[size_t(idx)].YSize, idx);
  }
  const auto prints = drawn.Calls("Print");
  EXPECT_TRUE(std::any_of(prints.begin(), prints.end(), [](const auto& p) { return p.text.find("Hartwell, Edith") != std::string::npos; }));

  // Printed to PDF: one Letter page, the index as the preview draws it.
  platform::SetPrinterAccess(nullptr);
  ::setenv("PLOTWARD_PRINT_TO", "pdf", 1);
  const std::string pdf = root + "/index.pdf";
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", pdf);
  prompts->ExpectMessage("Printed to " + pdf, MsgResult::OK);
  w->cmdPrint->click();
  ::unsetenv("PLOTWARD_PRINT_TO");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (!test_support::ShellOutput("command -v pdftoppm").empty()) {
    EXPECT_NE(test_support::ShellOutput("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png '" + pdf + "' '" + root + "/i'").c_str()), 0);
    QImage printed;
    for (const char* name : {"/i-1.png", "/i-01.png"})
      if (printed.isNull()) printed.load(QString::fromStdString(root + name));
    ASSERT_FALSE(printed.isNull());
    const printing::PreviewPageGrid& g = printing::Preview().PageGrid;
    platform::ImageSurface expected(768, 1008);
    w->RenderPreviewPage(expected, -g.MarginX, -g.MarginY, g.PageW, g.PageH);
    // Ink or paper, within a pixel: the PDF's text is smoothed, the tiles' is not.
    auto ink = [&](int x, int y, bool want) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((printed.pixelColor(x + 24 + dx, y + 24 + dy).lightness() < 160) == want) return true;
      return false;
    };
    int compared = 0, differing = 0, dark = 0;
    for (int y = 4; y < 1004; y += 7)
      for (int x = 4; x < 764; x += 5) {
        const bool b = QColor(expected.Image().pixel(x, y)).lightness() < 160;
        ++compared;
        if (b) ++dark;
        if (!ink(x, y, b)) ++differing;
      }
    EXPECT_GT(dark, compared / 50) << "ruled columns and names";
    EXPECT_LT(differing, compared / 100) << differing << " of " << compared;
  }

  // Make Bit Map File: the index at 200 pixels to the inch of its printed width.
  ASSERT_EQ(pf::MakeDir(root + "/out"), 0);
  prompts->Expect(PromptKind::Folder, "bit map file", root + "/out");
  prompts->ExpectMessage("Width of bit map:  8. Inches", MsgResult::OK);  // the one-page fit
  w->Command1->click();
  const std::string bmp = root + "/out/PLOTWARD.BMP";
  for (int i = 0; i < 50 && !std::filesystem::exists(bmp); ++i) QCoreApplication::processEvents();
  const QImage picture(QString::fromStdString(bmp));
  EXPECT_EQ(picture.width(), 1600);
  EXPECT_NEAR(picture.height(), 1600 * 10 / 8.25, 1);

  // Leaving the preview: the selection follows the select table, the find is over.
  core::ClearSearchBits();
  core::Finds().StoredFind.State = core::kFindReady;
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(s.StrucRcds[size_t(core::FindStrucRcd("101", "LOT"))].SearchBits, 0u);
  EXPECT_EQ(core::Finds().StoredFind.State, core::kFindFinished);
  EXPECT_EQ(s.StrucRcds[size_t(idx)].XSize, idxSizeBefore) << "the index record as it was";
  EXPECT_TRUE(prompts->AllAnswered());
}

// The index of a section or block (developer mode): the scope asked for,
// its inset under the header, the levels of its map; an unknown id changes
// nothing.
TEST_F(MapPreview, ASectionOrBlockIndexAsksItsScopeAndWrapsItsInset) {
  core::StartUpValues().DevMode = -1;
  core::StructureModelState& s = core::StructureModel();
  const int32_t hdr = core::FindStrucRcd("1", "HDR"), sec = core::FindStrucRcd("1", "SEC");
  frmPrevue* w = Open();
  prompts->ExpectInput("Enter SEC id", "1");
  w->mnuIdxTypeSec->trigger();
  ASSERT_TRUE(w->IndexPreviewed());
  EXPECT_EQ(w->lblPicWidth->text(), "Sec width");
  EXPECT_EQ(render::NameIndexPage().Layout.IdxScopeRcd, sec);
  EXPECT_EQ(render::NameIndexPage().Layout.IdxInsetRcd, hdr);
  EXPECT_EQ(s.StrucRcds[size_t(hdr)].FirstMbr, sec);
  EXPECT_EQ(printing::Preview().MapHeaderText, "SECTION 1");

  prompts->ExpectInput("Enter BLK id", "c");
  w->mnuIdxTypeBlk->trigger();
  const int32_t blk = core::FindStrucRcd("C", "BLK");
  EXPECT_EQ(render::NameIndexPage().Layout.IdxScopeRcd, blk);
  EXPECT_EQ(printing::Preview().MapHeaderText, "BLOCK C");
  EXPECT_LT(render::NameIndexPage().Layout.IdxNameCount, 63);
  w->optSections->setChecked(true);
  EXPECT_EQ(printing::Preview().PreviewDetailLevel, "blk") << "a block's index offers no section level";

  prompts->ExpectInput("Enter BLK id", "ZZ");
  prompts->ExpectMessage("!!! COULD NOT FIND BLK.ZZ !!!\r\rTry again:", MsgResult::OK);
  w->mnuIdxTypeBlk->trigger();
  EXPECT_EQ(render::NameIndexPage().Layout.IdxScopeRcd, blk);
  EXPECT_TRUE(w->IndexPreviewed());

  // Back to a map: the map options alone.
  w->mmuCemMap->trigger();
  EXPECT_FALSE(w->fraNameIdx->isVisibleTo(w));
  EXPECT_TRUE(w->cmdBestFit->isVisibleTo(w));
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
