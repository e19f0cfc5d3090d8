/*
 * Tests the export of a map record to a 24-bit BMP, through the preview window and through the
 * direct call. Each test builds one 300 by 150 record holding a box and uses a fresh temporary
 * folder. Prompts are scripted, so every folder choice and message is checked in order. A
 * swappable bitmap budget and injected file-write faults drive the paths where the width shrinks,
 * the drawing fails, no folder is chosen or the write fails.
 */
#include "printing/frmmakebmp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <cerrno>
#include <filesystem>

#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"

using platform::MsgResult;
using platform::PromptKind;

namespace {

// A record 300 by 150 map units with a box in it, previewed 6 inches wide.
class MakeBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Global state is cleared before the builder is created, so no earlier test's records leak
    // into this one.
    core::ResetAllState();
    s_.emplace();
    job.Record = s_->Add("SEC", "1", s_->map, "", 0, 0, 300, 150);
    s_->Add("BOX", "1", job.Record, "", 10, 10, 100, 50);
    s_->Build();
    job.Request.Level = render::DetailLevel::GraveIds;
    job.PrintWidth = 6;
    folder = test_support::MakeTempFolder("bmp");
  }
  void TearDown() override {
    // Puts back the default budget so that a budget set by one test never refuses pictures in the
    // next.
    printing::SetBitmapBudget(nullptr);
    platform::files::ClearFailures();
    test_support::RemoveFolder(folder);
    s_.reset();
    core::ResetAllState();
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
  }

  // Held in an optional so the builder can be created after the global reset and destroyed before
  // the closing one.
  std::optional<struc_test::StrucBuilder> s_;
  printing::MapBitmapJob job;
  std::string folder;
};

// The window runs the export once after it is shown, then closes: the
// picture 1200 by 600 pixels in a 24-bit bitmap file, and the report.
TEST_F(MakeBmpTest, WindowWritesTheBitmapOnceAndReports) {
  platform::ScriptedPromptsScope prompts;
  prompts->Expect(PromptKind::Folder, "bit map file", folder);
  prompts->ExpectMessage("Width of bit map:  6. Inches\rHeight pf bit map: 3. Inches\rBit map placed in file: " +
                             folder + "/PLOTWARD.BMP",
                         MsgResult::OK);
  frmMakeBmp w(job);
  EXPECT_EQ(w.windowTitle(), "Make Bit Map");
  EXPECT_EQ(w.Label1->text(), "Building Bit Map File");
  w.show();
  // Each pass lets the window's queued activation run the export; fifty passes bound the wait if
  // it never closes.
  for (int i = 0; i < 50 && w.isVisible(); ++i) QApplication::processEvents();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(prompts->AllAnswered());
  w.Form_Activate();  // a later activation does nothing (no further prompt)

  QFile file(QString::fromStdString(folder + "/PLOTWARD.BMP"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray head = file.read(30);
  ASSERT_EQ(head.size(), 30);
  EXPECT_EQ(head.left(2), "BM");
  // In the standard BMP headers, offset 28 holds the bit count.
  EXPECT_EQ(uint8_t(head[28]), 24) << "bits per pixel";
  const QImage image(QString::fromStdString(folder + "/PLOTWARD.BMP"));
  EXPECT_EQ(image.size(), QSize(1200, 600));
  // 2*10*4+1 = 81 pixels is map unit 20.25 on each axis, well inside the box that spans units 10
  // to 110 across and 10 to 60 down.
  EXPECT_EQ(image.pixel(2 * 10 * 4 + 1, 2 * 10 * 4 + 1) & 0xFFFFFF, 0xFFFFFFu) << "inside the box";
  EXPECT_EQ(image.pixel(40, 40) & 0xFFFFFF, 0u) << "the box's corner, 4 pixels to the map unit";
}

// A picture over the budget counts as a failed drawing: the width comes
// down an inch at a time while it is above 1 inch.
TEST_F(MakeBmpTest, TheWidthComesDownUntilThePictureCanBeMade) {
  std::vector<int64_t> tried;
  // Records every width asked for and accepts only widths of 1900 pixels or less.
  printing::SetBitmapBudget([&](int64_t w, int64_t) {
    tried.push_back(w);
    return w <= 1900;
  });
  job.PrintWidth = 10.5;
  {
    platform::ScriptedPromptsScope prompts;
    prompts->Expect(PromptKind::Folder, "bit map file", folder);
    // 9.5 inches is 1900 pixels, the first width the budget accepts; the height keeps the record's
    // 2:1 shape, 9.5 / 2 = 4.75.
    prompts->ExpectMessage("Width of bit map:  9.5 Inches\rHeight pf bit map: 4.75 Inches", MsgResult::OK);
    printing::ExportMapBitmap(job);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // 10.5 inches at 200 pixels to the inch is 2100 pixels, refused; one inch less gives 1900.
  EXPECT_EQ(tried, (std::vector<int64_t>{2100, 1900}));

  tried.clear();
  printing::SetBitmapBudget([&](int64_t w, int64_t) {
    tried.push_back(w);
    return false;
  });
  job.PrintWidth = 1.5;
  // Removes the first export's file so the emptiness check below sees only what this failed run
  // leaves.
  test_support::RemoveFolder(folder + "/PLOTWARD.BMP");
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(printing::kRenderFailedMessage, MsgResult::OK);
    printing::ExportMapBitmap(job);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // 1.5 inches gives 300 pixels, then 0.5 gives 100; at 0.5 the width is no longer above 1, so no
  // third try follows.
  EXPECT_EQ(tried, (std::vector<int64_t>{300, 100}));
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_FALSE(printing::DefaultBitmapBudget(32768, 10));
  EXPECT_FALSE(printing::DefaultBitmapBudget(20000, 20000));
  EXPECT_TRUE(printing::DefaultBitmapBudget(16384, 8192));
}

// No folder, or a folder that cannot be written: a message, and no file
// (nor an aside file) left behind.
TEST_F(MakeBmpTest, NoFolderOrAFailedWriteLeavesNoFile) {
  {
    platform::ScriptedPromptsScope prompts;
    prompts->Expect(PromptKind::Folder, "bit map file", std::nullopt);
    prompts->ExpectMessage(printing::kNoFolderMessage, MsgResult::OK);
    printing::ExportMapBitmap(job);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // Makes the first file write fail with a read-only error.
  platform::files::FailStep(platform::files::FaultStep::Write, 1, EROFS);
  {
    platform::ScriptedPromptsScope prompts;
    prompts->Expect(PromptKind::Folder, "bit map file", folder);
    prompts->ExpectMessage("!!!!!  UNABLE TO WRITE BIT MAP !!!!!\r\rDestination file: " + folder +
                               "/PLOTWARD.BMP\rError code: ",
                           MsgResult::OK);
    printing::ExportMapBitmap(job);
    EXPECT_TRUE(prompts->AllAnswered());
    ASSERT_FALSE(prompts->Transcript().empty());
    // The reason text comes after the error code, so only its label is checked.
    EXPECT_NE(prompts->Transcript().back().text.find("Error reason: "), std::string::npos);
  }
  EXPECT_TRUE(FolderEntries().empty());
}

}  // namespace
