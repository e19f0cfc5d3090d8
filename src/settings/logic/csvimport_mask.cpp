/*
 * Checks a column move mask against the grave and import tables, copies the import rows into the
 * grave table through it, and clears owner links and clashing burial ids in the rows that arrive.
 * ImportMaskFor picks the mask to offer and ImportMaskPrompt builds the input box's text.
 * CheckImportMask turns the typed mask into one grave target per import column. ApplyImportMask
 * writes the rows through those targets and passes each one to a NewRowsChecker, and NewRowsNotes
 * turns the checker's result into lines of the closing message. The checker has to be built before
 * any new row is written, because its constructor collects the ids of the rows before firstNew.
 */
#include "settings/logic/csvimport_mask.h"

#include <deque>
#include <string_view>

#include "core/numbers.h"
#include "core/options_state.h"
#include "lots/logic/field_checks.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace settings {

namespace {

// Column 0 and any negative index count as outside, so a GrvColumns member left at 0 means the
// column is absent.
bool Inside(const core::TableGrid& g, int32_t col) { return col > 0 && col < g.Cols(); }

std::string NamingPart(size_t k, const std::string& part) {
  return "(part " + std::to_string(k) + " of the mask: \"" + part + "\")";
}

}  // namespace

// The first setting that matches wins. With anyCase, both names are compared in upper case. When
// no setting matches, the default mask is offered and the user is always asked.
ImportMaskChoice ImportMaskFor(const std::string& cemeteryName) {
  const core::OptionsState& o = core::Options();
  for (const core::OptionsState::ImportMaskSetting& s : o.ImportMaskSettings) {
    const bool match = s.anyCase ? platform::UpperCase(cemeteryName) == platform::UpperCase(s.cemetery)
                                 : cemeteryName == s.cemetery;
    if (match) return {s.mask, s.ask};
  }
  return {o.DefaultImportMask, true};
}

std::string ImportMaskPrompt(const core::TableGrid& graves) {
  std::vector<std::string> lines = {"First field is table to move to",
                                    "position = from column",
                                    "1st position after table is col 2",
                                    "value = to column (If 0 no move is done)",
                                    "1 is not valid",
                                    "Modify if desired and enter",
                                    "Clear to spaces to stop here",
                                    "",
                                    "MOVE TO COLS:"};
  // Header rows 4 and 5 are read, so a table without them lists no columns. The list starts at 2
  // because column 1 cannot be a target.
  if (graves.Rows() > 5)
    for (int32_t c = 2; c < graves.Cols(); ++c)
      lines.push_back(std::to_string(c) + ".  " + platform::Trim(graves.Text(4, c)) + "  " +
                      platform::Trim(graves.Text(5, c)));
  return platform::CrLines(lines);
}

CheckedMask CheckImportMask(const std::string& mask, const core::TableGrid& graves, const core::TableGrid& import,
                            bool farDale) {
  CheckedMask out;
  // The table is tested as typed; the numbers after it are read from the
  // trimmed mask, so blanks after the last one do no harm.
  const std::string table = platform::Split(mask, '-').front();
  if (table != "grv") {
    out.refusal = "invalid csv file: " + table;
    return out;
  }
  const std::vector<std::string> parts = platform::Split(platform::Trim(mask), '-');
  const int32_t lastGrave = graves.Cols() - 1;
  const int32_t lastImport = import.Cols() - 1;
  // There is one slot per import column, and targets[k + 1] is written for part k. The check at
  // the import-column test keeps k + 1 below import.Cols(), so the write stays inside the vector.
  // For "grv-2-3-0-7", part 1 gives targets[2]=2, part 2 gives targets[3]=3, part 3 is skipped and
  // part 4 gives targets[5]=7.
  out.targets.assign(static_cast<size_t>(std::max(import.Cols(), 0)), 0);
  bool moves = false;
  for (size_t k = 1; k < parts.size(); ++k) {
    const int32_t d = core::RoundHalfEven32(core::Val(parts[k]));
    // A part with no number reads as 0 and lands here, so it neither moves a column nor refuses
    // the mask.
    if (d <= 0) continue;
    std::string why;
    if (d == 1) {
      why = farDale ? "destination column of 1 not allowed" : "detination column of 1 not allowed";
    } else if (d > lastGrave) {
      why = "destination column of" + std::to_string(d) + " is too big";
    } else if (core::GetColType(graves, d) == "x" || core::GetColWidth(graves, d) <= 0) {
      why = "destination column of " + std::to_string(d) + " is not saved in the grave table";
    } else if (static_cast<int64_t>(k) + 1 > lastImport) {
      why = "import column " + std::to_string(k + 1) + " is not in the file (it has " +
            std::to_string(std::max(lastImport - 1, 0)) + " columns)";
    }
    if (!why.empty()) {
      out.refusal = platform::CrLines({why, NamingPart(k, parts[k])});
      return out;
    }
    out.targets[k + 1] = d;
    moves = true;
  }
  // The targets are filled by now but all zero, and the refusal alone stops the caller.
  if (!moves) out.refusal = "The mask moves no column: " + mask;
  return out;
}

// At most one character is dropped per call, so "AB.." becomes "AB." and an empty value comes back
// as it is. "0" (code 48) is the lowest character that is kept.
std::string TrimTrailingMark(const std::string& value) {
  if (value.empty()) return value;
  const unsigned char last = static_cast<unsigned char>(value.back());
  if (last < 48 || (last >= 123 && last <= 127)) return value.substr(0, value.size() - 1);
  return value;
}

void ApplyImportMask(const CheckedMask& mask, const core::TableGrid& import, core::TableGrid& graves,
                     const core::GrvColumns& cols, bool farDale, std::vector<std::vector<std::string>>* spare,
                     NewRowsChecker* check) {
  const int32_t rows = import.Rows();
  // With no record rows, nothing is written and the grave table is not marked changed.
  if (rows <= core::kFirstRecordRow) return;
  const int32_t gCols = graves.Cols();
  const int32_t iCols = import.Cols();
  graves.ReserveRows(rows);
  // For each grave column the import column whose value it gets; kEmptied:
  // no part of the mask fills it; kKept: nothing writes it (column 0 of an
  // import table without columns). Two parts naming one column: the later
  // wins.
  constexpr int32_t kEmptied = -1, kKept = -2;
  std::vector<int32_t> from(static_cast<size_t>(std::max(gCols, 0)), kEmptied);
  if (gCols > 0) from[0] = iCols > 0 ? 0 : kKept;
  if (gCols > 1 && iCols > 1) from[1] = 1;
  // Mask slots past the import table's last column are ignored, so from never names a column the
  // import table lacks.
  const size_t width = std::min(mask.targets.size(), static_cast<size_t>(std::max(iCols, 0)));
  std::vector<uint8_t> masked(static_cast<size_t>(std::max(gCols, 0)), 0);
  // Columns 0 and 1 keep their fixed sources. The mask's slots 0 and 1 are never read, so a mask
  // cannot move import column 1.
  for (size_t c = 2; c < width; ++c) {
    const int32_t d = mask.targets[c];
    if (d <= 0 || d >= gCols) continue;
    from[static_cast<size_t>(d)] = static_cast<int32_t>(c);
    masked[static_cast<size_t>(d)] = 1;
  }
  // The value a grave cell gets; the FARDALE copy trims the mask's values
  // (each column's own copy: a new row takes them all at once).
  std::vector<std::string> trimmed(farDale ? static_cast<size_t>(std::max(gCols, 0)) : 0);
  // For a masked column under FARDALE, the view points into trimmed[c]. It stays valid until the
  // same column's value is asked for again on the next row.
  auto value = [&](int32_t r, int32_t c) -> std::string_view {
    const std::string_view v = import.Text(r, from[static_cast<size_t>(c)]);
    if (!farDale || !masked[static_cast<size_t>(c)]) return v;
    std::string& t = trimmed[static_cast<size_t>(c)];
    t = TrimTrailingMark(std::string(v));
    return t;
  };
  std::vector<std::string_view> cells(static_cast<size_t>(std::max(gCols, 0)));
  // Each import row r lands at grave row r. Rows the grave table already has are overwritten cell
  // by cell, and the rest are appended.
  for (int32_t r = core::kFirstRecordRow; r < rows; ++r) {
    if (r < graves.Rows()) {
      for (int32_t c = 0; c < gCols; ++c) {
        const int32_t f = from[static_cast<size_t>(c)];
        if (f == kKept) continue;
        graves.SetText(r, c, f == kEmptied ? std::string_view() : value(r, c));
      }
    } else {
      // Column 0 of an import table without columns keeps what a new row
      // has: nothing.
      for (int32_t c = 0; c < gCols; ++c) {
        const int32_t f = from[static_cast<size_t>(c)];
        // A negative source, emptied or kept, gives an empty cell on a new row.
        cells[static_cast<size_t>(c)] = f < 0 ? std::string_view() : value(r, c);
      }
      graves.AppendRowTexts(cells.data(), gCols, core::TableGrid::kDefaultRowHeight);
      // Its text goes straight into the grid's buffer; a spare row still
      // counts as taken by it, so the caller is left the ones not needed.
      if (spare && !spare->empty()) spare->pop_back();
    }
    // This runs after the mask has written the row. With Lot "12" and Vet "A", the Lot cell
    // becomes "12A".
    if (farDale) {
      if (Inside(graves, cols.Lot) && Inside(graves, cols.Vet))
        graves.SetText(r, cols.Lot, graves.Text(r, cols.Lot) + graves.Text(r, cols.Vet));
      if (Inside(graves, cols.Typ)) graves.SetText(r, cols.Typ, "B");
      if (Inside(graves, cols.Grave)) {
        const std::string_view grave = graves.Text(r, cols.Grave);
        // Any other Grave value, in another case or spelling, is left as it stands.
        const char* to = grave == "NORTH" ? "1" : grave == "EAST" ? "2" : grave == "WEST" ? "3" : grave == "SOUTH" ? "4" : nullptr;
        if (to) graves.SetText(r, cols.Grave, to);
      }
    }
    // While the row's cells are still at hand.
    if (check) check->Check(graves, r);
  }
  core::MarkTableChanged(graves);
}

namespace {

// Ids compare trimmed and in upper case, as picture sets are found: the id
// itself, or its upper case put in scratch.
std::string_view IdKey(std::string_view id, std::string& scratch) {
  // A copy is made only when the id holds a lower-case ASCII letter or a byte of 0x80 or above.
  // Otherwise the view of the id itself is the key. A key made in scratch lasts until the next
  // call that uses the same scratch.
  for (const char c : id)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return scratch = platform::UpperCase(std::string(id));
  return id;
}

}  // namespace

NewRowsChecker::NewRowsChecker(const core::TableGrid& graves, int32_t firstNew, const core::GrvColumns& cols)
    : cols_(cols), haveIds_(Inside(graves, cols.BurialId)) {
  // Without a burial id column, no ids are tracked, and Check only empties the owner links.
  if (!haveIds_) return;
  const int32_t rows = graves.Rows();
  taken_.Reserve(static_cast<size_t>(std::max(rows - core::kFirstRecordRow, 0)));
  // Only rows before firstNew are collected, and never past the table's end. The new rows join
  // taken_ one at a time as Check sees them.
  for (int32_t r = core::kFirstRecordRow; r < std::min(firstNew, rows); ++r) {
    const std::string_view id = platform::TrimView(graves.Text(r, cols.BurialId));
    if (!id.empty()) taken_.Add(IdKey(id, key_), r);
  }
}

void NewRowsChecker::Check(core::TableGrid& graves, int32_t r) {
  // Each non-blank link cell counts once, so a row with both GrvOid and Ownid set adds 2.
  for (int32_t link : {cols_.GrvOid, cols_.Ownid}) {
    if (!Inside(graves, link)) continue;
    if (platform::TrimView(graves.Text(r, link)).empty()) continue;
    graves.SetText(r, link, "");
    ++out_.ownerLinksEmptied;
  }
  if (!haveIds_) return;
  const std::string_view cell = graves.Text(r, cols_.BurialId);
  const std::string_view id = platform::TrimView(cell);
  if (id.empty()) return;
  // An id not allowed is not taken; one taken before stays with its row.
  if (lots::UnsafeBurialId(id) || !taken_.Add(IdKey(id, key_), r)) {
    // The id is copied before SetText, because id is a view of the cell that is about to be
    // overwritten.
    out_.emptiedIds.emplace_back(id);
    graves.SetText(r, cols_.BurialId, "");
    return;
  }
  // An accepted id that had blanks around it is stored trimmed. It is copied first because the
  // view points into the cell being written.
  if (id.size() != cell.size()) graves.SetText(r, cols_.BurialId, std::string(id));
}

NewRowsCheck CheckNewGraveRows(core::TableGrid& graves, int32_t firstNew, const core::GrvColumns& cols) {
  NewRowsChecker check(graves, firstNew, cols);
  // Rows below the first record row are never checked, even when firstNew is lower.
  for (int32_t r = std::max(firstNew, core::kFirstRecordRow); r < graves.Rows(); ++r) check.Check(graves, r);
  return check.TakeResult();
}

std::vector<std::string> NewRowsNotes(const NewRowsCheck& check) {
  std::vector<std::string> lines;
  if (!check.emptiedIds.empty()) {
    constexpr size_t kNamed = 20;
    // With 23 emptied ids, the first 20 are named, followed by " and 3 more".
    std::vector<std::string> named(check.emptiedIds.begin(),
                                   check.emptiedIds.begin() + static_cast<std::ptrdiff_t>(std::min(kNamed, check.emptiedIds.size())));
    std::string list = platform::Join(named, ", ");
    if (check.emptiedIds.size() > kNamed) list += " and " + std::to_string(check.emptiedIds.size() - kNamed) + " more";
    const bool one = check.emptiedIds.size() == 1;
    lines.push_back(std::to_string(check.emptiedIds.size()) + (one ? " burial id was" : " burial ids were") +
                    " already in use, repeated or not allowed and left empty: " + list);
  }
  if (check.ownerLinksEmptied > 0)
    lines.push_back(std::to_string(check.ownerLinksEmptied) + (check.ownerLinksEmptied == 1 ? " owner link" : " owner links") +
                    " (GrvOid, Ownid) naming another database's owners left empty.");
  return lines;
}

}  // namespace settings
