#include "pictures/logic/mover_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/restorejournal.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/stagefolder.h"

namespace {

pictures::MoverLayout LayoutFor(int32_t w, int32_t h, int32_t cols, int32_t rows) {
  pictures::MoverLayoutInput in;
  in.WindowWidth = w;
  in.WindowHeight = h;
  in.Cols = cols;
  in.Rows = rows;
  return pictures::ComputeMoverLayout(in);
}

TEST(MoverLayout, PanelsFollowTheScreenAndTheLotType) {
  // 1920 x 1080 pixels of 15 twips; a family lot of 2 columns of 4 graves.
  const pictures::MoverLayout l = LayoutFor(28800, 16200, 2, 4);
  // The room left of the middle panel and the block map, 0.4 x 28800 -
  // 1400 = 10120, holds four thumbnails of 10120 / 4 - 200 = 2280 twips to
  // a row (three would be wider than 2400).
  EXPECT_EQ(l.DirPerRow, 4);
  EXPECT_EQ(l.DirThumbW, 2280);
  EXPECT_EQ(l.DirThumbH, 1710);
  EXPECT_EQ(l.DirRows, 6);  // (14580 - 1400 - 240) / 2066 = 6.3
  EXPECT_EQ(l.DirFrameWidth, 200 + 2480 * 4);
  EXPECT_EQ(l.DirFrameHeight, 6 * 2066 + 240 + 1400);
  // A small window keeps the smallest thumbnails.
  EXPECT_EQ(LayoutFor(9000, 7000, 2, 4).DirThumbW, 800);
  EXPECT_EQ(l.GraveH, 2196);  // 13780 / 5 - 560
  EXPECT_EQ(l.GraveW, 2921);
  EXPECT_EQ(l.GrvFrameWidth, 200 + (200 + 2921) * 2 + 400);
  EXPECT_EQ(l.GrvFrameHeight, (160 + 2196 + 200) * 4 + 600);
  EXPECT_EQ(l.LotFrameWidth, 400 + 2921);
  EXPECT_EQ(l.BurialSlots, 13);  // (13980 - 1400 - 360) / 950 = 12.9
  EXPECT_EQ(l.ObitFrameHeight, 13 * 950 + 360 + 1400);
  EXPECT_EQ(l.MapWidth, 10080);
  EXPECT_EQ(l.MapHeight, 13980);
}

// The directory panel, the middle panel (35 %) and the block map (a
// quarter) fill the window's width: the folder's thumbnails are no narrow
// column beside an empty half window, and nothing overlaps.
TEST(MoverLayout, TheDirectoryPanelTakesTheRoomTheOtherPanelsLeave) {
  for (int32_t px : {1024, 1280, 1600, 1920, 2560}) {
    const double W = px * 15.0;
    const pictures::MoverLayout l = LayoutFor(int32_t(W), int32_t(W * 0.6), 2, 4);
    const double used = 120 + l.DirFrameWidth + 372 + 200 + 0.35 * W + 0.25 * W + 50;
    EXPECT_LE(used, W) << px;
    EXPECT_LE(W - used, 0.06 * W) << px;
    EXPECT_EQ(l.DirFrameWidth, 200 + (200 + l.DirThumbW) * l.DirPerRow) << px;
    EXPECT_LE(l.DirThumbW, 2400) << px;
    EXPECT_GE(l.DirPerRow, 3) << px;
  }
}

TEST(MoverLayout, ManyRowsOrATinyWindowGiveSmallSlotsNeverNegativeOnes) {
  for (auto [w, h, rows] : {std::tuple{28800, 16200, 24}, std::tuple{0, 0, 1}, std::tuple{3000, 2000, 32}}) {
    const pictures::MoverLayout l = LayoutFor(w, h, 1, rows);
    EXPECT_GE(l.GraveH, 15) << rows;
    EXPECT_GE(l.GraveW, 15) << rows;
    EXPECT_GE(l.DirRows, 1);
    EXPECT_GE(l.DirThumbW, 800);
    EXPECT_GE(l.BurialSlots, 0);
    EXPECT_GE(l.MapWidth, 15);
    EXPECT_GE(l.MapHeight, 15);
    EXPECT_GT(l.GrvFrameHeight, 0);
    EXPECT_GT(l.ObitFrameHeight, 0);
  }
}

TEST(MoverLayout, BlockMapKeepsTheBlockProportionsInsideItsSquare) {
  int32_t w = 0, h = 0;
  pictures::BlockMapSize(3000, 400, 200, w, h);  // wide
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 1500);
  pictures::BlockMapSize(3000, 200, 400, w, h);  // tall
  EXPECT_EQ(w, 1500);
  EXPECT_EQ(h, 3000);
  pictures::BlockMapSize(3000, 0, 400, w, h);  // a block without a size draws nothing
  EXPECT_EQ(w, 0);
  pictures::BlockMapSize(-5, 100, 100, w, h);
  EXPECT_EQ(w, 0);
}

TEST(MoverPages, OnePageWhenAllFitElseAScrollBarToTheLastFullPage) {
  struct Case {
    int32_t n, perPage, value, first, count;
    bool shown;
    int32_t max;
  };
  for (const Case& c : {Case{42, 42, 1, 0, 42, false, 1}, Case{43, 42, 2, 1, 42, true, 2},
                        Case{43, 42, 9, 1, 42, true, 2},  // a value beyond the end: the last page
                        Case{0, 42, 1, 0, 0, false, 1}, Case{5, 0, 1, 0, 0, false, 1},
                        Case{10, 3, 4, 3, 3, true, 8}}) {
    const pictures::PageSlice p = pictures::ComputePage(c.n, c.perPage, c.value);
    EXPECT_EQ(p.First, c.first) << c.n << "/" << c.perPage;
    EXPECT_EQ(p.Count, c.count) << c.n << "/" << c.perPage;
    EXPECT_EQ(p.ScrollShown, c.shown) << c.n << "/" << c.perPage;
    EXPECT_EQ(p.ScrollMax, c.max) << c.n << "/" << c.perPage;
  }
}

TEST(MoverDirectory, JpegsInAnyCaseAreListedCaseBlindWithTheirOwnNames) {
  QTemporaryDir dir;
  for (const char* name : {"IMG_0002.JPG", "b.jpg", "a.Jpg", "notes.txt", "C.jpeg"}) {
    QFile f(QDir(dir.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const auto list = pictures::ListDirPictures(dir.path().toStdString());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "a");
  EXPECT_EQ(list[0].File, "a.Jpg");
  EXPECT_EQ(list[1].Name, "b");
  EXPECT_EQ(list[2].Name, "IMG_0002");
  EXPECT_EQ(list[2].File, "IMG_0002.JPG");
  EXPECT_TRUE(pictures::ListDirPictures(dir.path().toStdString() + "/missing").empty());
}

TEST(MoverNames, SlotFilesAndTheFolderOfAPickedFile) {
  EXPECT_EQ(pictures::LotPicName("101"), "L101.jpg");
  EXPECT_EQ(pictures::GravePicName("101", "3"), "G101-3.jpg");
  EXPECT_EQ(pictures::ObitPicName(""), "OBT.jpg");
  EXPECT_EQ(pictures::FolderOf("/home/u/pics/a.jpg"), "/home/u/pics");
  EXPECT_EQ(pictures::FolderOf("/a.jpg"), "/");
  EXPECT_EQ(pictures::FolderOf("a.jpg"), "");
}

// Filing a lot picture asks the folder whether the name is there in another
// case; a folder that cannot be listed stops the filing with its box, and
// no second spelling is filed beside the picture there.
TEST(MoverFiling, APictureFolderThatCannotBeListedFilesNothing) {
  namespace pf = platform::files;
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString(), pics = root + "/pics";
  ASSERT_EQ(pf::MakeDir(pics), 0);
  ASSERT_EQ(pf::MakeDir(root + "/camera"), 0);
  {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(root + "/camera/new.jpg"), "JPG"));
  }
  // Written by another program: the folder's names are not known beforehand.
  {
    QFile f(QString::fromStdString(pics + "/L101.JPG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old picture");
  }
  for (const int err : {EIO, EACCES, ENOMEM}) {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("!!!!!  PICTURE NOT FILED !!!!!", platform::MsgResult::OK);
    pf::FailStep(pf::FaultStep::List, 1, err, pics);
    EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/" + pictures::LotPicName("101")),
              pictures::FileOutcome::Failed)
        << err;
    pf::ClearFailures();
    EXPECT_TRUE(prompts->AllAnswered()) << err;
    EXPECT_EQ(QDir(QString::fromStdString(pics)).entryList(QDir::Files | QDir::Hidden), QStringList{"L101.JPG"});
    std::string bytes;
    ASSERT_EQ(pf::ReadAll(pics + "/L101.JPG", bytes), 0);
    EXPECT_EQ(bytes, "old picture");
  }
  // Listed, the picture there in another case is the one the filing asks
  // about.
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("", platform::MsgResult::No);
  EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/L101.jpg"), pictures::FileOutcome::Declined);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(QDir(QString::fromStdString(pics)).entryList(QDir::Files | QDir::Hidden), QStringList{"L101.JPG"});
}

// A filing cut short by the end of the program left its stage (the copy
// is written in a hidden folder of the program's own, proved so by the
// record inside) in the picture folder: the next filing removes it and
// says so in one line. The user's own hidden files and folders stay,
// whatever they are called: names like the ones a replacement once gave
// its aside files, or a stage's name without the record.
TEST(MoverFiling, TheNextFilingRemovesOnlyWhatFilingsCutShortLeftAndSaysSo) {
  namespace pf = platform::files;
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString(), pics = root + "/pics";
  ASSERT_EQ(pf::MakeDir(pics), 0);
  ASSERT_EQ(pf::MakeDir(root + "/camera"), 0);
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(root + "/camera/new.jpg"), "JPG"));
  const std::vector<std::string> users = {".L101.JPG.tmpK1ll3d", ".G101-2.jpg.tmpAb12Cd", ".NOTES.TXT.tmpQWERTY",
                                          ".keep-me"};
  for (const std::string& name : users) ASSERT_EQ(pf::AtomicReplace(pics + "/" + name, "the user's " + name), 0);
  ASSERT_EQ(pf::MakeDir(pics + "/.L101.jpg.plotward-stage.Ab12Cd"), 0);
  ASSERT_EQ(pf::AtomicReplace(pics + "/.L101.jpg.plotward-stage.Ab12Cd/L101.jpg", "the user's"), 0);
  int err = 0;
  const std::string cut = pf::MakeOwnStage(pics, "L101.jpg", err);
  ASSERT_FALSE(cut.empty()) << err;
  ASSERT_EQ(pf::AtomicReplace(cut + "/L101.jpg", "half a picture"), 0);
  // Another filing's stage, cut short, that the clerk put a picture into:
  // it stays with the picture, and is named.
  const std::vector<std::string> copies = {"K101.jpg"};
  const std::string held = pf::MakeOwnStage(pics, "K101.jpg", err, &copies);
  ASSERT_FALSE(held.empty()) << err;
  ASSERT_EQ(pf::AtomicReplace(held + "/mine.jpg", "the clerk's"), 0);
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(core::kUnfinishedFiling, platform::MsgResult::OK);
    prompts->ExpectMessage(core::kFilingLeftAsItIs + held, platform::MsgResult::OK);
    EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/L101.jpg"), pictures::FileOutcome::Filed);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(QDir(QString::fromStdString(pics)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{".G101-2.jpg.tmpAb12Cd", QString::fromStdString(pf::FileName(held)), ".L101.JPG.tmpK1ll3d",
                         ".L101.jpg.plotward-stage.Ab12Cd", ".NOTES.TXT.tmpQWERTY", ".keep-me", "L101.jpg"}));
  std::string mine;
  EXPECT_EQ(pf::ReadAll(held + "/mine.jpg", mine), 0);
  EXPECT_EQ(mine, "the clerk's");
  for (const std::string& name : users) {
    std::string bytes;
    EXPECT_EQ(pf::ReadAll(pics + "/" + name, bytes), 0);
    EXPECT_EQ(bytes, "the user's " + name);
  }
  // Filed again with nothing left of the program's: the clerk's is named again.
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage(core::kFilingLeftAsItIs + held, platform::MsgResult::OK);
  EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/G101.jpg"), pictures::FileOutcome::Filed);
  EXPECT_TRUE(prompts->AllAnswered());
}

// While a restore of the open database stands unmended, a filing makes no
// picture folder: an empty one there would be neither the folder the
// restore replaced nor the backup's, and the restore could never be
// finished or undone. Without the journal the folder is made as before.
TEST(MoverFiling, NoPictureFolderIsMadeWhileARestoreStandsUnmended) {
  namespace pf = platform::files;
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString(), pics = root + "/PICS/hill";
  ASSERT_EQ(pf::MakeDir(root + "/PICS"), 0);
  ASSERT_EQ(pf::MakeDir(root + "/camera"), 0);
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(root + "/camera/new.jpg"), "JPG"));
  core::StartUpValues().DataBasePath = root + "/hill.cmf";
  ASSERT_EQ(pf::AtomicReplace(core::RestoreJournalPath(root + "/hill.cmf"), "a restore's journal"), 0);
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("!!!!!  PICTURE NOT FILED !!!!!", platform::MsgResult::OK);
    EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/L101.jpg"), pictures::FileOutcome::Failed);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  EXPECT_EQ(pf::KindAt(pics), pf::EntryKind::None);
  ASSERT_EQ(pf::DeleteFile(core::RestoreJournalPath(root + "/hill.cmf")), 0);
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(pictures::CopyPictureToSlot(root + "/camera/new.jpg", pics + "/L101.jpg"), pictures::FileOutcome::Filed);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(pics + "/L101.jpg"));
}

}  // namespace
