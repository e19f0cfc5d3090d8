#pragma once
// The record form's field checks, apart from its boxes: the values the
// form read from its boxes are in EditState.NewValues; the checks rewrite
// them in their stored form (capitalised names, normalised dates, the
// canonical lot id) and stop at the first column that fails.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/edittypes.h"

namespace lots {

struct FieldCheckRequest {
  std::string action;  // "ADD" or "UPD"
  // Columns that have a box on the form. Only those are checked (a hidden
  // column keeps its stored value as it is), and the lot below.
  std::array<bool, core::kEditColumns> boxed{};
  // The lot window's grids carry the lot in the Lotid box, not in a column.
  bool lotBox = false;
  std::string lotBoxText;
};

struct FieldCheckResult {
  bool ok = true;
  int32_t failingColumn = 0;  // 0 when none, or when the row is a header row
  std::string message;        // also left in EditState.CheckMessage
};

// The most characters a column's value keeps (the names are cut there), or
// 0 for a column without a limit. The form's boxes stop the typing there.
inline constexpr int32_t kNameMaxChars = 100;
int32_t FieldMaxLength(const std::string& table, int32_t col);

// Checks EditState's NewValues (already trimmed box texts) for EditState's
// table and row.
FieldCheckResult CheckFields(const FieldCheckRequest& request);

// An id that cannot be part of a picture name ("OBT" + id + "(n).jpg"):
// one core::PictureIdOk refuses.
bool UnsafeBurialId(std::string_view id);

// The single-column checks; each reads and rewrites EditState.CheckValue and
// sets EditState.CheckMessage when the value fails.
void CheckForbiddenChars();
void CheckLotField();
void CheckTypeField();
void CheckFirstName();
void CheckLastName();
void CheckDateField();
void CheckBurialIdField(const std::string& action);
void CheckGraveField(const std::string& grave, int32_t lotRow, const std::string& type);

// Whether lot, grave or type changed between OldValues and NewValues:
// "SAME", "DIFF" (the type alone), "DIFFLG" (lot or grave), or "" for a
// table other than "grv" and "owners".
std::string CompareKeyFields();

}  // namespace lots
