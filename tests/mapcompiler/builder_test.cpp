// The structure builder on structure tables made in code the way the front
// end leaves them: formulas in the size and position cells, members chained.
#include "mapcompiler/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "compile_listener_fixture.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "mapcompiler/compiler_state.h"
#include "support/struc_fixture.h"

namespace {

using mapcompiler::Compiler;
using mapcompiler_test::ErrorLine;
using mapcompiler_test::RecordingListener;

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    s.emplace();
    map = s->map;
    Formulas(map, "MMR", "MMB", "0", "0");
    Formulas(map + 1, "0", "0", "0", "0");  // the header
  }
  void TearDown() override {
    s.reset();
    core::ResetAllState();
  }

  // A record with the formulas the front end would write for it.
  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const char* w = "MMR",
              const char* h = "MMB", const char* x = "0", const char* y = "0", const std::string& attr = "") {
    const int32_t r = s->Add(type, id, owner, attr);
    Formulas(r, w, h, x, y);
    return r;
  }
  void Formulas(int32_t r, const char* w, const char* h, const char* x, const char* y) {
    const auto& c = core::StructureModel().StrucCols;
    s->Set(r, c.XSize, w);
    s->Set(r, c.YSize, h);
    s->Set(r, c.Xcoord, x);
    s->Set(r, c.Ycoord, y);
  }
  std::string Cell(int32_t r, int32_t core::StrucColumns::*col) { return s->Cell(r, core::StructureModel().StrucCols.*col); }
  const core::StrucRcd& Rcd(int32_t r) { return core::StructureModel().StrucRcds[r]; }
  bool Progressed(const std::string& owner) {
    return std::any_of(listener.progress.begin(), listener.progress.end(),
                       [&](const std::string& p) { return p.find("\r" + owner + "\r") != std::string::npos; });
  }
  std::string ProgressOf(const std::string& owner) {
    for (const std::string& p : listener.progress)
      if (p.find("\r" + owner + "\r") != std::string::npos) return p;
    return "";
  }

  RecordingListener listener;
  std::optional<struc_test::StrucBuilder> s;
  int32_t map = 0;
};

// Lots placed one right of the other: each level is sized from what it
// holds, blocks first, the map last; every cell is written value "<" formula
// and the model reloaded from the table.
TEST_F(BuilderTest, SizesOwnersBottomUpAndWritesTheTable) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t sec = Add("SEC", "1", cem);
  const int32_t blk = Add("BLK", "1", sec, "MMR", "MMB", "25", "12H+30V");
  const int32_t lot1 = Add("LOT", "1", blk, "240", "160", "0", "0");
  // An expression error in a formula is listed once, not once per pass.
  const int32_t lot2 = Add("LOT", "2", blk, "240", "160", "RLOT1+10", "TLOT1+0*XLOT1");
  mapcompiler::BuildStrucTable(listener);

  EXPECT_EQ(listener.progress.front(), "---BUILDING CEMETERY STRUCTURE TABLE---\r++ ");
  EXPECT_EQ(ProgressOf("BLK 1"), "---BUILDING CEMETERY STRUCTURE TABLE---\rBLK 1\rPasses: 2");
  EXPECT_EQ(listener.errors, std::vector<std::string>{ErrorLine("Variable: XLOT1 in LOT.2 is an invalid variable type")});
  EXPECT_EQ(Compiler().CompileSeverity, 1);
  EXPECT_EQ(Compiler().PassCount, 0);

  EXPECT_EQ(Cell(lot2, &core::StrucColumns::Xcoord), "250<RLOT1+10");
  EXPECT_EQ(Cell(lot2, &core::StrucColumns::Ycoord), "0<TLOT1+0*XLOT1");
  EXPECT_EQ(Cell(lot1, &core::StrucColumns::XSize), "240<240");
  EXPECT_EQ(Cell(blk, &core::StrucColumns::XSize), "490<MMR");
  EXPECT_EQ(Cell(blk, &core::StrucColumns::Xcoord), "25<25");
  EXPECT_EQ(Cell(blk, &core::StrucColumns::Ycoord), "30<12H+30V");
  EXPECT_EQ(Cell(sec, &core::StrucColumns::XSize), "515<MMR");
  EXPECT_EQ(Cell(sec, &core::StrucColumns::YSize), "190<MMB");
  EXPECT_EQ(Cell(cem, &core::StrucColumns::XSize), "515<MMR");
  EXPECT_EQ(Cell(map, &core::StrucColumns::XSize), "515<MMR");  // grown, its own formula never evaluated
  EXPECT_EQ(Cell(map + 1, &core::StrucColumns::XSize), "0<0");
  EXPECT_EQ(Cell(lot2, &core::StrucColumns::Rcdno), std::to_string(lot2));
  EXPECT_EQ(Rcd(lot2).Xcoord, 250);
  EXPECT_EQ(Rcd(map).YSize, 190);
}

// Sizes of 1e15 inches and more are written out in full, with no exponent,
// and read back as the same number.
TEST_F(BuilderTest, HugeSizesAreWrittenInPlainDecimals) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t sec = Add("SEC", "1", cem);
  const int32_t blk = Add("BLK", "1", sec);
  const int32_t lot = Add("LOT", "1", blk, "10000000000000000", "2000000000000000", "0", "0");
  mapcompiler::BuildStrucTable(listener);

  const std::string w = Cell(lot, &core::StrucColumns::XSize);
  EXPECT_EQ(w.substr(0, w.find('<')), "10000000272564200");
  EXPECT_EQ(Cell(blk, &core::StrucColumns::YSize), "1999999973982210<MMB");
  for (const int32_t r : {lot, blk, sec, cem})
    EXPECT_EQ(Cell(r, &core::StrucColumns::XSize).find('E'), std::string::npos) << r;
  EXPECT_EQ(Rcd(lot).XSize, 1e16f);
}

// A name label as wide as its cemetery: the cemetery's width is known only
// after the sections of the first pass, so the label takes it in the second
// and the third pass finds nothing to change.
TEST_F(BuilderTest, NameAsWideAsItsCemeteryTakesThreePasses) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t nam = Add("NAM", "1", cem, "WCEM1", "10", "0", "0");
  const int32_t sec = Add("SEC", "1", cem, "MMR", "MMB", "0", "BNAM1");
  const int32_t blk = Add("BLK", "1", sec);
  Add("LOT", "1", blk, "240", "160", "0", "0");
  mapcompiler::BuildStrucTable(listener);
  EXPECT_EQ(ProgressOf("CEM 1"), "---BUILDING CEMETERY STRUCTURE TABLE---\rCEM 1\rPasses: 3");
  EXPECT_EQ(Cell(nam, &core::StrucColumns::XSize), "240<WCEM1");
  EXPECT_EQ(Cell(sec, &core::StrucColumns::Ycoord), "10<BNAM1");
  EXPECT_EQ(Rcd(cem).YSize, 170);
  EXPECT_TRUE(listener.errors.empty());
}

// Each lot placed against the next one: a value moves one lot per pass, so
// 200 lots never settle in 99 passes. From pass 50 on the loop question
// comes for every value that changes; the owner is listed and the later
// blocks keep the values read from their cells.
class ForwardChainTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    const int32_t cem = Add("CEM", "1", map);
    const int32_t sec = Add("SEC", "1", cem);
    blk1 = Add("BLK", "1", sec);
    for (int k = 1; k <= 200; ++k) {
      const std::string next = k < 200 ? "LLOT" + std::to_string(k + 1) + "+10" : "0";
      const int32_t r = Add("LOT", std::to_string(k), blk1, "5", "5", next.c_str(), "0");
      if (k == 1) lot1 = r;
    }
    blk2 = Add("BLK", "2", sec, "MMR", "MMB", "RBLK1", "0");
    // 3 once its block is built, 0 as read from the cell.
    lotB = Add("LOT", "B1", blk2, "7", "8", "WLOTB1-4", "0");
  }
  int32_t blk1 = 0, blk2 = 0, lot1 = 0, lotB = 0;
  const std::string question =
      "----- POSSIBLE CONFIGURATION LOOP !!!!!!!!! -----\r\rThe current column is the Left Side Coord Column\r"
      "The current value>formula is 500>LLOT2+10\rThe current type.id is LOT.1\rContinue?";
};

TEST_F(ForwardChainTest, YesRunsToThePassLimitAndTheLaterOwnersAreNotRebuilt) {
  listener.answer = true;
  mapcompiler::BuildStrucTable(listener);
  // Pass p changes the lots 1 to 200 - p: 150 + 149 + ... + 101 questions.
  ASSERT_EQ(listener.questions.size(), 6275u);
  EXPECT_EQ(listener.questions.front(), question);
  // The last change of pass 99 is lot 101's.
  EXPECT_NE(listener.questions.back().find("The current value>formula is 990>LLOT102+10\r"), std::string::npos);
  EXPECT_EQ(listener.errors,
            std::vector<std::string>{ErrorLine("Max map rebuild passes (99) exceeded - Program will contunue")});
  EXPECT_EQ(Compiler().CompileSeverity, 1);
  EXPECT_EQ(Rcd(lot1).Xcoord, 990);  // the values of the last pass stay
  EXPECT_FALSE(Progressed("BLK 1"));
  EXPECT_FALSE(Progressed("BLK 2"));
  EXPECT_EQ(Cell(lotB, &core::StrucColumns::Xcoord), "0<WLOTB1-4");
  EXPECT_TRUE(Progressed("SEC 1"));
  EXPECT_EQ(Cell(lot1, &core::StrucColumns::Xcoord), "990<LLOT2+10");
}

TEST_F(ForwardChainTest, NoStopsTheCompileAsFatalAndStillFinishesTheTable) {
  listener.answer = false;
  mapcompiler::BuildStrucTable(listener);
  EXPECT_EQ(listener.questions, std::vector<std::string>{question});
  EXPECT_EQ(listener.errors, std::vector<std::string>{ErrorLine(
                                 "Possible configuration loop in LOT.1 Left Side Coord Column - compile stopped - "
                                 "fatal error")});
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  EXPECT_EQ(Compiler().PassCount, 0);
  EXPECT_EQ(Rcd(lot1).Xcoord, 490);  // the runaway value was not stored
  EXPECT_FALSE(Progressed("BLK 2"));
  EXPECT_FALSE(Progressed("MAP 1"));
  EXPECT_EQ(Cell(lotB, &core::StrucColumns::XSize), "7<7");
}

// A value that jumps to a mile or more is questioned in the first pass,
// each such value again. A large value is kept as it is; a formula that
// overflows has no value: it counts 0 and is listed.
TEST_F(BuilderTest, RunawaySizesAreQuestionedEachAndOverflowsListed) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t sec = Add("SEC", "1", cem);
  const int32_t blk = Add("BLK", "1", sec);
  Add("LOT", "1", blk, "40000", "10", "0", "0");
  const int32_t lot2 = Add("LOT", "2", blk, "WLOT1*2", "HLOT1*1E38*1E38", "0", "0");
  const int32_t lot3 = Add("LOT", "3", blk, "100000*100000", "10", "0", "0");
  listener.answer = true;
  mapcompiler::BuildStrucTable(listener);
  ASSERT_EQ(listener.questions.size(), 2u);
  EXPECT_NE(listener.questions[0].find("\rThe current column is the Width Column\r"
                                       "The current value>formula is 80000>WLOT1*2\r"
                                       "The current type.id is LOT.2\r"),
            std::string::npos);
  EXPECT_NE(listener.questions[1].find("The current value>formula is 10000000000>100000*100000\r"),
            std::string::npos);
  EXPECT_EQ(Rcd(lot2).YSize, 0);
  EXPECT_EQ(Cell(lot2, &core::StrucColumns::YSize), "0<HLOT1*1E38*1E38");
  EXPECT_EQ(Cell(lot3, &core::StrucColumns::XSize), "10000000000<100000*100000");
  EXPECT_EQ(Rcd(map).XSize, 1e10f);
  EXPECT_EQ(listener.errors, std::vector<std::string>{ErrorLine(
                                 "Expression: HLOT1*1E38*1E38 in LOT.2 Height Column is out of range - 0 will be used")});
  EXPECT_EQ(Compiler().CompileSeverity, 1);
}

// A turned block's content is shifted to start at its left side (negative
// angle) or top (positive angle); the rotation item carries the shift and
// replaces the block's whole attribute. Text that merely holds "ROT." turns
// nothing.
TEST_F(BuilderTest, RotatedBlocksAreShifted) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t sec = Add("SEC", "1", cem);
  const int32_t left = Add("BLK", "1", sec, "MMR", "MMB", "0", "0", "ROT.-30");
  const int32_t lotL = Add("LOT", "1", left, "93", "40", "0", "0");
  const int32_t up = Add("BLK", "2", sec, "MMR", "MMB", "RBLK1", "0", "rot.30/B.2");
  const int32_t lotU = Add("LOT", "2", up, "30", "10", "0", "0");
  const int32_t plain = Add("BLK", "3", sec, "MMR", "MMB", "RBLK2", "0", "T.Carrot.5");
  const int32_t txt = Add("TXT", "1", plain, "20", "5", "0", "0", "T.Carrot.5");
  mapcompiler::BuildStrucTable(listener);

  EXPECT_EQ(Cell(left, &core::StrucColumns::attr), "ROT.-30.20.0.");
  EXPECT_EQ(core::StructureModel().StrucAttrs[left], "ROT.-30.20.0.");
  EXPECT_EQ(Cell(lotL, &core::StrucColumns::Xcoord), "20<0");
  EXPECT_EQ(Cell(left, &core::StrucColumns::XSize), "100<MMR");  // turned content from -20 to 80
  EXPECT_EQ(Cell(up, &core::StrucColumns::attr), "ROT.30.0.15");
  EXPECT_EQ(Cell(lotU, &core::StrucColumns::Ycoord), "15<0");
  EXPECT_EQ(Cell(lotU, &core::StrucColumns::Xcoord), "0<0");
  EXPECT_EQ(Cell(plain, &core::StrucColumns::attr), "T.Carrot.5");
  EXPECT_EQ(Cell(txt, &core::StrucColumns::attr), "T.Carrot.5");
  EXPECT_EQ(Cell(txt, &core::StrucColumns::Xcoord), "0<0");
  EXPECT_TRUE(listener.errors.empty());
}

// A section named as a member but never given members: fatal, the later
// sections are not rebuilt, the cemetery and the map still are.
TEST_F(BuilderTest, OwnerWithoutMembersIsFatal) {
  const int32_t cem = Add("CEM", "1", map);
  const int32_t sec1 = Add("SEC", "1", cem);
  Add("LOT", "1", Add("BLK", "1", sec1), "10", "10", "0", "0");
  Add("SEC", "2", cem, "MMR", "MMB", "RSEC1", "0");
  const int32_t sec3 = Add("SEC", "3", cem, "MMR", "MMB", "RSEC2", "0");
  Add("LOT", "3", Add("BLK", "3", sec3), "10", "10", "0", "0");
  mapcompiler::BuildStrucTable(listener);
  EXPECT_EQ(listener.errors, std::vector<std::string>{ErrorLine("Owner SEC.2 Has no members - fatal error")});
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  EXPECT_TRUE(Progressed("SEC 1"));
  EXPECT_FALSE(Progressed("SEC 3"));
  EXPECT_TRUE(Progressed("CEM 1"));
  EXPECT_TRUE(Progressed("MAP 1"));
  EXPECT_EQ(Cell(sec3, &core::StrucColumns::Xcoord), "10<RSEC2");
}

}  // namespace
