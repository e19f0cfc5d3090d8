#pragma once
// The record edit in progress, the one-level undo record and the picture set
// of the burial being edited (core/recordedits, undolog).
#include <string>
#include <vector>

#include "core/edittypes.h"

namespace core {

struct RecordEditState {
  EditInfo EditState;                     // the record edit in progress
  UndoRecord UndoSlot;                    // the last edit or undo; empty until the first
  std::vector<std::string> BurialPicSet;  // one burial's picture file names
  std::vector<std::string> LotPicSet;     // one lot's picture file names
  std::string BigPicFile;                 // the picture the big picture window shows (full path)
  // The user has been told that a lot comment keeps no double quote.
  bool CommentQuoteTold = false;

  void reset() { *this = RecordEditState(); }
};

RecordEditState& RecordEdits();

}  // namespace core
