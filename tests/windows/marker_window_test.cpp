// The marker window and the picture peek on a copy of the sample cemetery
// (block A: lots 101-106, family lots of 2 x 4 graves 120 x 40 inches,
// grave 3 of lot 101 holding the plaque at (108, 60) with MRK101-3-1.jpg;
// block C turned 20 degrees).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "lots/frmOwner.h"
#include "panwindow/frmpan.h"
#include "pictures/frmAddMarker.h"
#include "pictures/frmPicShow.h"
#include "pictures/logic/marker_commands.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "render/markers.h"
#include "windowkit/picturebox.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

// Runs fn on the modal window of type W once it is up (a window draws, and
// lets pending events run, before its modal loop starts); gives up after
// about three seconds.
template <class W>
void WhenUp(std::function<void(W&)> fn, int rounds = 300) {
  QTimer::singleShot(rounds == 300 ? 0 : 10, [fn, rounds] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if (w && w->isVisible()) {
      fn(*w);
      return;
    }
    if (rounds > 0) WhenUp<W>(fn, rounds - 1);
  });
}

class MarkerWindowOnSample : public window_test::OpenedSampleTest {
 protected:
  // The plaque's picture, drawn here: a copy named otherwise than "sample"
  // brings no pictures of its own.
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 90));
    ASSERT_TRUE(picture.save(QString::fromStdString(Pic("MRK101-3-1.jpg")), "JPG"));
  }
  // The window opened on a lot as its opener opens it, shown but not waited on.
  std::unique_ptr<frmAddMarker> Open(const char* lot) {
    core::SetCurrentRcd(Lot(lot));
    auto w = std::make_unique<frmAddMarker>(window.get());
    w->PrepareShowing();
    w->show();
    return w;
  }
  static std::vector<std::string> Lines(const std::string& block) {
    std::vector<std::string> lines;
    (void)core::ReadMarkerFile(block, lines);
    return lines;
  }
  static std::string FileBytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(pf::Resolve(path), bytes);
    return bytes;
  }
  static std::string Pic(const std::string& name) { return pf::JoinPath(core::Options().PicDir, name); }
  static bool HasPic(const std::string& name) { return pf::IsFile(Pic(name)); }
  // The pixel of the lot view at a place of a block.
  static QPoint PixelOf(frmAddMarker& w, const std::string& block, int32_t x, int32_t y) {
    int32_t mx = 0, my = 0;
    EXPECT_TRUE(pictures::BlockPlaceOnMap(block, x, y, mx, my));
    platform::ImageSurface* s = w.Surface(0);
    return QPoint(int(std::lround(s->ToPixelX(mx))), int(std::lround(s->ToPixelY(my))));
  }
  static void Click(frmAddMarker& w, const std::string& block, int32_t x, int32_t y) {
    w.picLot_MouseUp(Qt::LeftButton, Qt::NoModifier, PixelOf(w, block, x, y));
  }
  // A press on a drag source, a move and the release over a place of the
  // lot view, as the mouse does it (the source keeps the mouse).
  static void Drag(frmAddMarker& w, QWidget* source, QPoint from, const std::string& block, int32_t x, int32_t y) {
    const QPoint to = source->mapFromGlobal(w.picLot->mapToGlobal(PixelOf(w, block, x, y)));
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    QTest::mouseMove(source, to);
    QTest::mouseRelease(source, Qt::LeftButton, {}, to);
  }
  static QPoint BoxCentre(frmAddMarker& w) {
    return w.picStnDrag->geometry().center() - w.picLot->pos();
  }
  void SelectPlaque(frmAddMarker& w) {
    Click(w, "A", 108, 60);
    ASSERT_EQ(w.Hit.SelMrkPicname, "MRK101-3-1.jpg");
  }
};

TEST_F(MarkerWindowOnSample, TheRoadOnLot101) {
  ASSERT_TRUE(HasPic("MRK101-3-1.jpg"));
  auto w = Open("101");
  EXPECT_EQ(w->windowTitle().toStdString(), "Sample Hill CEMETERY Marker Add");
  EXPECT_EQ(w->Layout.H, 600);  // grave cells 120 inches wide
  EXPECT_EQ(w->DrawCount, 1);
  EXPECT_EQ(w->lblLot->text().toStdString(), "Lot 101");
  EXPECT_EQ(w->lblBlk->text().toStdString(), "Block A");
  EXPECT_FALSE(w->picStnDrag->isVisible());

  // The plaque: drag box on it, red ring, preview, kept program-wide.
  SelectPlaque(*w);
  EXPECT_TRUE(w->picStnDrag->isVisible());
  // The box is a red frame the map shows through, not a red patch over it.
  const QImage box = w->picStnDrag->pixmap().toImage();
  EXPECT_EQ(qAlpha(box.pixel(3, box.height() / 2)), 0);
  EXPECT_GT(qRed(box.pixel(1, box.height() / 2)), 200);
  EXPECT_GT(qAlpha(box.pixel(1, box.height() / 2)), 200);
  EXPECT_TRUE(w->imgMrk->isVisible());
  EXPECT_EQ(core::RecordEdits().SelMrk.SelMrkPicname, "MRK101-3-1.jpg");
  const QPoint at = PixelOf(*w, "A", 108, 60);
  EXPECT_LE((BoxCentre(*w) - at).manhattanLength(), 2);
  platform::ImageSurface* s = w->Surface(0);
  const int ringX = int(std::lround(s->ToPixelX(s->FromPixelX(at.x()) + 19.2)));
  bool red = false;
  for (int dx = -2; dx <= 2; ++dx) red = red || s->Pixel(ringX + dx, at.y()) == 0x0000FF;
  EXPECT_TRUE(red);

  // Ctrl+S: 3 inches right, the drag box with it.
  w->mnuNudgeRight->trigger();
  EXPECT_EQ(Lines("A")[2], "PLAQ,MRK101-3-1.jpg,111,60,,");
  EXPECT_EQ(w->Hit.SelMrkXcd, 111);
  EXPECT_LE((BoxCentre(*w) - PixelOf(*w, "A", 111, 60)).manhattanLength(), 2);

  // Its box dragged within grave 3: the picture takes the grave's next number.
  Drag(*w, w->picStnDrag, w->picStnDrag->rect().center(), "A", 60, 60);
  EXPECT_EQ(Lines("A")[2], "PLAQ,MRK101-3-2.jpg,60,60,,");
  EXPECT_TRUE(HasPic("MRK101-3-2.jpg"));
  EXPECT_FALSE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-2.jpg");
  EXPECT_EQ(w->Hit.SelMrkXcd, 60);

  // "Head Stone" onto lot 102: appended to block A's file; lot 102 current.
  const size_t before = Lines("A").size();
  Drag(*w, w->PaletteBoxes[0], w->PaletteBoxes[0]->rect().center(), "A", 275, 40);
  ASSERT_EQ(Lines("A").size(), before + 1);
  EXPECT_EQ(Lines("A").back(), "STONE,,275,40,");
  EXPECT_EQ(CurLotId(), "102");

  // The new stone clicked and deleted.
  Click(*w, "A", 275, 40);
  EXPECT_EQ(w->Hit.SelMrkXcd, 275);
  w->mnuDelMark->trigger();
  EXPECT_EQ(Lines("A").size(), before);
  EXPECT_FALSE(w->picStnDrag->isVisible());
  EXPECT_EQ(core::RecordEdits().SelMrk.SelMrkXcd, -999);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The main window's "Mar&kers", a palette drag onto lot 102, F6: the lot
// window on lot 102; saved and opened again, the marker is there.
TEST_F(MarkerWindowOnSample, MenuDragAndF6OpenTheLotWindowAndTheSaveKeepsIt) {
  core::SetCurrentRcd(Lot("101"));
  bool ran = false;
  WhenUp<frmAddMarker>([&](frmAddMarker& w) {
    ran = true;
    Drag(w, w.PaletteBoxes[0], w.PaletteBoxes[0]->rect().center(), "A", 275, 120);
    QTest::keyClick(&w, Qt::Key_F6);
    if (w.isVisible()) w.mnuLot->trigger();  // where the key did not reach the menu
  });
  window->mnuMarkers_Click();
  ASSERT_TRUE(ran);
  ASSERT_NE(lots::LotWindow(), nullptr);
  EXPECT_EQ(CurLotId(), "102");
  EXPECT_EQ(lots::LotWindow()->lblLot->text().toStdString(), "LOT: 102");
  EXPECT_GT(core::DatabaseFile().MarkerChgCount, 0);
  lots::CloseLotWindow();
  core::SaveIfChanged();
  OpenSample("");
  const std::vector<std::string> lines = Lines("A");
  EXPECT_EQ(lines.back(), "STONE,,275,120,");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(MarkerWindowOnSample, SnapItemSitsOnTheDropLotsCorner) {
  auto w = Open("101");
  SelectPlaque(*w);
  const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot("101")));
  // The lower right quarter of lot 101.
  const int32_t x = int32_t(lot.Xcoord + lot.XSize * 0.8), y = int32_t(lot.Ycoord + lot.YSize * 0.8);
  Drag(*w, w->PaletteBoxes[3], w->PaletteBoxes[3]->rect().center(), "A", x, y);
  EXPECT_EQ(Lines("A").back(), "LMARKR,," + std::to_string(int(lot.Xcoord + lot.XSize)) + "," +
                                   std::to_string(int(lot.Ycoord + lot.YSize)) + ",");
  EXPECT_EQ(w->Hit.SelMrkXcd, 108);  // adding leaves the selection
  // A palette item dropped on the drag box adds nothing.
  const size_t n = Lines("A").size();
  const int draws = w->DrawCount;
  Drag(*w, w->PaletteBoxes[0], w->PaletteBoxes[0]->rect().center(), "A", 108, 60);
  EXPECT_EQ(Lines("A").size(), n);
  EXPECT_EQ(w->DrawCount, draws + 1);
}

// A marker of block A selected, a lot of block B current: Delete Marker and
// a nudge write block A's file only, even where B has a marker at the place.
TEST_F(MarkerWindowOnSample, CommandsWriteTheSelectedMarkersOwnBlock) {
  ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile("B"), {"PLAQ,,108,60,,", "TREE,,30,30,,"}), 0);
  const std::string b = FileBytes(core::MarkerIndexFile("B"));
  auto w = Open("101");
  SelectPlaque(*w);
  core::SetCurrentRcd(Lot("107"));
  EXPECT_TRUE(pictures::MoveSelectedMarkerBy(w->Hit, 0, 3));
  EXPECT_EQ(Lines("A")[2], "PLAQ,MRK101-3-1.jpg,108,63,,");
  prompts->ExpectMessage("Marker has an attached file.", MsgResult::Yes, MsgResult::No);
  EXPECT_TRUE(pictures::DeleteSelectedMarker(w->Hit));
  for (const std::string& line : Lines("A")) EXPECT_EQ(line.find("MRK101-3-1"), std::string::npos) << line;
  EXPECT_FALSE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("B")), b);

  // Dragged into block B: refused, nothing written, the drop lot current.
  w->PrepareShowing();
  core::SetCurrentRcd(Lot("101"));
  w->DrawMarkerWdw();
  Click(*w, "A", 108, 100);
  ASSERT_EQ(w->Hit.SelMrkTyp, "STONE");
  const std::string a = FileBytes(core::MarkerIndexFile("A"));
  const core::StrucRcd& lot107 = core::StructureModel().StrucRcds.at(size_t(Lot("107")));
  int32_t bx = 0, by = 0;
  ASSERT_TRUE(pictures::BlockPlaceOnMap("B", int32_t(lot107.Xcoord + 20), int32_t(lot107.Ycoord + 20), bx, by));
  prompts->ExpectMessage("You tried to drag a marker from one block to another.", MsgResult::OK);
  EXPECT_EQ(pictures::DropSelectedMarker(w->Hit, float(bx), float(by)), pictures::DropOutcome::Refused);
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("B")), b);
  EXPECT_EQ(CurLotId(), "107");
  EXPECT_FALSE(pictures::HasSelection(w->Hit));
  EXPECT_TRUE(prompts->AllAnswered());
}

// A marker with a picture moved by drag within grave 3 of lot 101.
TEST_F(MarkerWindowOnSample, MovingKeepsOrRenamesThePictureSafely) {
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* message;
    const char* picture;  // the moved marker's picture afterwards
  };
  const std::string old = "MRK101-3-1.jpg";
  const Case cases[] = {
      {"within the grave", [] {}, nullptr, "MRK101-3-2.jpg"},
      {"nine taken",
       [] {
         for (int n = 2; n <= 9; ++n) EXPECT_EQ(pf::WriteLines(Pic("MRK101-3-" + std::to_string(n) + ".jpg"), {"x"}), 0);
       },
       "Picture will not be added", "MRK101-3-1.jpg"},
      {"copy fails", [&] { pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(Pic(old))); },
       "could not be copied", "MRK101-3-1.jpg"},
      {"another marker at the new place",
       [] { core::AddMarkerRcd("STONE", 60, 60, ""); }, nullptr, "MRK101-3-2.jpg"},
  };
  std::string bytes;
  ASSERT_EQ(pf::ReadAll(pf::Resolve(Pic(old)), bytes), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block A and grave 3 holding only its first picture, each case.
    OpenSample("");
    pf::ClearFailures();
    for (int n = 1; n <= 9; ++n) pf::DeleteFile(Pic("MRK101-3-" + std::to_string(n) + ".jpg"));
    ASSERT_EQ(pf::AtomicReplace(Pic(old), bytes), 0);
    auto w = Open("101");
    SelectPlaque(*w);
    c.before();
    if (c.message) prompts->ExpectMessage(c.message, MsgResult::OK);
    core::SetCurrentRcd(Lot("101"));
    int32_t mx = 0, my = 0;
    ASSERT_TRUE(pictures::BlockPlaceOnMap("A", 60, 60, mx, my));
    EXPECT_EQ(pictures::DropSelectedMarker(w->Hit, float(mx), float(my)), pictures::DropOutcome::Moved);
    pf::ClearFailures();
    EXPECT_EQ(w->Hit.SelMrkPicname, c.picture);
    EXPECT_TRUE(HasPic(c.picture));
    EXPECT_EQ(HasPic(old), std::string(c.picture) == old);
    int moved = 0, other = 0;
    for (const std::string& line : Lines("A")) {
      if (line == std::string("PLAQ,") + c.picture + ",60,60,,") ++moved;
      if (line == "STONE,,60,60,") ++other;  // the other marker keeps its line
    }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(other, std::string(c.name) == "another marker at the new place" ? 1 : 0);
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

// Block C is turned 20 degrees: two nudges move the marker 6 inches in its
// block, and the selection (drag box) follows it on the map.
TEST_F(MarkerWindowOnSample, NudgesInATurnedBlockKeepTheSelectionOnTheMarker) {
  const int32_t lot = Lot("201");
  const core::StrucRcd& rc = core::StructureModel().StrucRcds.at(size_t(lot));
  const int32_t x = int32_t(rc.Xcoord + 60), y = int32_t(rc.Ycoord + 20);
  ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile("C"), {"STONE,,1,1,,", "STONE,," + std::to_string(x) + "," +
                                                                            std::to_string(y) + ",,"}),
            0);
  auto w = Open("201");
  Click(*w, "C", x, y);
  ASSERT_EQ(w->Hit.SelMrkXcd, x);
  w->mnuNudgeRight->trigger();
  w->mnuNudgeRight->trigger();
  EXPECT_EQ(Lines("C")[1], "STONE,," + std::to_string(x + 6) + "," + std::to_string(y) + ",,");
  EXPECT_EQ(Lines("C")[0], "STONE,,1,1,,");
  EXPECT_EQ(w->Hit.SelMrkXcd, x + 6);
  ASSERT_TRUE(w->picStnDrag->isVisible());
  EXPECT_LE((BoxCentre(*w) - PixelOf(*w, "C", x + 6, y)).manhattanLength(), 2);
  // The marker found where the selection says it is.
  render::HitResult probe;
  EXPECT_GE(render::FindNearestMarker(float(w->Hit.SelMrkMapX), float(w->Hit.SelMrkMapY), probe), 0);
  EXPECT_EQ(probe.SelMrkXcd, x + 6);

  // The drag box dropped on itself 10 inches right of where it was grabbed:
  // the marker lands 10 inches right on the map, the block's turn undone.
  const int32_t mapX = w->Hit.SelMrkMapX, mapY = w->Hit.SelMrkMapY;
  platform::ImageSurface* s = w->Surface(0);
  w->GrabPoint = QPoint(5, 5);
  w->picStnDrag_DragDrop(QPoint(5 + int(std::lround(s->ScaleXToPixels(10))), 5));
  EXPECT_NEAR(w->Hit.SelMrkMapX, mapX + 10, 2);
  EXPECT_NEAR(w->Hit.SelMrkMapY, mapY, 2);
  EXPECT_NE(w->Hit.SelMrkYcd, y);  // across the turned block's rows
  EXPECT_EQ(Lines("C")[1], "STONE,," + std::to_string(w->Hit.SelMrkXcd) + "," + std::to_string(w->Hit.SelMrkYcd) + ",,");
}

// Picture names that are no file of the picture folder: nothing outside it is
// read or deleted, the line goes all the same.
TEST_F(MarkerWindowOnSample, UnsafePictureNamesShowNothingAndDeleteNoFile) {
  const std::string dir = core::Options().PicDir;
  ASSERT_EQ(pf::WriteLines(pf::JoinPath(dir, "../x.jpg"), {"outside"}), 0);
  ASSERT_EQ(pf::WriteLines(pf::JoinPath(dir, "keep.jpg"), {"inside"}), 0);
  ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile("A"), {"STONE,*.jpg,108,100,,", "STONE,../x.jpg,108,20,,"}), 0);
  auto w = Open("101");
  for (int32_t y : {100, 20}) {
    Click(*w, "A", 108, y);
    ASSERT_EQ(w->Hit.SelMrkYcd, y);
    EXPECT_TRUE(w->picStnDrag->isVisible());
    EXPECT_FALSE(w->imgMrk->isVisible());
    prompts->ExpectMessage("Marker has an attached file.", MsgResult::Yes);
    w->mnuDelMark->trigger();
  }
  EXPECT_TRUE(Lines("A").empty());
  EXPECT_TRUE(pf::IsFile(pf::JoinPath(dir, "../x.jpg")));
  EXPECT_TRUE(pf::IsFile(pf::JoinPath(dir, "keep.jpg")));
  EXPECT_TRUE(prompts->AllAnswered());
}

// Align goes by the grave column under the marker itself, whatever the last
// located point was.
TEST_F(MarkerWindowOnSample, AlignUsesTheGraveUnderTheMarker) {
  auto w = Open("101");
  SelectPlaque(*w);
  const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot("101")));
  w->Hit.HitGraveCol = 1;  // a thumbnail click elsewhere left another column
  w->mnuAlignRught->trigger();
  EXPECT_EQ(w->Hit.SelMrkXcd, int32_t(lot.Xcoord) + 120 - 18);
  w->mnuAlignLeft->trigger();
  EXPECT_EQ(w->Hit.SelMrkXcd, int32_t(lot.Xcoord) + 18);
  EXPECT_EQ(Lines("A")[2], "PLAQ,MRK101-3-1.jpg," + std::to_string(int32_t(lot.Xcoord) + 18) + ",60,,");
  // With nothing selected nothing moves.
  pictures::Deselect(w->Hit);
  const std::string a = FileBytes(core::MarkerIndexFile("A"));
  w->mnuNudgeUp->trigger();
  w->mnuAlignLeft->trigger();
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
}

TEST_F(MarkerWindowOnSample, KeysActivationAndTheOpeners) {
  // A key handed back the first time is not handed back by the next visit.
  core::SetCurrentRcd(Lot("101"));
  WhenUp<frmAddMarker>([](frmAddMarker& w) { w.mnuPan->trigger(); });
  EXPECT_EQ(pictures::ShowMarkerWindow(window.get()), "F8");
  WhenUp<frmAddMarker>([](frmAddMarker& w) { w.mnuExit->trigger(); });
  EXPECT_EQ(pictures::ShowMarkerWindow(window.get()), "");

  // An activation after a message box draws nothing and keeps the selection.
  auto w = Open("101");
  SelectPlaque(*w);
  const int draws = w->DrawCount;
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(w.get(), &activate);
  EXPECT_EQ(w->DrawCount, draws);
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-1.jpg");
  w.reset();

  // From the pan window: F6 hands back "F5", which the pan window ignores;
  // it draws itself again.
  bool ran = false;
  WhenUp<frmPan>([&](frmPan& pan) {
    const int panDraws = pan.DrawCount;
    WhenUp<frmAddMarker>([](frmAddMarker& m) { m.mnuLot->trigger(); });
    pan.mnuMarkers_Click();
    ran = pan.DrawCount == panDraws + 1 && pan.isVisible() && pan.PanReturnKey.empty();
    pan.close();
  });
  EXPECT_EQ(panwindow::ShowPanWindow(window.get()), "");
  EXPECT_TRUE(ran);
  EXPECT_EQ(lots::LotWindow(), nullptr);
}

// Shift and the left button on the lot window's map over a marker with a
// picture: the peek shows it; the release closes it. A damaged picture:
// "PICTURE NOT AVAILABLE", the caption naming the file.
TEST_F(MarkerWindowOnSample, PeekShowsWhileTheButtonIsHeld) {
  frmOwner* lotWindow = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(lotWindow, nullptr);
  platform::ImageSurface* s = lotWindow->MapSurface(frmOwner::LotMap);
  ASSERT_NE(s, nullptr);
  const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot("101")));
  const QPoint at(int(std::lround(s->ToPixelX(108 - lot.Xcoord))), int(std::lround(s->ToPixelY(60 - lot.Ycoord))));
  auto peek = [&] {
    frmPicShow* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<frmPicShow*>(top); p && p->isVisible()) shown = p;
    return shown;
  };
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    if (damaged) {
      ASSERT_EQ(pf::WriteLines(Pic("MRK101-3-1.jpg"), {"not a picture"}), 0);
    }
    lotWindow->picLot_MouseDown(Qt::LeftButton, Qt::ShiftModifier, at);
    frmPicShow* p = peek();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle().toStdString(), "Sample Hill Picture of MRK101-3-1.jpg");
    EXPECT_EQ(pictures::Pictures().PicShowSide, "LEFT");
    EXPECT_EQ(p->lblAvlbl->isVisible(), damaged);
    EXPECT_EQ(p->imgPic->isVisible(), !damaged);
    if (!damaged) {
      EXPECT_EQ(p->Geometry.Left, 0);
      EXPECT_GT(p->Geometry.Width, 0);
    }
    lotWindow->picLot_MouseUp(Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(peek(), nullptr);
  }
  // The lot window losing the focus closes it too.
  ASSERT_EQ(pf::AtomicReplace(Pic("MRK101-3-1.jpg"), "still no picture"), 0);
  lotWindow->picLot_MouseDown(Qt::LeftButton, Qt::ShiftModifier, at);
  ASSERT_NE(peek(), nullptr);
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  QEvent change(QEvent::ActivationChange);
  QApplication::sendEvent(lotWindow, &change);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(peek(), nullptr);
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace

namespace {
std::vector<std::string> MarkerLineFields(const std::string& line) { return core::SplitMarkerLine(line); }
}  // namespace

// The pop-up's flag, picture and type items on the plaque of lot 101, with
// a lot of block B current where it matters: each writes the marker's own
// block; "Clear Marker Ref Files" writes the current block.
TEST_F(MarkerWindowOnSample, RetakeDeletePictureTypeAndClearRefItems) {
  int& retake = core::StartUpValues().PicRetakeLogic;
  int& dev = core::StartUpValues().DevMode;
  const int keptRetake = retake, keptDev = dev;
  retake = -1;
  dev = -1;  // the type items and "Clear Marker Ref Files" are developer mode's
  auto w = Open("101");
  SelectPlaque(*w);
  // A mass-load reference is cleared by the toggle, then "RETAKE" comes and goes.
  ASSERT_TRUE(core::UpdateMarkerPicname("A", 108, 60, "MRK101-3-1.jpg", "1234"));
  w->Hit.SelMrkRefpic = "1234";
  for (const char* expected : {"", "RETAKE", ""}) {
    const int draws = w->DrawCount;
    w->mnusetretake->trigger();
    EXPECT_EQ(w->Hit.SelMrkRefpic, expected);
    EXPECT_EQ(MarkerLineFields(Lines("A")[2])[4], expected);
    EXPECT_EQ(MarkerLineFields(Lines("A")[2])[1], "MRK101-3-1.jpg");
    EXPECT_EQ(w->DrawCount, draws + 1);
  }
  w->mnusetretake->trigger();
  ASSERT_EQ(MarkerLineFields(Lines("A")[2])[4], "RETAKE");

  // Delete Picture on the flagged marker with block B current: both fields
  // and the file go; B's marker at the same place keeps its picture.
  ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile("B"), {"PLAQ,MRK107-1-1.jpg,108,60,,", "TREE,,30,30,,"}), 0);
  const std::string b = FileBytes(core::MarkerIndexFile("B"));
  core::SetCurrentRcd(Lot("107"));
  w->mnuDeletePic->trigger();
  EXPECT_EQ(MarkerLineFields(Lines("A")[2])[1], "");
  EXPECT_EQ(MarkerLineFields(Lines("A")[2])[4], "");
  EXPECT_EQ(w->Hit.SelMrkPicname, "");
  EXPECT_FALSE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("B")), b);

  // The type items, the head stone's as "STONE", on lot 101 again (the
  // window drops a selection that is out of its view).
  core::SetCurrentRcd(Lot("101"));
  w->DrawMarkerWdw();
  Click(*w, "A", 108, 60);
  ASSERT_EQ(w->Hit.SelMrkTyp, "PLAQ");
  const std::pair<QAction*, const char*> types[] = {
      {w->mnuChgToMon, "MONU"}, {w->mnuChgToHead, "STONE"}, {w->mnuChgToPlaque, "PLAQ"}};
  for (const auto& [item, type] : types) {
    item->trigger();
    EXPECT_EQ(w->Hit.SelMrkTyp, type);
    EXPECT_EQ(MarkerLineFields(Lines("A")[2])[0], type);
  }
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("B")), b);

  // Clear references on block B (current): the reference goes, RETAKE stays.
  ASSERT_EQ(pf::WriteLines(core::MarkerIndexFile("B"), {"PLAQ,,108,60,4321,", "TREE,,30,30,RETAKE,"}), 0);
  core::SetCurrentRcd(Lot("107"));
  const std::string a = FileBytes(core::MarkerIndexFile("A"));
  w->mnuClearRef->trigger();
  EXPECT_EQ(MarkerLineFields(Lines("B")[0])[4], "");
  EXPECT_EQ(MarkerLineFields(Lines("B")[1])[4], "RETAKE");
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
  EXPECT_TRUE(prompts->AllAnswered());
  retake = keptRetake;
  dev = keptDev;
}

// "Clear Marker Ref Files" after "AddMultiples": the menu command runs no
// event loop of its own (a timer due before it has not run when it
// returns); its redraw follows once the event loop runs, the window stays
// enabled and painting, and a click on another lot is followed.
TEST_F(MarkerWindowOnSample, ClearRefAfterAddMultiplesQueuesItsRedrawAndFollowsTheNextClick) {
  int& dev = core::StartUpValues().DevMode;
  const int keptDev = dev;
  dev = -1;
  const std::string camera = root + "/camera";
  ASSERT_EQ(pf::MakeDir(camera), 0);
  QImage shot(200, 150, QImage::Format_RGB32);
  shot.fill(QColor(10, 200, 10));
  ASSERT_TRUE(shot.save(QString::fromStdString(camera + "/IMG_0042.jpg"), "JPG"));
  auto w = Open("101");
  SelectPlaque(*w);
  prompts->Expect(platform::PromptKind::OpenFile, "", camera + "/IMG_0042.jpg");
  prompts->ExpectMessage("Add 1 head stones", MsgResult::OK);
  w->mnuAddMultiples->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  QApplication::processEvents();
  bool referenced = false;
  for (const std::string& l : Lines("A")) referenced = referenced || MarkerLineFields(l)[4] == "0042";
  ASSERT_TRUE(referenced);

  bool timerRan = false;
  QTimer::singleShot(0, w.get(), [&] { timerRan = true; });
  const int draws = w->DrawCount;
  w->mnuClearRef->trigger();
  EXPECT_FALSE(timerRan) << "an event loop ran inside the menu command";
  EXPECT_EQ(w->DrawCount, draws);
  for (const std::string& l : Lines("A")) EXPECT_NE(MarkerLineFields(l)[4], "0042") << l;
  QApplication::processEvents();
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(w->DrawCount, draws + 1);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(w->updatesEnabled());

  const core::StrucRcd& lot = core::StructureModel().StrucRcds.at(size_t(Lot("102")));
  Click(*w, "A", int32_t(lot.Xcoord + lot.XSize / 2), int32_t(lot.Ycoord + lot.YSize / 2));
  EXPECT_EQ(CurLotId(), "102");
  EXPECT_EQ(w->DrawCount, draws + 2);
  EXPECT_EQ(w->lblLot->text().toStdString(), "Lot 102");
  EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(prompts->AllAnswered());
  dev = keptDev;
}

// "Add/Update Picture ": a new picture on the stone of grave 2, a replacement
// on the plaque of grave 3 twice (numbers 2, then 1 again), a file that holds
// no picture refused.
TEST_F(MarkerWindowOnSample, AddUpdatePictureNamesCopiesAndReplaces) {
  const std::string incoming = pf::JoinPath(pf::ParentDir(core::Options().PicDir), "incoming.jpg");
  QImage picture(200, 150, QImage::Format_RGB32);
  picture.fill(QColor(20, 40, 200));
  ASSERT_TRUE(picture.save(QString::fromStdString(incoming), "JPG"));
  const std::string text = pf::JoinPath(pf::ParentDir(core::Options().PicDir), "notes.jpg");
  ASSERT_EQ(pf::WriteLines(text, {"not a picture"}), 0);
  auto w = Open("101");

  Click(*w, "A", 108, 100);
  ASSERT_EQ(w->Hit.SelMrkTyp, "STONE");
  const std::string a = FileBytes(core::MarkerIndexFile("A"));
  prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", text);
  prompts->ExpectMessage("Invalid picture selected.", MsgResult::OK);
  w->mnuAddPicture->trigger();
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
  EXPECT_FALSE(HasPic("MRK101-2-1.jpg"));

  prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", incoming);
  w->mnuAddPicture->trigger();
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-2-1.jpg");
  EXPECT_TRUE(HasPic("MRK101-2-1.jpg"));
  EXPECT_EQ(core::Options().PicSourceDir, pf::ParentDir(incoming));

  SelectPlaque(*w);
  for (const char* expected : {"MRK101-3-2.jpg", "MRK101-3-1.jpg"}) {
    const std::string before = w->Hit.SelMrkPicname;
    prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", incoming);
    prompts->ExpectMessage("Marker already has an attached picture.", MsgResult::Yes, MsgResult::No);
    w->mnuAddPicture->trigger();
    EXPECT_EQ(w->Hit.SelMrkPicname, expected);
    EXPECT_TRUE(HasPic(expected));
    EXPECT_FALSE(HasPic(before));
    bool named = false;
    for (const std::string& line : Lines("A")) named = named || MarkerLineFields(line)[1] == expected;
    EXPECT_TRUE(named);
  }
  // No: nothing changes.
  prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", incoming);
  prompts->ExpectMessage("Marker already has an attached picture.", MsgResult::No);
  w->mnuAddPicture->trigger();
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-1.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}

// A copy or a delete that fails leaves the plaque's line and its picture as
// they were, and says so.
TEST_F(MarkerWindowOnSample, FailedPictureCopyOrDeleteKeepsTheMarkersPicture) {
  const std::string incoming = pf::JoinPath(pf::ParentDir(core::Options().PicDir), "incoming.jpg");
  QImage picture(200, 150, QImage::Format_RGB32);
  picture.fill(QColor(200, 40, 20));
  ASSERT_TRUE(picture.save(QString::fromStdString(incoming), "JPG"));
  auto w = Open("101");
  SelectPlaque(*w);
  const std::string a = FileBytes(core::MarkerIndexFile("A"));

  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", incoming);
  prompts->ExpectMessage("Marker already has an attached picture.", MsgResult::Yes);
  prompts->ExpectMessage("could not be copied", MsgResult::OK);
  w->mnuAddPicture->trigger();
  pf::ClearFailures();
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_FALSE(HasPic("MRK101-3-2.jpg"));
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-1.jpg");

  pf::FailStep(pf::FaultStep::Delete, 1, EACCES, pf::Resolve(Pic("MRK101-3-1.jpg")));
  prompts->ExpectMessage("could not be deleted", MsgResult::OK);
  w->mnuDeletePic->trigger();
  pf::ClearFailures();
  EXPECT_EQ(FileBytes(core::MarkerIndexFile("A")), a);
  EXPECT_TRUE(HasPic("MRK101-3-1.jpg"));
  EXPECT_EQ(w->Hit.SelMrkPicname, "MRK101-3-1.jpg");
  EXPECT_TRUE(prompts->AllAnswered());
}
