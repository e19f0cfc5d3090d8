// The marker mass load and the level-31 picture conversion without windows,
// on a small structure made in code: cemetery 1, section 1, block B
// (lot 51 at its top-left) above block A (lots 12 and 13, family lots of
// 2 x 4 graves 120 x 40 inches, lot 12 at (0, 100) of the block).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "../support/struc_fixture.h"
#include "core/database_state.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "pictures/logic/marker_tools.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "render/hittest.h"
#include "render/markers.h"
#include "support/listing.h"

namespace {
namespace pf = platform::files;
using platform::MsgResult;

// These helpers run with no fixture; the state is reset only so that no option left by another
// test affects them.
TEST(MassLoadPlaces, DistancesStepsAndReferences) {
  core::ResetAllState();
  EXPECT_NEAR(pictures::DegToRad(180), 3.14159265358979, 1e-12);
  // Six millionths of a degree of latitude come to about 26.3 inches.
  EXPECT_NEAR(pictures::LatToInches(0, 0.000006), 26.3, 0.05);
  // At latitude 0, four millionths of a degree of longitude give about 17.6 inches, positive even
  // though the difference is negative; half of that is checked.
  EXPECT_NEAR(pictures::LonToInches(0, 0, 0, -0.000004) / 2, 8.8, 0.05);
  // East-west inches shrink with the latitude; the third argument is not read.
  EXPECT_NEAR(pictures::LonToInches(60, 0, 99, 0.000004), pictures::LonToInches(0, 0, 0, 0.000004) / 2, 1e-9);
  // A file that does not exist yields the zero position in this fixed text form, and the mass load
  // then lists it as 0,0.
  EXPECT_EQ(pictures::GetPicGps("/any/where.jpg"), "00.00000000/00.00000000");

  // Each step: 26.3 inches up (the latitude sorts after "0") and 8.8 right
  // (a negative longitude sorts before it).
  pictures::GpsStep s = pictures::StepGpsPosition("0", "0", "0", "0");
  // Each step adds 0.000006 to the latitude and takes 0.000004 from the longitude, written with
  // ten decimals.
  EXPECT_EQ(s.Lat, "0.0000060000");
  EXPECT_EQ(s.Lon, "-0.0000040000");
  // Dy and Dx are measured from the reference position given as the last two arguments, so the
  // second step's Dy doubles to about -52.59.
  EXPECT_NEAR(s.Dy, -26.2955, 0.001);
  EXPECT_NEAR(s.Dx, 8.765, 0.001);
  s = pictures::StepGpsPosition(s.Lat, s.Lon, "0", "0");
  EXPECT_EQ(s.Lat, "0.0000120000");
  EXPECT_EQ(s.Lon, "-0.0000080000");
  EXPECT_NEAR(s.Dy, -52.591, 0.001);

  struct Case {
    const char* name;
    const char* reference;
  } cases[] = {{"IMG_1234.jpg", "1234"}, {"IMG_1234.JPG", "1234"}, {"a.jpg", "a"},
               {"a,b.jpg", "ab"},        {"abcd,e.jpg", "cde"},    {"xy.jpg", "xy"}};
  // The IMG_ prefix and the extension of either case are dropped and commas are removed;
  // "abcd,e.jpg" comes down to "cde".
  for (const Case& c : cases) EXPECT_EQ(pictures::MassLoadReference(c.name), c.reference) << c.name;
}

// Each fixture test gets a temporary folder with work, pics and camera subfolders, and the
// structure from the file header with lot 12 as the current record.
class MarkerToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    root = dir.path().toStdString();
    core::StartUpValues().WorkDir = root + "/work";
    core::StartUpValues().DataBasePath = root + "/hill.cmf";
    core::Options().PicDir = root + "/pics";
    ASSERT_EQ(pf::MakeDir(root + "/work"), 0);
    ASSERT_EQ(pf::MakeDir(root + "/pics"), 0);
    ASSERT_EQ(pf::MakeDir(root + "/camera"), 0);
    builder = std::make_unique<struc_test::StrucBuilder>();
    struc_test::StrucBuilder& b = *builder;

    // Block B covers y 0 to 200 of the section and block A starts at y 400, so a place past A's
    // top edge can fall into B.
    const int32_t cem = b.Add("CEM", "1", b.map, "", 0, 0, 2000, 2000);
    const int32_t sec = b.Add("SEC", "1", cem, "", 0, 0, 2000, 2000);
    const int32_t blkB = b.Add("BLK", "B", sec, "", 0, 0, 600, 200);
    blkA = b.Add("BLK", "A", sec, "", 0, 400, 600, 400);
    // A family lot type of 2 x 4 graves, each 120 x 40 inches, with eight grave ids in the slash
    // list.
    const int32_t lty = b.AddLotType("F", 2, 4, "/1/2/3/4/5/6/7/8/", 120, 40);
    lot12 = LotAt("12", blkA, lty, 0, 100);
    // Lot 13 starts at x 264, 24 to the right of lot 12's 240-inch width.
    LotAt("13", blkA, lty, 264, 100);
    LotAt("51", blkB, lty, 0, 0);
    b.Build();
    // Lot 12 becomes the current record, so calls that read the current record start from it.
    core::SetCurrentRcd(lot12);
  }
  void TearDown() override {
    // Failures injected with FailStep are cleared before the reset so that none of them carries
    // into the next test.
    pf::ClearFailures();
    core::ResetAllState();
    builder.reset();
  }

  int32_t LotAt(const char* id, int32_t block, int32_t lty, float x, float y) {
    struc_test::StrucBuilder& b = *builder;
    const int32_t r = b.AddLot(id, block, lty);
    const auto& c = core::StructureModel().StrucCols;
    // Coordinates are written as whole numbers; the size of 240 x 160 is two graves of 120 across
    // and four of 40 down.
    b.Set(r, c.Xcoord, std::to_string(int(x)));
    b.Set(r, c.Ycoord, std::to_string(int(y)));
    b.Set(r, c.XSize, "240");
    b.Set(r, c.YSize, "160");
    return r;
  }
  // The grave of lot 12 at a place of block A, as the hit test finds it.
  std::string GraveAt(int32_t x, int32_t y) {
    render::HitResult h;
    // The hit test must find lot 12 at this place of block A; a different result fails the test
    // here instead of giving a wrong grave id.
    EXPECT_EQ(render::FindLotAtPoint(blkA, 0, float(x), float(y), h), lot12);
    return h.HitGraveId;
  }
  // A small JPEG picture; what follows its end marker tells the copies
  // apart and leaves it a picture.
  static const std::string& Jpeg() {
    // The picture is encoded once per process and shared by every later call.
    static const std::string bytes = [] {
      QImage image(4, 3, QImage::Format_RGB32);
      image.fill(QColor(120, 90, 60));
      QByteArray a;
      QBuffer buffer(&a);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "JPG");
      return a.toStdString();
    }();
    return bytes;
  }
  static std::string Shot(const std::string& name) { return Jpeg() + "jpeg bytes " + name; }
  // An empty byte string means the default picture for that name, so a zero-byte file has to be
  // written with AtomicReplace directly.
  std::string Camera(const std::string& name, const std::string& bytes = "") {
    const std::string path = root + "/camera/" + name;
    EXPECT_EQ(pf::AtomicReplace(path, bytes.empty() ? Shot(name) : bytes), 0);
    return path;
  }
  // The picture folder's files hold plain text, not pictures, so their bytes show which old file
  // ended up under a new name.
  void Pic(const std::string& name) { ASSERT_EQ(pf::AtomicReplace(Pics(name), "old " + name), 0); }
  std::string Pics(const std::string& name) const { return root + "/pics/" + name; }
  static std::vector<std::string> Markers(const std::string& block) {
    std::vector<std::string> lines;
    (void)core::ReadMarkerFile(block, lines);
    return lines;
  }
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(pf::Resolve(path), bytes);
    return bytes;
  }
  // The plaque at (x, y) of block A, selected.
  render::HitResult Base(int32_t x, int32_t y, const std::string& picname = "") {
    // Block A's marker file is replaced by a tree and the plaque; SelMrkMapY adds 400 because
    // block A sits at y 400 of the section, while its x offset is 0.
    EXPECT_EQ(core::WriteMarkerFile("A", {"TREE,,400,300,,", "PLAQ," + picname + "," + std::to_string(x) + "," +
                                                                 std::to_string(y) + ",,"}),
              0);
    render::HitResult h;
    h.SelMrkTyp = "PLAQ";
    h.SelMrkPicname = picname;
    h.SelMrkBlkid = "A";
    h.SelMrkXcd = x;
    h.SelMrkYcd = y;
    h.SelMrkMapX = x;
    h.SelMrkMapY = y + 400;
    return h;
  }

  QTemporaryDir dir;
  std::string root;
  std::unique_ptr<struc_test::StrucBuilder> builder;  // made once the state is reset
  int32_t blkA = 0, lot12 = 0;
  platform::ScriptedPromptsScope prompts;
};

TEST_F(MarkerToolsTest, MassLoadPutsAStoneWithItsPictureInARowAndDeletesTheBaseAtTheEnd) {
  Camera("IMG_0001.jpg");
  Camera("img_0002.JPG");
  const std::string third = Camera("IMG_0003.jpg");
  Camera("notes.txt");
  // The base plaque has its own marker picture, MRK13-1-1.jpg, which has to survive when the base
  // is deleted.
  render::HitResult hit = Base(100, 200, "MRK13-1-1.jpg");
  Pic("MRK13-1-1.jpg");
  // The change count starts at zero so that this test depends on no earlier count.
  core::DatabaseFile().MarkerChgCount = 0;

  prompts->ExpectMessage("Add 3 head stones", MsgResult::OK, MsgResult::Cancel);
  // The chooser names a single file, but all the picture files of its folder are loaded; notes.txt
  // is left out and so is not counted.
  const pictures::MassLoadResult r = pictures::MassLoadMarkers(hit, [&] { return third; });
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(r.Added, 3);
  EXPECT_EQ(r.Copied, 3);
  EXPECT_TRUE(r.BaseDeleted);
  EXPECT_EQ(core::Options().PicSourceDir, root + "/camera");

  const std::vector<std::string> lines = Markers("A");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "TREE,,400,300,,");
  // From the base at (100, 200) the rounded steps give (109, 174), (118, 147) and (126, 121): for
  // example 100 + 17.53 rounds to 118 and 200 - 52.59 to 147.
  const int32_t places[3][2] = {{109, 174}, {118, 147}, {126, 121}};
  const char* files[3] = {"IMG_0001.jpg", "img_0002.JPG", "IMG_0003.jpg"};
  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSmassld.txt", log), 0);
  for (int i = 0; i < 3; ++i) {
    const std::string grave = GraveAt(places[i][0], places[i][1]);
    // Two pictures on one grave take numbers 1 and 2.
    const std::string name = "MRK12-" + grave + "-" + (i == 1 && grave == GraveAt(109, 174) ? "2" : "1") + ".jpg";
    // Each stone line ends with the reference from the picture name, 0001 to 0003, and the base
    // plaque line is gone.
    EXPECT_EQ(lines[size_t(i + 1)], "STONE," + name + "," + std::to_string(places[i][0]) + "," +
                                        std::to_string(places[i][1]) + ",000" + std::to_string(i + 1) + ",")
        << i;
    EXPECT_EQ(Bytes(Pics(name)), Shot(files[i]));
    // Each log line starts with the picture name and its rounded Dy: -26.3, -52.6 and -78.9 give
    // 26, 53 and 79.
    EXPECT_EQ(log.at(size_t(i)).rfind("Pic Lat/Lon=" + std::string(files[i]) + "  -" + std::to_string(26 * (i + 1) + (i > 0))),
              0u)
        << log[size_t(i)];
    EXPECT_NE(log[size_t(i)].find(name), std::string::npos);
  }
  // The log line names the file, the rounded Dy/Dx, the stepped latitude and longitude, and the
  // new marker picture name.
  EXPECT_EQ(log.at(1), "Pic Lat/Lon=img_0002.JPG  -53/18  0.0000120000/-0.0000080000  " +
                           lines[2].substr(6, lines[2].find(',', 6) - 6));
  // The base's picture stays, named in the log.
  EXPECT_TRUE(pf::IsFile(Pics("MRK13-1-1.jpg")));
  EXPECT_NE(log.at(3).find("MRK13-1-1.jpg stays in the picture folder"), std::string::npos);
  std::vector<std::string> list;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSimglist.txt", list), 0);
  // The image list gives each loaded file with the 0,0 position that the GPS reader returned.
  EXPECT_EQ(list, (std::vector<std::string>{"IMG_0001.jpg,0,0", "img_0002.JPG,0,0", "IMG_0003.jpg,0,0"}));
  // Once the base is deleted, the selection's x coordinate is set to -999, which means no marker
  // is selected.
  EXPECT_EQ(hit.SelMrkXcd, -999);
}

TEST_F(MarkerToolsTest, MassLoadStepsPastTakenPlacesAndKeepsNamesWithCommas) {
  Camera("a,b.jpg");
  Camera("a.jpg");
  Camera("IMG_1234.JPG");
  render::HitResult hit = Base(100, 200);
  // A square marker at (109, 174) takes the first step's place, so the first stone has to move on.
  ASSERT_TRUE(core::AddMarkerRcd("SQMRK", 109, 174, ""));  // the first place is taken
  prompts->ExpectMessage("Add 3 head stones", MsgResult::OK);
  const pictures::MassLoadResult r = pictures::MassLoadMarkers(hit, [&] { return root + "/camera/a.jpg"; });
  EXPECT_EQ(r.Copied, 3);
  const std::vector<std::string> lines = Markers("A");
  // Tree, square marker and three stones: the base plaque is gone.
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> first = core::SplitMarkerLine(lines[2]);
  // The taken place is left by a further (6, 12), to (115, 186).
  EXPECT_EQ(first[2] + "," + first[3], "115,186");  // moved on by (6, 12)
  EXPECT_EQ(first[4], "ab");
  // The copy is stored under a new marker picture name, but its bytes are those of the file whose
  // name holds a comma; only the reference drops the comma.
  EXPECT_EQ(Bytes(Pics(first[1])), Shot("a,b.jpg"));
  EXPECT_EQ(core::SplitMarkerLine(lines[3])[4], "a");
  EXPECT_EQ(core::SplitMarkerLine(lines[4])[4], "1234");
  EXPECT_EQ(Bytes(Pics(core::SplitMarkerLine(lines[4])[1])), Shot("IMG_1234.JPG"));
}

TEST_F(MarkerToolsTest, MassLoadRefusalsWriteNothing) {
  const std::string one = Camera("IMG_0001.jpg");
  Pic("L12.jpg");
  render::HitResult hit = Base(100, 200);
  // The marker file as it was before any refused attempt, to compare after each one.
  const std::string markers = Bytes(core::MarkerIndexFile("A"));
  auto nothingWritten = [&](const char* what) {
    EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), markers) << what;
    EXPECT_FALSE(pf::IsFile(root + "/work/GPSimglist.txt")) << what;
    EXPECT_FALSE(pf::IsFile(root + "/work/GPSmassld.txt")) << what;
    // The picture folder must still hold only L12.jpg: no copy was made.
    EXPECT_EQ(test_support::Listed(root + "/pics"), std::vector<std::string>{"L12.jpg"}) << what;
  };

  prompts->ExpectMessage(pictures::kMassLoadFromPicDir, MsgResult::OK);
  pictures::MassLoadMarkers(hit, [&] { return root + "/pics/L12.jpg"; });
  nothingWritten("from the picture folder");
  prompts->ExpectMessage(pictures::kMassLoadFromPicDir, MsgResult::OK);
  // The path is resolved and compared without case, so a dot-dot route to "PICS" and "l12.jpg" is
  // still the picture folder.
  pictures::MassLoadMarkers(hit, [&] { return root + "/pics/../PICS/x/../l12.jpg"; });
  nothingWritten("from the picture folder, spelled otherwise");

  render::HitResult none = hit;
  // The -999 coordinates mean no marker is selected, and the load stops before the chooser is
  // shown.
  none.SelMrkXcd = none.SelMrkYcd = -999;
  prompts->ExpectMessage(pictures::kNoMarkerSelected, MsgResult::OK);
  bool asked = false;
  pictures::MassLoadMarkers(none, [&] { asked = true; return one; });
  EXPECT_FALSE(asked);
  nothingWritten("nothing selected");

  prompts->ExpectMessage(pictures::kNoPictureSelected, MsgResult::OK);
  // An empty path from the chooser means the dialog was cancelled.
  pictures::MassLoadMarkers(hit, [] { return std::string(); });
  nothingWritten("dialog cancelled");

  prompts->ExpectMessage("Add 1 head stones", MsgResult::Cancel);
  EXPECT_EQ(pictures::MassLoadMarkers(hit, [&] { return one; }).Added, 0);
  nothingWritten("cancelled at the question");
  EXPECT_TRUE(prompts->AllAnswered());
  // After a refusal the base stays selected with its coordinates.
  EXPECT_EQ(hit.SelMrkXcd, 100);
}

// A zero-byte ".jpg" and text named ".jpg" get no stone and no copy: the
// question, the log and the closing message name them; a folder of nothing
// else loads nothing and says so.
TEST_F(MarkerToolsTest, MassLoadRefusesFilesThatHoldNoPictureByName) {
  const std::string good = Camera("IMG_0001.jpg");
  // A zero-byte file with a picture name.
  ASSERT_EQ(pf::AtomicReplace(root + "/camera/empty.jpg", ""), 0);
  Camera("notes.jpg", "just some text, no picture");
  render::HitResult hit = Base(100, 200);
  const char note[] = "2 files hold no picture and get no stone: empty.jpg, notes.jpg";
  prompts->ExpectMessage("Add 1 head stones", MsgResult::OK);
  prompts->ExpectMessage(note, MsgResult::OK);
  const pictures::MassLoadResult r = pictures::MassLoadMarkers(hit, [&] { return good; });
  ASSERT_TRUE(prompts->AllAnswered());
  // The first question already names the files without a picture, before the user answers.
  EXPECT_NE(prompts->Transcript()[0].text.find(note), std::string::npos);
  EXPECT_EQ(r.Added, 1);
  EXPECT_EQ(r.Copied, 1);
  EXPECT_EQ(r.Refused, 2);
  // Only one stone is added although three files were found, since the two refused files count
  // apart from the stones.
  EXPECT_EQ(Markers("A").size(), 2u);  // the tree and one stone; the base is gone
  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSmassld.txt", log), 0);
  ASSERT_GE(log.size(), 3u);
  // Refused files are logged first, ahead of the loaded picture.
  EXPECT_EQ(log[0], "Refused empty.jpg: not a picture");
  EXPECT_EQ(log[1], "Refused notes.jpg: not a picture");
  EXPECT_EQ(log[2].rfind("Pic Lat/Lon=IMG_0001.jpg", 0), 0u);
  std::vector<std::string> list;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSimglist.txt", list), 0);
  EXPECT_EQ(list, std::vector<std::string>{"IMG_0001.jpg,0,0"});

  // Nothing but files without a picture: nothing added, the log names them.
  ASSERT_EQ(pf::DeleteFile(good), 0);
  render::HitResult again = Base(100, 200);
  const std::string markers = Bytes(core::MarkerIndexFile("A"));
  // With no loadable picture, the chooser's file is called invalid and the closing message still
  // names the refused files.
  prompts->ExpectMessage("Invalid picture selected.", MsgResult::OK);
  EXPECT_EQ(pictures::MassLoadMarkers(again, [&] { return root + "/camera/notes.jpg"; }).Added, 0);
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find(note), std::string::npos);
  EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), markers);
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSmassld.txt", log), 0);
  // The log is written anew with only the refusals, not added to the earlier one.
  EXPECT_EQ(log, (std::vector<std::string>{"Refused empty.jpg: not a picture", "Refused notes.jpg: not a picture"}));
}

TEST_F(MarkerToolsTest, MassLoadStopsAtAPlaceInAnotherBlockKeepingTheBase) {
  // Ten pictures named p01 to p10, so that their order is also the order of their names.
  for (int i = 1; i <= 10; ++i) Camera("p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg");
  // The base is 130 from the block's top edge, so a few steps of about 26 inches carry the places
  // beyond block A.
  render::HitResult hit = Base(100, 130);
  prompts->ExpectMessage("Add 10 head stones", MsgResult::OK);
  // The stop message names the first picture whose place left the block.
  prompts->ExpectMessage("p08.jpg", MsgResult::OK);
  const pictures::MassLoadResult r = pictures::MassLoadMarkers(hit, [&] { return root + "/camera/p01.jpg"; });
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(prompts->Transcript().back().text.find("lies in lot 51 of block B") != std::string::npos);
  EXPECT_TRUE(r.Stopped);
  // Seven stones go in before the eighth place falls in lot 51 of block B; nothing is written for
  // block B and the base plaque is kept.
  EXPECT_EQ(r.Added, 7);
  EXPECT_FALSE(r.BaseDeleted);
  const std::vector<std::string> lines = Markers("A");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "PLAQ,,100,130,,");
  EXPECT_FALSE(pf::IsFile(core::MarkerIndexFile("B")));
  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSmassld.txt", log), 0);
  // Seven picture lines and then the stop line.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[7], "Stopped at p08.jpg: its place lies outside block A");
}

TEST_F(MarkerToolsTest, MassLoadWithoutAFreeNameOrAFailedCopyLeavesStonesWithoutPictures) {
  Camera("p1.jpg");
  Camera("p2.jpg");
  const std::string third = Camera("p3.jpg");
  render::HitResult hit = Base(100, 200);
  const std::string full = GraveAt(109, 174);
  // The first two places fall on one grave and the third on another one.
  ASSERT_EQ(GraveAt(118, 147), full);
  ASSERT_NE(GraveAt(126, 121), full);
  // Every name from 1 to 9 for that grave is taken, so the first two stones get no picture.
  for (int n = 1; n <= 9; ++n) Pic("MRK12-" + full + "-" + std::to_string(n) + ".jpg");
  // The first open of the third file fails with EIO, so its copy fails too.
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(third));
  prompts->ExpectMessage("Add 3 head stones", MsgResult::OK);
  prompts->ExpectMessage("more than 9 pictures", MsgResult::OK);
  prompts->ExpectMessage("more than 9 pictures", MsgResult::OK);
  prompts->ExpectMessage("1 of the 3 pictures could not be copied", MsgResult::OK);
  const pictures::MassLoadResult r = pictures::MassLoadMarkers(hit, [&] { return third; });
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(r.Added, 3);
  EXPECT_EQ(r.Copied, 0);
  EXPECT_EQ(r.CopyFailed, 1);
  EXPECT_TRUE(r.BaseDeleted);
  const std::vector<std::string> lines = Markers("A");
  ASSERT_EQ(lines.size(), 4u);
  // All three stones are added, each with an empty picture field.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(core::SplitMarkerLine(lines[i])[1], "") << lines[i];
  // The reference from the file name is still filled in even when no picture was copied.
  EXPECT_EQ(core::SplitMarkerLine(lines[3])[4], "p3");
  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(root + "/work/GPSmassld.txt", log), 0);
  // A stone without a picture has an empty name at the end of its log line.
  EXPECT_EQ(log.at(0).substr(log[0].size() - 2), "  ");
  EXPECT_EQ(log.at(2).substr(log[2].size() - 13), "  copy failed");
  // The picture folder still holds only the nine names that were already taken.
  EXPECT_EQ(test_support::Listed(root + "/pics").size(), 9u);
}

// --- the level-31 conversion ---------------------------------------------------------

// Lot 12 under every place; for a marker at y 200, grave 3 above it (y - 12)
// and grave 4 below it (y + 12).
bool Lot12(int32_t, int32_t y, std::string& lot, std::string& grave) {
  lot = "12";
  // Any y above 200 on the page, that is below 200, is grave 3; any other y is grave 4.
  grave = y < 200 ? "3" : "4";
  return true;
}

TEST_F(MarkerToolsTest, ConvertMarkerLineTakesTheOldPictureAndChangesOnlyThePicname) {
  Pic("G12-3.jpg");
  Pic("O12-3.jpg");
  Pic("M12.jpg");
  // One conversion run, whose counters and last disposition carry over from line to line.
  pictures::MarkerConversion run(pictures::kAttPic);
  std::vector<std::pair<int32_t, int32_t>> asked;
  auto lookup = [&](int32_t x, int32_t y, std::string& lot, std::string& grave) {
    asked.push_back({x, y});
    lot = "12";
    grave = "3";
    return true;
  };
  // The empty picture field is filled; every other field, including the trailing ones, is kept as
  // written.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, "STONE,,100,200,KEEP,x", lookup), "STONE,MRK12-3-1.jpg,100,200,KEEP,x");
  EXPECT_EQ(run.MarkerDisposition, "CHANGE# 1");
  // The lookup for a marker at y 200 is made at y 188, 12 above it.
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{100, 188}}));
  EXPECT_FALSE(pf::IsFile(Pics("G12-3.jpg")));
  // The old grave picture was renamed, so its bytes are now under the new marker name.
  EXPECT_EQ(Bytes(Pics("MRK12-3-1.jpg")), "old G12-3.jpg");
  // A second marker of that grave takes the obituary picture; a four-field
  // line stays four fields.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, "PLAQ,,100,200", lookup), "PLAQ,MRK12-3-2.jpg,100,200");
  EXPECT_EQ(Bytes(Pics("MRK12-3-2.jpg")), "old O12-3.jpg");
  // A monument takes the lot's M picture, M12.jpg here, under the next free number for the grave.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, "MONU,,7,9,,", lookup), "MONU,MRK12-3-3.jpg,7,9,,");
  EXPECT_EQ(run.MarkerDisposition, "CHANGE# 3");
  EXPECT_EQ(run.MarkerPicsAdded, 3);

  struct Case {
    const char* line;
    const char* disposition;
  } unchanged[] = {
      {"STONE,,100,200,,", "  No grave or obit 12-3"},
      {"MONU,,5,5,,", "  No monument 12"},
      {"TREE,,5,5,,", ""},
      {"TREE,OLD.jpg,5,5,,", ""},  // a tree keeps its picname
      {"PLAQ,MRK12-3-1.jpg,100,200,,", "  Old MRK not cleared"},
  };
  for (const Case& c : unchanged) {
    EXPECT_EQ(pictures::ConvertMarkerLine(run, c.line, lookup), c.line);
    EXPECT_EQ(run.MarkerDisposition, c.disposition) << c.line;
  }
  // Lines left as they were add nothing to the count.
  EXPECT_EQ(run.MarkerPicsAdded, 3);
}

TEST_F(MarkerToolsTest, ConvertMarkerLineSetsDuplicatesAsideNeverOverAnEarlierOne) {
  Pic("G12-4.jpg");
  pictures::MarkerConversion run(pictures::kAttPic);
  const std::string stone = "STONE,MRK12-3-1.jpg,100,200,,";
  // The stone already has a marker picture, so the G picture of grave 4 is set aside as
  // GGG12-4.jpg and the line is kept.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, stone, Lot12), stone);
  EXPECT_EQ(run.MarkerDisposition, "  ---DUPLICATE PICTURE---");
  EXPECT_TRUE(pf::IsFile(Pics("GGG12-4.jpg")));
  EXPECT_FALSE(pf::IsFile(Pics("G12-4.jpg")));
  // G12-4.jpg filed again: the earlier set-aside stays as it is.
  Pic("G12-4.jpg");
  ASSERT_EQ(pf::AtomicReplace(Pics("GGG12-4.jpg"), "first"), 0);
  pictures::MarkerConversion again(pictures::kAttPic);
  // When the GGG name already exists, neither file is moved: the set-aside keeps its bytes and
  // G12-4.jpg stays where it is.
  EXPECT_EQ(pictures::ConvertMarkerLine(again, stone, Lot12), stone);
  EXPECT_EQ(again.MarkerDisposition, "  ---DUPLICATE PICTURE--- (GG exists)");
  EXPECT_EQ(Bytes(Pics("GGG12-4.jpg")), "first");
  EXPECT_TRUE(pf::IsFile(Pics("G12-4.jpg")));
  // A plaque that already has a marker picture is not a duplicate.
  EXPECT_EQ(pictures::ConvertMarkerLine(again, "PLAQ,MRK12-3-1.jpg,100,200,,", Lot12), "PLAQ,MRK12-3-1.jpg,100,200,,");
  EXPECT_EQ(again.MarkerDisposition, "  Old MRK not cleared");
}

TEST_F(MarkerToolsTest, ConvertMarkerLineReportsWhatItCannotDoAndTouchesNothing) {
  Pic("G12-3.jpg");
  // All nine marker names of grave 3 are taken, so no name is free.
  for (int n = 1; n <= 9; ++n) Pic("MRK12-3-" + std::to_string(n) + ".jpg");
  Pic("G1(2-3.jpg");
  // No box at all: the tool's prompts are not scripted.
  pictures::MarkerConversion run(pictures::kAttPic);
  const std::string line = "STONE,,100,200,,";
  EXPECT_EQ(pictures::ConvertMarkerLine(run, line, Lot12), line);
  EXPECT_EQ(run.MarkerDisposition, "  No free marker picture name");
  EXPECT_EQ(run.NoFreeName, 1);
  EXPECT_EQ(run.MarkerPicsAdded, 0);
  // With no free name the old picture is not moved.
  EXPECT_TRUE(pf::IsFile(Pics("G12-3.jpg")));

  auto idOf = [](const char* lotId, const char* graveId) {
    return [=](int32_t, int32_t, std::string& lot, std::string& grave) {
      lot = lotId;
      grave = graveId;
      return true;
    };
  };
  // A lot id with a character that does not belong in a file name is refused even though a file
  // with that name exists; the file is left untouched.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, line, idOf("1(2", "3")), line);
  EXPECT_EQ(run.MarkerDisposition, "  Lot or grave id unfit for a picture name 1(2-3");
  // An empty grave id and a lot id holding a path step are refused in the same way.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, line, idOf("12", "")), line);
  EXPECT_EQ(pictures::ConvertMarkerLine(run, line, idOf("../12", "3")), line);
  EXPECT_TRUE(pf::IsFile(Pics("G1(2-3.jpg")));
  // A lookup that finds no lot leaves the line as it is.
  EXPECT_EQ(pictures::ConvertMarkerLine(run, line, [](int32_t, int32_t, std::string&, std::string&) { return false; }),
            line);
  EXPECT_EQ(run.MarkerDisposition, "  No lot at the marker");
  EXPECT_EQ(run.MarkerPicsAdded, 0);
}

TEST_F(MarkerToolsTest, APictureThatCannotMoveLeavesLineAndPicture) {
  Pic("G12-3.jpg");
  // The rename to MRK12-3-1.jpg fails once with EACCES, and the error text ends up in the
  // disposition.
  pf::FailStep(pf::FaultStep::Rename, 1, EACCES, pf::Resolve(Pics("MRK12-3-1.jpg")));
  pictures::MarkerConversion run(pictures::kAttPic);
  EXPECT_EQ(pictures::ConvertMarkerLine(run, "STONE,,100,200,,", Lot12), "STONE,,100,200,,");
  EXPECT_EQ(run.MarkerDisposition, "  Picture G12-3.jpg not moved: Permission denied");
  EXPECT_EQ(run.MarkerPicsAdded, 0);
  EXPECT_EQ(run.NotMoved, 1);
  EXPECT_TRUE(pf::IsFile(Pics("G12-3.jpg")));
  // The failed rename leaves the old picture where it was and creates no new file.
  EXPECT_FALSE(pf::IsFile(Pics("MRK12-3-1.jpg")));
}

// The whole run over block A's file: lot 12's graves by the hit test.
class ConversionRunTest : public MarkerToolsTest {
 protected:
  void SetUp() override {
    MarkerToolsTest::SetUp();
    // A fatal failure in the base setup leaves nothing to build on.
    if (HasFatalFailure()) return;
    // The stone's grave is found at y - 12, where the conversion looks for a marker's grave.
    stoneGrave = GraveAt(100, 140 - 12);
    // An empty line, a four-field plaque and a tree with a reference, each of which has to come
    // through as written.
    ASSERT_EQ(core::WriteMarkerFile("A", {"STONE,,100,140,,", "", "PLAQ,,100,220", "MONU,,300,200,,",
                                          "TREE,,5,5,RETAKE,"}),
              0);
    // Pictures that would be used, one that names no lot of the structure (G5-1), and a lot
    // picture and marker picture that are not treated as leftovers.
    Pic("G12-" + stoneGrave + ".jpg");
    Pic("M13.jpg");
    Pic("OBT7.jpg");
    Pic("G5-1.jpg");
    Pic("L12.jpg");
    Pic("MRK12-9-1.jpg");
    core::DatabaseFile().MarkerChgCount = 0;
  }
  std::string stoneGrave;
};

TEST_F(ConversionRunTest, ATrialWritesOnlyItsReport) {
  const std::string markers = Bytes(core::MarkerIndexFile("A"));
  const std::vector<std::string> pictures = test_support::Listed(root + "/pics");
  // A trial run (kWhatIf) works out the same dispositions but changes neither the marker file, the
  // pictures nor the change count.
  const pictures::ConversionOutcome o = pictures::ConvertMarkerPics(pictures::kWhatIf);
  EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), markers);
  EXPECT_EQ(test_support::Listed(root + "/pics"), pictures);
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 0);
  EXPECT_EQ(o.Added, 2);
  // The report goes into the work folder, named after the database with mrkolay.txt added.
  EXPECT_EQ(o.ReportPath, root + "/work/hillmrkolay.txt");
  EXPECT_EQ(o.Message, "Markers that would have pictures added: 2\r\nDiposition file is hillmrkolay.txt");
  std::vector<std::string> report;
  ASSERT_EQ(pf::ReadLines(o.ReportPath, report), 0);
  // Each marker line is given with its block and its disposition; the unused old pictures follow
  // in name order as leftovers.
  const std::vector<std::string> expected = {
      "--File DISPOSITIONS--",
      "",
      "A STONE,,100,140,, CHANGE# 1",
      "A  ",
      "A PLAQ,,100,220   No grave or obit 12-" + GraveAt(100, 208),
      "A MONU,,300,200,, CHANGE# 2",
      "A TREE,,5,5,RETAKE, ",
      "LEFTOVER FILE G12-" + stoneGrave + ".jpg",
      "LEFTOVER FILE G5-1.jpg",
      "LEFTOVER FILE M13.jpg",
      "LEFTOVER FILE OBT7.jpg",
  };
  EXPECT_EQ(report, expected);
}

TEST_F(ConversionRunTest, ARealRunRenamesThePicturesAndRewritesOnlyChangedFiles) {
  ASSERT_EQ(core::WriteMarkerFile("B", {"TREE,,5,5,,"}), 0);
  core::DatabaseFile().MarkerChgCount = 0;
  // Block B's file holds only a tree, so a real run has nothing to change there.
  const pictures::ConversionOutcome o = pictures::ConvertMarkerPics(pictures::kAttPic);
  EXPECT_EQ(o.Added, 2);
  EXPECT_EQ(o.Message,
            "Level 31 picture conversion complete.\r\nMarkers that had pictures added: 2\r\n"
            "Diposition file is hillmrkolay.txt");
  const std::string monuGrave = [&] {
    render::HitResult h;
    // The monument's grave is in lot 13, found at y - 12 like the stone's.
    render::FindLotAtPoint(blkA, 0, 300, 188, h);
    return h.HitGraveId;
  }();
  EXPECT_EQ(Markers("A"), (std::vector<std::string>{"STONE,MRK12-" + stoneGrave + "-1.jpg,100,140,,", "",
                                                    "PLAQ,,100,220", "MONU,MRK13-" + monuGrave + "-1.jpg,300,200,,",
                                                    "TREE,,5,5,RETAKE,"}));
  // Only files with a changed line are rewritten, and each rewritten file counts one change.
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 1);  // block B had nothing to change
  EXPECT_FALSE(pf::IsFile(Pics("G12-" + stoneGrave + ".jpg")));
  EXPECT_FALSE(pf::IsFile(Pics("M13.jpg")));
  // The second run changes nothing more.
  const std::string after = Bytes(core::MarkerIndexFile("A"));
  // Once converted, lines keep their marker pictures, so a second run finds nothing to add.
  EXPECT_EQ(pictures::ConvertMarkerPics(pictures::kAttPic).Added, 0);
  EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), after);
  EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 1);
}

// Without the picture folder's names every marker picture would look free
// and every old picture missing: a folder that cannot be listed stops the
// conversion with its box, trial or real, and nothing changes.
TEST_F(ConversionRunTest, APictureFolderThatCannotBeListedConvertsNothing) {
  const std::string markers = Bytes(core::MarkerIndexFile("A"));
  const std::vector<std::string> pictures = test_support::Listed(root + "/pics");
  for (const char* mode : {pictures::kWhatIf, pictures::kAttPic})
    for (const int err : {EIO, EACCES}) {
      // The listing fails once for each mode and each error, and the failure is cleared before the
      // next pass.
      pf::FailStep(pf::FaultStep::List, 1, err, root + "/pics");
      const pictures::ConversionOutcome o = pictures::ConvertMarkerPics(mode);
      pf::ClearFailures();
      EXPECT_EQ(o.Message.rfind("!!!!!  LEVEL 31 PICTURE CONVERSION NOT COMPLETE !!!!!", 0), 0u) << mode << err;
      EXPECT_NE(o.Message.find("Nothing was changed."), std::string::npos) << mode << err;
      EXPECT_EQ(o.Added, 0);
      EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), markers) << mode << err;
      EXPECT_EQ(test_support::Listed(root + "/pics"), pictures) << mode << err;
      EXPECT_EQ(core::DatabaseFile().MarkerChgCount, 0);
      // A conversion that stops leaves no report file behind.
      EXPECT_FALSE(pf::IsFile(root + "/work/hillmrkolay.txt"));
    }
}

TEST_F(ConversionRunTest, AMarkerFileThatCannotBeWrittenPutsThePicturesBack) {
  const std::string markers = Bytes(core::MarkerIndexFile("A"));
  const std::vector<std::string> pictures = test_support::Listed(root + "/pics");
  // Writing block A's marker file fails with ENOSPC once the pictures have been renamed.
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC, pf::Resolve(core::MarkerIndexFile("A")));
  prompts->ExpectMessage("Marker index file not written", MsgResult::OK);
  const pictures::ConversionOutcome o = pictures::ConvertMarkerPics(pictures::kAttPic);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Bytes(core::MarkerIndexFile("A")), markers);
  // The renamed pictures are moved back, so the folder lists just as it did before.
  EXPECT_EQ(test_support::Listed(root + "/pics"), pictures);
  EXPECT_EQ(o.Added, 0);
  // Both pictures of this run count as not moved, and the message gives that count.
  EXPECT_EQ(o.NotMoved, 2);
  EXPECT_NE(o.Message.find("Pictures that could not be moved: 2"), std::string::npos);
}

}  // namespace
