/*
 * Parses, formats and compares the "mm/dd/yyyy hh:mm:ss" local-time stamps of the web build, and
 * reads the user's answer to the last-update prompt. ParseWebDate moves one cursor through the
 * trimmed, upper-cased text with Number and Skip, fills a LocalTime field by field, and gives
 * nullopt at the first mismatch. StampText writes the fixed form back, so an accepted answer is
 * stored in that form. StampSeconds turns a stamp into one integer for comparing, and
 * MarkOrDefault falls back to kNoUpdateDate when the stored mark does not parse.
 */
#include "web/logic/web_dates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/prompts.h"
#include "platform/text.h"

namespace web {

namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; ParseWebDate range-checks the month before calling. A year divisible by 100
  // is a leap year only if it is also divisible by 400, so 2/29/1900 is refused and 2/29/2000 is
  // accepted.
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Digits from at, 1 to maxLen of them; -1 when none.
int Number(const std::string& s, size_t& at, size_t maxLen) {
  size_t n = 0;
  int v = 0;
  while (at < s.size() && n < maxLen && std::isdigit(static_cast<unsigned char>(s[at]))) {
    v = v * 10 + (s[at] - '0');
    ++at;
    ++n;
  }
  // maxLen caps the digits taken: "123" with maxLen 2 gives 12 and leaves at on the '3'.
  return n == 0 ? -1 : v;
}

bool Skip(const std::string& s, size_t& at, char c) {
  if (at < s.size() && s[at] == c) {
    ++at;
    return true;
  }
  return false;
}

}  // namespace

std::optional<platform::LocalTime> ParseWebDate(const std::string& text) {
  // Trimming allows spaces around the text, and upper-casing lets "am" and "pm" match.
  const std::string s = platform::UpperCase(platform::Trim(text));
  size_t at = 0;
  platform::LocalTime t;
  t.month = Number(s, at, 2);
  if (t.month < 0 || !Skip(s, at, '/')) return std::nullopt;
  t.day = Number(s, at, 2);
  if (t.day < 0 || !Skip(s, at, '/')) return std::nullopt;
  const size_t yearAt = at;
  t.year = Number(s, at, 4);
  // Month and day may have one or two digits, but the year needs exactly four, so "1/2/99" is
  // refused.
  if (t.year < 0 || at - yearAt != 4) return std::nullopt;
  // The month is range-checked before DaysInMonth indexes its table, and short-circuiting keeps
  // that order.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.year < 100)
    return std::nullopt;
  t.hour = t.minute = t.second = 0;
  // A date alone is midnight.
  if (at == s.size()) return t;
  if (!Skip(s, at, ' ')) return std::nullopt;
  // Any number of spaces may separate the date from the time.
  while (Skip(s, at, ' ')) {
  }
  t.hour = Number(s, at, 2);
  if (t.hour < 0 || !Skip(s, at, ':')) return std::nullopt;
  const size_t minuteAt = at;
  t.minute = Number(s, at, 2);
  if (t.minute < 0 || at - minuteAt != 2) return std::nullopt;
  if (Skip(s, at, ':')) {
    const size_t secondAt = at;
    t.second = Number(s, at, 2);
    if (t.second < 0 || at - secondAt != 2) return std::nullopt;
  }
  // Without a seconds part, second keeps the 0 set above.
  if (t.minute > 59 || t.second > 59) return std::nullopt;
  while (Skip(s, at, ' ')) {
  }
  const std::string rest = s.substr(at);
  if (rest == "AM" || rest == "PM") {
    if (t.hour < 1 || t.hour > 12) return std::nullopt;
    // 12 AM becomes hour 0, 12 PM becomes 12, and 1 PM becomes 13.
    t.hour = t.hour % 12 + (rest == "PM" ? 12 : 0);
  } else if (!rest.empty() || t.hour > 23) {
    return std::nullopt;
  }
  return t;
}

std::string StampText(const platform::LocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                t.second);
  return buf;
}

std::int64_t StampSeconds(const platform::LocalTime& t) {
  platform::LocalTime midnight = t;
  // Clearing the time makes DateSerial count whole days only; the time is then added as exact
  // seconds. For example, 13:00:05 adds 46805 to days * 86400.
  midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
  const std::int64_t days = std::llround(platform::DateSerial(midnight));
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

platform::LocalTime MarkOrDefault(const std::string& stored) {
  if (std::optional<platform::LocalTime> t = ParseWebDate(stored)) return *t;
  // kNoUpdateDate is a valid stamp, so this second parse always succeeds.
  return *ParseWebDate(kNoUpdateDate);
}

LastUpdateAnswer ReadLastUpdateAnswer(const std::optional<std::string>& answer, const platform::LocalTime& now) {
  LastUpdateAnswer r;
  // On Cancel or a blank answer, both stored and message stay empty, so nothing changes.
  if (!answer) return r;
  const std::string a = platform::Trim(*answer);
  if (a.empty()) return r;
  if (platform::UpperCase(a) == "NOW") {
    r.stored = StampText(now);
    return r;
  }
  // A valid answer is stored in normalized form, so "3/4/2021 1:05 pm" becomes "03/04/2021
  // 13:05:00".
  if (std::optional<platform::LocalTime> t = ParseWebDate(a))
    r.stored = StampText(*t);
  else
    r.message = "invalid date - try again";
  return r;
}

std::string LastUpdatePrompt() {
  return platform::CrLines({"            --- CHANGE LAST UPDATE DATE---", "",
                            "The date shown is the date & time of the last update.",
                            "When building the web directory only pictures and lots ",
                            "updated after that time will be generated if you also.",
                            "uncheck the total build option.", "",
                            "You may change it using any of the following formats",
                            "     mm/dd/yyyy hh:mm:ss    ",
                            "     mm/dd/yyyy (Time will be st to midnite)",
                            "     NOW     (Sets to the current time)"});
}

}  // namespace web
