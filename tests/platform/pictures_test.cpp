// Pictures read upright at the size they are shown, and converted to
// another format without ever replacing or half-writing a target.
#include "platform/pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "support/temp_folder.h"
#include "support/exif_orientation.h"

namespace {
namespace pf = platform::files;
namespace pp = platform::pictures;

using test_support::WithOrientation;

class PicturesTest : public ::testing::Test {
 protected:
  // Each test gets its own folder. The destructor clears injected write failures before removing
  // the folder, so a FailStep cannot leak into another test.
  PicturesTest() { dir = test_support::MakeTempFolder("pictures"); }
  ~PicturesTest() override {
    pf::ClearFailures();
    test_support::RemoveFolder(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // A picture w x h: red in its top half, blue below, saved in the format.
  std::string Save(const std::string& name, int w, int h, const char* format = "JPG", int quality = 90) const {
    // Rows 0 to h/2-1 are red and the rest blue; for h = 48, rows 0 to 23 are red.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    image.save(pf::QtPath(Path(name)), format, quality);
    return Path(name);
  }
  // A JPEG stored 40 x 30 (red above blue) that is shown turned a quarter
  // clockwise (orientation 6): upright it is 30 x 40, red on the right.
  std::string Sideways(const std::string& name) const {
    // Rows 0 to 14 of the 30 are red. Turned a quarter clockwise, that top band ends up on the
    // right.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    // The orientation is added to the encoded bytes, and AtomicReplace writes them, returning 0 on
    // success.
    EXPECT_EQ(pf::AtomicReplace(Path(name), WithOrientation(jpeg, 6).toStdString()), 0);
    return Path(name);
  }
  static bool RedOnTheRight(const QImage& image) {
    // Samples the middle row at a quarter and three quarters of the width; for 30 x 40 that is x =
    // 22 and x = 7 at y = 20. The loose thresholds allow for JPEG colour bleed.
    const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    return right.red() > 200 && right.blue() < 60 && left.blue() > 200 && left.red() < 60;
  }
  static std::uintmax_t Size(const std::string& path) { return std::filesystem::file_size(pf::SystemPath(path)); }

  std::string dir;
};

TEST_F(PicturesTest, APortraitStoredSidewaysIsReadUprightAtTheSizeItIsShown) {
  // Stored with a name beyond ASCII, asked for in another case.
  Sideways("Cimeti\xE8re IMG_1.JPG");
  const std::string asked = Path("cimeti\xC8re img_1.jpg");
  // The size reported is the upright one, 30 x 40, not the stored 40 x 30.
  EXPECT_EQ(pp::ReadPictureSize(asked), QSize(30, 40));
  const QImage natural = pp::ReadPicture(asked);
  ASSERT_EQ(natural.size(), QSize(30, 40));
  EXPECT_TRUE(RedOnTheRight(natural));
  const QImage fitted = pp::ReadPicture(asked, QSize(20, 20));
  // 30 x 40 in a 20 x 20 box: the height limits the scale to 0.5, giving 15 x 20.
  ASSERT_EQ(fitted.size(), QSize(15, 20));
  EXPECT_TRUE(RedOnTheRight(fitted));
  // 30 x 40 in 60 x 15: scale 15/40 = 0.375, width 11.25, which becomes 11.
  EXPECT_EQ(pp::ReadPicture(asked, QSize(60, 15)).size(), QSize(11, 15));

  // A missing file gives an invalid size and a null image rather than an error.
  EXPECT_FALSE(pp::ReadPictureSize(Path("none.jpg")).isValid());
  EXPECT_TRUE(pp::ReadPicture(Path("none.jpg")).isNull());
}

TEST_F(PicturesTest, ConversionWritesTheAskedFormatWithItsSetting) {
  const std::string source = Save("src.png", 300, 200, "PNG");
  auto convert = [&](const std::string& target, const std::string& id, int quality, const std::string& compression) {
    std::string error;
    EXPECT_TRUE(pp::ConvertImage(source, Path(target), id, quality, compression, error)) << target << error;
    return Size(Path(target));
  };
  // The same source at quality 15 and 100; the lower quality must give the smaller file.
  const auto q15 = convert("q15.jpg", pp::kJpegFormatId, 15, "LZW");
  const auto q100 = convert("q100.jpg", pp::kJpegFormatId, 100, "LZW");
  EXPECT_LT(q15, q100);
  // Quality 0 is raised to 1, so both files come out the same size.
  EXPECT_EQ(convert("q0.jpg", pp::kJpegFormatId, 0, ""), convert("q1.jpg", pp::kJpegFormatId, 1, ""))
      << "quality is held to 1-100";
  // Written in lower case the identifier still names JPEG, but sets no quality.
  EXPECT_GT(convert("lower.jpg", "{b96b3cae-0728-11d3-9d7b-0000f81ef32e}", 15, ""), q15);
  // The format is read from the file's content, not from its extension.
  EXPECT_EQ(QImageReader(pf::QtPath(Path("lower.jpg"))).format(), "jpeg");
  // PNG takes no quality setting, so 50 and 100 give the same size.
  EXPECT_EQ(convert("p50.png", pp::kPngFormatId, 50, ""), convert("p100.png", pp::kPngFormatId, 100, ""));
  EXPECT_EQ(QImageReader(pf::QtPath(Path("p50.png"))).format(), "png");
  // For TIFF the compression string is honoured: LZW on this two-band picture is smaller than
  // Uncompressed.
  EXPECT_LT(convert("lzw.tif", pp::kTiffFormatId, 50, "LZW"), convert("raw.tif", pp::kTiffFormatId, 50, "Uncompressed"));
  EXPECT_EQ(QImageReader(pf::QtPath(Path("lzw.tif"))).format(), "tiff");
}

TEST_F(PicturesTest, ConversionKeepsTheTurnOfASidewaysPortrait) {
  const std::string source = Sideways("phone.jpg");
  std::string error;
  // The converted picture must read upright, 30 x 40 with red on the right, just as the source
  // does.
  ASSERT_TRUE(pp::ConvertImage(source, Path("out.jpg"), pp::kJpegFormatId, 90, "", error)) << error;
  const QImage out = pp::ReadPicture(Path("out.jpg"));
  EXPECT_EQ(out.size(), QSize(30, 40));
  EXPECT_TRUE(RedOnTheRight(out));
}

TEST_F(PicturesTest, FailedConversionsSayWhyAndLeaveNoTarget) {
  const std::string picture = Save("a.jpg", 64, 48);
  std::ofstream(Path("text.jpg")) << "no picture here";
  std::ofstream(Path("taken.jpg")) << "keep me";
  struct Case {
    const char* what;
    std::string source, target, id;
    const char* reason;
  } cases[] = {
      {"target exists", picture, Path("TAKEN.JPG"), pp::kJpegFormatId, "Error code: 58\rError reason: File already exists"},
      {"no picture", Path("text.jpg"), Path("t1.jpg"), pp::kJpegFormatId, "Error code: 481"},
      {"no source", Path("none.jpg"), Path("t2.jpg"), pp::kJpegFormatId, "Error code: 53\rError reason: File not found"},
      {"GIF", picture, Path("t3.gif"), pp::kGifFormatId, "Error reason: GIF is not supported"},
      {"unknown id", picture, Path("t4.jpg"), "{00000000-0000-0000-0000-000000000000}", "Error code: 5"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pp::ConvertImage(c.source, c.target, c.id, 15, "LZW", error)) << c.what;
    // rfind with position 0 equal to 0 means the error starts with this banner.
    EXPECT_EQ(error.rfind("!!!!!  WIA IMAGE CONVERT ERRUR !!!!!\r\r", 0), 0u) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // The message ends with the source path after "\rFile: " (7 characters); lines are separated
    // by \r only, never \n.
    EXPECT_EQ(error.substr(error.size() - c.source.size() - 7), "\rFile: " + c.source) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  std::string kept;
  (void)pf::ReadAll(Path("taken.jpg"), kept);
  EXPECT_EQ(kept, "keep me");
  for (const char* t : {"t1.jpg", "t2.jpg", "t3.gif", "t4.jpg"}) EXPECT_FALSE(pf::DirExists(Path(t))) << t;

  // A full disk: nothing of the target, nor of its aside file, is left.
  std::string error;
  // Injects ENOSPC at a write step, so the conversion sees a full disk.
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  EXPECT_FALSE(pp::ConvertImage(picture, Path("full.jpg"), pp::kJpegFormatId, 15, "", error));
  EXPECT_NE(error.find("Error code: 61\rError reason: Disk full"), std::string::npos) << error;
  size_t entries = 0;
  // Exactly 3 entries means neither full.jpg nor its aside file was left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += !e.path().empty();
  EXPECT_EQ(entries, 3u) << "a.jpg, text.jpg and taken.jpg only";
}

TEST_F(PicturesTest, ACameraPictureOver128MegabytesConverts) {
  // A small JPEG whose frame header says 6000 x 5600: its pixels take 134
  // MB, more than Qt decodes by default (a 48-MP camera's take 192 MB); the
  // data it lacks decodes grey (Qt warns of the premature end).
  QImage small(16, 16, QImage::Format_RGB32);
  small.fill(qRgb(90, 120, 60));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(small.save(&buffer, "JPG", 50));
  // FF C0 marks the frame header. After the marker (2 bytes), the length (2) and the precision
  // (1), the 16-bit height sits at +5 and +6 and the width at +7 and +8.
  const int frame = jpeg.indexOf("\xFF\xC0");
  ASSERT_GT(frame, 0);
  jpeg[frame + 5] = char(5600 >> 8);
  jpeg[frame + 6] = char(5600 & 0xFF);
  jpeg[frame + 7] = char(6000 >> 8);
  jpeg[frame + 8] = char(6000 & 0xFF);
  // 6000 x 5600 pixels at 4 bytes each is about 134 MB.
  ASSERT_EQ(pf::AtomicReplace(Path("big.jpg"), jpeg.toStdString()), 0);
  std::string error;
  EXPECT_TRUE(pp::ConvertImage(Path("big.jpg"), Path("small.jpg"), pp::kJpegFormatId, 15, "", error)) << error;
  // The converted picture keeps the size that the header declared.
  EXPECT_EQ(pp::ReadPictureSize(Path("small.jpg")), QSize(6000, 5600));
}

TEST(PictureFit, FitsTheBoxAtThePicturesProportions) {
  // Scales to fit inside the box at the picture's proportions: 400 x 300 into 200 x 200 is a scale
  // of 0.5, giving 200 x 150.
  EXPECT_EQ(pp::FitSize(QSize(400, 300), QSize(200, 200)), QSize(200, 150));
  EXPECT_EQ(pp::FitSize(QSize(300, 400), QSize(200, 200)), QSize(150, 200));
  EXPECT_EQ(pp::FitSize(QSize(10, 10), QSize(200, 100)), QSize(100, 100)) << "enlarged";
  // 10000 x 1 scaled by 0.01 would be 0.01 pixels high; it is held at 1.
  EXPECT_EQ(pp::FitSize(QSize(10000, 1), QSize(100, 100)), QSize(100, 1)) << "never below a pixel";
  // A picture with zero width gives an empty size.
  EXPECT_TRUE(pp::FitSize(QSize(0, 10), QSize(100, 100)).isEmpty());
}

}  // namespace
