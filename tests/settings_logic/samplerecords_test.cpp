// Made-up records for volume tests.
#include "settings/logic/samplerecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string_view>

#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "record_tables_fixture.h"

namespace {

class SampleRecords : public settings_test::RecordTablesTest {
 protected:
  // A structure whose LOT rows have the given numbers of graves (one row
  // of graves "1", "2", ...), each lot with a lot type of its own.
  static void MakeLots(const std::vector<int32_t>& graves) {
    core::StructureModelState& m = core::StructureModel();
    auto add = [&m](const std::string& type, const std::string& id) {
      m.StrucRcds.emplace_back();
      m.StrucTypes.push_back(type);
      m.StrucIds.push_back(id);
      m.StrucAttrs.emplace_back();
      return int32_t(m.StrucRcds.size() - 1);
    };
    for (int i = 0; i < core::kFirstRecordRow; ++i) add("", "");
    for (size_t i = 0; i < graves.size(); ++i) {
      const int32_t lty = add("LTY", "T" + std::to_string(i));
      m.StrucRcds[size_t(lty)].XSize = float(graves[i]);
      m.StrucRcds[size_t(lty)].YSize = 1;
      std::string attr;
      for (int32_t g = 1; g <= graves[i]; ++g) {
        std::string id = std::to_string(g);
        id.resize(2, ' ');
        attr += " " + id + " ";
      }
      m.StrucAttrs[size_t(lty)] = attr;
      const int32_t lot = add("LOT", "L" + std::to_string(i + 1));
      m.StrucRcds[size_t(lot)].FirstMbr = lty;
    }
  }
  // The rows of each lot, by lot id.
  static std::map<std::string, std::vector<int32_t>> RowsByLot() {
    std::map<std::string, std::vector<int32_t>> rows;
    const core::TableGrid& g = Graves();
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      if (core::GetRowKind(g, r) == "D") rows[g.Text(r, 4)].push_back(r);
    return rows;
  }
};

// Everything a generation leaves behind, folded into one number (FNV-1a):
// the cells and heights of the grave and lot comment tables, the counts it
// returned, the layout of the lot it looked at last and the engine's next
// draw (so the number of draws it took counts too).
class SampleRecordsPinned : public SampleRecords {
 protected:
  struct LotType {
    int32_t cols, rows;
    const char* attr;
  };
  struct Lot {
    const char* id;
    int32_t type;  // index into the lot types, -1 for none
  };
  static void MakeStructure(const std::vector<LotType>& types, const std::vector<Lot>& lots) {
    core::StructureModelState& m = core::StructureModel();
    auto add = [&m](const std::string& type, const std::string& id) {
      m.StrucRcds.emplace_back();
      m.StrucTypes.push_back(type);
      m.StrucIds.push_back(id);
      m.StrucAttrs.emplace_back();
      return int32_t(m.StrucRcds.size() - 1);
    };
    for (int i = 0; i < core::kFirstRecordRow; ++i) add("", "");
    std::vector<int32_t> typeRows;
    for (size_t i = 0; i < types.size(); ++i) {
      const int32_t r = add("LTY", "T" + std::to_string(i));
      m.StrucRcds[size_t(r)].XSize = float(types[i].cols);
      m.StrucRcds[size_t(r)].YSize = float(types[i].rows);
      m.StrucAttrs[size_t(r)] = types[i].attr;
      typeRows.push_back(r);
    }
    for (const Lot& l : lots) {
      const int32_t r = add("LOT", l.id);
      m.StrucRcds[size_t(r)].FirstMbr = l.type < 0 ? 0 : typeRows[size_t(l.type)];
    }
  }
  static void Fold(uint64_t& h, std::string_view bytes) {
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  static void Fold(uint64_t& h, int64_t n) { Fold(h, std::to_string(n) + ";"); }
  static uint64_t Fingerprint(const settings::SampleRecordsAdded& added, std::mt19937& random) {
    uint64_t h = 14695981039346656037ull;
    for (const core::TableGrid* g : {&Graves(), core::Tables().LotcomGrid}) {
      Fold(h, g->Rows());
      Fold(h, g->Cols());
      for (int32_t r = 0; r < g->Rows(); ++r) {
        Fold(h, g->RowHeight(r));
        for (int32_t c = 0; c < g->Cols(); ++c) {
          Fold(h, g->Text(r, c));
          Fold(h, "\x1f");
        }
      }
    }
    for (int32_t n : {added.lots, added.graves, added.graveRows, added.ownerRows}) Fold(h, n);
    const core::StructureModelState& m = core::StructureModel();
    for (int32_t n : {m.LotGraveGrid.Cols, m.LotGraveGrid.Rows, m.LotGraveGrid.CellWidth, m.LotGraveGrid.CellHeight,
                      m.GraveNameLineHeight})
      Fold(h, n);
    for (const std::string& id : m.LotGraves) Fold(h, id + "|");
    Fold(h, int64_t(random()));
    return h;
  }
};

// A fixed seed makes the same records, cell for cell, from the same number
// of draws. The expected numbers were taken from the generator before its
// rows were built faster, and again when the comment encoding began to
// escape the double quotes of the id "Lot,\"12\"" (nothing else changed). The structure has lot types shared by several
// lots, two rows of graves, more than 32 graves, lower case and dashed
// grave ids, a lot without a type, an id the comment must encode and ids
// longer than 16 bytes (one in the free row the first rows go to). The
// second generation adds to tables without a free last row, with the age,
// burial date and zip columns off.
TEST_F(SampleRecordsPinned, AFixedSeedMakesTheSameRecords) {
  const std::vector<LotType> types = {
      {8, 1, " 1   2   3   4   5   6   7   8  "},
      {2, 2, " a1  a2  b-  b4 "},
      {40, 1, ""},  // cut to 32 graves, no ids
      {3, 1, " X   Y   Z  "},
      {1, 1, " 9  "},
  };
  std::vector<Lot> lots;
  for (int i = 0; i < 40; ++i) lots.push_back({nullptr, i % 5});
  lots[7].type = -1;
  std::vector<std::string> ids;
  for (int i = 0; i < 40; ++i) ids.push_back("L" + std::to_string(i + 1));
  ids[0] = "The first lot, with an id past sixteen bytes";
  ids[11] = "Lot,\"12\"";
  ids[20] = "Lot twenty-one of the third section";
  for (int i = 0; i < 40; ++i) lots[size_t(i)].id = ids[size_t(i)].c_str();
  MakeStructure(types, lots);

  std::mt19937 random(20240613);
  settings::SampleRecordsAdded added = settings::GenerateSampleRecords(25, random);
  EXPECT_EQ(Fingerprint(added, random), 4097500678807652247ull);

  core::Options().ShowAgeCol = false;
  core::Options().ShowBurialDateCol = false;
  core::Tables().GrvCols.Zip = 0;
  added = settings::GenerateSampleRecords(1000, random);
  EXPECT_EQ(added.lots, 40);
  EXPECT_EQ(Fingerprint(added, random), 175643613726562717ull);
}

TEST(SampleLotCount, TheAnswerIsMadePositiveRoundedAndHeldToTheLots) {
  struct Case {
    const char* answer;
    int32_t lots;
  } cases[] = {{"0", 0}, {"", 0}, {"abc", 0}, {"-5", 5}, {"2.5", 2}, {"3.5", 4}, {"1e999", 40}, {"-1e999", 40}, {"40", 40}};
  for (const Case& c : cases) EXPECT_EQ(settings::SampleLotCount(c.answer, 40), c.lots) << c.answer;
  EXPECT_EQ(settings::SampleLotCount("5", 0), 0);
}

TEST_F(SampleRecords, OwnerRowsSitAtTheMiddleGraveOfEvenLots) {
  MakeLots({2, 3, 4, 1});
  int owners2 = 0, owners4 = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SetUp();
    MakeLots({2, 3, 4, 1});
    std::mt19937 random(seed);
    const settings::SampleRecordsAdded added = settings::GenerateSampleRecords(4, random);
    EXPECT_EQ(added.lots, 4);
    auto byLot = RowsByLot();
    const core::TableGrid& g = Graves();
    for (const auto& [lot, rows] : byLot) {
      std::set<std::string> graves;
      std::vector<int32_t> owners;
      for (int32_t r : rows) {
        if (g.Text(r, 6) == "O") owners.push_back(r);
        else graves.insert(g.Text(r, 5));
      }
      // At most one owner row; a burial in the grave before the middle one
      // means the filling began before it, so the owner row is there.
      EXPECT_LE(owners.size(), 1u);
      if (lot == "L1") {  // 2 graves: the owner row takes grave 1's first row
        if (graves.count("1")) {
          EXPECT_EQ(owners.size(), 1u) << seed;
        }
        if (!owners.empty()) {
          EXPECT_TRUE(graves.count("2")) << seed;
        }
        owners2 += int(owners.size());
      } else if (lot == "L2") {
        EXPECT_TRUE(owners.empty());
      } else if (lot == "L3") {  // 4 graves: the owner row takes grave 2's first row
        if (graves.count("1")) {
          EXPECT_EQ(owners.size(), 1u) << seed;
        }
        owners4 += int(owners.size());
      } else if (lot == "L4") {  // fewer graves than the start: filled from grave 1
        EXPECT_EQ(graves, std::set<std::string>{"1"});
      }
      for (int32_t r : owners) {
        EXPECT_EQ(g.Text(r, 5), "1");  // the lot's first grave
        EXPECT_EQ(g.Text(r, 17), "01/01/1901");
        EXPECT_EQ(g.Text(r, 7), "");
      }
    }
  }
  // Both outcomes happen.
  EXPECT_GT(owners2, 0);
  EXPECT_LT(owners2, 60);
  EXPECT_GT(owners4, 0);
  EXPECT_LT(owners4, 60);
}

TEST_F(SampleRecords, BurialRowsHaveTheirMadeUpFields) {
  MakeLots({8, 8, 8});
  core::Options().ShowAgeCol = false;
  std::mt19937 random(3);
  settings::GenerateSampleRecords(2, random);
  const core::TableGrid& g = Graves();
  auto byLot = RowsByLot();
  EXPECT_EQ(byLot.count("L3"), 0u);  // only the first two lots
  int burials = 0;
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) {
    if (g.Text(r, 6) != "B") continue;
    ++burials;
    const std::string& first = g.Text(r, 2);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NE(std::string("BDFHJLMPSTWY").find(first[0]), std::string::npos);
    EXPECT_EQ(first.substr(2), "ng");
    EXPECT_EQ(g.Text(r, 9), g.Text(r, 8));   // burial date = death date
    EXPECT_EQ(g.Text(r, 10), "");                  // no age without its column
    const int birthYear = std::stoi(g.Text(r, 7).str().substr(g.Text(r, 7).size() - 4));
    const int deathYear = std::stoi(g.Text(r, 8).str().substr(g.Text(r, 8).size() - 4));
    // "m/d/19yy", no leading zeros; births in months 1-6, deaths in 7-12.
    for (const auto& [col, months] : {std::pair{7, "([1-6])"}, std::pair{8, "([7-9]|1[0-2])"}})
      EXPECT_TRUE(std::regex_match(g.Text(r, col).str(),
                                   std::regex(std::string("^") + months + "/([1-9]|1[0-9]|2[0-8])/19[1-8][0-9]$")))
          << g.Text(r, col);
    EXPECT_TRUE(birthYear >= 1910 && birthYear <= 1949) << birthYear;
    EXPECT_TRUE(deathYear >= 1950 && deathYear <= 1989) << deathYear;
    EXPECT_TRUE(std::set<std::string>({"", "I", "II", "VNM"}).count(g.Text(r, 12)));
    EXPECT_TRUE(std::set<std::string>({"", "x"}).count(g.Text(r, 11)));
  }
  EXPECT_GT(burials, 5);
  const core::TableGrid& c = *core::Tables().LotcomGrid;
  ASSERT_EQ(c.Rows(), core::kFirstRecordRow + 2);  // the free row used first
  EXPECT_EQ(c.Text(7, 2), "L1");
  EXPECT_EQ(core::DecodeTableText(c.Text(8, 3)), "Comments for lot number: L2");

  // With the age column on, the age is the difference of the years.
  SetUp();
  MakeLots({8});
  settings::GenerateSampleRecords(1, random);
  const int32_t r = Graves().Rows() - 1;
  ASSERT_EQ(Graves().Text(r, 6), "B");  // the last row of a lot of 8 is a burial
  const std::string& birth = Graves().Text(r, 7);
  const std::string& death = Graves().Text(r, 8);
  EXPECT_EQ(std::stoi(Graves().Text(r, 10)),
            std::stoi(death.substr(death.size() - 4)) - std::stoi(birth.substr(birth.size() - 4)));
}

TEST_F(SampleRecords, SixThousandLotsGetAboutOneAndAQuarterRowsPerGrave) {
  MakeLots(std::vector<int32_t>(6000, 8));
  std::mt19937 random(11);
  const settings::SampleRecordsAdded added = settings::GenerateSampleRecords(6000, random);
  EXPECT_EQ(added.lots, 6000);
  EXPECT_GE(added.graves, 6000 * 5);
  EXPECT_LE(added.graves, 6000 * 8);
  EXPECT_GE(added.graveRows, added.graves);
  EXPECT_LE(added.graveRows, added.graves * 13 / 10);
  EXPECT_EQ(Graves().Rows() - core::kFirstRecordRow, added.graveRows);
  EXPECT_EQ(core::Tables().LotcomGrid->Rows() - core::kFirstRecordRow, 6000);
}

}  // namespace
