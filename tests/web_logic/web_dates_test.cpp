/*
 * Checks the web date helpers by their results: MarkOrDefault reads stored marks in a 24-hour or a
 * 12-hour AM/PM form and otherwise gives kNoUpdateDate, StampSeconds gives a count that orders
 * stamps, and ReadLastUpdateAnswer turns a typed answer into a stamp to store or a message.
 */
#include "web/logic/web_dates.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(WebDates, StoredMarksReadInEitherFormElseTheDefault) {
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {{"03/04/2021 05:06:07", "03/04/2021 05:06:07"},
               {"3/4/2021 5:06 PM", "03/04/2021 17:06:00"},
               {"3/4/2021 12:06:09 AM", "03/04/2021 00:06:09"},
               {"12/31/2020", "12/31/2020 00:00:00"},
               {"02/29/2020 23:59:59", "02/29/2020 23:59:59"},
               {"garbage", kNoUpdateDate},
               {"", kNoUpdateDate},
               {"13/45/2020", kNoUpdateDate},
               {"02/29/2021 10:00:00", kNoUpdateDate},
               {"03/04/2021 24:00:00", kNoUpdateDate},
               {"03/04/2021 13:00 PM", kNoUpdateDate},
               {"03/04/21 10:00:00", kNoUpdateDate},
               {"03/04/2021 10:00:00 extra", kNoUpdateDate}};
  // For example "3/4/2021 5:06 PM" reads 17:06:00 and "12:06:09 AM" reads hour 00, while Feb 29
  // 2021, hour 24, "13:00 PM", a two-digit year and trailing text all fall back to the default.
  for (const auto& c : cases) EXPECT_EQ(StampText(MarkOrDefault(c.stored)), c.read) << c.stored;
}

TEST(WebDates, SecondsOrderStampsAcrossDays) {
  const auto a = StampSeconds(*ParseWebDate("12/31/2020 23:59:59"));
  const auto b = StampSeconds(*ParseWebDate("01/01/2021 00:00:00"));
  // The last second of 2020 and the first of 2021 are one apart, so the count carries across month
  // and year.
  EXPECT_EQ(b - a, 1);
  EXPECT_LT(StampSeconds(MarkOrDefault("")), a);
}

TEST(WebDates, LastUpdateAnswers) {
  platform::LocalTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 15;
  now.hour = 10;
  now.minute = 5;
  now.second = 9;
  LastUpdateAnswer a = ReadLastUpdateAnswer(std::string(" now "), now);
  EXPECT_EQ(a.stored, "12/15/2026 10:05:09");
  a = ReadLastUpdateAnswer(std::string("13/45/2020"), now);
  EXPECT_FALSE(a.stored);
  EXPECT_EQ(a.message, "invalid date - try again");
  a = ReadLastUpdateAnswer(std::string("1/2/2020 3:04 pm"), now);
  EXPECT_EQ(a.stored, "01/02/2020 15:04:00");
  // Cancel and an empty answer change nothing, and say nothing.
  for (const std::optional<std::string>& nothing : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    a = ReadLastUpdateAnswer(nothing, now);
    EXPECT_FALSE(a.stored);
    EXPECT_EQ(a.message, "");
  }
}

}  // namespace
}  // namespace web
