// Placement expressions and the rotated edges, on a small structure made in code.
#include "mapcompiler/placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include <string>
#include <vector>

#include "compile_listener_fixture.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "mapcompiler/compiler_state.h"
#include "support/struc_fixture.h"

namespace {

using mapcompiler::EvalExpression;
using mapcompiler::Compiler;
using mapcompiler_test::ErrorLine;
using mapcompiler_test::RecordingListener;

constexpr const char* W = mapcompiler::kQuantityWidth;
constexpr const char* TOP = mapcompiler::kQuantityTop;

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    Compiler().Listener = &listener;
    s.emplace();
    auto& b = *s;
    cem = b.Add("CEM", "1", b.map);
    sec = b.Add("SEC", "1", cem);
    blk1 = b.Add("BLK", "1", sec, "", 10, 30, 500, 400);
    blk2 = b.Add("BLK", "2", sec, "", 600, 30, 500, 400);
    lty = b.AddLotType("1", 2, 4, "/1/2/", 120, 40);  // a lot of it is 240 x 160
    lot5 = b.AddLot("5", blk1, lty);
    Place(lot5, 100, 20, 240, 160);
    lot6 = b.AddLot("6", blk1, lty);
    lot7 = b.AddLot("7", blk2, lty);
    b.Build();
  }
  void TearDown() override {
    s.reset();
    core::ResetAllState();
  }
  void Place(int32_t r, float x, float y, float w, float h) {
    const auto& c = core::StructureModel().StrucCols;
    s->Set(r, c.Xcoord, std::to_string(int(x)));
    s->Set(r, c.Ycoord, std::to_string(int(y)));
    s->Set(r, c.XSize, std::to_string(int(w)));
    s->Set(r, c.YSize, std::to_string(int(h)));
  }

  RecordingListener listener;
  std::optional<struc_test::StrucBuilder> s;
  int32_t cem = 0, sec = 0, blk1 = 0, blk2 = 0, lty = 0, lot5 = 0, lot6 = 0, lot7 = 0;
};

// Every formula is evaluated for LOT 6, a sibling of LOT 5 in BLK 1 (at 10,
// 30, 500 x 400); LOT 5 is at 100, 20 and 240 x 160; LOT 7 lies in BLK 2.
TEST_F(PlacementTest, ExpressionTable) {
  struct Case {
    const char* formula;
    const char* quantity;
    float want;
    const char* error;  // the one message listed, or nullptr
  } cases[] = {
      {"", W, 0, nullptr},
      {"-5", W, -5, nullptr},
      {"5", W, 5, nullptr},
      {"+5", W, 5, nullptr},
      {"10/4", W, 2.5f, nullptr},
      {"10/2.5", W, 5, nullptr},  // the divisor rounds half to even: 2
      {"7/3.5", W, 1.75f, nullptr},  // 3.5 rounds to 4
      {"10/0.4", W, 10, "Expression: 10/0.4 in LOT.6 caused divide by 0 error - one will be used"},
      {"2+3*4", W, 14, nullptr},
      {"2*3+4", W, 10, nullptr},
      {"8-2-1", W, 5, nullptr},
      {"12/2/3", W, 2, nullptr},
      {"5/1E39", W, 0, nullptr},  // a divisor past single range is no divide by 0
      // No sign after an operator: "W*" and "2"; the bare head W names
      // nothing (9), and times the empty factor it is 0.
      {"W*-2", W, -2, "Variable: W in LOT.6 is invalid"},
      {"12H", W, 12, nullptr},
      {"12H", TOP, 0, nullptr},
      {"12V", W, 0, nullptr},
      {"12V", TOP, 12, nullptr},
      {"12", TOP, 12, nullptr},
      {"12H+6V", W, 12, nullptr},
      {"12H+6V", TOP, 6, nullptr},
      {"$RLOT5", W, 340, nullptr},
      {"R(LOT5)", W, 340, nullptr},
      {"R5", W, 340, nullptr},
      {"r5 + 10", W, 350, nullptr},
      {"$R(LOT.5)", W, 340, "RLOT.5 has a period in it - accepted"},
      {"L5", W, 100, nullptr},
      {"T5", W, 20, nullptr},
      {"B5", TOP, 180, nullptr},
      {"WLOT5", W, 240, nullptr},
      {"HLOT5", TOP, 160, nullptr},
      {"WLTY1", W, 240, nullptr},  // columns times the grave width
      {"HLTY1", W, 160, nullptr},
      // The family rule: siblings, the member's own owner, and lot types.
      {"RBLK1", W, 510, nullptr},
      {"BBLK1", TOP, 430, nullptr},
      {"RBLK2", W, 9, "Variable: RBLK2 in LOT.6 does not have same owner"},
      {"RLOT7", W, 9, "Variable: RLOT7 in LOT.6 does not have same owner"},
      {"XLOT5", W, 9, "Variable: XLOT5 in LOT.6 is an invalid variable type"},
      {"XLOT99", W, 9, "Variable: XLOT99 in LOT.6 is invalid"},
      {"R", W, 9, "Variable: R in LOT.6 is invalid"},  // an empty id names no lot at all
      // The extent operand only when written bare.
      {"(MMR)", W, 9, "Variable: (MMR) in LOT.6 is invalid"},
      // Points: x in the horizontal quantities, y in the Top Coord.
      {"P1LOT5", W, 100, nullptr},
      {"P1LOT5", TOP, 20, nullptr},
      {"P2LOT5", W, 220, nullptr},
      {"P2LOT5", TOP, 20, nullptr},
      {"P3LOT5", W, 340, nullptr},
      {"P4LOT5", W, 100, nullptr},
      {"P4LOT5", TOP, 100, nullptr},
      {"P5LOT5", TOP, 180, nullptr},
      {"P6LOT5", W, 340, nullptr},
      {"P6LOT5", TOP, 100, nullptr},
      {"P7LOT5", W, 340, nullptr},
      {"P7LOT5", TOP, 180, nullptr},
      {"P8LOT5", W, 220, nullptr},
      {"P8LOT5", TOP, 180, nullptr},
      {"P9LOT5", W, 9, "Variable: P9LOT5 in LOT.6 is an invalid variable type"},
      {"RLOT5+10-BLOT5/4", W, 305, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " in " + c.quantity);
    listener.errors.clear();
    EXPECT_FLOAT_EQ(EvalExpression(lot6, c.formula, c.quantity), c.want);
    if (c.error) {
      ASSERT_EQ(listener.errors.size(), 1u);
      EXPECT_EQ(listener.errors[0], ErrorLine(c.error));
    } else {
      EXPECT_TRUE(listener.errors.empty()) << listener.errors[0];
    }
  }
}

// A formula is read once and evaluated from what was read at every later
// pass: the value and the messages are those of the text cut up afresh.
TEST_F(PlacementTest, AFormulaReadOnceAnswersAsTheTextCutAfresh) {
  const std::string formulas[] = {"RLOT5+10-BLOT5/4",
                                  "-RLOT5*2/3+$MMR",
                                  "10/0.4+WLTY1/0",
                                  "W*-2",
                                  " r(lot5) + P8LOT5 * 2 - 12H + 6V",
                                  "XLOT99/RBLK2-RLOT7*R",
                                  "+5--3",
                                  "$R(LOT.5)/2.5*7/3.5",
                                  "5/1E39*2",
                                  "MMB+MMR-(MMR)",
                                  // one operand, and a reference with a gap, read as one node each
                                  "RLOT5+24", "BLOT5-6", "TLOT5", "P8LOT5+0", "RLOT7+3", "XLOT99-2",
                                  "WLTY1-1000000", "RLOT5+1" + std::string(45, '0'), "MMR", "0012",
                                  "LLOT5+-2", "RLOT5+2H", "rlot5+24"};
  for (const std::string& formula : formulas)
    for (const char* quantity : {W, TOP})
      for (int32_t member : {lot6, blk1}) {
        SCOPED_TRACE(formula + " in " + quantity);
        const std::string text = (formula[0] == '-' || formula[0] == '+' ? "0" : "0+") + formula;
        listener.errors.clear();
        const float cut = mapcompiler::EvalTerms(member, text, '+', quantity);
        const std::vector<std::string> cutErrors = listener.errors;
        for (int pass = 0; pass < 2; ++pass) {
          listener.errors.clear();
          const float read = EvalExpression(member, formula, quantity);
          EXPECT_EQ(read, cut);
          EXPECT_EQ(std::signbit(read), std::signbit(cut));  // a zero keeps its sign too
          EXPECT_EQ(listener.errors, cutErrors);
        }
      }
}

// Messages count as errors of the compile, but only in an owner's first pass.
TEST_F(PlacementTest, ErrorsRaiseTheSeverityOnlyInTheFirstPass) {
  Compiler().PassCount = 2;
  EXPECT_EQ(EvalExpression(lot6, "RLOT7", W), 9);
  EXPECT_TRUE(listener.errors.empty());
  EXPECT_EQ(Compiler().CompileSeverity, 0);
  Compiler().PassCount = 1;
  EXPECT_EQ(EvalExpression(lot6, "RLOT7", W), 9);
  EXPECT_EQ(listener.errors.size(), 1u);
  EXPECT_EQ(Compiler().CompileSeverity, 1);
  EXPECT_EQ(Compiler().CompileErrorCount, 1);
}

// MMR and MMB reach from the record's own origin to its members' far edges.
TEST_F(PlacementTest, ExtentOperands) {
  auto& g = core::StructureModel();
  g.StrucRcds[lot5].Xcoord = 10;
  g.StrucRcds[lot5].XSize = 20;
  g.StrucRcds[lot5].Ycoord = 5;
  g.StrucRcds[lot5].YSize = 7;
  g.StrucRcds[lot6].Xcoord = 40;
  g.StrucRcds[lot6].XSize = 10;  // members between 10 and 50
  g.StrucRcds[lot6].Ycoord = 0;
  g.StrucRcds[lot6].YSize = 3;
  EXPECT_EQ(EvalExpression(blk1, "MMR", W), 50);
  EXPECT_EQ(EvalExpression(blk1, "$MMB", TOP), 12);
  EXPECT_EQ(EvalExpression(blk1, "MMR+10", W), 60);
  EXPECT_EQ(EvalExpression(lot7, "MMR", W), 0);  // a lot's lot type is no member of it
  EXPECT_TRUE(listener.errors.empty());
}

// A block turned by -30 degrees whose content turns to x from -20 to 80 is
// 100 wide; turned by 30 degrees, a member's top can go above the block.
TEST_F(PlacementTest, RotatedEdges) {
  auto& g = core::StructureModel();
  g.StrucAttrs[blk1] = "ROT.-30";
  g.StrucRcds[lot5].Xcoord = 0;
  g.StrucRcds[lot5].Ycoord = 0;
  g.StrucRcds[lot5].XSize = 93;
  g.StrucRcds[lot5].YSize = 40;
  g.StrucRcds[lot6].XSize = 0;
  g.StrucRcds[lot6].YSize = 0;
  EXPECT_EQ(mapcompiler::GetRotatedLeft(blk1, lot5), -20);
  EXPECT_EQ(mapcompiler::GetRotatedRight(blk1, lot5), 80);
  EXPECT_EQ(mapcompiler::GetRotatedTop(blk1, lot5), 0);  // not turned at a negative angle
  EXPECT_EQ(EvalExpression(blk1, "MMR", W), 100);

  g.StrucAttrs[blk1] = "rot.30.5.5";
  g.StrucRcds[lot5].XSize = 30;
  g.StrucRcds[lot5].YSize = 10;
  EXPECT_EQ(mapcompiler::GetRotatedTop(blk1, lot5), -15);
  EXPECT_EQ(mapcompiler::GetRotatedLeft(blk1, lot5), 0);  // not turned at a positive angle
  EXPECT_EQ(mapcompiler::GetRotatedRight(blk1, lot5), 30);  // (30, 10) turns to x 30.98

  // Half a turn: every corner counts, so the extent still covers the content
  // (the far corner turns to y -10.000001, rounded down to -11).
  g.StrucAttrs[blk1] = "ROT.180";
  EXPECT_EQ(mapcompiler::GetRotatedLeft(blk1, lot5), -30);
  EXPECT_EQ(mapcompiler::GetRotatedRight(blk1, lot5), 0);
  EXPECT_EQ(mapcompiler::GetRotatedTop(blk1, lot5), -11);
  EXPECT_EQ(mapcompiler::GetRotatedBottom(blk1, lot5), 0);
}

// Only a whole "ROT." item of a block turns it: a text that happens to hold
// "ROT." does not, nor does any other record type.
TEST_F(PlacementTest, RotationIsAWholeItemOfABlock) {
  auto& g = core::StructureModel();
  struct Case {
    const char* attr;
    int32_t row;
    double want;
  } cases[] = {
      {"ROT.-30", blk1, -30},      {"rot.45.1.2", blk1, 45},   {"B.2/ROT.15/", blk1, 15},
      {"$ROT.20", blk1, 20},       {"T.Carrot.5", blk1, 0},    {"T.Carrot.5/ROT.7", blk1, 7},
      {"ROT.30", sec, 0},          {"", blk1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    g.StrucAttrs[c.row] = c.attr;
    EXPECT_EQ(mapcompiler::BlockRotation(c.row), c.want);
    g.StrucAttrs[c.row].clear();
  }
}

}  // namespace
