/*
 * Validates and rewrites the values of one edited record before they are stored. CheckFields walks
 * the form's boxed columns and copies each value into the shared EditState.CheckValue. It then
 * runs the forbidden-character check and the column's own check, and writes CheckValue back into
 * NewValues; the first non-empty CheckMessage stops the walk. When every column passes, the grave
 * value is upper-cased up to its slash and checked against the lot's layout. The single-column
 * checks talk only through CheckValue and CheckMessage, so CheckValue must be set before each is
 * called.
 */
#include "lots/logic/field_checks.h"

#include <algorithm>

#include "core/burials.h"
#include "core/graveranges.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "core/recordedits_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/text.h"

namespace lots {
namespace {

// Every check reads and writes this one shared state, so a check sees whatever CheckValue and
// CheckMessage the previous step left.
core::EditInfo& Edit() { return core::RecordEdits().EditState; }

std::string Upper(const std::string& s) { return platform::UpperCase(s); }

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// An empty value only sets the message and stays empty. Otherwise the first character is
// upper-cased and the cut keeps at most kNameMaxChars characters before the trim: "smith" becomes
// "Smith".
void CapitaliseName(const char* emptyMessage) {
  core::EditInfo& e = Edit();
  if (e.CheckValue.empty()) {
    e.CheckMessage = emptyMessage;
    return;
  }
  const std::string first = Upper(e.CheckValue.substr(0, 1));
  e.CheckValue = platform::Trim(first + e.CheckValue.substr(1, kNameMaxChars - 1));
}

// Column 0 or an index outside the edit arrays gives "", so a column the table does not have reads
// as empty.
std::string ValueOf(const std::array<std::string, core::kEditColumns>& v, int32_t col) {
  return col > 0 && col < core::kEditColumns ? v[col] : std::string();
}

// Only the first character changes: "main st" becomes "Main st".
void UpperFirst(std::string& value) {
  if (!value.empty()) value = Upper(value.substr(0, 1)) + value.substr(1);
}

}  // namespace

// The characters a burial id may not hold: it becomes part of the picture
// names "OBT" + id + "(n).jpg", and a pattern character or a parenthesis
// would reach another burial's pictures.
bool UnsafeBurialId(std::string_view id) {
  // The one check every picture name made of an id passes.
  return !core::PictureIdOk(std::string(id));
}


// The tests do not stop early and each overwrites the message, so with several bad characters the
// last test that matches decides the text. A message set before is never cleared here.
void CheckForbiddenChars() {
  core::EditInfo& e = Edit();
  if (e.CheckValue.find('_') != std::string::npos)
    e.CheckMessage = "Underscore char not allowed in any field\"";
  if (e.CheckValue.find('|') != std::string::npos)
    e.CheckMessage = "| char not allowed in any field\"";
  // The table files cannot hold a double quote: the save would drop it.
  if (e.CheckValue.find('"') != std::string::npos)
    e.CheckMessage = "Double quote char not allowed in any field";
}

void CheckLotField() {
  core::EditInfo& e = Edit();
  // After the upper-casing, a lower-case id reaches the lookup the same as its stored form.
  e.CheckValue = Upper(e.CheckValue);
  // An empty id would find the first lot and move the record there.
  const int32_t row = e.CheckValue.empty() ? 0 : core::FindStrucRcd(e.CheckValue, "lot");
  const auto& ids = core::StructureModel().StrucIds;
  // On a hit the typed spelling is replaced by the id as the structure stores it, so every
  // accepted spelling of a lot is saved the same way.
  if (row > 0 && static_cast<size_t>(row) < ids.size())
    e.CheckValue = ids[row];
  else
    e.CheckMessage = "Lot id: " + e.CheckValue + " is invalid";
}

void CheckTypeField() {
  core::EditInfo& e = Edit();
  // Only the first non-blank character is kept: " bx" becomes "B".
  e.CheckValue = Upper(platform::Trim(e.CheckValue).substr(0, 1));
  // The empty test must come first: find of an empty string in "BOCR" returns 0, so an empty type
  // would pass the letter test.
  if (e.CheckValue.empty())
    e.CheckMessage = "Type must be entered";
  else if (std::string("BOCR").find(e.CheckValue) == std::string::npos)
    e.CheckMessage = "Type must be B, O, C or R";
}

void CheckFirstName() { CapitaliseName("First name field can not be empty"); }
void CheckLastName() { CapitaliseName("Last name field can not be empty"); }

void CheckDateField() {
  core::EditInfo& e = Edit();
  // An empty date is allowed and gets no message.
  if (e.CheckValue.empty()) return;
  bool good = std::string("0123456789?").find(e.CheckValue[0]) != std::string::npos;
  if (good) {
    // A normalised value that comes back empty is accepted; otherwise its compare form must be a
    // valid date.
    e.CheckValue = core::NormalizeDate(e.CheckValue);
    good = e.CheckValue.empty() || core::IsValidDate(core::DateForCompare(e.CheckValue));
  }
  if (!good) e.CheckMessage = "Bad date field - See Date Help button";
}

void CheckBurialIdField(const std::string& action) {
  core::EditInfo& e = Edit();
  // Nothing is checked while the burial id column is hidden, and an empty id is accepted.
  if (!core::Options().ShowBurialIdCol || e.CheckValue.empty()) return;
  e.CheckValue = Upper(platform::Trim(e.CheckValue));
  // The picture-name check runs before any lookup, so the uniqueness search never sees a refused
  // id.
  if (UnsafeBurialId(e.CheckValue)) {
    e.CheckMessage = core::BadPictureIdMessage("Burial");
    return;
  }
  // Picture sets are found without regard to case: an id equal to the
  // stored one but for case is the same id and keeps its stored spelling,
  // so its pictures keep their names.
  const std::string old = ValueOf(e.OldValues, core::Tables().GrvCols.BurialId);
  if (action == "UPD" && Upper(platform::Trim(old)) == e.CheckValue) {
    e.CheckValue = old;
    return;
  }
  // On "ADD", or an "UPD" that changed more than case, any row holding the id in any case makes it
  // not unique; with no grave grid there is no uniqueness test.
  const core::TableGrid* grv = core::Tables().GrvGrid;
  if (grv && core::FindBurialIdNoCase(*grv, e.CheckValue) != 0)
    e.CheckMessage = "Burial id is not unique in the data base.";
}

void CheckGraveField(const std::string& grave, int32_t lotRow, const std::string& type) {
  core::EditInfo& e = Edit();
  const int32_t answer = core::CheckGraveId(grave, lotRow, type);
  if (answer == core::kGraveNotInLayout) {
    std::string list = core::GetLotGraveList(lotRow);
    // One pass: each pair of blanks becomes one.
    std::string once;
    for (size_t i = 0; i < list.size(); ++i) {
      once += list[i];
      if (list[i] == ' ' && i + 1 < list.size() && list[i + 1] == ' ') ++i;
    }
    list = once;
    ReplaceAll(list, "/* ", "");
    list = platform::Trim(list);
    list.erase(std::remove(list.begin(), list.end(), '/'), list.end());
    list = platform::Trim(list);
    std::replace(list.begin(), list.end(), ' ', ',');
    e.CheckMessage = "Grave field entry bad\r\nMust be one of the following:\r\n" + list;
  } else if (answer == core::kGraveIdBad) {
    e.CheckMessage = core::RecordChecks().GraveIdErrText;
  }
}

int32_t FieldMaxLength(const std::string& table, int32_t col) {
  // Only the first and last name columns of "grv" and "owners" are limited, matching the cut in
  // CapitaliseName.
  if (col <= 0) return 0;
  const core::TablesState& tables = core::Tables();
  if (platform::EqualsNoCase(table, "grv"))
    return col == tables.GrvCols.First || col == tables.GrvCols.Last ? kNameMaxChars : 0;
  if (platform::EqualsNoCase(table, "owners"))
    return col == tables.OwnersCols.First || col == tables.OwnersCols.Last ? kNameMaxChars : 0;
  return 0;
}

FieldCheckResult CheckFields(const FieldCheckRequest& request) {
  core::EditInfo& e = Edit();
  FieldCheckResult result;
  // The checks only ever set the message, so a message left from a previous call would otherwise
  // fail the first column checked.
  e.CheckMessage.clear();
  // A header row or a missing grid returns ok with failingColumn 0 and nothing checked.
  if (e.Row < core::kFirstRecordRow || !e.Grid) return result;
  const core::TablesState& tables = core::Tables();
  const std::string table = e.TableName;
  const bool grv = platform::EqualsNoCase(table, "grv"),
             owners = platform::EqualsNoCase(table, "owners");
  // For any other table these stay 0; the loop starts at column 1, so only the forbidden-character
  // check applies there.
  int32_t lotCol = 0, typCol = 0, firstCol = 0, lastCol = 0, graveCol = 0;
  if (grv) {
    const core::GrvColumns& c = tables.GrvCols;
    lotCol = c.Lot, typCol = c.Typ, firstCol = c.First, lastCol = c.Last, graveCol = c.Grave;
  } else if (owners) {
    const core::OwnersColumns& c = tables.OwnersCols;
    lotCol = c.Lot, typCol = c.Typ, firstCol = c.First, lastCol = c.Last, graveCol = c.Grave;
  }
  // Capped at kEditColumns so boxed and NewValues are never indexed past their ends.
  const int32_t cols = std::min(e.Grid->Cols(), core::kEditColumns);
  for (int32_t i = 1; i < cols; ++i) {
    const bool isLot = (grv || owners) && i == lotCol;
    // The lot column is checked when the form has a Lotid box even if it has no column box, and
    // its text then comes from that box.
    if (!request.boxed[i] && !(isLot && request.lotBox)) continue;
    e.CheckValue = isLot && request.lotBox ? request.lotBoxText : e.NewValues[i];
    CheckForbiddenChars();
    if (grv || owners) {
      if (isLot) {
        CheckLotField();
      } else if (i == typCol) {
        CheckTypeField();
      } else if (i == lastCol) {
        CheckLastName();
      } else if (i == firstCol) {
        CheckFirstName();
      } else if (grv) {
        const core::GrvColumns& c = tables.GrvCols;
        // Burial dates are checked only while their column is shown; birth and death dates always
        // are.
        if ((i == c.BurialDate && core::Options().ShowBurialDateCol) || i == c.BirthDate ||
            i == c.DeathDate)
          CheckDateField();
        else if (i == c.BurialId)
          CheckBurialIdField(request.action);
      } else if (i == tables.OwnersCols.PchDate) {
        CheckDateField();
      }
    }
    // The rewritten value is stored even when its check failed, so NewValues holds the upper-cased
    // or cut text of the failing column.
    e.NewValues[i] = e.CheckValue;
    if (!e.CheckMessage.empty()) {
      result.failingColumn = i;
      break;
    }
  }
  // The grave step runs only after every column passed, and even when the grave column has no box.
  if (e.CheckMessage.empty() && (grv || owners) && graveCol > 0 && graveCol < cols) {
    std::string& grave = e.NewValues[graveCol];
    const size_t slash = grave.find('/');
    // Only the part up to and including the first slash is upper-cased: "a12/north" becomes
    // "A12/north".
    grave = slash == std::string::npos
                ? Upper(grave)
                : Upper(grave.substr(0, slash + 1)) + grave.substr(slash + 1);
    if (owners) {
      const core::OwnersColumns& c = tables.OwnersCols;
      for (int32_t col : {c.City, c.State, c.Street})
        if (col > 0 && col < cols) UpperFirst(e.NewValues[col]);
    }
    // The lot value here is already the canonical id CheckLotField wrote back, when the lot was
    // checked.
    const int32_t lotRow = core::FindStrucRcd(ValueOf(e.NewValues, lotCol), "LOT");
    CheckGraveField(grave, lotRow, ValueOf(e.NewValues, typCol));
    // A grave failure is reported against the grave column, not the last column walked.
    if (!e.CheckMessage.empty()) result.failingColumn = graveCol;
  }
  result.ok = e.CheckMessage.empty();
  result.message = e.CheckMessage;
  return result;
}

std::string CompareKeyFields() {
  const core::EditInfo& e = Edit();
  int32_t lot = 0, grave = 0, typ = 0;
  if (platform::EqualsNoCase(e.TableName, "grv")) {
    const core::GrvColumns& c = core::Tables().GrvCols;
    lot = c.Lot, grave = c.Grave, typ = c.Typ;
  } else if (platform::EqualsNoCase(e.TableName, "owners")) {
    const core::OwnersColumns& c = core::Tables().OwnersCols;
    lot = c.Lot, grave = c.Grave, typ = c.Typ;
  } else {
    return std::string();
  }
  // The checks trim what was typed; a stored key with a blank around it is
  // the same key, not a change to warn about.
  auto same = [&](int32_t col) {
    return Upper(platform::Trim(ValueOf(e.OldValues, col))) ==
           Upper(platform::Trim(ValueOf(e.NewValues, col)));
  };
  // A lot or grave change outranks a type change: both changed gives "DIFFLG".
  if (!same(lot) || !same(grave)) return "DIFFLG";
  return same(typ) ? "SAME" : "DIFF";
}

}  // namespace lots
