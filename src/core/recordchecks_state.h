#pragma once
// Grave ranges and record checks: the last range expanded, which record
// errors are looked for and the errors found last (core/graveranges,
// recordchecks).
#include <string>

namespace core {

struct RecordCheckState {
  // The last ExpandGraveRange: a grave list or the bad range text. Callers
  // read it right after their own expansion.
  std::string GraveList;
  std::string RangeFirst, RangeLast;      // the bounds of the last ParseRangePart
  // Which record errors are looked for: -1 on, 0 off; all off at start.
  int ErrChkBadGraveId = 0, ErrChkBadLotId = 0, ErrChkBadDate = 0, ErrChkGraveOverfull = 0,
      ErrChkDupRecord = 0, ErrChkMultiOwner = 0;
  std::string RcdErrText;                 // error of the last CheckBurialRcd, "" when it passed
  std::string GraveIdErrText;             // error of the last CheckGraveId, "" when it passed

  void reset() { *this = RecordCheckState(); }
};

RecordCheckState& RecordChecks();

}  // namespace core
