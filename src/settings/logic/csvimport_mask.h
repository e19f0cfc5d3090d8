#pragma once
// The column move mask of the CSV import: which grave-table column receives
// each column of the import table. "grv-2-3-0-7": import column 2 goes to
// grave column 2, column 3 to 3, column 4 nowhere, column 5 to 7.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/colmaps.h"
#include "core/nameindex.h"
#include "core/tablegrid.h"

namespace settings {

struct ImportMaskChoice {
  std::string mask;
  bool ask = true;  // false: the mask is used without asking
};
// The mask offered for a cemetery (Options().ImportMaskSettings).
ImportMaskChoice ImportMaskFor(const std::string& cemeteryName);

// The input box's caption and prompt: the mask rules, then one line per
// grave-table column ("2.  <header row 4>  <header row 5>"), lines joined
// by CR.
inline constexpr const char* kImportMaskCaption = "Import grave move mask";
std::string ImportMaskPrompt(const core::TableGrid& graves);

// A mask checked against both tables before anything moves.
struct CheckedMask {
  // Not empty: the mask is refused, and this says why (naming the part).
  std::string refusal;
  // For import column c (index c), the grave column it goes to; 0: none.
  std::vector<int32_t> targets;
};
// The first part must read "grv" as typed (a blank before it refuses the
// mask). Each later part k is a number (leading digits, rounded; no number
// counts as 0) naming the grave column for import column k + 1: 0 or less
// skips that import column; column 1, a column past the grave table's last,
// a deleted or unsaved column and an import column the file does not have
// are refused. Two parts naming one grave column: the later wins.
CheckedMask CheckImportMask(const std::string& mask, const core::TableGrid& graves, const core::TableGrid& import,
                            bool farDale);

// The value filter of the FARDALE copy: a last character below "0" (code
// 48) or among "{|}~" and DEL (123-127) is dropped; letters of code page
// 1252 stay.
std::string TrimTrailingMark(const std::string& value);

// What CheckNewGraveRows emptied, for the closing message.
struct NewRowsCheck {
  std::vector<std::string> emptiedIds;  // burial ids, as the file had them
  int32_t ownerLinksEmptied = 0;        // GrvOid and Ownid cells emptied
};
// Rows from firstNew on came from a file: a burial id that an older row
// already has (trimmed, any case), that an earlier new row has, or that
// could not name a picture (lots::UnsafeBurialId) is emptied; the GrvOid
// and Ownid cells, which name another database's owners, are emptied.
NewRowsCheck CheckNewGraveRows(core::TableGrid& graves, int32_t firstNew, const core::GrvColumns& cols);

// CheckNewGraveRows a row at a time, for a caller that checks each new row
// while its cells are still at hand: made when the rows before firstNew
// are all there is to compare with, then given every new row once, in
// ascending order.
class NewRowsChecker {
 public:
  NewRowsChecker(const core::TableGrid& graves, int32_t firstNew, const core::GrvColumns& cols);
  void Check(core::TableGrid& graves, int32_t row);
  // What was emptied so far; the checker is done with after.
  NewRowsCheck TakeResult() { return std::move(out_); }

 private:
  core::GrvColumns cols_;
  bool haveIds_ = false;
  // Id keys of older and earlier rows (kept as copies: the cells are
  // written while it lives, and a view of a cell lasts only until its grid
  // changes), each with the row that took it.
  core::NameIndex taken_;
  std::string key_;  // scratch for a key
  NewRowsCheck out_;
};

// Fills the grave table (emptied before) with a row per import row, at the
// import row's number, through the checked mask. farDale: every value goes
// through TrimTrailingMark, the Vet cell joins the Lot cell, Typ becomes
// "B" and a Grave of "NORTH", "EAST", "WEST", "SOUTH" becomes 1 to 4.
// spare: cells of rows taken out of the grave table before; each new row
// (written straight into the grid's text) takes one away. check: given each row the
// mask writes as soon as it is written.
void ApplyImportMask(const CheckedMask& mask, const core::TableGrid& import, core::TableGrid& graves,
                     const core::GrvColumns& cols, bool farDale,
                     std::vector<std::vector<std::string>>* spare = nullptr, NewRowsChecker* check = nullptr);

// The closing message's lines about the emptied cells (none when nothing
// was emptied); at most 20 ids are named.
std::vector<std::string> NewRowsNotes(const NewRowsCheck& check);

}  // namespace settings
