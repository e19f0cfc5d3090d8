// Whole compiles, front end and structure builder together: the sample
// cemetery's map against its struc table, the two starter configurations
// against their golden files, and what the caller sees through the listener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compile_listener_fixture.h"
#include "core/loaders.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "support/map_fixture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace {

using map_test::Errors;
using map_test::Lines;
using map_test::MapConfig;
using mapcompiler::Compiler;

// A listener that keeps everything a compile tells it.
class KeepAll : public mapcompiler_test::RecordingListener {
 public:
  void Status(const std::string& text) override { status.push_back(text); }
  void ListingLine(const std::string& line, bool error) override {
    listing.push_back(line);
    RecordingListener::ListingLine(line, error);
  }
  void Finished(const std::string& s, bool e) override {
    summary = s;
    red = e;
  }
  std::vector<std::string> status, listing;
  std::string summary;
  bool red = false;
};

// Golden files live beside the starter texts; PLOTWARD_UPDATE_GOLDEN=1 writes
// them anew from the compiler (check the difference by hand before keeping it).
void CheckGolden(const std::string& name, const std::vector<std::string>& actual) {
  const std::string path = std::string(PLOTWARD_TEST_DATA) + "/mapcompiler/" + name;
  if (std::getenv("PLOTWARD_UPDATE_GOLDEN")) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : actual) out << l << "\r\n";
  }
  const std::vector<std::string> expected = Lines(map_test::ReadFile(path));
  ASSERT_FALSE(expected.empty()) << path;
  EXPECT_EQ(actual.size(), expected.size()) << name;
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
    EXPECT_EQ(actual[i], expected[i]) << name << " line " << i + 1;
}

TEST(Compile, StartersMatchTheirGoldenFiles) {
  for (const std::string starter : {"BSC", "EXP"}) {
    SCOPED_TRACE(starter);
    MapConfig cfg(map_test::DataFile(starter + ".txt"));
    KeepAll listener;
    mapcompiler::CompileMap(listener);
    EXPECT_EQ(Compiler().CompileErrorCount, 0);
    EXPECT_EQ(Compiler().CompileSeverity, 0);
    CheckGolden(starter + ".struc.txt", MapConfig::StrucRows());
    CheckGolden(starter + ".listing.txt", map_test::ListingLines());
  }
}

// The sample cemetery's tables, loaded the way a database loads them.
class SampleTables : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    dir = test_support::MakeTempFolder("compile");
    ASSERT_FALSE(dir.empty());
    core::StartUpValues().WorkDir = dir;
    for (const char* f : {"map.txt", "map.att", "struc.txt", "struc.att"})
      std::filesystem::copy_file(std::string(PLOTWARD_SAMPLE_DIR) + "/tables/" + f, dir + "/" + f);
    core::LoadMapTable();
    core::OpenStrucTable();
  }
  void TearDown() override {
    test_support::RemoveFolder(dir);
    core::ResetAllState();
  }
  std::string dir;
};

TEST_F(SampleTables, CompilingTheMapReproducesTheStructureTable) {
  const std::vector<std::string> expected = MapConfig::StrucRows();
  KeepAll listener;
  const std::string summary = mapcompiler::CompileMap(listener);
  EXPECT_EQ(summary, "(Compile complete  ---  0 errors found  ---  No fatal errors found)");
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const std::vector<std::string> actual = MapConfig::StrucRows();
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "row " << i + 7;
}

TEST_F(SampleTables, TheModelIsRebuiltAndTheFirstLotCanBeMadeCurrent) {
  KeepAll listener;
  mapcompiler::CompileMap(listener);
  mapcompiler::SetFirstLotCurrent();
  const auto& g = core::StructureModel();
  ASSERT_GT(g.CurLot, 0);
  EXPECT_EQ(g.StrucTypes[g.CurLot], "LOT");
  EXPECT_EQ(g.StrucIds[g.CurLot], "101");
  EXPECT_EQ(g.StrucIds[g.CurBlk], "A");
  EXPECT_EQ(g.StrucTypes[g.CurCem], "CEM");
  EXPECT_EQ(g.StrucRcds[g.CurLot].XSize, 240.0f);
  EXPECT_EQ(g.SectionCount, 2);
}

TEST(Compile, WhatTheCallerSees) {
  MapConfig cfg(map_test::DataFile("BSC.txt") + "\r\nBLK.2 QQQ.1 LOT.9");
  Compiler().ChangedSinceCompile = -1;
  KeepAll listener;
  const std::string summary = mapcompiler::CompileMap(listener);
  EXPECT_EQ(listener.status, std::vector<std::string>{"Compiling....."});
  EXPECT_EQ(summary, "(Compile complete  ---  1 errors found  ---  No fatal errors found)");
  EXPECT_EQ(listener.summary, summary);
  EXPECT_TRUE(listener.red);
  EXPECT_EQ(Compiler().ChangedSinceCompile, 0);
  EXPECT_EQ(listener.errors, std::vector<std::string>{"--ERROR--- Warning - Invalid member type: QQQ --ERROR--"});
  // Every listing line reached the listener, in order.
  EXPECT_EQ(listener.listing, map_test::ListingLines());
  ASSERT_FALSE(listener.progress.empty());
  EXPECT_EQ(listener.progress.front(), "---PROCESSING MAP FILE---\r ROW:7 OF 16");
  EXPECT_EQ(Compiler().Listener, nullptr);  // the compile's listener is let go at its end
}

TEST(Compile, NoToTheLoopQuestionStopsTheCompileAsFatal) {
  // The name label's width adds to itself every pass and never settles.
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 NAM.1;W=WNAM1+1;H=5 / BLK.1\n"
      "BLK.1 LOT.1\n");
  KeepAll listener;
  listener.answer = false;
  const std::string summary = mapcompiler::CompileMap(listener);
  EXPECT_EQ(listener.questions.size(), 1u);
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  EXPECT_EQ(summary, "(Compile complete  ---  " + std::to_string(Compiler().CompileErrorCount) +
                         " errors found  ---  A fatal error was found)");
  EXPECT_FALSE(listener.errors.empty());
}

// A lot type of one 10 x 10 grave, cemetery 1, section 1 and block 1.
const char* const kOneBlock =
    "MAP.1 CEM.1 LTY.1;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
    "CEM.1 SEC.1\n"
    "SEC.1 BLK.1\n";

std::string StrucCell(const std::string& type, const std::string& id, int32_t core::StrucColumns::*col) {
  return MapConfig::Cell(core::FindStrucRcd(id, type), core::StructureModel().StrucCols.*col);
}

TEST(Compile, TheLoopQuestionComesForEveryRunawayValue) {
  // Each label is 70000 wide, and the second one starts right of the first.
  MapConfig cfg(std::string(kOneBlock) + "BLK.1 LOT.1 TXT.1;W=WLTY1*7000;H=5 TXT.2;W=WLTY1*7000;H=5\n");
  KeepAll listener;
  listener.answer = true;
  mapcompiler::CompileMap(listener);
  ASSERT_EQ(listener.questions.size(), 3u);
  const char* const asked[] = {"70000>WLTY1*7000\rThe current type.id is TXT.1",
                               "70000>WLTY1*7000\rThe current type.id is TXT.2",
                               "70010>RTXT1\rThe current type.id is TXT.2"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(listener.questions[i].find(asked[i]), std::string::npos) << listener.questions[i];
  EXPECT_EQ(Compiler().CompileErrorCount, 0);
  EXPECT_EQ(StrucCell("TXT", "2", &core::StrucColumns::Xcoord), "70010<RTXT1");
}

TEST(Compile, AnOwnerThatDoesNotSettleEndsTheRebuildOfItsType) {
  // The two labels widen each other without end; block 2 comes after.
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.1;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1 BLK.2\n"
      "BLK.1 TXT.1;W=WTXT2+1;H=5 TXT.2;W=WTXT1+1;H=5\n"
      "BLK.2 LOT.1-2\n");
  KeepAll listener;
  listener.answer = true;
  mapcompiler::CompileMap(listener);
  EXPECT_EQ(listener.errors, std::vector<std::string>{mapcompiler_test::ErrorLine(
                                 "Max map rebuild passes (99) exceeded - Program will contunue")});
  // Passes 50 to 99 each change both widths and the second label's left side.
  EXPECT_EQ(listener.questions.size(), 150u);
  EXPECT_EQ(StrucCell("LOT", "2", &core::StrucColumns::Xcoord), "0<RLOT1");
  EXPECT_EQ(StrucCell("TXT", "1", &core::StrucColumns::XSize), "197<WTXT2+1");
}

TEST(Compile, NumbersLargerThanABillionStayAsWritten) {
  MapConfig cfg(std::string(kOneBlock) + "BLK.1 LOT.1999999999-2000000001 TXT.1;W=100000*100000;H=5\n");
  KeepAll listener;
  listener.answer = true;
  mapcompiler::CompileMap(listener);
  EXPECT_EQ(Compiler().CompileErrorCount, 0);
  for (const char* id : {"1999999999", "2000000000", "2000000001"}) EXPECT_NE(core::FindStrucRcd(id, "LOT"), 0) << id;
  EXPECT_EQ(StrucCell("TXT", "1", &core::StrucColumns::XSize), "10000000000<100000*100000");
  EXPECT_EQ(listener.questions.size(), 1u);  // the label's width
}

TEST(Compile, ARotationReplacesTheBlocksWholeAttribute) {
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.1;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 SEC.1\n"
      "SEC.1 BLK.1;A=B.2.8/ROT.30\n"
      "BLK.1 LOT.1\n");
  KeepAll listener;
  mapcompiler::CompileMap(listener);
  EXPECT_EQ(Compiler().CompileErrorCount, 0);
  // The lot's top right corner turns 5 above the block's top.
  EXPECT_EQ(StrucCell("BLK", "1", &core::StrucColumns::attr), "ROT.30.0.5");
  EXPECT_EQ(StrucCell("LOT", "1", &core::StrucColumns::Ycoord), "5<0");
}

TEST(Compile, TextsThatHoldTheLettersOfItemsAreKept) {
  MapConfig cfg(
      "MAP.1 CEM.1 LTY.A;GC=1;GR=1;GW=10;GH=10;A=/1/\n"
      "CEM.1 TXT.1;W=50;H=10;A=T.Carrot.36 / BLK.1\n"
      "BLK.1 LOT.1;A=T.LVLS\n");
  KeepAll listener;
  mapcompiler::CompileMap(listener);
  EXPECT_EQ(Compiler().CompileErrorCount, 0);
  const auto& g = core::StructureModel();
  const int32_t text = core::FindStrucRcd("1", "TXT");
  EXPECT_EQ(g.StrucAttrs[text], "T.Carrot.36");
  EXPECT_EQ(g.StrucRcds[text].Xcoord, 0.0f);
  EXPECT_EQ(g.StrucRcds[core::FindStrucRcd("1", "LOT")].Levels, 0);
}

// Everything of the structure model that BuildStrucArrays makes, as text,
// so that two models compare in one expectation per row.
std::vector<std::string> ModelRows() {
  const auto& g = core::StructureModel();
  std::vector<std::string> out;
  for (size_t r = 0; r < g.StrucRcds.size(); ++r) {
    const core::StrucRcd& c = g.StrucRcds[r];
    out.push_back(std::to_string(r) + " " + g.StrucTypes[r] + "." + g.StrucIds[r] + " [" + g.StrucAttrs[r] + "] " +
                  std::to_string(c.OwnNo) + " " + std::to_string(c.FirstMbr) + " " + std::to_string(c.NextSib) + " " +
                  std::to_string(c.Xcoord) + " " + std::to_string(c.Ycoord) + " " + std::to_string(c.XSize) + " " +
                  std::to_string(c.YSize) + " " + std::to_string(c.Levels) + " " + std::to_string(c.FirstBurial) +
                  " " + std::to_string(c.SearchBits));
  }
  out.push_back("sections " + std::to_string(g.SectionCount) + " idx " + std::to_string(g.IdxRcd) + " cem " +
                std::to_string(g.CurCem) + " lot number " + std::to_string(g.LotNumberLength));
  return out;
}

// The compile reads the table into the arrays once, before building, and
// afterwards reads again only what the build wrote: the arrays it leaves
// must be those a reading of the whole table gives, as when the database
// is opened next time.
TEST(Compile, TheModelLeftIsTheOneTheCompiledTableGives) {
  const std::vector<std::string> configs = {
      map_test::DataFile("BSC.txt"), map_test::DataFile("EXP.txt"),
      // Turned blocks of every kind of turn, stacked lots, a lot number mask,
      // a half-inch grave cell and an older rotation form.
      "MAP.1 CEM.1;A=X/MSK.SSLL LTY.1;GC=2;GR=2;GW=4.5;GH=10;A=/1/2-/3/44444/ LTY.2;GC=1;GR=1;GW=10;GH=10;A=/A/\n"
      "CEM.1 SEC.1 / SEC.2;A=ROT/5$/0/0\n"
      "SEC.1 BLK.1;A=ROT.30 / BLK.2;A=B.2.8/ROT.-45 / BLK.3;A=ROT.120 / BLK.4;A=ROT.90\n"
      "SEC.2 BLK.5\n"
      "BLK.1 LOT.1-3\n"
      "BLK.2 LOT.4-6/2\n"
      "BLK.3 LOT.7;A=LVLS.1.2 / LOT.8;A=LVLS.2.2\n"
      "BLK.4 LOT.9-10\n"
      "BLK.5 LOT.11-12\n",
  };
  for (size_t i = 0; i < configs.size(); ++i) {
    SCOPED_TRACE(i);
    MapConfig cfg(configs[i]);
    KeepAll listener;
    mapcompiler::CompileMap(listener);
    ASSERT_LT(Compiler().CompileSeverity, 2) << Compiler().CompileListing;
    const std::vector<std::string> compiled = ModelRows();
    core::BuildStrucArrays();
    const std::vector<std::string> read = ModelRows();
    ASSERT_EQ(compiled.size(), read.size());
    for (size_t r = 0; r < read.size(); ++r) EXPECT_EQ(compiled[r], read[r]);
  }
}

TEST_F(SampleTables, TheModelLeftIsTheOneTheCompiledTableGives) {
  KeepAll listener;
  mapcompiler::CompileMap(listener);
  const std::vector<std::string> compiled = ModelRows();
  core::BuildStrucArrays();
  EXPECT_EQ(compiled, ModelRows());
}

// Maps compiled one after another, as the editor compiles after each edit:
// whatever came before, a map gives the table and listing it gives first
// thing after a map that shares none of its formulas. The edits move the
// lots a formula names to other rows, change gaps, and keep formulas that
// are listed (a period, a lot that is not there) at the rows they held.
TEST(Compile, AMapCompiledAfterAnotherGivesWhatItGivesAlone) {
  const std::string head =
      "MAP.1 CEM.1\n"
      "      LTY.F;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/\n"
      "CEM.1 NAM.1;W=WCEM1;H=100 / SEC.1\n";
  // TXT.2 keeps its row and its formula "BLOT2" in both, while LOT.2 moves
  // from the second of its block to the first.
  const std::string a = head +
                        "SEC.1 BLK.1  BLK.2 TXT.1;W=120;H=36;L=R(BLK.2);T=BLOT99\n"
                        "BLK.1 LOT.1 / LOT.2 LOT.3 TXT.2;W=100;H=20;T=BLOT2\n"
                        "BLK.2 LOT.4-9;COLS=3;HG=10;VG=12\n";
  const std::string b = head +
                        "SEC.1 BLK.1  BLK.2 TXT.1;W=120;H=36;L=R(BLK.2);T=BLOT99\n"
                        "BLK.1 LOT.2 / LOT.1 LOT.3 TXT.2;W=100;H=20;T=BLOT2\n"
                        "BLK.2 LOT.4-9;COLS=2;HG=8 / LOT.10\n";
  const std::string c = head +  // the same lots, with nothing before BLK.1's lots
                        "SEC.1 BLK.2  BLK.1\n"
                        "BLK.2 LOT.1-6;COLS=3;HG=10;VG=12\n"
                        "BLK.1 LOT.7-9;COLS=2;HG=8\n";
  const std::string unrelated = map_test::DataFile("BSC.txt");
  struct Compiled {
    std::vector<std::string> rows;
    std::string listing;
  };
  auto compile = [](const std::string& text) {
    MapConfig cfg(text);
    KeepAll listener;
    mapcompiler::CompileMap(listener);
    return Compiled{MapConfig::StrucRows(), Compiler().CompileListing};
  };
  const std::string* const maps[] = {&a, &b, &c};
  for (const std::string* map : maps) {
    compile(unrelated);
    const Compiled alone = compile(*map);
    ASSERT_FALSE(alone.rows.empty());
    for (const std::string* before : maps) {
      compile(*before);
      const Compiled after = compile(*map);
      EXPECT_EQ(after.rows, alone.rows);
      EXPECT_EQ(after.listing, alone.listing);
    }
  }
  // The listed formulas are listed again on every compile.
  compile(a);
  const Compiled again = compile(a);
  const auto has = [&again](const std::string& text) { return again.listing.find(text) != std::string::npos; };
  EXPECT_TRUE(has("has a period in it - accepted")) << again.listing;
  EXPECT_TRUE(has("Variable: BLOT99 in TXT.1 is invalid")) << again.listing;
}

TEST(Compile, ANewCompileStartsFromNothing) {
  MapConfig cfg(map_test::DataFile("BSC.txt"));
  KeepAll first;
  mapcompiler::CompileMap(first);
  const std::vector<std::string> once = MapConfig::StrucRows();
  const std::string listing = Compiler().CompileListing;
  KeepAll second;
  mapcompiler::CompileMap(second);
  EXPECT_EQ(MapConfig::StrucRows(), once);
  EXPECT_EQ(Compiler().CompileListing, listing);
}

}  // namespace
