// The big picture window's decisions without its widgets: the fit on the
// screen, the set its labels step through, and the Compress answers.
#include "pictures/logic/bigpic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/startup_state.h"
#include "core/state_reset.h"

namespace {

using pictures::FitBigPicture;

TEST(BigPictureFit, TheHeightOrTheWidthOfTheWorkAreaLimitsThePicture) {
  struct Case {
    int32_t workW, workH, picW, picH;
    int32_t imageW, imageH, windowW, windowH;
  } cases[] = {
      // A 4:3 picture on a wide work area: as high as the room after the
      // margins (1000 - 60 - 20 = 920), four thirds of that wide.
      {1920, 1000, 4000, 3000, 1227, 920, 1267, 1000},
      // Smaller than the room: enlarged.
      {1920, 1000, 400, 300, 1227, 920, 1267, 1000},
      // A tall narrow screen: the width limits it (1000 - 40 = 960 wide).
      {1000, 1920, 4000, 3000, 960, 720, 1000, 800},
  };
  for (const Case& c : cases) {
    const pictures::BigPictureFit f = FitBigPicture(c.workW, c.workH, 20, 60, 20, c.picW, c.picH);
    ASSERT_TRUE(f.shown);
    EXPECT_EQ(f.imageWidth, c.imageW) << c.workW << "x" << c.workH;
    EXPECT_EQ(f.imageHeight, c.imageH);
    EXPECT_EQ(f.windowWidth, c.windowW);
    EXPECT_EQ(f.windowHeight, c.windowH);
  }
  EXPECT_FALSE(FitBigPicture(1920, 1000, 20, 60, 20, 0, 300).shown);
  EXPECT_FALSE(FitBigPicture(30, 70, 20, 60, 20, 400, 300).shown) << "margins wider than the room";
}

class BigPicSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("plotward-bigpic-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "PICS" / "hill");
    std::filesystem::create_directories(root / "source");
    picDir = (root / "PICS" / "hill").string();
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
  std::string picDir;
};

TEST_F(BigPicSetTest, OnlyLotAndWPicturesOfThePictureFolderHaveLabels) {
  struct Case {
    std::string path;
    char kind;
    const char* key;
  } cases[] = {
      {picDir + "/L12.jpg", 'L', "L12"},
      {picDir + "/L12(3).jpg", 'L', "L12"},
      {picDir + "/L12(10).jpg", 'L', "L12(10)"},  // only a one-digit index is dropped
      {picDir + "/W7(1).jpg", 'B', "W7"},
      {picDir + "/OBT5.jpg", 0, ""},
      {picDir + "/MRK12-3-1.jpg", 0, ""},
      {picDir + "/G12-3.jpg", 0, ""},
      // A thumbnail of a source folder named like a lot picture.
      {(root / "source" / "L12.jpg").string(), 0, ""},
      // The folder spelled in another case is the picture folder still.
      {(root / "pics" / "HILL" / "L12.jpg").string(), 'L', "L12"},
  };
  for (const Case& c : cases) {
    const pictures::PicSetLabels l = pictures::BigPicSetKey(c.path, picDir);
    EXPECT_EQ(l.kind, c.kind) << c.path;
    EXPECT_EQ(l.key, c.kind ? c.key : "") << c.path;
  }
  EXPECT_EQ(pictures::BigPicSetKey(picDir + "/L12(3).jpg", picDir).baseName, "L12(3)");
  EXPECT_TRUE(pictures::IsShownMember("L12(3).jpg", "L12(3)"));
  EXPECT_FALSE(pictures::IsShownMember("l12(3).jpg", "L12(3)")) << "letter case counts";
  EXPECT_FALSE(pictures::IsShownMember("L12(3).JPG", "L12(3)"));
}

TEST(BigPictureCompress, TheAnswerIsAWholeQualityFrom1To100) {
  struct Case {
    const char* answer;
    int quality;
    const char* message;
  } cases[] = {
      {"0", 0, "Value less than 1 - try again"},  {"-5", 0, "Value less than 1 - try again"},
      {"abc", 0, "Value less than 1 - try again"}, {"101", 0, "Value more than 100 - try again"},
      {"15.5", 16, ""},                            {"14.5", 14, ""},  // a half to the even number
      {" 40 percent", 40, ""},                     {"", 0, ""},       // empty: the command ends
      {"100", 100, ""},                            {"0.5", 0, "Value less than 1 - try again"},
  };
  for (const Case& c : cases) {
    const pictures::CompressAnswer a = pictures::ReadCompressQuality(c.answer);
    EXPECT_EQ(a.quality, c.quality) << c.answer;
    EXPECT_EQ(a.message, c.message) << c.answer;
  }
}

TEST(BigPictureCompress, TextsNameTheSizesInWholeKilobytes) {
  EXPECT_EQ(pictures::CompressPrompt(123999),
            "            --- PICTURE COMPRESSION VALUE ---\r\r"
            "This specifies the percent (1 to 100) of compression\r\nto apply to the picture\r"
            "The lower the number the higher the compression.\r\nCurrent picture size is 123 KB");
  EXPECT_EQ(pictures::CompressQuestion(2500999, 999),
            "Image size     Before: (2500 KB)    After: (0 KB)\r\nDo you want to make the change permanent?");
  // A file outside the picture folder is named, and the question says the
  // file itself is written over.
  EXPECT_EQ(pictures::CompressQuestion(3800000, 230000, "/home/clerk/photos/IMG_0001.jpg"),
            "Image size     Before: (3800 KB)    After: (230 KB)\r\n"
            "This picture is not in the picture folder:\r\n/home/clerk/photos/IMG_0001.jpg\r\n"
            "Yes writes the compressed copy over this file; its full-size bytes are not kept.\r\n"
            "No leaves the file as it is.\r\nDo you want to replace this file?");
  core::ResetAllState();
  core::StartUpValues().WorkDir = "/tmp/work";
  EXPECT_EQ(pictures::CompressScratchFile(), "/tmp/work/wiatemp.jpg");
  EXPECT_EQ(pictures::PictureFileError(0, "", "/p/L1.jpg"),
            "      !!! PICTURE FILE ERROR !!!\r\rError: 0 - \rFile: /p/L1.jpg");
  core::ResetAllState();
}

}  // namespace
