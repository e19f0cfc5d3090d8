#include "render/markers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "render/drawing_state.h"
#include "render/rotation.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"
#include "render/colors_fixture.h"

using platform::ImageSurface;
using platform::RecordingSurface;
using render::Drawing;

namespace {

using render_test::kWhite;
using render_test::kBlack;
using render_test::kRed;
using render_test::kBlue;
using render_test::kGreen;


// A cemetery with section A at (1000, 0) and block B1 at (100, 200) in it;
// the block's marker file in a work folder of its own.
class MarkerTest : public ::testing::Test {
 protected:
  static bool Fresh() {
    core::ResetAllState();
    return true;
  }
  MarkerTest() {
    root = test_support::MakeTempFolder("markers");
    core::StartUpValues().WorkDir = root;
    core::Options().PicDir = root + "/pics";
    std::filesystem::create_directories(root + "/pics");
    lty = b.AddLotType("S", 1, 1, "/1/");
    cem = b.Add("CEM", "1", b.map, "", 0, 0, 4000, 4000);
    sec = b.Add("SEC", "A", cem, "", 1000, 0, 2000, 2000);
    blk = b.Add("BLK", "B1", sec, "", 100, 200, 400, 400);
    lot = b.Add("LOT", "1", blk);
    b.Set(lot, core::StructureModel().StrucCols.FirstMbr, std::to_string(lty));
  }
  ~MarkerTest() override {
    Fresh();
    test_support::RemoveFolder(root);
  }
  // Builds the model with the block's attribute and makes its lot current.
  void Build(const std::string& blockAttr = "") {
    b.Set(blk, core::StructureModel().StrucCols.attr, blockAttr);
    b.Build();
    core::SetCurrentRcd(lot);
  }
  void Markers(const std::vector<std::string>& lines) { ASSERT_EQ(core::WriteMarkerFile("B1", lines), 0); }

  // The block's markers drawn as the section pane draws them (the block's
  // origin at its offset), on a target at one pixel to the map unit, with
  // the switches of request and the turn the walk gives the block.
  template <class S>
  void Draw(S& target, double angle = 0, render::MapPoint centre = {}) {
    target.Scale(0, 0, target.WidthPx(), target.HeightPx());
    request.Surface = &target;
    render::RequestScope drawing(request);
    render::PushRotation(angle, centre.x, centre.y);
    render::DrawBlockMarkers(blk, 100, 200);
  }
  // One drawing round of its own, as the lot window makes at each load:
  // the first marker box's left edge, or -1 when no box is drawn.
  double DrawnBoxLeft() {
    render::DrawingFileScope scope;
    RecordingSurface s(300, 300);
    Draw(s);
    const auto boxes = s.Calls("Box");
    return boxes.empty() ? -1.0 : boxes[0].args[0];
  }
  // What was drawn, without the scale the test set.
  static std::vector<RecordingSurface::Call> Drawn(const RecordingSurface& s) {
    std::vector<RecordingSurface::Call> out;
    for (const auto& c : s.Calls())
      if (c.op != "Scale") out.push_back(c);
    return out;
  }
  static std::vector<std::string> Ops(const RecordingSurface& s) {
    std::vector<std::string> ops;
    for (const auto& c : Drawn(s)) ops.push_back(c.op);
    return ops;
  }

  bool fresh_ = Fresh();
  struc_test::StrucBuilder b;
  render::DrawRequest request;  // the switches of the drawings
  render::HitResult hit;        // what the searches found
  std::string root;
  int32_t lty = 0, cem = 0, sec = 0, blk = 0, lot = 0;
};

// A stone at (30, 40) of a block at (100, 200) is the box (124, 228)-(136,
// 252) with its 2-pixel outline inside: red on screen with a picture, else
// black, whatever colour the pen had before.
TEST_F(MarkerTest, StoneLandsInItsBlockInItsColour) {
  Build();
  struct Case {
    const char* picname;
    bool print;
    unsigned colour;
  };
  for (const Case& c : {Case{"m1.jpg", false, kRed}, Case{"m1.jpg", true, kBlack}, Case{"", false, kBlack}}) {
    SCOPED_TRACE(testing::Message() << "picture '" << c.picname << "' print " << c.print);
    request.PrintColors = c.print;
    Markers({std::string("STONE,") + c.picname + ",30,40,"});
    ImageSurface s(300, 300);
    s.SetForeColor(kGreen);  // what the drawing before left on the pen
    Draw(s);
    for (auto [x, y] : {std::pair{124, 240}, {125, 240}, {136, 240}, {135, 240}, {130, 228}, {130, 252}})
      EXPECT_EQ(s.Pixel(x, y), c.colour) << x << "," << y;
    for (auto [x, y] : {std::pair{123, 240}, {126, 240}, {130, 240}, {137, 240}, {130, 227}, {130, 253}})
      EXPECT_EQ(s.Pixel(x, y), kWhite) << x << "," << y;
    EXPECT_EQ(s.ForeColor(), kBlack);
    EXPECT_EQ(s.DrawWidth(), 1);
  }
}

// Each kind's symbol, centred on the marker, 2 pixels wide; kinds are
// compared in capitals exactly, an unknown kind draws no symbol.
TEST_F(MarkerTest, SymbolOfEachKind) {
  Build();
  struct Case {
    const char* kind;
    std::vector<std::string> ops;
    int fillStyle;  // of the first call: 0 solid for the filled kinds
  };
  const Case cases[] = {
      {"TREE", {"Circle", "Line", "Line"}, 1}, {"MONU", {"Box", "Circle"}, 1},
      {"LMARKR", {"Circle"}, 0},               {"SQMRK", {"Box"}, 0},
      {"STONE", {"Box"}, 1},                   {"PLAQ", {"Box", "Line", "Line", "Line", "Line"}, 1},
      {"stone", {}, 1},                        {"URN", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Markers({std::string(c.kind) + ",,30,40,"});
    RecordingSurface s(300, 300);
    Draw(s);
    EXPECT_EQ(Ops(s), c.ops);
    if (c.ops.empty()) continue;
    const auto first = Drawn(s).front();
    EXPECT_EQ(first.drawWidth, 2);
    EXPECT_EQ(first.fillStyle, c.fillStyle);
    if (first.op == "Box") {
      EXPECT_EQ(first.args[0] + first.args[2], 2 * 130.0);
      EXPECT_EQ(first.args[1] + first.args[3], 2 * 240.0);
    } else {
      EXPECT_EQ(first.args[0], 130);
      EXPECT_EQ(first.args[1], 240);
    }
    EXPECT_EQ(s.FillStyle(), 1) << "the target's fill style is put back";
  }
}

// The retake mark needs PicRetakeLogic, the reference text developer mode,
// the ring MarkerPicRings; an unknown kind still gets them.
TEST_F(MarkerTest, RetakeMarkReferenceTextAndRing) {
  Build();
  Markers({"URN,,30,40,RETAKE", "URN,p.jpg,60,40,src7.jpg"});
  {
    RecordingSurface s(300, 300);
    Draw(s);
    EXPECT_TRUE(Ops(s).empty()) << "all switches off: nothing";
  }
  request.PicRetakeLogic = true;
  core::StartUpValues().DevMode = -1;
  request.MarkerPicRings = true;
  RecordingSurface s(300, 300);
  Draw(s);
  const auto circles = s.Calls("Circle");
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0].fillStyle, 0);  // the retake mark, filled
  EXPECT_EQ(circles[0].color, kBlack);
  EXPECT_EQ(circles[1].drawWidth, 5);  // rings: blue without a picture, red with one
  EXPECT_EQ(circles[1].color, kBlue);
  EXPECT_EQ(circles[2].color, kRed);
  const auto texts = s.Calls("Print");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "src7.jpg");
}

TEST_F(MarkerTest, NothingDrawnWithoutAFileOrInWebMapMode) {
  Build();
  {
    RecordingSurface s(300, 300);
    Draw(s);
    EXPECT_TRUE(Ops(s).empty());
  }
  Markers({"STONE,,30,40,"});
  request.WebMapMode = true;
  RecordingSurface s(300, 300);
  Draw(s);
  EXPECT_TRUE(Ops(s).empty());
}

// A quarter turn turns the stone about its block's centre of rotation (here
// the marker's own centre): the upright box lies down. The search turns the
// marker with its block too.
TEST_F(MarkerTest, TurnedBlockTurnsItsMarkers) {
  Build("ROT.90.30.40");
  Markers({"STONE,,30,40,"});
  RecordingSurface s(300, 300);
  Draw(s, 90, {130, 240});  // as the walk turns the block
  const auto boxes = s.Calls("Box");
  ASSERT_EQ(boxes.size(), 1u);
  const auto& a = boxes[0].args;
  EXPECT_NEAR(std::min(a[0], a[2]), 118, 1);
  EXPECT_NEAR(std::max(a[0], a[2]), 142, 1);
  EXPECT_NEAR(std::min(a[1], a[3]), 234, 1);
  EXPECT_NEAR(std::max(a[1], a[3]), 246, 1);
  EXPECT_EQ(render::FindNearestMarker(1130, 240, hit), 0);

  // (30, 0) turned a quarter about the block's corner is (0, -30).
  Build("ROT.90.0.0");
  Markers({"STONE,,30,0,"});
  EXPECT_EQ(render::FindNearestMarker(1130, 200, hit), -99);
  EXPECT_EQ(render::FindNearestMarker(1100, 170, hit), 0);
  EXPECT_EQ(hit.SelMrkMapX, 1100);
  EXPECT_EQ(hit.SelMrkMapY, 170);
  EXPECT_EQ(hit.SelMrkXcd, 30);
}

// Within 12 map units, the first of equals, nothing beyond.
TEST_F(MarkerTest, FindNearestMarker) {
  Build();
  EXPECT_EQ(render::FindNearestMarker(1130, 240, hit), -99) << "no marker file";
  Markers({"STONE,a.jpg,30,40,r1,more", "", "TREE,,30,64"});
  EXPECT_EQ(render::FindNearestMarker(1130, 252, hit), 12);  // both 12 away: the first line
  EXPECT_EQ(hit.SelMrkTyp, "STONE");
  EXPECT_EQ(hit.SelMrkPicname, "a.jpg");
  EXPECT_EQ(hit.SelMrkRefpic, "r1");
  EXPECT_EQ(hit.SelMrkXcd, 30);
  EXPECT_EQ(hit.SelMrkYcd, 40);
  EXPECT_EQ(hit.SelMrkMapX, 1130);
  EXPECT_EQ(hit.SelMrkMapY, 240);
  EXPECT_EQ(hit.SelMrkBlkid, "B1");
  EXPECT_EQ(render::FindNearestMarker(1142.5f, 240, hit), -99);  // 12.5 away
  EXPECT_EQ(hit.SelMrkTyp, "STONE") << "a search that finds nothing changes nothing";
  EXPECT_EQ(render::FindNearestMarker(1130, 70 + 200, hit), 6);
  EXPECT_EQ(hit.SelMrkTyp, "TREE");
  EXPECT_EQ(hit.SelMrkPicname, "");
  EXPECT_EQ(hit.SelMrkRefpic, "");
}

// Before any hit nothing is selected: moving "the selected marker" finds no
// marker at its place, not even one at the block's origin. A window makes
// its hit the program-wide selection.
TEST_F(MarkerTest, NothingIsSelectedBeforeAHitAndAHitIsKeptProgramWide) {
  Build();
  Markers({"STONE,,0,0,", "TREE,t.jpg,30,40,"});
  const render::HitResult fresh;
  ASSERT_TRUE(core::MoveMarker("B1", fresh.SelMrkXcd + 3, fresh.SelMrkYcd, fresh.SelMrkXcd, fresh.SelMrkYcd));
  std::vector<std::string> lines;
  ASSERT_EQ(core::ReadMarkerFile("B1", lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"STONE,,0,0,", "TREE,t.jpg,30,40,"}));
  EXPECT_EQ(core::RecordEdits().SelMrk.SelMrkXcd, -999);

  ASSERT_EQ(render::FindNearestMarker(1130, 240, hit), 0);
  render::KeepSelectedMarker(hit);
  const core::SelectedMarker& kept = core::RecordEdits().SelMrk;
  EXPECT_EQ(kept.SelMrkPicname, "t.jpg");
  EXPECT_EQ(kept.SelMrkBlkid, "B1");
  EXPECT_EQ(kept.SelMrkXcd, 30);
  EXPECT_EQ(kept.SelMrkMapY, 240);
}

// Inside one drawing a marker file and the picture folder are read once;
// the next drawing reads them again.
TEST_F(MarkerTest, FilesReadOncePerDrawing) {
  Build();
  Markers({"STONE,,30,40,"});
  std::vector<std::string> set;
  {
    render::DrawingFileScope drawing;
    RecordingSurface s(300, 300);
    Draw(s);
    EXPECT_EQ(render::CollectDrawingPicSet("OBT5", set), 0);
    Markers({"STONE,,30,40,", "STONE,,60,40,"});
    ASSERT_EQ(platform::files::AtomicReplace(core::Options().PicDir + "/obt5(1).jpg", "j"), 0);
    Draw(s);
    EXPECT_EQ(s.Calls("Box").size(), 2u) << "one marker each time";
    EXPECT_EQ(render::CollectDrawingPicSet("OBT5", set), 0);
  }
  RecordingSurface s(300, 300);
  Draw(s);
  EXPECT_EQ(s.Calls("Box").size(), 2u);
  EXPECT_EQ(render::CollectDrawingPicSet("OBT5", set), 1);
  EXPECT_EQ(set, std::vector<std::string>{"obt5(1).jpg"});
}

// Drawings keep a block's marker lines between them: a file replaced at
// once by one of the same size (a nudge within the same clock tick) is read
// again, and a deleted file draws nothing.
TEST_F(MarkerTest, KeptMarkerLinesFollowTheirFile) {
  Build();
  auto boxAt = [&] {
    RecordingSurface s(300, 300);
    Draw(s);
    const auto boxes = s.Calls("Box");
    return boxes.empty() ? -1.0 : boxes[0].args[0];
  };
  Markers({"STONE,,30,40,"});
  EXPECT_EQ(boxAt(), 124);
  EXPECT_EQ(boxAt(), 124);
  Markers({"STONE,,31,40,"});
  EXPECT_EQ(boxAt(), 125);
  ASSERT_EQ(platform::files::Kill(core::MarkerIndexFile("B1")), 0);
  EXPECT_EQ(boxAt(), -1);
  Markers({"STONE,,32,40,"});
  EXPECT_EQ(boxAt(), 126);
}

// Drawings keep marker files between them and still see every writer: the
// program's own write of a file of the same size, another program's write
// in place (same inode, same size) with a new time, the upper-case name the
// unpack leaves, and a deleted file.
TEST_F(MarkerTest, KeptMarkerFilesSeeEveryWriterAtTheNextDrawing) {
  namespace fs = std::filesystem;
  Build();
  // Another program's write: the file rewritten where it is, then stamped
  // some seconds later than before, as a clock moving on would.
  auto writeInPlace = [&](const fs::path& file, const std::string& line) {
    const fs::file_time_type before = fs::last_write_time(file);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << line << "\r\n";
    }
    fs::last_write_time(file, before + std::chrono::seconds(10));
  };
  // The work folder as the map meets it long after the open: its time
  // settled, so the names found in it are kept.
  auto settleFolder = [&] { fs::last_write_time(root, fs::last_write_time(root) - std::chrono::hours(1)); };

  Markers({"STONE,,30,40,"});
  EXPECT_EQ(DrawnBoxLeft(), 124);
  EXPECT_EQ(DrawnBoxLeft(), 124);
  Markers({"STONE,,31,40,"});
  EXPECT_EQ(DrawnBoxLeft(), 125) << "the program's own write";
  const fs::path lower = core::MarkerIndexFile("B1");
  writeInPlace(lower, "STONE,,32,40,");
  EXPECT_EQ(DrawnBoxLeft(), 126) << "another program's write in place";

  const fs::path upper = root + "/MRK-B1.TXT";
  fs::rename(lower, upper);
  settleFolder();
  EXPECT_EQ(DrawnBoxLeft(), 126) << "the name in another case";
  EXPECT_EQ(DrawnBoxLeft(), 126);
  writeInPlace(upper, "STONE,,33,40,");
  EXPECT_EQ(DrawnBoxLeft(), 127) << "another program's write of the upper-case file";
  Markers({"STONE,,34,40,"});
  EXPECT_EQ(DrawnBoxLeft(), 128) << "the program's write goes to the file in its case";
  EXPECT_FALSE(fs::exists(lower));
  settleFolder();
  EXPECT_EQ(DrawnBoxLeft(), 128);
  fs::remove(upper);
  EXPECT_EQ(DrawnBoxLeft(), -1) << "a deleted file draws nothing";
  Markers({"STONE,,35,40,"});
  EXPECT_EQ(DrawnBoxLeft(), 129);
}

// A kept marker file found again where it was read is not looked up by
// name again, yet a file in the name's own spelling put beside it, its
// removal, another spelling and a write in place all show at the next
// drawing, as they would after a look-up.
TEST_F(MarkerTest, AKeptMarkerFileFoundAgainStillSeesEverySpelling) {
  namespace fs = std::filesystem;
  Build();
  auto put = [&](const std::string& name, const std::string& line) {
    std::ofstream out(root + "/" + name, std::ios::binary | std::ios::trunc);
    out << line << "\r\n";
  };
  put("MRK-B1.TXT", "STONE,,30,40,");
  EXPECT_EQ(DrawnBoxLeft(), 124) << "the upper-case name the unpack leaves";
  EXPECT_EQ(DrawnBoxLeft(), 124);
  put("mrk-B1.TXT", "STONE,,31,40,");
  EXPECT_EQ(DrawnBoxLeft(), 125) << "the name as spelled, put beside it";
  EXPECT_EQ(DrawnBoxLeft(), 125);
  fs::remove(root + "/mrk-B1.TXT");
  EXPECT_EQ(DrawnBoxLeft(), 124) << "the name as spelled removed again";
  put("Mrk-B1.TXT", "STONE,,32,40,");
  EXPECT_EQ(DrawnBoxLeft(), 124) << "a mixed case beside the upper-case name comes after it";
  fs::remove(root + "/MRK-B1.TXT");
  EXPECT_EQ(DrawnBoxLeft(), 126) << "the upper-case name removed";
  EXPECT_EQ(DrawnBoxLeft(), 126);
  {
    const fs::file_time_type before = fs::last_write_time(root + "/Mrk-B1.TXT");
    put("Mrk-B1.TXT", "STONE,,33,40,");
    fs::last_write_time(root + "/Mrk-B1.TXT", before + std::chrono::seconds(10));
  }
  EXPECT_EQ(DrawnBoxLeft(), 127) << "a write in place";
  put("MRK-B1.TXT", "STONE,,34,40,");
  EXPECT_EQ(DrawnBoxLeft(), 128) << "the upper-case name back";
  {
    const fs::file_time_type before = fs::last_write_time(root + "/MRK-B1.TXT");
    put("MRK-B1.TXT", "STONE,,35,40,");
    fs::last_write_time(root + "/MRK-B1.TXT", before + std::chrono::seconds(10));
  }
  EXPECT_EQ(DrawnBoxLeft(), 129) << "a write in place of the upper-case file";
}

// A drawing asks for the marker file of every block of the map: a file
// another program adds, removes or writes in another case between two
// drawings is seen at the next one.
TEST_F(MarkerTest, MarkerFilesAddedOrRemovedBetweenDrawingsAreSeen) {
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) ids.push_back("K" + std::to_string(i));
  auto put = [&](const std::string& name, int lines) {
    std::ofstream out(root + "/" + name, std::ios::binary | std::ios::trunc);
    for (int k = 0; k < lines; ++k) out << "STONE,," << k << ",40,\r\n";
  };
  // Each block's marker count as a drawing reads it; -1 for no file.
  auto drawing = [&] {
    render::DrawingFileScope scope;
    std::vector<int> counts;
    for (const std::string& id : ids) {
      const auto lines = render::MarkerLinesOf(id);
      counts.push_back(lines ? int(lines->size()) : -1);
    }
    return counts;
  };
  std::vector<int> want(ids.size(), -1);
  for (size_t i = 0; i < ids.size(); i += 2) {
    put("mrk-" + ids[i] + ".TXT", 1);
    want[i] = 1;
  }
  EXPECT_EQ(drawing(), want);
  EXPECT_EQ(drawing(), want);
  // Early and late in a drawing: before and after it lists the folder.
  for (const size_t i : {size_t(1), size_t(51)}) {
    put("mrk-" + ids[i] + ".TXT", 2);
    want[i] = 2;
    std::filesystem::remove(root + "/mrk-" + ids[i - 1] + ".TXT");
    want[i - 1] = -1;
    put("MRK-" + ids[i + 2] + ".TXT", 3);
    want[i + 2] = 3;
  }
  EXPECT_EQ(drawing(), want) << "added, removed, and added in upper case";
  std::filesystem::remove(root + "/mrk-K51.TXT");
  want[51] = -1;
  EXPECT_EQ(drawing(), want) << "removed again";
}

}  // namespace
