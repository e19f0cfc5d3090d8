// Grave ranges, grave positions, the date forms and the lot map labels.
#include <gtest/gtest.h>

// Rows are written with designated initializers; the fields left out keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "core/graveranges.h"
#include "core/options_state.h"
#include "core/recordchecks_state.h"
#include "support/grave_rows_fixture.h"

namespace {

using core::Options;
using core::RecordChecks;

// Builds the record world from the lot grave list "/1/2/3/4/a/10/".
class GraveRangeTest : public grave_rows_test::RecordWorld {
 protected:
  GraveRangeTest() : RecordWorld("/1/2/3/4/a/10/") {}
  // ExpandGraveRange writes the shared RecordChecks().GraveList, so each call replaces the list
  // the last one left.
  std::string Expand(const std::string& range) {
    core::ExpandGraveRange(range, lot);
    return RecordChecks().GraveList;
  }
};

TEST_F(GraveRangeTest, ExpansionTable) {
  // Each grave fills a three-character slot after its '/', upper-cased and blank-padded, with a
  // closing '/': "a" becomes "/A ".
  const std::string all = "/1 /2 /3 /4 /A /10/";
  const std::string bad = core::kBadRangeText;
  struct Case {
    const char* range;
    std::string list;
  } cases[] = {
      {"", all}, {"   ", all}, {"ALL", all}, {"all.3", all}, {" All . 3", all},
      {"3", "/3 /"}, {"B", "/B /"}, {"0", "/0 /"},
      {"1-4", "/1 /2 /3 /4 /"}, {"4-1", "/1 /2 /3 /4 /"},
      {"a-c", "/A /B /C /"}, {"C-A", "/A /B /C /"},
      {"10-12", "/10/11/12/"}, {"9-10", "/9 /10/"},
      {"1-3.7.A-B", "/1 /2 /3 /7 /A /B /"},
      {"3/x", "/3 /"}, {"3?", "/3 /"}, {"1 - 3", "/1 /2 /3 /"}, {"a - c", "/A /B /C /"},
      {"12345", "/12/"}, {"AB", "/A /"},
      // bad ranges: a number with a letter or an empty bound, whatever came before
      {"1-A", bad}, {"3-", bad}, {"0-3", bad}, {"1-2.3-", bad}, {"A-", bad}, {"-A", bad},
      // empty parts name no grave
      {"1.", "/1 /"}, {"1..2", "/1 /2 /"}, {"?", "/"}, {"-", "/"},
  };
  // Per the table: an empty, blank or "ALL" range gives the lot's whole list, reversed bounds are
  // swapped, and long ids keep only their first characters ("12345" gives "12").
  for (const auto& c : cases) EXPECT_EQ(Expand(c.range), c.list) << "range '" << c.range << "'";
}

TEST_F(GraveRangeTest, HugeBoundsStayBounded) {
  // Grave numbers are 16-bit: a bound past that is held at 32767.
  const std::string list = Expand("1-999999");
  // Each grave takes three characters after the leading '/', so (size - 1) / 3 counts them: 1 to
  // 32767 gives 32767 graves.
  EXPECT_EQ((list.size() - 1) / 3, 32767u);
  // The last grave, 32767, is cut to its first two characters in its slot.
  EXPECT_EQ(list.substr(list.size() - 3), "32/");
  EXPECT_EQ(Expand("40000"), "/32/");
  // Numbers past every range are held at the grave number limits too.
  const struct {
    const char* range;
    std::string list;
  } cases[] = {
      {"1e19", "/32/"}, {"1e308", "/32/"}, {"&H7FFFFFFF", "/32/"}, {"&H8000000000000000", "/32/"},
      {"&O77777777777777777777", "/32/"}, {"inf", "/I /"}, {"nan", "/N /"},
      {"-1e19", core::kBadRangeText},  // "-" is the range's dash: an empty first bound
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.range), c.list) << "range '" << c.range << "'";
  // A huge upper bound is held at the limit the same way, still giving 32767 graves.
  EXPECT_EQ((Expand("1-1e19").size() - 1) / 3, 32767u);
}

TEST_F(GraveRangeTest, MembershipAndPosition) {
  // Membership reads the list the last expansion left in the shared record checks.
  Expand("1-3");
  EXPECT_TRUE(core::IsGraveInRange(" 2"));
  EXPECT_TRUE(core::IsGraveInRange("3"));
  EXPECT_FALSE(core::IsGraveInRange("4"));
  Expand("a-c");
  EXPECT_TRUE(core::IsGraveInRange("b"));
  Expand("1-A");  // the error text names no grave
  EXPECT_FALSE(core::IsGraveInRange("R"));

  // The lot's own list uses four-character slots, unlike the three of an expanded range.
  EXPECT_EQ(core::GetLotGraveList(lot), "/1  /2  /3  /4  /A  /10 /");
  struct {
    const char* id;
    int32_t pos;
  } cases[] = {{"1", 1}, {"3", 3}, {" a", 5}, {"10", 6}, {"9", 0}, {"*3", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(core::GravePosition(c.id, lot), c.pos) << c.id;
  // Lot 0 names no list: no position and an empty list.
  EXPECT_EQ(core::GravePosition("1", 0), 0);
  EXPECT_EQ(core::GetLotGraveList(0), "");
  EXPECT_EQ(core::GetLotGraveList(lty), "");  // a lot type has no lot type
}

class ThreeCharIdTest : public grave_rows_test::RecordWorld {
 protected:
  ThreeCharIdTest() : RecordWorld("/1/100/") {}
};

TEST_F(ThreeCharIdTest, AllCutsThreeCharacterIdsLikeARange) {
  EXPECT_EQ(core::GetLotGraveList(lot), "/1  /100/");
  core::ExpandGraveRange("ALL", lot);
  // "ALL" puts the lot's graves into three-character slots and cuts "100" to "10"; "/1 /10/" has
  // length 7, and (7 - 1) / 3 = 2 graves.
  EXPECT_EQ(RecordChecks().GraveList, "/1 /10/");  // two graves, as (length - 1) / 3 says
  core::ExpandGraveRange("100", lot);
  EXPECT_EQ(RecordChecks().GraveList, "/10/");
  // The position is still read from the four-character lot list, where "100" is whole.
  EXPECT_EQ(core::GravePosition("100", lot), 2);
}

TEST_F(GraveRangeTest, DateTables) {
  struct {
    const char* in;
    const char* out;
  } normal[] = {
      {"", ""}, {"   ", ""}, {"12-25-2003", "12/25/2003"}, {"122503", "12/25/2003"},
      {"12252003", "12/25/2003"}, {"45", "1945"}, {"26", "2026"}, {"27", "1927"},
      {"1/2/03", "1/2/2003"}, {"3/99", "3/1999"}, {"7/4/76", "7/4/1976"}, {"12:25:03", "12/25/2003"},
      {"?", "?"}, {"??", "??"}, {"1990", "1990"}, {" 3/1990 ", "3/1990"}, {"1/2/2003", "1/2/2003"},
  };
  // Two-digit years take a century from the clock's pivot, as DatePivot shows; "122503" and
  // "12:25:03" read as month, day and year.
  for (const auto& c : normal) EXPECT_EQ(core::NormalizeDate(c.in), c.out) << c.in;

  struct {
    const char* in;
    const char* out;
  } complete[] = {
      {"1990", "1/1/1990"}, {"3/1990", "3/1/1990"}, {"?", "01/01/1000"}, {"??", "01/01/1000"},
      {"?\?/?\?/1901", "01/01/1901"}, {"?/1990", "01/1/1990"}, {"1/2/2003", "1/2/2003"},
  };
  // Missing month or day become 1; a date of '?' parts completes to "01/01/1000" keeping any known
  // year.
  for (const auto& c : complete) EXPECT_EQ(core::DateForCompare(c.in), c.out) << c.in;

  // What the record checks accept: normalised, completed, then a real day.
  auto valid = [](const std::string& s) {
    // Validity holds only after normalising and completing, so "1990" and "?" pass while
    // "2/29/1900" does not.
    return core::IsValidDate(core::DateForCompare(core::NormalizeDate(s)));
  };
  for (const char* s : {"1990", "3/1990", "?", "?\?/?\?/1901", "7/4/76", "2/29/2000", "12-31-1899", "45"})
    EXPECT_TRUE(valid(s)) << s;
  for (const char* s : {"2/30/1990", "2/29/1900", "13/1/1990", "0/1/1990", "abc", "1/2/3/4", "1/1/19x0", "19900"})
    EXPECT_FALSE(valid(s)) << s;

  struct {
    const char* in;
    const char* out;
  } pad[] = {{"", ""}, {"1/2/2003", "01/02/2003"}, {"12/3/1999", "12/03/1999"},
             {"1/12/2003", "01/12/2003"}, {"12/25/2003", "12/25/2003"}};
  for (const auto& c : pad) EXPECT_EQ(core::PadDate(c.in), c.out) << c.in;

  EXPECT_LT(core::DateOrdinal("12/31/1999"), core::DateOrdinal("1/1/2000"));
}

TEST(DatePivot, FollowsTheClock) {
  // SetClock returns the clock it replaces; it is put back at the end so later tests keep the old
  // clock.
  auto old = platform::SetClock(std::make_unique<platform::FixedClock>(platform::LocalTime{2003, 1, 1}));
  // With the clock in 2003, "03" stays in this century and "04" falls into the last.
  EXPECT_EQ(core::NormalizeDate("03"), "2003");
  EXPECT_EQ(core::NormalizeDate("04"), "1904");
  EXPECT_EQ(core::NormalizeDate("1/1/04"), "1/1/1904");
  platform::SetClock(std::move(old));
}

TEST_F(GraveRangeTest, BurialLabelAndYear) {
  // Add returns the new row's number in the fixture grid.
  const int32_t r = Add({.typ = "B", .first = "MARY", .last = "WORTHINGTONS", .death = "5/1/1990"});
  Options().IncludeYearInLot = "YES";
  // With "YES" the last name is cut to 8 characters ("WORTHING"); otherwise to 10 ("WORTHINGTO").
  EXPECT_EQ(core::GetBurialLabel(*grid, r), "WORTHING, MARY");
  Options().IncludeYearInLot = "yes";  // only an upper-case Y shortens the name
  EXPECT_EQ(core::GetBurialLabel(*grid, r), "WORTHINGTO, MARY");

  struct {
    grave_rows_test::GraveRow row;
    bool burialDateShown;
    const char* year;
  } cases[] = {
      {{.typ = "B", .death = "5/1/1990", .burial = "5/4/1991"}, true, "1990"},
      {{.typ = "B", .burial = "5/4/1991"}, true, "1991"},
      {{.typ = "B", .burial = "5/4/1991"}, false, "????"},
      {{.typ = "B"}, true, "????"},
      {{.typ = "R", .death = "5/1/1990"}, true, "Rsvd"},
      {{.typ = "O", .death = "5/1/1990"}, true, ""},
  };
  // Options are shared state, set before each row is added and read.
  for (const auto& c : cases) {
    Options().ShowBurialDateCol = c.burialDateShown;
    EXPECT_EQ(core::GetBurialYear(*grid, Add(c.row)), c.year) << c.row.typ << c.row.death << c.row.burial;
  }
}

TEST(MinMaxValue, NumbersByValueTextsByCharacterCodes) {
  EXPECT_EQ(core::MinValue(9.0, 10.0), 9.0);
  EXPECT_EQ(core::MaxValue(9, 10), 10);
  // Strings compare by character codes, so "10" comes before "9".
  EXPECT_EQ(core::MinValue(std::string("9"), std::string("10")), "10");
  EXPECT_EQ(core::MaxValue("9", "10"), "9");
}

}  // namespace
