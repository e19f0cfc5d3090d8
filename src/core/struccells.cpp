/*
 * Reads cells and attribute items of the structure table for the rest of core. The cell readers go
 * through Tables().StrucGrid and the column numbers in StructureModel().StrucCols. They trim with
 * a single copy of the text and upper-case only when needed. The attribute readers work on the
 * StrucAttrs and StrucTypes arrays instead, so they see what the last build or reread stored
 * there. ReadLotMask sets LotNumberLength, which GetLotNumber later cuts by, and AskLotId joins
 * the prompt to FindStrucRcd and SetCurrentRcd.
 */
#include "core/struccells.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {

namespace {

std::string Upper(const std::string& s) { return platform::UpperCase(s); }

// A row outside the array reads as one shared static empty string, so a caller may keep the
// returned reference.
const std::string& ArrayText(const std::vector<std::string>& v, int32_t row) {
  static const std::string empty;
  return row >= 0 && static_cast<size_t>(row) < v.size() ? v[row] : empty;
}

// The fields of an attribute item from its position: at most 99 characters
// of the text with "..." appended, split at ".". The appended dots give a
// short item its missing fields, but a long item with too few "." loses
// them to the 99-character cut: an item with fewer than `needed` fields
// (its name included) gives no fields, and the reader takes it as absent.
std::vector<std::string> ItemFields(const std::string& attr, size_t pos, size_t needed) {
  // Worked case: "ROT.45" from position 0 becomes "ROT.45...", which splits into "ROT", "45", ""
  // and "", four fields, enough for a rotation.
  const std::string t = (attr + "...").substr(pos, 99);
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = t.find('.', start);
    out.push_back(t.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  // With too few fields the vector is emptied, so callers need only test empty() before indexing.
  if (out.size() < needed) out.clear();
  return out;
}

// The text in upper case; most texts here are already.
std::string UpperOf(std::string text) {
  for (const char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // A text with no lower-case ASCII letter and no byte from 0x80 up is returned as it is, and
    // Upper is never called.
    if ((u >= 'a' && u <= 'z') || u >= 0x80) return Upper(text);
  }
  return text;
}

// The cell trimmed, in upper case, with one copy of its text.
std::string TrimmedUpperCell(int32_t row, int32_t col) {
  const TableGrid* g = Tables().StrucGrid;
  // Column 0 counts as outside the grid, like any column past Cols(), so such a cell reads as "".
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  const std::string_view c = g->Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  // b was found, so find_last_not_of finds a non-blank at or after it and the length is at least
  // 1.
  return UpperOf(std::string(c.substr(b, c.find_last_not_of(' ') - b + 1)));
}

// As StripBeforeLt(Upper(Trim(cell))), with one copy of its text: case
// changes no "<" and no length.
std::string FormulaCell(int32_t row, int32_t col) {
  const TableGrid* g = Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  const std::string_view c = g->Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  std::string_view t(c.data() + b, c.find_last_not_of(' ') - b + 1);
  // The 999-character cut matches StripBeforeLt; e.g. "  a<x+1 " gives "X+1".
  if (const size_t lt = t.find('<'); lt != std::string_view::npos) t = t.substr(lt + 1, 999);
  return UpperOf(std::string(t));
}

}  // namespace

std::string StripBeforeLt(const std::string& text) {
  const size_t p = text.find('<');
  if (p == std::string::npos) return text;
  return text.substr(p + 1, 999);
}

std::string GetStrucXcoord(int32_t row) { return FormulaCell(row, StructureModel().StrucCols.Xcoord); }
std::string GetStrucYcoord(int32_t row) { return FormulaCell(row, StructureModel().StrucCols.Ycoord); }
std::string GetStrucXSize(int32_t row) { return FormulaCell(row, StructureModel().StrucCols.XSize); }
std::string GetStrucYSize(int32_t row) { return FormulaCell(row, StructureModel().StrucCols.YSize); }
std::string GetStrucId(int32_t row) { return TrimmedUpperCell(row, StructureModel().StrucCols.mbrid); }
std::string GetStrucType(int32_t row) { return TrimmedUpperCell(row, StructureModel().StrucCols.Membertype); }
std::string GetStrucAttr(int32_t row) {
  // Trimmed with one copy of the text.
  const TableGrid* g = Tables().StrucGrid;
  const int32_t col = StructureModel().StrucCols.attr;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  const std::string_view c = g->Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  // Unlike the id and type, the attribute keeps its case.
  return std::string(c.substr(b, c.find_last_not_of(' ') - b + 1));
}

size_t FindRotationItem(const std::string& attr) {
  const std::string upper = Upper(attr);
  // Each hit is checked and the search goes on from the next character; in "T.CARROT.5" the only
  // "ROT." follows "R", so npos is returned.
  for (size_t p = upper.find("ROT."); p != std::string::npos; p = upper.find("ROT.", p + 1)) {
    // A hit at the very start counts as if a "/" came before it.
    const char before = p == 0 ? '/' : upper[p - 1];
    if (before == '/' || before == '$' || before == ' ') return p;
  }
  return std::string::npos;
}

double GetRotation(int32_t row, double& rotationAngle, float& centerX, float& centerY) {
  // Reads the built array, where the build has already rewritten the older "ROT/angle/x/y" form,
  // not the grid cell.
  const std::string& attr = ArrayText(StructureModel().StrucAttrs, row);
  const size_t pos = FindRotationItem(attr);
  if (pos == std::string::npos) return 0;
  const std::vector<std::string> f = ItemFields(attr, pos, 4);
  if (f.empty()) return 0;
  // f[0] is the item name "ROT"; the angle and centre follow it in that order.
  rotationAngle = Val(f[1]);
  centerX = static_cast<float>(Val(f[2]));
  centerY = static_cast<float>(Val(f[3]));
  return rotationAngle;
}

int32_t GetLotLevels(int32_t row) {
  // StrucTypes holds upper-case types, so an exact compare with "LOT" suffices.
  if (ArrayText(StructureModel().StrucTypes, row) != "LOT") return 0;
  const std::string& attr = ArrayText(StructureModel().StrucAttrs, row);
  const size_t pos = attr.find("LVLS.");
  if (pos == std::string::npos) return 0;
  const std::vector<std::string> f = ItemFields(attr, pos, 3);
  if (f.empty()) return 0;
  // A stack holds at most nine levels; a wild number must not overflow.
  const double v = std::clamp(std::nearbyint(Val(f[1]) * 10 + Val(f[2])), -99999.0, 99999.0);
  return static_cast<int32_t>(v);
}

int32_t SplitLevels(int32_t code) {
  auto& s = StructureModel();
  // A code of 23 gives CurLevel 2 and CurLevelCount 3.
  s.CurLevel = static_cast<int32_t>(FloorInt(code / 10.0));
  s.CurLevelCount = code % 10;
  return s.CurLevel;
}

void ReadLotMask(int32_t row) {
  auto& s = StructureModel();
  // Set before the search, so a record without a mask leaves the default of 9.
  s.LotNumberLength = 9;
  const std::string attr = Upper(ArrayText(s.StrucAttrs, row));
  const size_t pos = attr.find("/MSK.");
  if (pos == std::string::npos) return;
  // All text after "/MSK." is taken, upper-cased, so "/msk.ssll" counts 2 letters "L".
  const std::string mask = platform::Trim(attr.substr(pos + 5));
  s.LotNumberLength = static_cast<int32_t>(std::count(mask.begin(), mask.end(), 'L'));
}

std::string GetLotNumber(const std::string& lotId) {
  const size_t len = static_cast<size_t>(std::max(StructureModel().LotNumberLength, 0));
  // With LotNumberLength 3, the id "A-0042" keeps "042" and returns "42"; an all-zero tail returns
  // "".
  std::string n = lotId.size() > len ? lotId.substr(lotId.size() - len) : lotId;
  n = platform::Trim(n);
  const size_t nz = n.find_first_not_of('0');
  return nz == std::string::npos ? std::string() : n.substr(nz);
}

int32_t AskLotId() {
  auto& s = StructureModel();
  const std::string answer =
      platform::Trim(platform::InputBox("Enter lot ID ", "", ArrayText(s.StrucIds, s.CurLot)));
  if (answer.empty()) return 0;
  // FindStrucRcd gives 0 when no lot matches, so only a positive row is made current.
  const int32_t row = FindStrucRcd(answer, "lot");
  if (row > 0) {
    SetCurrentRcd(row);
    return row;
  }
  std::string text = "     !!! BAD LOT ID !!!\r\rLot id: " + answer;
  const std::string similar = FindStrucIds(answer, "lot");
  if (!similar.empty()) text += "\r\rPerhaps you meant ome of the following:\r" + similar;
  platform::MsgBox(text);
  return 0;
}

}  // namespace core
