#include "settings/logic/csvimport_mask.h"

#include <deque>
#include <string_view>
#include <unordered_set>

#include "core/numbers.h"
#include "core/options_state.h"
#include "lots/logic/field_checks.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace settings {

namespace {

bool Inside(const core::TableGrid& g, int32_t col) { return col > 0 && col < g.Cols(); }

std::string NamingPart(size_t k, const std::string& part) {
  return "(part " + std::to_string(k) + " of the mask: \"" + part + "\")";
}

}  // namespace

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
  out.targets.assign(static_cast<size_t>(std::max(import.Cols(), 0)), 0);
  bool moves = false;
  for (size_t k = 1; k < parts.size(); ++k) {
    const int32_t d = core::RoundHalfEven32(core::Val(parts[k]));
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
  if (!moves) out.refusal = "The mask moves no column: " + mask;
  return out;
}

std::string TrimTrailingMark(const std::string& value) {
  if (value.empty()) return value;
  const unsigned char last = static_cast<unsigned char>(value.back());
  if (last < 48 || (last >= 123 && last <= 127)) return value.substr(0, value.size() - 1);
  return value;
}

void ApplyImportMask(const CheckedMask& mask, const core::TableGrid& import, core::TableGrid& graves,
                     const core::GrvColumns& cols, bool farDale, std::vector<std::vector<std::string>>* spare) {
  const int32_t rows = import.Rows();
  if (rows <= core::kFirstRecordRow) return;
  const int32_t gCols = graves.Cols();
  graves.ReserveRows(rows);
  // New rows as SetRows makes them; every cell is written below.
  while (graves.Rows() < rows) {
    if (!spare || spare->empty()) {
      graves.SetRows(rows);
      break;
    }
    std::vector<std::string> cells = std::move(spare->back());
    spare->pop_back();
    cells.resize(static_cast<size_t>(gCols));
    graves.AppendRow(std::move(cells), core::TableGrid::kDefaultRowHeight);
  }
  const size_t width = std::min(mask.targets.size(), static_cast<size_t>(import.Cols()));
  // Columns no part of the mask fills are emptied; the others are written
  // over below (column 1 too, when the import row has it).
  std::vector<int32_t> untouched;
  {
    std::vector<uint8_t> filled(static_cast<size_t>(std::max(gCols, 0)), 0);
    for (size_t c = 2; c < width; ++c)
      if (mask.targets[c] > 0 && mask.targets[c] < gCols) filled[static_cast<size_t>(mask.targets[c])] = 1;
    for (int32_t c = 1; c < gCols; ++c)
      if (!filled[static_cast<size_t>(c)]) untouched.push_back(c);
  }
  for (int32_t r = core::kFirstRecordRow; r < rows; ++r) {
    for (const int32_t c : untouched) graves.SetText(r, c, "");
    if (gCols > 0 && import.Cols() > 0) graves.SetText(r, 0, import.Text(r, 0));
    if (gCols > 1 && import.Cols() > 1) graves.SetText(r, 1, import.Text(r, 1));
    for (size_t c = 2; c < width; ++c) {
      const int32_t d = mask.targets[c];
      if (d <= 0 || d >= gCols) continue;
      const int32_t sc = static_cast<int32_t>(c);
      if (farDale) graves.SetText(r, d, TrimTrailingMark(import.Text(r, sc)));
      else graves.SetText(r, d, import.Text(r, sc));
    }
    if (!farDale) continue;
    if (Inside(graves, cols.Lot) && Inside(graves, cols.Vet))
      graves.SetText(r, cols.Lot, graves.Text(r, cols.Lot) + graves.Text(r, cols.Vet));
    if (Inside(graves, cols.Typ)) graves.SetText(r, cols.Typ, "B");
    if (Inside(graves, cols.Grave)) {
      const std::string_view grave = graves.Text(r, cols.Grave);
      const char* to = grave == "NORTH" ? "1" : grave == "EAST" ? "2" : grave == "WEST" ? "3" : grave == "SOUTH" ? "4" : nullptr;
      if (to) graves.SetText(r, cols.Grave, to);
    }
  }
  core::MarkTableChanged(graves);
}

NewRowsCheck CheckNewGraveRows(core::TableGrid& graves, int32_t firstNew, const core::GrvColumns& cols) {
  NewRowsCheck out;
  const int32_t rows = graves.Rows();
  const bool haveIds = Inside(graves, cols.BurialId);
  // Ids compare trimmed and in upper case, as picture sets are found. The
  // set keeps its own copies: the cells are written while it lives, and a
  // view of a cell lasts only until its grid changes.
  auto key = [](std::string_view id) {
    for (const char c : id)
      if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
        return platform::UpperCase(std::string(id));
    return std::string(id);
  };
  auto trimmed = [](std::string_view v) {
    const size_t b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return std::string_view();
    return v.substr(b, v.find_last_not_of(' ') - b + 1);
  };
  std::unordered_set<std::string> taken;
  if (haveIds) {
    taken.reserve(static_cast<size_t>(std::max(rows - core::kFirstRecordRow, 0)));
    for (int32_t r = core::kFirstRecordRow; r < std::min(firstNew, rows); ++r) {
      const std::string_view id = trimmed(graves.Text(r, cols.BurialId));
      if (!id.empty()) taken.insert(key(id));
    }
  }
  for (int32_t r = std::max(firstNew, core::kFirstRecordRow); r < rows; ++r) {
    for (int32_t link : {cols.GrvOid, cols.Ownid}) {
      if (!Inside(graves, link)) continue;
      if (trimmed(graves.Text(r, link)).empty()) continue;
      graves.SetText(r, link, "");
      ++out.ownerLinksEmptied;
    }
    if (!haveIds) continue;
    const std::string_view cell = graves.Text(r, cols.BurialId);
    const std::string_view id = trimmed(cell);
    if (id.empty()) continue;
    if (lots::UnsafeBurialId(id) || taken.count(key(id))) {
      out.emptiedIds.emplace_back(id);
      graves.SetText(r, cols.BurialId, "");
      continue;
    }
    std::string k = key(id);
    if (id.size() != cell.size()) graves.SetText(r, cols.BurialId, std::string(id));
    taken.insert(std::move(k));
  }
  return out;
}

std::vector<std::string> NewRowsNotes(const NewRowsCheck& check) {
  std::vector<std::string> lines;
  if (!check.emptiedIds.empty()) {
    constexpr size_t kNamed = 20;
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
