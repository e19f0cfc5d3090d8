// The name index behind the structure's id lookups and the map compiler's
// member lookups: rows by exact name, the first stored kept, compared with a
// plain map through growth and clearing.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "core/nameindex.h"

namespace {

using core::NameIndex;

TEST(NameIndex, NamesAreExactAndTheFirstRowStays) {
  NameIndex ix;
  EXPECT_EQ(ix.Find("LOT.1"), 0);  // empty: nothing found
  struct Step {
    const char* name;
    int32_t row;
    bool added;  // false: the name was stored before and keeps its row
  } steps[] = {
      {"LOT.1", 7, true},   {"LOT.10", 8, true}, {"LOT.1", 9, false},  // a repeat keeps row 7
      {"lot.1", 10, true},                                            // case counts
      {"LOT.1 ", 11, true},                                           // so do blanks
      {"", 12, true},                                                 // the empty name is a name
      {"\xC9" "A", 13, true},                                         // bytes past ASCII
  };
  for (const Step& s : steps) EXPECT_EQ(ix.Add(s.name, s.row), s.added) << s.name;
  EXPECT_EQ(ix.Size(), 6u);
  struct Want {
    std::string name;
    int32_t row;
  } wants[] = {
      {"LOT.1", 7},  {"LOT.10", 8}, {"lot.1", 10}, {"LOT.1 ", 11}, {"", 12},
      {"\xC9" "A", 13}, {"LOT.", 0},  {"LOT.100", 0}, {"OT.1", 0},
      {std::string("LOT.1\0", 6), 0},  // a name with a NUL after it is another name
  };
  for (const Want& w : wants) EXPECT_EQ(ix.Find(w.name), w.row) << w.name;

  ix.Set("LOT.1", 20);  // Set replaces, and adds a new name
  ix.Set("LOT.2", 21);
  EXPECT_EQ(ix.Find("LOT.1"), 20);
  EXPECT_EQ(ix.Find("LOT.2"), 21);
  EXPECT_EQ(ix.Size(), 7u);
}

// Through many growths from empty, and again after a clear, the index
// answers as a plain map that keeps each name's first row.
TEST(NameIndex, AgreesWithAMapThroughGrowthAndClear) {
  NameIndex ix;
  std::mt19937 rnd(11);
  for (int round = 0; round < 2; ++round) {
    std::map<std::string, int32_t> want;
    for (int32_t row = 1; row <= 5000; ++row) {
      // Mostly the ids of a range, some short random ones that repeat.
      const uint32_t pick = rnd(), number = rnd();
      const std::string name = pick % 4 ? "BLK." + std::to_string(number % 6000)
                                        : std::string(1 + number % 2, char('A' + number / 2 % 3));
      const bool fresh = want.emplace(name, row).second;
      ASSERT_EQ(ix.Add(name, row), fresh) << name;
    }
    EXPECT_EQ(ix.Size(), want.size());
    for (const auto& [name, row] : want) ASSERT_EQ(ix.Find(name), row) << name;
    for (int k = 0; k < 200; ++k) {
      const std::string absent = "SEC." + std::to_string(k);
      ASSERT_EQ(ix.Find(absent), 0) << absent;
    }
    ix.Clear();
    EXPECT_EQ(ix.Size(), 0u);
    EXPECT_EQ(ix.Find(want.begin()->first), 0);
    if (round == 0) ix.Reserve(5000);  // the second round starts with its room
  }
}

}  // namespace
