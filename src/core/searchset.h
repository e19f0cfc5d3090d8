#pragma once
// The search set: per structure record a mask of the graves selected in the
// select table (StrucRcd::SearchBits), and the grave layout of one lot
// (LotGraveGrid, GraveNameLineHeight, LotGraves).
//
// On a LOT, bit k (1-30) is grave k of its lot type; bit 0 is a selected row
// whose grave the layout lacks ("*", an unknown id, a bad range). Each bit is
// OR-ed into the lot's owners up to, not including, the cemetery.
#include <cstdint>
#include <vector>

#include "core/tablegrid.h"

namespace core {

// Rebuilds every mask from the shown rows of the select table when it shows
// the grave table ("grv"), and sets the line count caption
// (ReportLinesCaption, handed to ShowReportLines). Any other table: nothing.
void BuildSearchSet(const TableGrid& reportGrid);

// BuildSearchSet of a select table just made a whole copy of the grave
// table (CopyGridTable with "ALL"), whose record rows are the grave table's
// rows with their texts, each shown where the grave table does not hide it.
void BuildSearchSetOfWholeCopy(const TableGrid& reportGrid);
// The same with the lots BuildBurialLists gave for the grave table's rows
// as they are now (their lot cells unchanged since), used in place of
// looking the rows' lots up again.
void BuildSearchSetOfWholeCopy(const TableGrid& reportGrid, const std::vector<int32_t>& graveLots);

// Every SearchBits to 0.
void ClearSearchBits();

// Sets the bits of every grave the grave-table row's range covers in the lot.
void MarkGraveRange(int32_t graveRow, int32_t lot);

// ORs bit b into the record and its owners, stopping before the current
// cemetery, at any other cemetery, at a record without owner, and after as
// many steps as the structure has rows. b of 31 or more sets nothing.
void SetSearchBit(int32_t b, int32_t row);

// Loads the layout of a lot: grave columns and rows of its lot type, the
// size of one grave cell, the name line height and the ids of slots 1-32
// (slot j + (i - 1) x Rows for column i from the left and row j from the
// bottom). A lot type larger than 32 cells is cut to what fits. Row 0 keeps
// the last layout.
void LoadLotGraves(int32_t lot);
// The same from a lot type (an LTY row) itself, as a lot of that type would
// load it. Row 0 keeps the last layout.
void LoadLotTypeGraves(int32_t lotType);

}  // namespace core
