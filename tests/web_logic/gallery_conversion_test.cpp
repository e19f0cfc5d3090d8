// The gallery picture conversion over a folder of the test's own.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pictures.h"
#include "web/logic/gallery_conversion.h"
#include "support/listing.h"

namespace {

namespace pf = platform::files;

// Each test gets a fresh QTemporaryDir as its base, removed with the fixture, and SetUp makes an
// empty frompics source folder in it before any picture is written.
class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = pf::FromSystemPath(dir.path().toStdString()).value();
    ASSERT_EQ(pf::MakeDir(base + "/frompics"), 0);
  }
  // Writes a 40 by 30 one-colour picture into frompics in the given Qt format. An ASSERT failure
  // here ends only this helper, not the calling test.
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
  // The read's result code is dropped, so callers compare bytes alone; an unreadable file shows up
  // as a mismatch against the expected text.
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(path, bytes);
    return bytes;
  }
  QTemporaryDir dir;
  std::string base;
};

// Three real pictures and one text file named .jpg. Numbering follows the captions in
// case-insensitive order: "a b", then "Gate", then "North row". So a|b.jpg becomes img0001, with
// its bars turned into spaces because | separates the fields of each line.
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
  // Each besps.txt line wraps number, picture name and caption between {besps_c} tags. labels.txt
  // carries the same name|caption| fields with CRLF endings.
  EXPECT_EQ(Lines(base + "/besps.txt"),
            (std::vector<std::string>{"{besps_c}0|img0001.jpg|a b|{/besps_c}", "{besps_c}0|img0002.jpg|Gate|{/besps_c}",
                                      "{besps_c}0|img0003.jpg|North row|{/besps_c}"}));
  EXPECT_EQ(Bytes(base + "/topics/labels.txt"), "img0001.jpg|a b|\r\nimg0002.jpg|Gate|\r\nimg0003.jpg|North row|\r\n");
  EXPECT_EQ(test_support::Listed(base + "/topics"),
            (std::vector<std::string>{"img0001.jpg", "img0002.jpg", "img0003.jpg", "labels.txt"}));

  // JPEGs of the tool's own quality, whatever the web build's compression.
  std::string error;
  // A reference JPEG made directly at quality 30; byte equality with img0002.jpg proves the
  // gallery encodes at that quality.
  ASSERT_TRUE(platform::pictures::ConvertImage(base + "/frompics/Gate.png", base + "/q30.jpg",
                                               platform::pictures::kJpegFormatId, 30, "LZW", error));
  EXPECT_EQ(Bytes(base + "/topics/img0002.jpg"), Bytes(base + "/q30.jpg"));

  // A second run starts the numbering again.
  ASSERT_EQ(pf::DeleteFile(base + "/frompics/bad.jpg"), 0);
  // The second run numbers from img0001 again and removes the earlier pictures, so topics lists
  // the same count as the first run and no img0004 appears.
  const web::GalleryResult again = web::ConvertGallery(base);
  EXPECT_TRUE(again.done) << again.message;
  EXPECT_EQ(again.converted, 3);
  EXPECT_TRUE(again.failed.empty());
  EXPECT_FALSE(pf::IsFile(base + "/topics/img0004.jpg"));
  EXPECT_EQ(test_support::Listed(base + "/topics").size(), 4u);
}

// A topics folder holding a file the tool did not make stops the run. The file stays, besps.txt is
// never written, and the message says nothing was changed.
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
  // Once emptied, the same folder is taken over. A base with no frompics fails, and its message
  // names that folder.
  EXPECT_TRUE(web::ConvertGallery(base).done);
  QTemporaryDir other;
  const web::GalleryResult none = web::ConvertGallery(pf::FromSystemPath(other.path().toStdString()).value());
  EXPECT_FALSE(none.done);
  EXPECT_NE(none.message.find("frompics does not exist"), std::string::npos);
}

// The target folder is the tool's only by its marker, a record naming the
// folder it was made in: the marker an earlier version wrote still proves
// it (and is written again as a record); a marker copied with its folder
// from elsewhere, or damaged, proves nothing, and the box says why.
TEST_F(GalleryTest, OnlyAMarkerMadeForTheFolderLetsItBeEmptied) {
  // A real marker is made by converting in another folder, then copied in its bytes, so one row
  // can show that a marker naming a different folder is refused.
  Picture("Gate.png", "PNG");
  QTemporaryDir elsewhere;
  const std::string otherBase = pf::FromSystemPath(elsewhere.path().toStdString()).value();
  ASSERT_EQ(pf::MakeDir(otherBase + "/frompics"), 0);
  ASSERT_TRUE(web::ConvertGallery(otherBase).done);
  const std::string copied = Bytes(otherBase + "/topics/" + web::kGalleryMarkerName);
  ASSERT_EQ(copied.rfind("Plotward gallery 1\n", 0), 0u) << copied;
  struct Row {
    const char* marker;
    std::string bytes;
    bool emptied;
    std::string why;
  };
  // Only the earlier version's text is accepted, and after the run it is rewritten in the new
  // "Plotward gallery 1" record form. Every refused row leaves img0009.jpg and the marker byte for
  // byte as they were, and the message gives the reason after the marker's path.
  const Row rows[] = {
      {"an earlier version's", "Made by the Plotward gallery conversion: emptied at every run.\r\n", true, ""},
      {"made for another folder", copied, false, "was made for the folder " + otherBase + "/topics"},
      {"cut short", copied.substr(0, copied.size() - 5), false, "is cut short"},
      {"of other words", "mine\r\n", false, "is not a record the program writes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.marker);
    ASSERT_EQ(pf::MakeDir(base + "/topics"), 0);
    const std::string marker = base + "/topics/" + web::kGalleryMarkerName;
    ASSERT_EQ(pf::AtomicReplace(marker, row.bytes), 0);
    ASSERT_EQ(pf::AtomicReplace(base + "/topics/img0009.jpg", "an old picture"), 0);
    const web::GalleryResult r = web::ConvertGallery(base);
    EXPECT_EQ(r.done, row.emptied) << r.message;
    if (row.emptied) {
      EXPECT_FALSE(pf::IsFile(base + "/topics/img0009.jpg"));
      EXPECT_EQ(Bytes(marker).rfind("Plotward gallery 1\n", 0), 0u);
    } else {
      EXPECT_EQ(Bytes(base + "/topics/img0009.jpg"), "an old picture");
      EXPECT_EQ(Bytes(marker), row.bytes);
      EXPECT_NE(r.message.find("nothing was changed.\r\nIts record " + marker + " " + row.why + ".\r\n"),
                std::string::npos)
          << r.message;
    }
    // topics is removed after every row so the next row's MakeDir starts from nothing; a leftover
    // folder would fail that ASSERT.
    std::error_code ec;
    std::filesystem::remove_all(pf::SystemPath(base + "/topics"), ec);
    ASSERT_FALSE(ec);
  }
}

// Numbers are padded to four digits but never cut, so 10000 gives img10000.jpg. Captions lose only
// the last extension ("a.b.c" gives "a.b", ".jpg" gives an empty caption), and bars become spaces.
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
  // The prompt is matched byte for byte, with a bare \r between its lines, so any change to its
  // wording must change this line too.
  EXPECT_EQ(web::GalleryPromptText("/g"),
            "Pictures will be compessed at 30\rPlace pictures into the directory:\r/g/frompics and hit OK");
}

}  // namespace
