#pragma once
// Small shared readers of the structure table: one per cell kind, the three
// attribute items other code needs as numbers (block rotation "ROT.", lot
// levels "LVLS.", the cemetery's lot id mask "/MSK."), the lot number of lot
// labels, and the prompt that jumps to a lot by its id.
#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// The formula part of a coordinate or size cell: the text after the first
// "<" (at most 999 characters), or the whole text when there is none.
std::string StripBeforeLt(const std::string& text);

// Cells of StrucGrid by row, through StrucCols. The four coordinate and size
// readers give the formula part, trimmed and upper case; the id and type are
// trimmed and upper case; the attribute is trimmed with its case kept. A row
// or column outside the grid reads as "".
std::string GetStrucXcoord(int32_t row);
std::string GetStrucYcoord(int32_t row);
std::string GetStrucXSize(int32_t row);
std::string GetStrucYSize(int32_t row);
std::string GetStrucId(int32_t row);
std::string GetStrucType(int32_t row);
std::string GetStrucAttr(int32_t row);

// Where the rotation item "ROT." (any case) starts in an attribute text:
// only a whole item counts, at the start of the text or after a "/", "$"
// or blank, never a text that happens to hold "ROT." such as "T.Carrot.5".
// npos when there is none. The drawing and the map compiler both go by it.
size_t FindRotationItem(const std::string& attr);

// The rotation of a record: the item "ROT." angle "." x "." y of its
// attribute (FindRotationItem). Found: sets the angle and centre given and
// returns the angle; not found: returns 0 and leaves them as they are. An
// item too long for its fields (fewer than three "." in its first 99
// characters, "..." appended) counts as not found. The drawing passes its
// RotationAngle and RotationCenter.
double GetRotation(int32_t row, double& rotationAngle, float& centerX, float& centerY);

// The level code of a LOT: "LVLS." j "." n (case-sensitive) gives j * 10 + n;
// 0 for anything else, an item too long for its fields (fewer than two
// "." in its first 99 characters, "..." appended) included.
int32_t GetLotLevels(int32_t row);

// CurLevel = code / 10 (rounded down), CurLevelCount = code mod 10; returns CurLevel.
int32_t SplitLevels(int32_t code);

// LotNumberLength = the number of "L" after "/MSK." in the record's
// attribute (any case); 9 when it has no mask.
void ReadLotMask(int32_t row);

// The number on a lot's label: the last LotNumberLength characters of the
// id, trimmed, without leading zeros.
std::string GetLotNumber(const std::string& lotId);

// Asks for a lot id (default: the current lot's). A known lot becomes
// current and its row is returned; an unknown one is reported with up to six
// similar ids; an empty answer or a cancel returns 0 quietly.
int32_t AskLotId();

}  // namespace core
