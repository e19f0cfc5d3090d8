#pragma once
// The structure model (the compiled map as arrays by struc row), the current
// location in it, the lots' burial lists and the search set
// (core/strucmodel, struccells, burials, searchset).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/structypes.h"

namespace core {

// A number no earlier state of the structure had. A cache made from the
// arrays (the hit tests' index) answers while the model's Generation is the
// one it was made for.
inline uint64_t NewStructureGeneration() {
  static uint64_t last = 0;
  return ++last;
}

struct StructureModelState {
  // --- structure model (core/strucmodel, struccells) ---
  // Rebuilt whole by BuildStrucArrays.
  StrucColumns StrucCols;
  std::vector<StrucRcd> StrucRcds;
  std::vector<std::string> StrucIds;    // trimmed, upper case
  std::vector<std::string> StrucTypes;  // trimmed, upper case
  std::vector<std::string> StrucAttrs;  // trimmed, case kept, LTY and "ROT/" rewritten
  StrucIdIndex StrucIndex;              // FindStrucRcd's index over StrucTypes/StrucIds
  int32_t SectionCount = 0;
  int32_t IdxRcd = 0;                   // the last IDX record; kept when a build finds none
  // Renewed by StructureChanged whenever the arrays above change.
  uint64_t Generation = NewStructureGeneration();

  // --- current location: the current lot and its owners up the chain ---
  int32_t CurLot = 0, CurBlk = 0, CurSec = 0, CurCem = 0, CurMap = 0;
  std::array<int32_t, 3> PaneRcds{};    // the lot, its section, its cemetery
  int32_t CurLevel = 0, CurLevelCount = 0;
  int32_t LotNumberLength = 9;          // trailing characters of a lot id that number it
  // -1 while the section pane shows the whole cemetery, 0 the current section.
  int WholeCemeteryView = 0;

  // --- burial lists (core/burials) ---
  std::vector<BurialNode> BurialNodes = std::vector<BurialNode>(1);  // node 0 means none
  int32_t FreeHead = 0;
  int32_t NodesUsed = 0;
  BurialIdIndex BurialIds;  // see structypes.h; made by BuildBurialLists

  // --- search set and lot graves (core/searchset) ---
  LotGraveLayout LotGraveGrid;
  int32_t GraveNameLineHeight = 0;
  LotGraveIds LotGraves{};
  // The main window's line count label: BuildSearchSet keeps the caption here
  // and shows it through CoreWindows::ShowReportLines.
  std::string ReportLinesCaption;

  void reset() { *this = StructureModelState(); }
};

StructureModelState& StructureModel();

}  // namespace core
