// The gallery picture conversion over a folder of the test's own.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pictures.h"
#include "web/logic/gallery_conversion.h"
#include "support/listing.h"

namespace {

namespace pf = platform::files;

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = pf::FromSystemPath(dir.path().toStdString()).value();
    ASSERT_EQ(pf::MakeDir(base + "/frompics"), 0);
  }
  void Picture(const std::string& name, const char* format) const {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 40));
    ASSERT_TRUE(img.save(pf::QtPath(base + "/frompics/" + name), format));
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    EXPECT_EQ(pf::ReadLines(path, lines), 0) << path;
    return lines;
  }
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(path, bytes);
    return bytes;
  }
  QTemporaryDir dir;
  std::string base;
};

TEST_F(GalleryTest, NumbersTheConvertedPicturesAndSkipsTheOthers) {
  Picture("North row.jpg", "JPG");
  Picture("Gate.png", "PNG");
  Picture("a|b.jpg", "JPG");
  ASSERT_EQ(pf::AtomicReplace(base + "/frompics/bad.jpg", "not a picture"), 0);

  const web::GalleryResult r = web::ConvertGallery(base);
  ASSERT_TRUE(r.done) << r.message;
  EXPECT_EQ(r.converted, 3);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].rfind("bad.jpg: ", 0), 0u);
  EXPECT_NE(r.message.find("Conversion complete"), std::string::npos);
  EXPECT_NE(r.message.find("bad.jpg"), std::string::npos);
  EXPECT_EQ(Lines(base + "/besps.txt"),
            (std::vector<std::string>{"{besps_c}0|img0001.jpg|a b|{/besps_c}", "{besps_c}0|img0002.jpg|Gate|{/besps_c}",
                                      "{besps_c}0|img0003.jpg|North row|{/besps_c}"}));
  EXPECT_EQ(Bytes(base + "/topics/labels.txt"), "img0001.jpg|a b|\r\nimg0002.jpg|Gate|\r\nimg0003.jpg|North row|\r\n");
  EXPECT_EQ(test_support::Listed(base + "/topics"),
            (std::vector<std::string>{"img0001.jpg", "img0002.jpg", "img0003.jpg", "labels.txt"}));

  // JPEGs of the tool's own quality, whatever the web build's compression.
  std::string error;
  ASSERT_TRUE(platform::pictures::ConvertImage(base + "/frompics/Gate.png", base + "/q30.jpg",
                                               platform::pictures::kJpegFormatId, 30, "LZW", error));
  EXPECT_EQ(Bytes(base + "/topics/img0002.jpg"), Bytes(base + "/q30.jpg"));

  // A second run starts the numbering again.
  ASSERT_EQ(pf::DeleteFile(base + "/frompics/bad.jpg"), 0);
  const web::GalleryResult again = web::ConvertGallery(base);
  EXPECT_TRUE(again.done) << again.message;
  EXPECT_EQ(again.converted, 3);
  EXPECT_TRUE(again.failed.empty());
  EXPECT_FALSE(pf::IsFile(base + "/topics/img0004.jpg"));
  EXPECT_EQ(test_support::Listed(base + "/topics").size(), 4u);
}

TEST_F(GalleryTest, ATargetFolderTheToolDidNotMakeIsLeftAlone) {
  Picture("Gate.png", "PNG");
  ASSERT_EQ(pf::MakeDir(base + "/topics"), 0);
  ASSERT_EQ(pf::AtomicReplace(base + "/topics/mine.txt", "keep me"), 0);
  const web::GalleryResult r = web::ConvertGallery(base);
  EXPECT_FALSE(r.done);
  EXPECT_NE(r.message.find("nothing was changed"), std::string::npos);
  EXPECT_EQ(Bytes(base + "/topics/mine.txt"), "keep me");
  EXPECT_FALSE(pf::IsFile(base + "/besps.txt"));
  EXPECT_EQ(test_support::Listed(base + "/topics").size(), 1u);

  // An empty one is taken over; a missing source folder is named.
  ASSERT_EQ(pf::DeleteFile(base + "/topics/mine.txt"), 0);
  EXPECT_TRUE(web::ConvertGallery(base).done);
  QTemporaryDir other;
  const web::GalleryResult none = web::ConvertGallery(pf::FromSystemPath(other.path().toStdString()).value());
  EXPECT_FALSE(none.done);
  EXPECT_NE(none.message.find("frompics does not exist"), std::string::npos);
}

TEST(GalleryNames, NumbersWidenAndCaptionsLoseTheirExtension) {
  EXPECT_EQ(web::GalleryPictureName(1), "img0001.jpg");
  EXPECT_EQ(web::GalleryPictureName(9999), "img9999.jpg");
  EXPECT_EQ(web::GalleryPictureName(10000), "img10000.jpg");
  struct Case {
    const char *name, *caption;
  };
  for (const Case& c : {Case{"x.jpeg", "x"}, Case{"North row.jpg", "North row"}, Case{"abc", "abc"},
                        Case{".jpg", ""}, Case{"a.b.c", "a.b"}, Case{"a|b|c.png", "a b c"}})
    EXPECT_EQ(web::GalleryCaption(c.name), c.caption) << c.name;
  EXPECT_EQ(web::GalleryPromptText("/g"),
            "Pictures will be compessed at 30\rPlace pictures into the directory:\r/g/frompics and hit OK");
}

}  // namespace
