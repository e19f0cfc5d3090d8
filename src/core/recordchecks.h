#pragma once
// Checks of one grave-table row: dates, names, the lot, the grave id against
// the lot's layout, and conflicts with the other rows of its lot (the same
// person twice, two owners of a grave, more than three burials or
// reservations in a grave). Each kind of error is looked for only while its
// switch in RecordChecks() (ErrChk...) is on; the names are always checked.
// The result is left in RcdErrText (the last failing check wins).
#include <cstdint>
#include <string>

#include "core/tablegrid.h"

namespace core {

// While one lives, CheckGraveConflicts expands the rows of a lot once and
// reuses them for the next rows of the same lot, so checking every row of a
// lot walks it once, not once per row. The grid, the burial lists and the
// structure must not change while it lives (a change of the grid is noticed
// and the lot expanded again). Scopes nest.
struct LotKeys;
class LotCheckScope {
 public:
  LotCheckScope();
  ~LotCheckScope();
  LotCheckScope(const LotCheckScope&) = delete;
  LotCheckScope& operator=(const LotCheckScope&) = delete;

 private:
  LotKeys* keys_;
  LotKeys* outer_;
};

// CheckGraveId's answers.
inline constexpr int32_t kGraveIdOk = 0;
inline constexpr int32_t kGraveNotInLayout = 100;
inline constexpr int32_t kGraveIdBad = 104;

// Sets all six switches to the value (-1 on, 0 off).
void SetRecordChecks(int value);

// Checks one row of the grave table and sets RcdErrText ("" when it passed).
void CheckBurialRcd(const TableGrid& grid, int32_t row);

// Checks a grave id or range typed for a lot and a record type; sets
// GraveIdErrText. 0 when fine (or the switch is off), kGraveNotInLayout when
// its first or last grave is not in the lot's layout, kGraveIdBad otherwise.
int32_t CheckGraveId(const std::string& grave, int32_t lotRow, const std::string& type);

// The conflicts of one row with the rows of its lot's burial list (the row
// itself included); sets RcdErrText when it finds one.
void CheckGraveConflicts(const TableGrid& grid, int32_t lotRow, int32_t row);

}  // namespace core
