// Made-up records for volume tests.
#include "settings/logic/samplerecords.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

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
