// Which grid a lot row goes in, and the grave order of the grids.
#include "lots/logic/lot_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/tablegrid.h"

namespace {

TEST(LotRows, BurialsGoToTheBurialGridByTrimmedExactTyp) {
  struct Case {
    const char* typ;
    lots::LotGrid grid;
  } cases[] = {{"B", lots::LotGrid::Burial}, {" B ", lots::LotGrid::Burial},
               {"b", lots::LotGrid::Owner},  {"BB", lots::LotGrid::Owner},
               {"O", lots::LotGrid::Owner},  {"", lots::LotGrid::Owner}};
  for (const Case& c : cases) EXPECT_EQ(lots::GridForTyp(c.typ), c.grid) << '"' << c.typ << '"';
}

// Sorts rows holding the graves (in this order) and gives the graves in
// sorted order.
std::vector<std::string> Sorted(const std::vector<std::string>& graves,
                                std::vector<int32_t> order) {
  core::TableGrid g;
  g.SetCols(3);
  g.SetRows(core::kFirstRecordRow + static_cast<int32_t>(graves.size()));
  for (size_t i = 0; i < graves.size(); ++i)
    g.SetText(core::kFirstRecordRow + int32_t(i), 2, graves[i]);
  for (int32_t& r : order) r += core::kFirstRecordRow;
  lots::SortLotRows(order, g, 2);
  std::vector<std::string> out;
  for (int32_t r : order) out.push_back(g.Text(r, 2));
  return out;
}

TEST(LotRows, GravesSortNumbersByValueTextsByTextInOneOrderForEveryInput) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Sorted({"10", "9"}, {0, 1}), (V{"9", "10"}));
  EXPECT_EQ(Sorted({"A1", "2"}, {0, 1}), (V{"2", "A1"}));
  // Patterns of the finds are plain values here; and leading zeros, which
  // make the pairwise rule circular ("1" < "02" < "0A" < "1"), still give
  // one order.
  for (const V& graves :
       {V{"", "@1", "3", "A"}, V{"1", "02", "0A", "b"}, V{"10", "9", "9A", "*", "a1"}}) {
    std::vector<int32_t> order(graves.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    const V first = Sorted(graves, order);
    do {
      EXPECT_EQ(Sorted(graves, order), first);
    } while (std::next_permutation(order.begin(), order.end()));
    for (size_t i = 1; i < first.size(); ++i)
      EXPECT_LE(lots::CompareLotGraves(first[i - 1], first[i]), 0)
          << first[i - 1] << " " << first[i];
  }
  EXPECT_EQ(Sorted({"", "@1", "3", "A"}, {3, 2, 1, 0}), (V{"", "3", "@1", "A"}));
  // Equal graves keep record-number order whatever the input order.
  EXPECT_EQ(lots::CompareLotGraves("a1", "A1 "), 0);
}

}  // namespace
