// The structure model and its cell readers, on small struc tables made in code.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "core/state_reset.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "support/damaged_struc_fixture.h"
#include "support/struc_fixture.h"

namespace {

using core::StructureModel;
using struc_test::StrucBuilder;

class StrucModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    b.emplace();
  }
  void TearDown() override {
    b.reset();
    core::ResetAllState();
  }
  StrucBuilder& S() { return *b; }
  std::optional<StrucBuilder> b;
};

// --- lookups by id ------------------------------------------------------------

TEST_F(StrucModelTest, FindStrucRcdFollowsRowOrderAndTheShortIdRule) {
  const int32_t cem = S().Add("CEM", "1", S().map);
  const int32_t blk = S().Add("BLK", "A5", cem);  // same id, other type
  const int32_t a5 = S().Add("LOT", "A5", blk);
  const int32_t a05 = S().Add("LOT", "A05", blk);
  const int32_t c05 = S().Add("LOT", "C05", blk);
  const int32_t c5 = S().Add("LOT", "C5", blk);
  const int32_t n105 = S().Add("LOT", "105", blk);
  const int32_t b0 = S().Add("LOT", "B0", blk);
  const int32_t a00 = S().Add("LOT", "A00", blk);
  const int32_t idx1 = S().Add("IDX", "X", S().map);
  S().Add("IDX", "Y", S().map);
  S().Build();
  struct Case {
    const char* id;
    const char* type;
    int32_t want;
  } cases[] = {
      {"a5", "lot", a5},      // A5 comes first and is the id itself
      {"A05", "LOT", a05},
      {"c5", "lot", c05},     // C05 comes first: the short form finds it
      {"C05", "LOT", c05},
      {" A5 ", " Lot ", a5},  // trimmed, any case
      {"a5", "blk", blk},
      {"15", "LOT", 0},       // a digit-led id never takes the "0"
      {"105", "LOT", n105},
      {"b", "LOT", b0},       // B finds B0
      {"A0", "LOT", 0},       // a second "0" is never doubled: A00 is not found
      {"", "IDX", idx1},      // an empty id finds the first of the type
      {"", "CEM", cem},
      {"X", "TXT", 0},
      {"", "TXT", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(core::FindStrucRcd(c.id, c.type), c.want) << c.id << " " << c.type;
  (void)c5;
  (void)a00;
}

// A type and an id are looked up as a pair: "LO" with id "TA" and "LOT"
// with id "A" run together to the same letters and still find their own.
TEST_F(StrucModelTest, FindStrucRcdKeepsTypeAndIdApart) {
  const int32_t lo = S().Add("LO", "TA", S().map);
  const int32_t lot = S().Add("LOT", "A", S().map);
  const int32_t l = S().Add("L", "OTA", S().map);
  S().Build();
  struct Case {
    const char* id;
    const char* type;
    int32_t want;
  } cases[] = {
      {"TA", "LO", lo}, {"A", "LOT", lot}, {"OTA", "L", l}, {"", "LO", lo},
      {"", "LOT", lot}, {"TA", "LOT", 0},  {"A", "LO", 0},  {"LOTA", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(core::FindStrucRcd(c.id, c.type), c.want) << c.id << " " << c.type;
}

// The index answers exactly what a walk over the rows answers, whatever the
// ids: compared with a plain scan over random ids of a small alphabet.
TEST_F(StrucModelTest, FindStrucRcdIndexAgreesWithTheScan) {
  std::mt19937 rnd(7);
  const std::string alpha = "A0B15";
  auto randomId = [&](int maxLen) {
    std::string s;
    const int n = static_cast<int>(rnd() % (maxLen + 1));
    for (int i = 0; i < n; ++i) s += alpha[rnd() % alpha.size()];
    return s;
  };
  const char* types[] = {"LOT", "BLK"};
  for (int i = 0; i < 300; ++i) S().Add(types[rnd() % 2], randomId(3), 0);
  S().Build();
  auto scan = [&](const std::string& id, const std::string& type) -> int32_t {
    const auto& s = StructureModel();
    for (size_t r = 7; r < s.StrucTypes.size(); ++r) {
      if (s.StrucTypes[r] != type) continue;
      if (id.empty() || s.StrucIds[r] == id) return int32_t(r);
      if (!(id[0] >= '1' && id[0] <= '9') && (id.size() < 2 || id[1] != '0') &&
          s.StrucIds[r] == id.substr(0, 1) + "0" + id.substr(1))
        return int32_t(r);
    }
    return 0;
  };
  for (int i = 0; i < 2000; ++i) {
    const std::string id = randomId(4), type = types[i % 2];
    ASSERT_EQ(core::FindStrucRcd(id, type), scan(id, type)) << id << " " << type;
  }
}

// A map of thousands of lots: every id and short form is found at its first
// row, and texts that name no record (dates, ids of the other type, ids
// past the last) find nothing, as a walk over the rows answers.
TEST_F(StrucModelTest, FindStrucRcdOfManyIdsAgreesWithTheScan) {
  const int32_t blk = S().Add("BLK", "B1", 0);
  std::vector<std::string> ids;
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    const std::string id = i % 5 == 0 ? n : i % 5 == 1 ? "A0" + n : i % 5 == 2 ? "C" + n : i % 5 == 3 ? "D0" : n + "E";
    ids.push_back(id);
    S().Add("LOT", id, blk);
  }
  S().Build();
  auto scan = [&](const std::string& id) -> int32_t {
    const auto& s = StructureModel();
    const bool longForm = !id.empty() && !(id[0] >= '1' && id[0] <= '9') && (id.size() < 2 || id[1] != '0');
    const std::string withZero = longForm ? id.substr(0, 1) + "0" + id.substr(1) : std::string();
    for (size_t r = 7; r < s.StrucTypes.size(); ++r) {
      if (s.StrucTypes[r] != "LOT") continue;
      if (id.empty() || s.StrucIds[r] == id || (longForm && s.StrucIds[r] == withZero)) return int32_t(r);
    }
    return 0;
  };
  std::vector<std::string> queries;
  for (const std::string& id : ids) {
    queries.push_back(id);
    if (id.size() >= 2 && id[1] == '0') queries.push_back(id.substr(0, 1) + id.substr(2));  // the short form
    queries.push_back(id + "/1946");
  }
  for (int i = 1500; i < 1800; ++i) queries.push_back(std::to_string(i));
  queries.push_back("B1");
  int32_t found = 0;
  for (const std::string& q : queries) {
    const int32_t want = scan(q);
    found += want != 0;
    ASSERT_EQ(core::FindStrucRcd(q, "LOT"), want) << q;
    ASSERT_EQ(core::FindStrucRcd(" " + platform::LowerCase(q), "lot"), want) << q;
  }
  EXPECT_GT(found, 1500);
  EXPECT_LT(found, int32_t(queries.size()) - 1500);
}

TEST_F(StrucModelTest, FindStrucIdsListsAtMostSixInRowOrder) {
  const int32_t blk = S().Add("BLK", "B", 0);
  for (const char* id : {"A1", "XA2", "B3", "A3", "A4", "A5", "A6", "A7"}) S().Add("LOT", id, blk);
  S().Add("BLK", "A9", 0);
  S().Build();
  EXPECT_EQ(core::FindStrucIds("a", "lot"), "A1,XA2,A3,A4,A5,A6");
  EXPECT_EQ(core::FindStrucIds("B3", "LOT"), "B3");
  EXPECT_EQ(core::FindStrucIds("Z", "LOT"), "");
}

// --- the build --------------------------------------------------------------

TEST_F(StrucModelTest, BuildReadsCellsAndRewritesGraveListsAndRotations) {
  const int32_t cem1 = S().Add("CEM", "1", S().map, "/MSK.SSBBLLLL");
  const int32_t cem2 = S().Add("CEM", "2", S().map, "B/msk. ssbbLLL");
  const int32_t sec = S().Add("SEC", "1", cem2);
  S().Add("SEC", "2", cem2);
  const int32_t blk = S().Add("BLK", "1", sec, "ROT/30/$120/48");
  const int32_t blk2 = S().Add("BLK", "2", sec, "rot/-15/0/$7/B");
  const int32_t lty1 = S().AddLotType("T1", 3, 1, "/1/2/3/");
  const int32_t lty2 = S().AddLotType("T2", 1, 1, "/1-A/");
  const int32_t lty3 = S().AddLotType("T3", 1, 1, "/1000/x/");
  const int32_t lot = S().AddLot("1", blk, lty1, "LVLS.2.3");
  const int32_t idx = S().Add("IDX", "", S().map);
  auto& c = StructureModel().StrucCols;
  S().Set(lot, c.Xcoord, "240<240");
  S().Set(lot, c.Ycoord, "362<RLOT12+10");
  S().Set(lot, c.XSize, "<MMR");
  S().Set(lot, c.YSize, "12.5");
  S().Set(lot, c.NextSib, "99999");  // past the table
  S().Set(lot, c.OwnNo, "-4");
  S().Set(blk2, c.FirstMbr, "abc");
  StructureModel().IdxRcd = 77;
  S().Build();
  const auto& s = StructureModel();
  EXPECT_EQ(s.StrucAttrs[lty1], "/1--/2--/3--/");
  EXPECT_EQ(s.StrucAttrs[lty2], "/1A-/");  // the "-" inside the id goes
  EXPECT_EQ(s.StrucAttrs[lty3], "/100/X--/");
  EXPECT_EQ(s.StrucAttrs[blk], "ROT.30.120.48");
  EXPECT_EQ(s.StrucAttrs[blk2], "rot.-15.0.7.B");
  const core::StrucRcd& r = s.StrucRcds[lot];
  EXPECT_FLOAT_EQ(r.Xcoord, 240);
  EXPECT_FLOAT_EQ(r.Ycoord, 362);
  EXPECT_FLOAT_EQ(r.XSize, 0);
  EXPECT_FLOAT_EQ(r.YSize, 12.5f);
  EXPECT_EQ(r.FirstMbr, lty1);
  EXPECT_EQ(r.NextSib, 0);
  EXPECT_EQ(r.OwnNo, 0);
  EXPECT_EQ(s.StrucRcds[blk2].FirstMbr, 0);
  EXPECT_EQ(r.Levels, 23);
  EXPECT_EQ(s.SectionCount, 2);
  EXPECT_EQ(s.CurCem, cem2);
  EXPECT_EQ(s.IdxRcd, idx);
  EXPECT_EQ(s.LotNumberLength, 3);  // the last CEM's mask holds
  EXPECT_EQ(s.StrucIds.size(), size_t(S().g.Rows()));
  EXPECT_TRUE(s.StrucIds[0].empty() && s.StrucTypes[6].empty());
  (void)cem1;
}

TEST_F(StrucModelTest, BuildClearsBurialHeadsAndSearchBits) {
  const int32_t lot = S().AddLot("1", S().map, 0);
  S().Build();
  StructureModel().StrucRcds[lot].FirstBurial = 5;
  StructureModel().StrucRcds[lot].SearchBits = 6;
  StructureModel().IdxRcd = 9;
  S().Build();
  EXPECT_EQ(StructureModel().StrucRcds[lot].FirstBurial, 0);
  EXPECT_EQ(StructureModel().StrucRcds[lot].SearchBits, 0);
  EXPECT_EQ(StructureModel().IdxRcd, 9);  // no IDX record: kept
}

// --- first lot and current location ------------------------------------------

TEST_F(StrucModelTest, FindFirstLotDescendsIntoTheFirstSectionAndBlock) {
  const int32_t cem = S().Add("CEM", "1", S().map);
  S().Add("TXT", "T", cem);
  const int32_t sec = S().Add("SEC", "1", cem);
  S().Add("SEC", "2", cem);
  S().Add("TXT", "T2", sec);
  const int32_t blk = S().Add("BLK", "1", sec);
  S().Add("BOX", "B", blk);
  const int32_t lot = S().AddLot("1", blk, 0);
  S().AddLot("2", blk, 0);
  S().Build();
  EXPECT_EQ(core::FindFirstLot(core::FindStrucRcd("1", "CEM")), lot);
  EXPECT_EQ(core::FindFirstLot(blk), lot);
}

TEST_F(StrucModelTest, TryFindFirstLotBacktracksOnlyWhereTheFirstContainerHoldsNoLot) {
  const int32_t cem = S().Add("CEM", "1", S().map);
  const int32_t sec9 = S().Add("SEC", "9", cem);  // a text and an empty block only
  S().Add("TXT", "T", sec9);
  S().Add("BLK", "E", sec9);
  const int32_t sec1 = S().Add("SEC", "1", cem);
  const int32_t blkA = S().Add("BLK", "A", sec1);
  S().Add("BOX", "B", blkA);
  const int32_t blkB = S().Add("BLK", "B", sec1);
  const int32_t lotB = S().AddLot("7", blkB, 0);
  S().AddLot("8", cem, 0);  // a later direct lot loses to the earlier section's
  S().Build();
  EXPECT_EQ(core::TryFindFirstLot(cem), lotB);
  EXPECT_EQ(core::FindFirstLot(cem), lotB);
  EXPECT_EQ(core::TryFindFirstLot(sec9), 0);
}

TEST_F(StrucModelTest, NoFirstLotEndsTheProgramEvenOnACycle) {
  const int32_t cem = S().Add("CEM", "1", S().map);
  const int32_t sec = S().Add("SEC", "1", cem);  // texts only
  S().Add("TXT", "T", sec);
  const int32_t sec2 = S().Add("SEC", "2", cem);
  S().AddLot("1", sec2, 0);
  // A second map whose block's first member leads back to its section, and
  // a text that is its own next sibling.
  const int32_t cem2 = S().Add("CEM", "2", S().map);
  const int32_t sec3 = S().Add("SEC", "3", cem2);
  const int32_t blk = S().Add("BLK", "3", sec3);
  S().Set(blk, StructureModel().StrucCols.FirstMbr, std::to_string(sec3));
  const int32_t cem3 = S().Add("CEM", "3", S().map);
  const int32_t txt = S().Add("TXT", "loop", cem3);
  S().Set(txt, StructureModel().StrucCols.NextSib, std::to_string(txt));
  {
    // Both damaged chains are named in one message.
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(std::to_string(sec3) + ", " + std::to_string(txt), platform::MsgResult::OK);
    S().Build();
    EXPECT_TRUE(prompts->AllAnswered());
  }
  // A first section without a lot passes on to the next one.
  EXPECT_EQ(core::FindFirstLot(cem), core::TryFindFirstLot(cem));
  EXPECT_EQ(core::StructureModel().StrucIds[size_t(core::TryFindFirstLot(cem))], "1");
  EXPECT_EQ(core::StrucOwner(core::TryFindFirstLot(cem)), sec2);
  for (int32_t start : {cem2, cem3, 0}) {
    EXPECT_EQ(core::TryFindFirstLot(start), 0) << start;
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("!!! NO FIRST LOT FOUND - CHECK CONFIG !!!", platform::MsgResult::OK);
    EXPECT_THROW(core::FindFirstLot(start), platform::ProgramEnd) << start;
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

TEST_F(StrucModelTest, SetCurrentRcdFollowsOwnersWithoutCheckingTypes) {
  const int32_t cem = S().Add("CEM", "1", S().map);
  const int32_t sec = S().Add("SEC", "1", cem);
  const int32_t blk = S().Add("BLK", "1", sec);
  const int32_t lot = S().AddLot("1", blk, 0, "LVLS.2.3");
  const int32_t direct = S().AddLot("2", sec, 0);  // placed directly in the section
  S().Build();
  auto& s = StructureModel();
  core::SetCurrentRcd(lot);
  EXPECT_EQ((std::array<int32_t, 5>{s.CurLot, s.CurBlk, s.CurSec, s.CurCem, s.CurMap}),
            (std::array<int32_t, 5>{lot, blk, sec, cem, S().map}));
  EXPECT_EQ(s.PaneRcds, (std::array<int32_t, 3>{lot, sec, cem}));
  EXPECT_EQ(s.CurLevel, 2);
  EXPECT_EQ(s.CurLevelCount, 3);

  core::SetCurrentRcd(direct);
  EXPECT_EQ((std::array<int32_t, 5>{s.CurLot, s.CurBlk, s.CurSec, s.CurCem, s.CurMap}),
            (std::array<int32_t, 5>{direct, sec, cem, S().map, 0}));
  EXPECT_EQ(s.PaneRcds, (std::array<int32_t, 3>{direct, cem, S().map}));
  EXPECT_EQ(s.CurLevel, 0);

  for (int32_t bad : {0, -1, 100000}) {
    core::SetCurrentRcd(bad);
    EXPECT_EQ(s.CurLot, direct);
  }
}

// --- cell readers and attribute items ------------------------------------------

TEST_F(StrucModelTest, FormulaReadersGiveThePartAfterTheFirstLt) {
  const int32_t r = S().Add("BOX", "b1", S().map, "  F.3/b  ");
  auto& c = StructureModel().StrucCols;
  S().Set(r, c.Xcoord, "36<gh*2");
  S().Set(r, c.Ycoord, "36");
  S().Set(r, c.XSize, "");
  S().Set(r, c.YSize, " 1<A<B ");
  EXPECT_EQ(core::GetStrucXcoord(r), "GH*2");
  EXPECT_EQ(core::GetStrucYcoord(r), "36");
  EXPECT_EQ(core::GetStrucXSize(r), "");
  EXPECT_EQ(core::GetStrucYSize(r), "A<B");
  EXPECT_EQ(core::GetStrucId(r), "B1");
  EXPECT_EQ(core::GetStrucType(r), "BOX");
  EXPECT_EQ(core::GetStrucAttr(r), "F.3/b");
  EXPECT_EQ(core::GetStrucId(-1), "");
  EXPECT_EQ(core::GetStrucId(S().g.Rows()), "");
}

TEST_F(StrucModelTest, AttributeItemsReadRotationLevelsAndMask) {
  const int32_t rot90 = S().Add("BLK", "1", 0, "B/rot.90.0.0");
  const int32_t rot45 = S().Add("BLK", "2", 0, "ROT.45");
  const int32_t rot30 = S().Add("BLK", "3", 0, "ROT.30.120.48/F.2");
  const int32_t plain = S().Add("BLK", "4", 0, "F.2");
  // A text that holds "ROT." inside a word is no rotation item.
  const int32_t carrot = S().Add("TXT", "5", 0, "T.Carrot.5");
  const int32_t carrotRot = S().Add("TXT", "6", 0, "T.CARROT.30.1.2/F.2");
  const int32_t lvlsBlk = S().Add("BLK", "5", 0, "LVLS.2.3");
  const int32_t lvlsLow = S().AddLot("1", 0, 0, "lvls.2.3");
  const int32_t lvls = S().AddLot("2", 0, 0, "B/LVLS.2.3/X");
  S().Build();
  double angle = -1;
  float cx = -1, cy = -1;
  EXPECT_EQ(core::GetRotation(plain, angle, cx, cy), 0);
  EXPECT_EQ(angle, -1);  // untouched without an item
  EXPECT_EQ(core::GetRotation(carrot, angle, cx, cy), 0);
  EXPECT_EQ(core::GetRotation(carrotRot, angle, cx, cy), 0);
  EXPECT_EQ(angle, -1);
  EXPECT_EQ(core::GetRotation(rot90, angle, cx, cy), 90);
  EXPECT_EQ(core::GetRotation(rot30, angle, cx, cy), 30);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(120.f, 48.f));
  EXPECT_EQ(core::GetRotation(rot45, angle, cx, cy), 45);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(0.f, 0.f));
  EXPECT_EQ(angle, 45);

  EXPECT_EQ(core::GetLotLevels(lvlsBlk), 0);
  EXPECT_EQ(core::GetLotLevels(lvlsLow), 0);
  EXPECT_EQ(core::GetLotLevels(lvls), 23);
  EXPECT_EQ(core::SplitLevels(23), 2);
  EXPECT_EQ(StructureModel().CurLevelCount, 3);

  struct Case {
    int32_t length;
    const char* id;
    const char* want;
  } cases[] = {{3, "A12005", "5"}, {3, "000", ""}, {9, "0012", "12"}, {3, "7", "7"}, {0, "A12", ""}};
  for (const Case& c : cases) {
    StructureModel().LotNumberLength = c.length;
    EXPECT_EQ(core::GetLotNumber(c.id), c.want) << c.id;
  }
}

// An item keeps at most 99 characters: one too long for its fields (too few
// "." in them) is read as no item at all, and a long tail after a whole
// item changes nothing.
TEST_F(StrucModelTest, ItemsTooLongForTheirFieldsReadAsAbsent) {
  struct Case {
    std::string attr;
    double angle;  // as GetRotation leaves it, from -1
    float cx, cy;
    int32_t levels;
  };
  const Case cases[] = {
      {"ROT.30.120.48", 30, 120, 48, 0},
      {"ROT." + std::string(93, '0'), 0, 0, 0, 0},  // the last fields fit
      {"ROT." + std::string(94, '0'), -1, -1, -1, 0},
      {"ROT." + std::string(95, '0'), -1, -1, -1, 0},
      {"ROT.45.1.2" + std::string(200, 'x'), 45, 1, 2, 0},
      {"LVLS.2.3", -1, -1, -1, 23},
      {"LVLS." + std::string(93, '1'), -1, -1, -1, 99999},  // fits; a wild level is capped
      {"LVLS." + std::string(94, '1'), -1, -1, -1, 0},
      {"LVLS.1.2" + std::string(200, 'x'), -1, -1, -1, 12},
  };
  std::vector<int32_t> rows;
  for (const Case& c : cases) rows.push_back(S().AddLot(std::to_string(rows.size()), 0, 0, c.attr));
  S().Build();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.attr.substr(0, 12) + "... (" + std::to_string(c.attr.size()) + " characters)");
    double angle = -1;
    float cx = -1, cy = -1;
    EXPECT_EQ(core::GetRotation(rows[i], angle, cx, cy), c.angle == -1 ? 0 : c.angle);
    EXPECT_EQ(angle, c.angle);
    EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(c.cx, c.cy));
    EXPECT_EQ(core::GetLotLevels(rows[i]), c.levels);
    EXPECT_EQ(StructureModel().StrucRcds[rows[i]].Levels, c.levels);
  }
}

TEST_F(StrucModelTest, AskLotIdMakesTheLotCurrentOrListsSimilarIds) {
  const int32_t blk = S().Add("BLK", "1", 0);
  const int32_t a05 = S().AddLot("A05", blk, 0);
  const int32_t b12 = S().AddLot("B12", blk, 0);
  S().AddLot("B13", blk, 0);
  S().Build();
  core::SetCurrentRcd(b12);
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectInput("Enter lot ID ", std::string("B12"));  // the default, unchanged
  prompts->ExpectInput("Enter lot ID ", std::string(" a5 "));
  prompts->ExpectInput("Enter lot ID ", std::string("B1"));
  prompts->ExpectMessage(
      "     !!! BAD LOT ID !!!\r\rLot id: B1\r\rPerhaps you meant ome of the following:\rB12,B13",
      platform::MsgResult::OK);
  prompts->ExpectInput("Enter lot ID ", std::string("ZZ"));
  prompts->ExpectMessage("     !!! BAD LOT ID !!!\r\rLot id: ZZ", platform::MsgResult::OK);
  prompts->ExpectInput("Enter lot ID ", std::nullopt);
  EXPECT_EQ(core::AskLotId(), b12);
  EXPECT_EQ(prompts->Transcript().back().detail, "B12");  // the current lot is the default
  EXPECT_EQ(core::AskLotId(), a05);
  EXPECT_EQ(StructureModel().CurLot, a05);
  EXPECT_EQ(core::AskLotId(), 0);
  EXPECT_EQ(core::AskLotId(), 0);
  EXPECT_EQ(prompts->Transcript().back().text, "     !!! BAD LOT ID !!!\r\rLot id: ZZ");
  EXPECT_EQ(core::AskLotId(), 0);
  EXPECT_EQ(StructureModel().CurLot, a05);
  EXPECT_TRUE(prompts->AllAnswered());
}

// --- damaged tables as a database holds them -----------------------------------

// The reproducers open: a damaged member chain is reported once, a sound
// table not at all, and the model serves its first lot either way.
TEST(DamagedStrucOpen, OneMessageAtMostAndTheFirstLotFound) {
  damaged_struc::OpenEach([](const damaged_struc::Reproducer&, bool) {
    EXPECT_EQ(core::FindFirstLot(core::FindStrucRcd("1", "CEM")), damaged_struc::kLot);
    EXPECT_EQ(StructureModel().StrucRcds[damaged_struc::kLot].Levels, 0);
  });
}

}  // namespace
