// The picture mover on a copy of the sample cemetery (block A: lots 101-106,
// family lots of 2 x 4 graves; lot 101 with its burials and the plaque of
// grave 3 at (108, 60) holding MRK101-3-1.jpg), filing the pictures of a
// source folder drawn here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "panwindow/frmpan.h"
#include "pictures/frmPicMover.h"
#include "pictures/frmbigpic.h"
#include "pictures/logic/marker_commands.h"
#include "pictures/logic/mover_logic.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "windowkit/picturebox.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;
using Slot = frmPicMover::Slot;

template <class W>
void MoverWhenUp(std::function<void(W&)> fn, int rounds = 300) {
  QTimer::singleShot(rounds == 300 ? 0 : 10, [fn, rounds] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if (w && w->isVisible()) {
      fn(*w);
      return;
    }
    if (rounds > 0) MoverWhenUp<W>(fn, rounds - 1);
  });
}

class PictureMoverOnSample : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    source = root + "/camera";
    ASSERT_EQ(pf::MakeDir(source), 0);
    Jpeg(source + "/IMG_0001.JPG", QColor(200, 60, 60));
    Jpeg(source + "/IMG_0002.JPG", QColor(60, 60, 200));
    Jpeg(Pic("MRK101-3-1.jpg"), QColor(90, 140, 90));
    core::Options().PicSourceDir = source;
  }
  static void Jpeg(const std::string& path, QColor colour) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG"));
  }
  std::unique_ptr<frmPicMover> Open(const char* lot) {
    core::SetCurrentRcd(Lot(lot));
    auto w = std::make_unique<frmPicMover>(window.get());
    w->resize(1600, 1000);
    w->show();
    w->PrepareShowing();
    return w;
  }
  static std::string Pic(const std::string& name) { return pf::JoinPath(core::Options().PicDir, name); }
  static bool HasPic(const std::string& name) { return pf::IsFile(Pic(name)); }
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(pf::Resolve(path), bytes);
    return bytes;
  }
  static std::vector<std::string> Lines(const std::string& block) {
    std::vector<std::string> lines;
    (void)core::ReadMarkerFile(block, lines);
    return lines;
  }
  // A drag of the slot's picture dropped on another slot.
  static void Move(frmPicMover& w, frmPicMover::Target from, frmPicMover::Target to) {
    ASSERT_TRUE(w.StartDrag(from));
    w.Drop(to);
  }
  // The pixel of the marker map at a place of a block.
  static QPoint MapPixel(frmPicMover& w, const std::string& block, int32_t x, int32_t y) {
    int32_t mx = 0, my = 0;
    EXPECT_TRUE(pictures::BlockPlaceOnMap(block, x, y, mx, my));
    platform::ImageSurface* s = w.MapSurface();
    return QPoint(int(std::lround(s->ToPixelX(mx))), int(std::lround(s->ToPixelY(my))));
  }
  // The burial slot of the page that shows the row with this burial id.
  static int ObitSlotOf(frmPicMover& w, const std::string& id) {
    for (int k = 0; k < int(w.imgObit.size()); ++k)
      if (w.imgObit[size_t(k)]->isVisible() &&
          w.SlotPath({Slot::Obit, k}) == Pic(pictures::ObitPicName(id)))
        return k;
    return -1;
  }
  std::string source;
};

TEST_F(PictureMoverOnSample, ThumbnailsOfAnyCaseFileOntoTheLotSlotAndAskBeforeReplacing) {
  auto w = Open("101");
  EXPECT_EQ(w->windowTitle().toStdString(), "Sample Hill Picture Mover");
  ASSERT_EQ(w->DirPictures.size(), 2u);
  EXPECT_EQ(w->lblImg[0]->text().toStdString(), "IMG_0001");
  // The picture itself, kept at 4:3 in its box, not the stand-in.
  EXPECT_TRUE(w->imgImg[0]->isVisible());
  EXPECT_FALSE(w->scrFrom->isVisible());
  const QImage shown = w->imgImg[0]->pixmap().toImage();
  EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 150);
  EXPECT_TRUE(w->frmLot->isVisible());
  EXPECT_FALSE(w->frmGrv->isVisible());  // graves only in developer mode
  EXPECT_EQ(w->frmLot->title().toStdString(), "Lot 101 picture");

  Move(*w, {Slot::Dir, 0}, {Slot::Lot, 0});
  ASSERT_TRUE(HasPic("L101.jpg"));
  EXPECT_EQ(Bytes(Pic("L101.jpg")), Bytes(source + "/IMG_0001.JPG"));
  EXPECT_FALSE(w->imgMarker->isVisible());  // the preview goes when the drag ends

  // The second onto it: asked; No keeps the first, Yes replaces it.
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::No, MsgResult::No);
  Move(*w, {Slot::Dir, 1}, {Slot::Lot, 0});
  EXPECT_EQ(Bytes(Pic("L101.jpg")), Bytes(source + "/IMG_0001.JPG"));
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  Move(*w, {Slot::Dir, 1}, {Slot::Lot, 0});
  EXPECT_EQ(Bytes(Pic("L101.jpg")), Bytes(source + "/IMG_0002.JPG"));
  // The lot picture dropped on its own slot asks nothing and changes nothing.
  Move(*w, {Slot::Lot, 0}, {Slot::Lot, 0});
  // A vanished source: said, nothing filed.
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 0}));
  ASSERT_EQ(pf::DeleteFile(source + "/IMG_0001.JPG"), 0);
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  prompts->ExpectMessage("Source file does not exist.", MsgResult::OK);
  w->Drop({Slot::Lot, 0});
  EXPECT_EQ(Bytes(Pic("L101.jpg")), Bytes(source + "/IMG_0002.JPG"));
  EXPECT_TRUE(prompts->AllAnswered());
}

// A zero-byte ".jpg" and text named ".jpg" are refused by name, onto a slot
// and onto a marker, as the marker window refuses them; nothing is filed.
TEST_F(PictureMoverOnSample, FilesThatHoldNoPictureAreRefusedByName) {
  ASSERT_EQ(pf::AtomicReplace(source + "/empty.jpg", ""), 0);
  ASSERT_EQ(pf::AtomicReplace(source + "/text.jpg", "no picture here"), 0);
  auto w = Open("101");
  ASSERT_EQ(w->DirPictures.size(), 4u);
  ASSERT_EQ(w->DirPictures[0].File, "empty.jpg");
  ASSERT_EQ(w->DirPictures[3].File, "text.jpg");
  prompts->ExpectMessage("Invalid picture selected.", MsgResult::OK);
  Move(*w, {Slot::Dir, 0}, {Slot::Lot, 0});
  EXPECT_FALSE(HasPic("L101.jpg"));
  ASSERT_FALSE(prompts->Transcript().empty());
  EXPECT_EQ(prompts->Transcript().back().text, "Invalid picture selected.\r\n" + source + "/empty.jpg");

  w->SetTab(2);
  const QPoint plaque = MapPixel(*w, "A", 108, 60);
  const std::vector<std::string> before = Lines("A");
  prompts->ExpectMessage("Invalid picture selected.", MsgResult::OK);
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 3}));
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_EQ(prompts->Transcript().back().text, "Invalid picture selected.\r\n" + source + "/text.jpg");
  EXPECT_EQ(Lines("A"), before);
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_FALSE(HasPic("MRK101-3-2.jpg"));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, AFailedCopyKeepsTheOldPictureAndSaysWhy) {
  auto w = Open("101");
  Move(*w, {Slot::Dir, 0}, {Slot::Lot, 0});
  const std::string before = Bytes(Pic("L101.jpg"));
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  prompts->ExpectMessage("Your picture directory can not be written to.", MsgResult::OK);
  const std::string src = pf::Resolve(source + "/IMG_0002.JPG");
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 1}));
  pf::FailStep(pf::FaultStep::Open, 1, EIO, src);
  // Both tries fail: the first cannot read the source, the second cannot write.
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  w->Drop({Slot::Lot, 0});
  pf::ClearFailures();
  EXPECT_EQ(Bytes(Pic("L101.jpg")), before);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, ABurialWithoutIdTakesTheTypedOneIntoTheTableAndTheSelectTable) {
  auto w = Open("101");
  w->SetTab(1);
  EXPECT_EQ(w->PicTabKind, "OBIT");
  EXPECT_TRUE(w->frmObit->isVisible());
  ASSERT_FALSE(w->ObitNodes.empty());
  // The first burial's id cleared, as a user might have left it.
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t col = core::Tables().GrvCols.BurialId;
  const int32_t row = core::StructureModel().BurialNodes.at(size_t(w->ObitNodes[0])).GraveRow;
  grv.SetText(row, col, "");
  w->RefreshPicMover();
  ASSERT_EQ(w->SlotPath({Slot::Obit, 0}), Pic("OBT.jpg"));

  struct Case {
    const char* typed;
    const char* message;  // said, nothing filed
    MsgResult answer;
  };
  const std::string other = grv.Text(core::StructureModel().BurialNodes.at(size_t(w->ObitNodes.back())).GraveRow, col);
  ASSERT_FALSE(other.empty());
  std::string lowered = other;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  const Case refused[] = {{"../x", "Burial id may not hold", MsgResult::OK},
                          {"*", "Burial id may not hold", MsgResult::OK},
                          {lowered.c_str(), "already used by another record", MsgResult::No}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    prompts->ExpectInput("No burial id for this record.", std::string(c.typed));
    prompts->ExpectMessage(c.message, c.answer);
    Move(*w, {Slot::Dir, 0}, {Slot::Obit, 0});
    EXPECT_EQ(grv.Text(row, col), "");
  }
  // An empty answer cancels quietly.
  prompts->ExpectInput("No burial id for this record.", std::string());
  Move(*w, {Slot::Dir, 0}, {Slot::Obit, 0});
  EXPECT_EQ(grv.Text(row, col), "");

  prompts->ExpectInput("No burial id for this record.", std::string(" P9 "));
  Move(*w, {Slot::Dir, 0}, {Slot::Obit, 0});
  EXPECT_EQ(grv.Text(row, col), "P9");
  EXPECT_TRUE(HasPic("OBTP9.jpg"));
  // The select table's copy of the row holds it too.
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  bool inReport = false;
  for (int32_t r = 0; r < report.Rows(); ++r)
    for (int32_t c = 0; c < report.Cols(); ++c) inReport = inReport || report.Text(r, c) == "P9";
  EXPECT_TRUE(inReport);

  // A burial with its id: filed under it with no question.
  const int k = ObitSlotOf(*w, other);
  ASSERT_GE(k, 0);
  Move(*w, {Slot::Dir, 1}, {Slot::Obit, k});
  EXPECT_TRUE(HasPic(pictures::ObitPicName(other)));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, UnderscoresInATypedIdBecomeBlanks) {
  auto w = Open("101");
  w->SetTab(1);
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const int32_t col = core::Tables().GrvCols.BurialId;
  const int32_t row = core::StructureModel().BurialNodes.at(size_t(w->ObitNodes[0])).GraveRow;
  grv.SetText(row, col, "");
  w->RefreshPicMover();
  prompts->ExpectInput("No burial id for this record.", std::string("a_b"));
  prompts->ExpectMessage("Underscore character not allowed", MsgResult::OK);
  Move(*w, {Slot::Dir, 0}, {Slot::Obit, 0});
  EXPECT_EQ(grv.Text(row, col), "a b");
  EXPECT_TRUE(HasPic("OBTa b.jpg"));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, MarkerMapFilesANewPictureAndKeepsTheOldOneUntilTheNewIsThere) {
  auto w = Open("101");
  w->SetTab(2);
  ASSERT_NE(w->MapSurface(), nullptr);
  EXPECT_TRUE(w->picPan->isVisible());
  const QPoint plaque = MapPixel(*w, "A", 108, 60);
  auto plaqueLine = [] {
    for (const std::string& l : Lines("A"))
      if (l.find(",108,60,") != std::string::npos) return l;
    return std::string();
  };
  ASSERT_EQ(plaqueLine().substr(0, 20), "PLAQ,MRK101-3-1.jpg,");

  // Its own picture dragged back onto it: nothing filed.
  ASSERT_TRUE(w->StartDrag({Slot::Map, 0}, plaque));
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_FALSE(HasPic("MRK101-3-2.jpg"));

  // No: nothing changes.
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::No);
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 0}));
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_EQ(plaqueLine().substr(0, 20), "PLAQ,MRK101-3-1.jpg,");

  // Nine names taken: said, the marker keeps its picture.
  for (int n = 2; n <= 9; ++n) ASSERT_EQ(pf::WriteLines(Pic("MRK101-3-" + std::to_string(n) + ".jpg"), {"x"}), 0);
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  prompts->ExpectMessage("Picture will not be added", MsgResult::OK);
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 0}));
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(plaqueLine().substr(0, 20), "PLAQ,MRK101-3-1.jpg,");
  for (int n = 2; n <= 9; ++n) ASSERT_EQ(pf::DeleteFile(Pic("MRK101-3-" + std::to_string(n) + ".jpg")), 0);

  // A copy that fails: the marker keeps its picture and its line.
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  prompts->ExpectMessage("Your picture directory can not be written to.", MsgResult::OK);
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 0}));
  // The copy and its one retry both fail.
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(source + "/IMG_0001.JPG"));
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  w->Drop({Slot::Map, 0}, plaque);
  pf::ClearFailures();
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(plaqueLine().substr(0, 20), "PLAQ,MRK101-3-1.jpg,");

  // Yes: the next free name, the line, then the old file gone.
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  ASSERT_TRUE(w->StartDrag({Slot::Dir, 0}));
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_EQ(plaqueLine().substr(0, 20), "PLAQ,MRK101-3-2.jpg,");
  EXPECT_TRUE(HasPic("MRK101-3-2.jpg"));
  EXPECT_FALSE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-2.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, DeletePictureClearsTheMarkerOnlyOnceTheFileIsGone) {
  auto w = Open("101");
  w->SetTab(2);
  const QPoint plaque = MapPixel(*w, "A", 108, 60);
  QMenu* opened = nullptr;
  w->ShowPopupMenu = [&](QMenu& m) { opened = &m; };
  w->Click({Slot::Map, 0}, Qt::RightButton, plaque);
  ASSERT_EQ(opened, w->mnuPicPopUp);
  EXPECT_EQ(w->PopupPicPath, Pic("MRK101-3-1.jpg"));
  EXPECT_FALSE(w->mnuCopyPic->isVisible());
  EXPECT_FALSE(w->mnuPastePic->isVisible());

  prompts->ExpectMessage("Are you sure you want to delete the file?", MsgResult::Yes, MsgResult::No);
  prompts->ExpectMessage("FILE DELETE ERROR", MsgResult::OK);
  pf::FailStep(pf::FaultStep::Delete, 1, EACCES, pf::Resolve(Pic("MRK101-3-1.jpg")));
  w->mnuDeletePic->trigger();
  pf::ClearFailures();
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  bool named = false;
  for (const std::string& l : Lines("A")) named = named || l.find("MRK101-3-1.jpg") != std::string::npos;
  EXPECT_TRUE(named);

  w->Click({Slot::Map, 0}, Qt::RightButton, plaque);
  prompts->ExpectMessage("Are you sure you want to delete the file?", MsgResult::Yes);
  w->mnuDeletePic->trigger();
  EXPECT_FALSE(HasPic("MRK101-3-1.jpg"));
  named = false;
  for (const std::string& l : Lines("A")) named = named || l.find("MRK101-3-1.jpg") != std::string::npos;
  EXPECT_FALSE(named);

  // A slot without a picture: said.
  w->SetTab(0);
  w->Click({Slot::Lot, 0}, Qt::RightButton);
  prompts->ExpectMessage("FILE IS NOT IN THE PICTURE  DIRECTORY", MsgResult::OK);
  w->mnuShowBig->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
}

// "Show Big Picture" on a thumbnail of a source folder outside the picture
// folder shows that picture where it lies.
TEST_F(PictureMoverOnSample, ShowBigPictureOpensASourceFoldersThumbnail) {
  auto w = Open("101");
  w->ShowPopupMenu = [](QMenu&) {};
  w->Click({Slot::Dir, 0}, Qt::RightButton);
  ASSERT_EQ(w->PopupPicPath, source + "/IMG_0001.JPG");
  std::string caption;
  MoverWhenUp<frmBigPic>([&](frmBigPic& big) {
    caption = big.windowTitle().toStdString();
    big.close();
  });
  w->mnuShowBig->trigger();
  EXPECT_EQ(caption, "FILE: " + source + "/IMG_0001.JPG");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PictureMoverOnSample, TheViewCommandsHandBackTheirKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"mnuPanSWdw", "F8"}, {"mnuLotwdw", "F5"}, {"mnuReportWdw", "F6"}, {"mnuExit", ""}};
  for (const auto& [item, key] : cases) {
    SCOPED_TRACE(item);
    auto w = Open("101");
    w->findChild<QAction*>(item)->trigger();
    EXPECT_EQ(w->PicMoverReturnKey, key);
    EXPECT_FALSE(w->isVisible());
  }
}

TEST_F(PictureMoverOnSample, TheBlockMapMakesTheClickedLotCurrent) {
  auto w = Open("101");
  EXPECT_EQ(w->lblBlkPic->text().toStdString(), "Block A Lots");
  platform::ImageSurface* s = w->BlockSurface();
  ASSERT_NE(s, nullptr);
  const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot("102")));
  const QPoint at(int(std::lround(s->ToPixelX(lot.Xcoord + lot.XSize / 2))),
                  int(std::lround(s->ToPixelY(lot.Ycoord + lot.YSize / 2))));
  w->Click({Slot::Block, 0}, Qt::LeftButton, at);
  EXPECT_EQ(CurLotId(), "102");
  EXPECT_EQ(w->frmLot->title().toStdString(), "Lot 102 picture");
}

// The road a user takes: developer mode, Ctrl+I, the folder chosen, a drop
// onto a burial whose id was cleared, "P9", then F6 for the lot window.
TEST_F(PictureMoverOnSample, CtrlIFromTheMainWindowThenF6OpensTheLotWindow) {
  window->SetDevMode(-1);
  core::SetCurrentRcd(Lot("101"));
  core::Options().PicSourceDir = core::Options().PicDir;
  prompts->Expect(platform::PromptKind::OpenFile, "Select any file in desired directory",
                  source + "/IMG_0001.JPG");
  prompts->ExpectInput("No burial id for this record.", std::string("P9"));
  bool ran = false;
  int32_t row = 0;
  MoverWhenUp<frmPicMover>([&](frmPicMover& w) {
    ran = true;
    w.mnuGetNewDir->trigger();
    EXPECT_EQ(w.DirPictures.size(), 2u);
    EXPECT_TRUE(w.frmGrv->isVisible());  // developer mode shows the graves
    w.SSTab1->setCurrentIndex(1);
    core::TableGrid& grv = *core::Tables().GrvGrid;
    row = core::StructureModel().BurialNodes.at(size_t(w.ObitNodes.at(0))).GraveRow;
    grv.SetText(row, core::Tables().GrvCols.BurialId, "");
    w.RefreshPicMover();
    // A real drag with the mouse: press on the thumbnail, move, release on the slot.
    QWidget* from = w.imgImg[0];
    const QPoint to = from->mapFromGlobal(w.imgObit[0]->mapToGlobal(w.imgObit[0]->rect().center()));
    QTest::mousePress(from, Qt::LeftButton, {}, from->rect().center());
    QTest::mouseMove(from, to);
    QTest::mouseRelease(from, Qt::LeftButton, {}, to);
    w.mnuLotwdw->trigger();
  });
  window->mnuPictures->trigger();
  ASSERT_TRUE(ran);
  EXPECT_TRUE(HasPic("OBTP9.jpg"));
  EXPECT_EQ(core::Tables().GrvGrid->Text(row, core::Tables().GrvCols.BurialId), "P9");
  EXPECT_EQ(core::Options().PicSourceDir, source);
  ASSERT_NE(lots::LotWindow(), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace

namespace {

// The pan window takes no key back and draws again; the lot window closes
// on F6 ("&Repoirt Wdw") and the main window goes on.
TEST_F(PictureMoverOnSample, OpenersFromThePanAndTheLotWindow) {
  core::SetCurrentRcd(Lot("101"));
  {
    frmPan pan(window.get());
    pan.show();
    QApplication::processEvents();
    const int32_t before = pan.DrawCount;
    bool ran = false;
    MoverWhenUp<frmPicMover>([&](frmPicMover& w) {
      ran = true;
      w.mnuPanSWdw->trigger();
    });
    pan.mnuPictures_Click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(pan.DrawCount, before + 1);
    EXPECT_TRUE(pan.isVisible());
    pan.close();
  }
  frmOwner* lot = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(lot, nullptr);
  bool ran = false;
  MoverWhenUp<frmPicMover>([&](frmPicMover& w) {
    ran = true;
    w.mnuReportWdw->trigger();
  });
  lot->mnuPictures->trigger();
  EXPECT_TRUE(ran);
  QApplication::processEvents();
  EXPECT_TRUE(lots::LotWindow() == nullptr || !lots::LotWindow()->isVisible());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
}

// A marker of another block standing at the same block place is not the
// dragged marker's own: the drop files a picture for it.
TEST_F(PictureMoverOnSample, OwnMarkerMeansSameBlockAndPlace) {
  auto w = Open("101");
  w->SetTab(2);
  const QPoint plaque = MapPixel(*w, "A", 108, 60);
  ASSERT_TRUE(w->StartDrag({Slot::Map, 0}, plaque));
  // As if the picture had been dragged from a marker of block B at (108, 60).
  w->Drag.Blkid = "B";
  prompts->ExpectMessage("Do you want to overlay that picture ?", MsgResult::Yes);
  w->Drop({Slot::Map, 0}, plaque);
  EXPECT_TRUE(HasPic("MRK101-3-2.jpg"));
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));  // the source stays, also when it was the old picture
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-2.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}

// A grave covered by two rows of type "B" or "R" is labelled with the later
// row of the lot's list; a grave without such a row with its id alone.
TEST_F(PictureMoverOnSample, GraveLabelsNameTheLaterRowAndBlankGravesStayBare) {
  core::StartUpValues().DevMode = -1;
  core::TableGrid& grv = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  int32_t daniel = 0;
  const auto& m = core::StructureModel();
  for (int32_t n = m.StrucRcds.at(size_t(Lot("101"))).FirstBurial, steps = 0; n > 0 && steps < 100;
       n = m.BurialNodes.at(size_t(n)).NextNode, ++steps) {
    const int32_t row = m.BurialNodes.at(size_t(n)).GraveRow;
    if (grv.Text(row, c.First).rfind("Daniel", 0) == 0) daniel = row;
  }
  ASSERT_GT(daniel, 0);
  grv.SetText(daniel, c.Grave, "4");
  grv.SetText(daniel, c.Typ, "R");
  auto w = Open("101");
  ASSERT_TRUE(w->frmGrv->isVisible());
  std::string four, eight;
  for (size_t k = 0; k < w->lblGrv.size(); ++k) {
    if (!w->lblGrv[k]->isVisible()) continue;
    const std::string text = w->lblGrv[k]->text().toStdString();
    if (text.rfind("4 ", 0) == 0) four = text;
    if (text.rfind("8", 0) == 0) eight = text;
  }
  EXPECT_EQ(four.rfind("4 Hartwell, Daniel", 0), 0u) << four;
  EXPECT_EQ(eight, "8 ");
}

}  // namespace
