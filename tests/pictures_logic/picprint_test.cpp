// Printing pictures without widgets: the print size dialog's arithmetic,
// the fit of a picture on a page of its own, and the list of chosen
// pictures.
#include "pictures/logic/picprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>

#include "core/startup_state.h"
#include "core/state_reset.h"

namespace {

constexpr double kPortraitW = 11520, kPortraitH = 15120;  // 8 x 10.5 inches

TEST(PicturePrintSize, BestFitKeepsThePictureOnThePage) {
  // Shown 6000 x 4500 twips: min(7.6, 14) wide, 7.60 / (4/3) high.
  pictures::InchTexts t = pictures::BestFitTexts(kPortraitW, kPortraitH, 6000, 4500);
  EXPECT_EQ(t.width, "7.60");
  EXPECT_EQ(t.height, "5.70");
  // Shown on a 3,840-pixel work area: 57,600 twips wide, past 16 bits.
  t = pictures::BestFitTexts(kPortraitW, kPortraitH, 57600, 43200);
  EXPECT_EQ(t.width, "7.60");
  EXPECT_EQ(t.height, "5.70");
  EXPECT_EQ(pictures::FitPictureToPage(kPortraitH, kPortraitW, 57600, 43200).width, 9 * 1440);
  // Landscape: the page's sides swapped; 95% of 10.5 inches is 9.975.
  t = pictures::BestFitTexts(kPortraitH, kPortraitW, 6000, 4500);
  EXPECT_EQ(t.width, "9.97");
  EXPECT_EQ(t.height, "7.48");
  // A tall picture: the page height limits it.
  t = pictures::BestFitTexts(kPortraitW, kPortraitH, 1500, 6000);
  EXPECT_EQ(t.width, "2.62");
  EXPECT_EQ(t.height, "10.48");
  // Shown without a height or a width: nothing to print, no division by 0.
  for (auto [w, h] : {std::pair{6000, 0}, {0, 4500}, {0, 0}}) {
    t = pictures::BestFitTexts(kPortraitW, kPortraitH, w, h);
    EXPECT_EQ(t.width, "0.00");
    EXPECT_EQ(t.height, "0.00");
  }
}

TEST(PicturePrintSize, TypingInOneBoxWritesTheOther) {
  // Width 5 of a 6000 x 4500 picture: height 5 x 4500 / 6000.
  EXPECT_EQ(pictures::ProportionalText("5", 4500, 6000), "3.75");
  EXPECT_EQ(pictures::ProportionalText("5.", 4500, 6000), "3.75");
  EXPECT_EQ(pictures::ProportionalText("3.75", 6000, 4500), "5.00");
  EXPECT_EQ(pictures::ProportionalText("", 4500, 6000), "0.00");
  EXPECT_EQ(pictures::ProportionalText("abc", 4500, 6000), "0.00");
  EXPECT_EQ(pictures::ProportionalText("5", 4500, 0), "0.00");
}

TEST(PicturePrintSize, PrintChecksThePaperAndRefusesNoSize) {
  using V = pictures::PrintSizeCheck;
  struct Case {
    const char *width, *height;
    V::Verdict verdict;
    int32_t w, h;
  } cases[] = {
      {"7.60", "5.70", V::Print, 10944, 8208},
      {"9", "6.75", V::TooWide, 0, 0},
      {"8", "6", V::Print, 11520, 8640},  // the full page width passes
      {"1", "10.6", V::TooHigh, 0, 0},
      {"1", "10.5", V::Print, 1440, 15120},
      {"0", "0.00", V::Print, 0, 0},
      {"", "", V::Print, 0, 0},
      {"-3", "-2.25", V::Print, 0, 0},
      {"5", "0", V::Print, 0, 0},
      {"0.0001", "0.0001", V::Print, 0, 0},  // rounds to no twip
      {"1e300", "1", V::TooWide, 0, 0},
  };
  for (const Case& c : cases) {
    const V r = pictures::CheckPrintSize(c.width, c.height, kPortraitW, kPortraitH);
    EXPECT_EQ(r.verdict, c.verdict) << c.width << " x " << c.height;
    EXPECT_EQ(r.widthTwips, c.w) << c.width;
    EXPECT_EQ(r.heightTwips, c.h) << c.height;
  }
  EXPECT_EQ(pictures::TooWideMessage(), "You selected a width greater than the printer paper width\r\nTry again.");
  EXPECT_EQ(pictures::TooHighMessage(), "You selected a height greater than the printer paper height\r\nTry again.");
}

TEST(PicturePrintSize, APictureOfItsOwnPageIsSizedInWholeInchesWhereItCanBe) {
  struct Case {
    int32_t w, h;
    int32_t width, height;
  } cases[] = {
      // Landscape 10.5 x 8 in, 4:3: min(9.975, 10.67) -> 9 in, 6.75 -> 7 in.
      {4000, 3000, 9 * 1440, 7 * 1440},
      // A 20:1 panorama: 9 in by 0.45 -> 0 in would be a blank page; in
      // twips it keeps its proportions.
      {2000, 100, 14364, 718},
      // A 1:20 strip: as high as the page.
      {100, 2000, 576, 11520},
      {0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    const pictures::PageFit f = pictures::FitPictureToPage(kPortraitH, kPortraitW, c.w, c.h);
    EXPECT_EQ(f.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.height) << c.w << "x" << c.h;
  }
}

TEST(PicturePrintSize, PicturesArePrintedAt300DotsToTheInch) {
  EXPECT_EQ(pictures::PrintedPixels(9 * 1440, 7 * 1440), QSize(2700, 2100));
  EXPECT_EQ(pictures::PrintedPixels(14364, 718), QSize(2993, 150));
  EXPECT_EQ(pictures::PrintedPixels(0, 1), QSize(1, 1));
}

class PictureListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    work = std::filesystem::temp_directory_path() / ("plotward-piclist-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    core::StartUpValues().WorkDir = work.string();
  }
  void TearDown() override {
    std::filesystem::remove_all(work);
    core::ResetAllState();
  }
  std::string Bytes() const {
    std::ifstream in(work / "MultPicPrint.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path work;
};

TEST_F(PictureListTest, TheListHoldsTheCountAndTheNamesOrEmpty) {
  EXPECT_TRUE(pictures::ReadMultPicPrintFile().empty) << "no file yet";
  ASSERT_EQ(pictures::WriteMultPicPrintFile({"L101.jpg", "L102.jpg", "OBT7.jpg"}), 0);
  EXPECT_EQ(Bytes(), "3\r\nL101.jpg\r\nL102.jpg\r\nOBT7.jpg\r\n");
  pictures::MultPicList list = pictures::ReadMultPicPrintFile();
  EXPECT_FALSE(list.empty);
  EXPECT_EQ(list.names, (std::vector<std::string>{"L101.jpg", "L102.jpg", "OBT7.jpg"}));
  ASSERT_EQ(pictures::WriteMultPicPrintFile({}), 0);
  EXPECT_EQ(Bytes(), "Empty\r\n");
  EXPECT_TRUE(pictures::ReadMultPicPrintFile().empty);
  EXPECT_TRUE(pictures::ReadMultPicPrintFile().names.empty());
}

TEST(PictureNames, ControlCharactersKeepANameOutAndTheOrderIgnoresCase) {
  EXPECT_TRUE(pictures::ListablePictureName("L1 (copy).jpg"));
  EXPECT_TRUE(pictures::ListablePictureName("Cimeti\xE8re.jpg"));
  for (const char* bad : {"a\nb.jpg", "a\rb.jpg", "tab\t.jpg", "", "del\x7F.jpg"})
    EXPECT_FALSE(pictures::ListablePictureName(bad)) << bad;
  std::vector<std::string> names = {"b.jpg", "L10.jpg", "a.jpg", "B.JPG", "A.jpg", "l1.jpg"};
  pictures::SortPictureNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A.jpg", "a.jpg", "B.JPG", "b.jpg", "l1.jpg", "L10.jpg"}));
}

}  // namespace
