#pragma once
// Types of the structure model (the compiled map held as table struc), the
// burial lists and the lot layout. The values themselves live in
// StructureModel() (core/strucmodel_state.h).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// One record of the structure table, indexed by its row in StrucGrid. Links
// are rows; 0 means none. The build turns links that point outside the
// table into 0, so a reader may index StrucRcds with any link it finds.
struct StrucRcd {
  int32_t OwnNo = 0;     // the owner
  int32_t FirstMbr = 0;  // the first member; of a LOT its lot type, of an LTY its GRV
  int32_t NextSib = 0;   // the next member of the same owner
  float Xcoord = 0;      // left edge, inches from the owner's left edge
  float Ycoord = 0;      // top edge, inches from the owner's top edge (y grows downward)
  float XSize = 0;       // width, inches (an LTY: grave columns)
  float YSize = 0;       // height, inches (an LTY: grave rows)
  int32_t Levels = 0;    // LOT stacks: level j of n as j * 10 + n
  int32_t FirstBurial = 0;  // head of the lot's burial list (BurialNodes), 0 for none
  int32_t SearchBits = 0;   // bit k: grave k of the lot selected; bit 0: a grave off the layout
};

// Column numbers of StrucGrid, found by header name.
struct StrucColumns {
  int32_t Rcdno = 0, Membertype = 0, mbrid = 0, attr = 0, OwnerTyp = 0, OwnId = 0, Xcoord = 0,
          Ycoord = 0, XSize = 0, YSize = 0, FirstMbr = 0, NextSib = 0, OwnNo = 0;
};

// Id lookups of the structure: per type its first row and, per id a user may
// type, the first row (in row order) that id finds, the short form (A5 for
// A05) included. Made with the arrays; remade when they change size.
struct StrucIdIndex {
  struct OfType {
    int32_t first = 0;
    std::unordered_map<std::string, int32_t> ids;
    // Two bits per key of ids, picked by its hash, both in one word of this
    // table (a power of two of words): a text whose two bits are not both
    // set is no key, and its lookup ends without walking the map's nodes,
    // which a long run of lookups of texts that name nothing (a lot column
    // holding dates) finds scattered through memory.
    std::vector<uint64_t> keyBits;
  };
  size_t rows = 0;  // the size of StrucTypes it was made for
  std::unordered_map<std::string, OfType> types;
};

// A node of a lot's burial list: a grave-table row and the next node.
struct BurialNode {
  int32_t GraveRow = 0;
  int32_t NextNode = 0;
};

// FindBurialId's index: each burial id (as held) with the first row that
// holds it. It answers only while its grid is the one it was made from with
// the same column and the same TableGrid::Stamp(); any later change to the
// grid leaves it stale, and a stale index is never read (see FindBurialId).
class TableGrid;
struct BurialIdIndex {
  const TableGrid* grid = nullptr;
  uint64_t stamp = 0;
  int32_t col = 0;
  std::unordered_map<std::string, int32_t> rows;
  bool built = false;
  uint64_t lastScanStamp = 0;  // the grid's stamp at the last lookup that had to scan
};

// The grave layout of the lot loaded last (LoadLotGraves): columns and rows
// of grave cells and the size of one cell in inches, all whole numbers.
struct LotGraveLayout {
  int32_t Cols = 0, Rows = 0, CellWidth = 0, CellHeight = 0;
};

// LotGraves slots 1 to 32 (slot 0 unused).
constexpr int32_t kLotGraveSlots = 32;
using LotGraveIds = std::array<std::string, kLotGraveSlots + 1>;

}  // namespace core
