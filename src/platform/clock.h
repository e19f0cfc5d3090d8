#pragma once
// One injectable clock for every stamp the program writes (busy file, lot
// update stamps, change log, the year pivot of dates), so tests can set time.
#include <memory>

namespace platform {

struct LocalTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The system's local time.
class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
};

// A clock a test sets and moves.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime t) : t_(t) {}
  LocalTime Now() const override { return t_; }
  void Set(LocalTime t) { t_ = t; }
  void AdvanceSeconds(double s);

 private:
  LocalTime t_;
};

const Clock& GetClock();
// Installs a clock; nullptr restores the system clock. Returns the clock it replaced.
std::unique_ptr<Clock> SetClock(std::unique_ptr<Clock> clock);

// Days since 1899-12-30 with the time of day as the fraction (the classic date serial).
double DateSerial(const LocalTime& t);
LocalTime FromDateSerial(double serial);
double SecondsSinceMidnight(const LocalTime& t);

}  // namespace platform
