/*
 * Holds one process-wide clock that can be replaced at run time, and converts local times to and
 * from date serials, which are day counts from 1899-12-30 worked out over 400-year cycles.
 */
#include "clock.h"

#include <QDateTime>
#include <cmath>

namespace platform {
namespace {
std::unique_ptr<Clock>& Installed() {
  static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
  return clock;
}

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  // Counting years from March puts the leap day last, so January and February belong to the year
  // before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Example: 1970-01-01 gives y=1969, era 4, yoe 369, doy 306, doe 135080; 584388+135080-719468 is
  // 0, plus 25569.
  return era * 146097 + long(doe) - 719468 + 25569;  // 25569 = days 1899-12-30 .. 1970-01-01
}
}  // namespace

LocalTime SystemClock::Now() const {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

// Going through the serial lets the date roll over: 23:59:30 advanced 60 seconds becomes 00:00:30
// of the next day.
void FixedClock::AdvanceSeconds(double s) { t_ = FromDateSerial(DateSerial(t_) + s / 86400.0); }

const Clock& GetClock() { return *Installed(); }

std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock> clock) {
  auto old = std::move(Installed());
  Installed() = clock ? std::move(clock) : std::make_unique<SystemClock>();
  return old;
}

double SecondsSinceMidnight(const LocalTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

double DateSerial(const LocalTime& t) {
  return double(DaysFromCivil(t.year, t.month, t.day)) + SecondsSinceMidnight(t) / 86400.0;
}

LocalTime FromDateSerial(double serial) {
  double days = std::floor(serial);
  long ms = std::lround((serial - days) * 86400000.0);
  // A fraction just under one can round to a whole day of milliseconds; that day is carried over
  // so the hour never reads 24.
  if (ms >= 86400000) { days += 1; ms -= 86400000; }
  // civil from days (inverse of DaysFromCivil)
  long z = long(days) - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int y = int(yoe) + int(era) * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
  LocalTime t;
  t.year = y; t.month = m; t.day = d;
  t.hour = int(ms / 3600000); ms %= 3600000;
  t.minute = int(ms / 60000); ms %= 60000;
  t.second = int(ms / 1000);
  t.millisecond = int(ms % 1000);
  return t;
}

}  // namespace platform
