// The developer's marker tools on a copy of the sample cemetery (block A:
// lots 101-106, family lots of 2 x 4 graves 120 x 40 inches; the plaque at
// (108, 140) stands at grave 1 of lot 101, the stone at (108, 100) at grave
// 2): the marker window's "AddMultiples" and the main window's "Convert
// Picture File Lvl31", each through its menu item.
#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/loaders.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/tables_state.h"
#include "pictures/frmAddMarker.h"
#include "pictures/logic/marker_commands.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "windows/sample_window_fixture.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

// Fixture on the opened sample cemetery; every test here runs with the window in developer mode,
// so the developer's menu items are there to trigger.
class MarkerToolsOnSample : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    // The menu items under test are developer items; the AddMultiples test checks that its item is
    // visible after this.
    window->SetDevMode(-1);
  }
  static std::string Pic(const std::string& name) { return pf::JoinPath(core::Options().PicDir, name); }
  static bool HasPic(const std::string& name) { return pf::IsFile(Pic(name)); }
  // Each shade gives a different colour and so different file bytes, which lets a test tell its
  // copies apart; for example, shade 40 fills with (40, 120, 160).
  static void SaveJpeg(const std::string& path, int shade) {
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(shade, 120, 200 - shade));
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG"));
  }
  // The read status is dropped: a failed read shows up as missing lines in the checks.
  static std::vector<std::string> Lines(const std::string& block) {
    std::vector<std::string> lines;
    (void)core::ReadMarkerFile(block, lines);
    return lines;
  }
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(pf::Resolve(path), bytes);
    return bytes;
  }
  // The update time of a lot's comment row.
  static std::string Stamp(const char* lot) {
    const core::TablesState& t = core::Tables();
    // A row number of 0 or less means the lot has no comment row; the empty string then fails any
    // stamp comparison.
    const int32_t r = core::FindLotComment(lot);
    return r > 0 ? t.LotcomGrid->Text(r, t.LotcomCols.Update) : std::string();
  }
  // The match is on the whole line, trailing empty fields included.
  static bool HasLine(const std::string& block, const std::string& line) {
    for (const std::string& l : Lines(block))
      if (l == line) return true;
    return false;
  }
};

TEST_F(MarkerToolsOnSample, AddMultiplesTurnsAFolderIntoStonesAroundThePlaque) {
  const std::string camera = root + "/camera";
  ASSERT_EQ(pf::MakeDir(camera), 0);
  // Writes IMG_1001.jpg to IMG_1003.jpg with shades 40, 80 and 120.
  for (int i = 1; i <= 3; ++i) SaveJpeg(camera + "/IMG_100" + std::to_string(i) + ".jpg", 40 * i);

  core::SetCurrentRcd(Lot("101"));
  frmAddMarker w(window.get());
  w.PrepareShowing();
  w.show();
  ASSERT_TRUE(w.mnuAddMultiples->isVisible());
  int32_t mx = 0, my = 0;
  // Block place to map coordinates, then to pixels of the lot view, so the click lands on the
  // plaque and selects it.
  ASSERT_TRUE(pictures::BlockPlaceOnMap("A", 108, 140, mx, my));
  platform::ImageSurface* s = w.Surface(0);
  w.picLot_MouseUp(Qt::LeftButton, Qt::NoModifier,
                   QPoint(int(std::lround(s->ToPixelX(mx))), int(std::lround(s->ToPixelY(my)))));
  ASSERT_EQ(w.Hit.SelMrkTyp, "PLAQ");
  ASSERT_EQ(w.Hit.SelMrkYcd, 140);
  // Kept to show that the redraw waits for the event loop.
  const int32_t draws = w.DrawCount;
  ASSERT_EQ(Stamp("101"), "05/14/2023 10:22:31");

  // Only IMG_1002 is picked, yet the confirmation counts 3: the whole folder is taken.
  prompts->Expect(platform::PromptKind::OpenFile, "Select picture file", camera + "/IMG_1002.jpg");
  prompts->ExpectMessage("Add 3 head stones", MsgResult::OK);
  w.mnuAddMultiples->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  // The redraw is queued: it runs once the event loop does.
  EXPECT_EQ(w.DrawCount, draws);
  QApplication::processEvents();
  EXPECT_GT(w.DrawCount, draws);
  EXPECT_FALSE(w.picStnDrag->isVisible());

  // The plaque no longer stands with empty picture and reference fields.
  EXPECT_FALSE(HasLine("A", "PLAQ,,108,140,,"));
  // Each stone sits about 9 inches right of and 26 inches below the one before, starting from the
  // plaque: 108+9=117, 140-26=114; 117+9=126, 114-27=87; 126+8=134, 87-26=61.
  const int32_t places[3][2] = {{117, 114}, {126, 87}, {134, 61}};
  for (int i = 0; i < 3; ++i) {
    std::string found;
    for (const std::string& line : Lines("A")) {
      // Fields: 0 type, 1 picture name, 2 x, 3 y, 4 reference; here the reference is the camera
      // file's number, e.g. "1001" for IMG_1001.jpg.
      const std::vector<std::string> f = core::SplitMarkerLine(line);
      if (f[0] == "STONE" && f[2] == std::to_string(places[i][0]) && f[3] == std::to_string(places[i][1])) found = line;
    }
    ASSERT_FALSE(found.empty()) << i;
    const std::vector<std::string> f = core::SplitMarkerLine(found);
    EXPECT_EQ(f[1].rfind("MRK101-", 0), 0u) << found;
    EXPECT_EQ(f[4], "100" + std::to_string(i + 1));
    EXPECT_TRUE(HasPic(f[1])) << found;
    // The picture is copied byte for byte from the camera file of the same number.
    EXPECT_EQ(Bytes(Pic(f[1])), Bytes(camera + "/IMG_100" + std::to_string(i + 1) + ".jpg"));
  }
  EXPECT_TRUE(pf::IsFile(pf::JoinPath(core::StartUpValues().WorkDir, "GPSimglist.txt")));
  EXPECT_TRUE(pf::IsFile(pf::JoinPath(core::StartUpValues().WorkDir, "GPSmassld.txt")));
  EXPECT_EQ(core::Options().PicSourceDir, camera);
  EXPECT_NE(Stamp("101"), "05/14/2023 10:22:31");  // the lot's pictures changed
  w.close();
}

TEST_F(MarkerToolsOnSample, ConvertPictureFileLvl31TrialThenForRealAndKeptOverASave) {
  // Three pictures in the old naming: grave 2 and grave 1 of lot 101, and lot 102.
  for (const char* name : {"G101-2.jpg", "O101-1.jpg", "M102.jpg"}) SaveJpeg(Pic(name), 90);
  const std::string before = Bytes(core::MarkerIndexFile("A"));
  const int32_t changes = core::DatabaseFile().MarkerChgCount;
  QAction* item = window->findChild<QAction*>("mnuConvertPicFile");
  ASSERT_NE(item, nullptr);

  // "Yes" makes it a trial run that counts the markers but changes nothing, as the next checks
  // show.
  prompts->ExpectMessage("Just doing a whatif?", MsgResult::Yes);
  prompts->ExpectMessage("Markers that would have pictures added: 3", MsgResult::OK);
  item->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  // The second-to-last prompt holds the question, whose text explains the walk.
  EXPECT_NE(prompts->Transcript().at(prompts->Transcript().size() - 2).text.find(
                "This walk thru the STONE and PLAQ and MONU markers.\r\n"),
            std::string::npos);
  EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), before);
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, changes);
  EXPECT_TRUE(HasPic("G101-2.jpg"));
  std::vector<std::string> report;
  // The trial still writes its report to the work folder, headed by the dispositions and naming
  // the stone's change.
  ASSERT_EQ(pf::ReadLines(pf::JoinPath(core::StartUpValues().WorkDir, "hillmrkolay.txt"), report), 0);
  EXPECT_EQ(report.at(0), "--File DISPOSITIONS--");
  EXPECT_TRUE(std::find(report.begin(), report.end(), "A STONE,,108,100,, CHANGE# 2") != report.end());

  // "No" does it for real: the old-named files are gone afterwards.
  prompts->ExpectMessage("Just doing a whatif?", MsgResult::No);
  prompts->ExpectMessage("Level 31 picture conversion complete.\r\nMarkers that had pictures added: 3", MsgResult::OK);
  item->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(HasPic("G101-2.jpg"));
  EXPECT_FALSE(HasPic("O101-1.jpg"));
  EXPECT_FALSE(HasPic("M102.jpg"));

  // Saved, closed and opened again, so the checks below read what was kept on disk; reopening
  // brings the font notice.
  core::SaveIfChanged();
  core::CloseAllFiles();
  window_test::ExpectFontNotice(prompts);
  OpenSample("");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(HasLine("A", "STONE,MRK101-2-1.jpg,108,100,,"));
  EXPECT_TRUE(HasLine("A", "PLAQ,MRK101-1-1.jpg,108,140,,"));
  EXPECT_TRUE(HasPic("MRK101-2-1.jpg"));
  EXPECT_TRUE(HasPic("MRK101-1-1.jpg"));
  bool monument = false;
  // The monument's picture number is not fixed, so only the prefix is matched, and its file must
  // exist.
  for (const std::string& line : Lines("A"))
    monument = monument || (line.rfind("MONU,MRK102-", 0) == 0 && HasPic(core::SplitMarkerLine(line)[1]));
  EXPECT_TRUE(monument);
}

}  // namespace
