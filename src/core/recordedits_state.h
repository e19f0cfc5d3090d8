#pragma once
// The record edit in progress, the one-level undo record and the picture set
// of the burial being edited (core/recordedits, undolog).
#include <cstdint>
#include <string>
#include <vector>

#include "core/edittypes.h"

namespace core {

// The marker selected last on any map (a window keeps its own hit result
// and makes it this one after each hit); -999 places: none.
struct SelectedMarker {
  std::string SelMrkTyp, SelMrkPicname, SelMrkRefpic, SelMrkBlkid;
  int32_t SelMrkXcd = -999, SelMrkYcd = -999, SelMrkMapX = -999, SelMrkMapY = -999;
};

struct RecordEditState {
  EditInfo EditState;                     // the record edit in progress
  UndoRecord UndoSlot;                    // the last edit or undo; empty until the first
  std::vector<std::string> BurialPicSet;  // one burial's picture file names
  std::vector<std::string> LotPicSet;     // one lot's picture file names
  std::string BigPicFile;                 // the picture the big picture window shows (full path)
  SelectedMarker SelMrk;                  // the marker selected last on any map

  void reset() { *this = RecordEditState(); }
};

RecordEditState& RecordEdits();

}  // namespace core
