#pragma once
// Small structure tables and grave tables made in code for the structure
// model, burial list and search set tests. The struc grid gets the thirteen
// columns by name; Add links each record into its owner's member chain the
// way the compiler writes them (FirstMbr, NextSib, OwnNo as row texts).
#include <cstdint>
#include <string>
#include <vector>

#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

namespace struc_test {

class StrucBuilder {
 public:
  // A fresh structure model with a struc grid holding MAP "1" (row 7) and HDR "1" (row 8).
  StrucBuilder() : g(core::NewTableGrid("struc")) {
    static const char* const kCols[] = {"Rcdno",  "Membertype", "mbrid",    "attr",    "OwnerTyp",
                                        "OwnId",  "Xcoord",     "Ycoord",   "XSize",   "YSize",
                                        "FirstMbr", "NextSib",  "OwnNo"};
    g.SetText(5, 2, kCols[0]);
    for (size_t i = 1; i < std::size(kCols); ++i) core::InsertColumn(g, g.Cols(), kCols[i], "T", 8);
    auto& c = core::StructureModel().StrucCols;
    c = core::StrucColumns{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    core::Tables().StrucGrid = &g;
    map = Add("MAP", "1", 0);
    Add("HDR", "1", 0);
  }

  // Appends a record; with an owner above 0 it becomes the owner's last member.
  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const std::string& attr = "",
              float x = 0, float y = 0, float w = 100, float h = 100) {
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t r = g.Rows() - 1;
    const auto& c = core::StructureModel().StrucCols;
    g.SetText(r, c.Rcdno, std::to_string(r));
    g.SetText(r, c.Membertype, type);
    g.SetText(r, c.mbrid, id);
    g.SetText(r, c.attr, attr);
    g.SetText(r, c.Xcoord, Num(x));
    g.SetText(r, c.Ycoord, Num(y));
    g.SetText(r, c.XSize, Num(w));
    g.SetText(r, c.YSize, Num(h));
    if (owner > 0) {
      g.SetText(r, c.OwnNo, std::to_string(owner));
      g.SetText(r, c.OwnerTyp, Cell(owner, c.Membertype));
      g.SetText(r, c.OwnId, Cell(owner, c.mbrid));
      if (last_.size() <= size_t(owner)) last_.resize(owner + 1, 0);
      if (last_[owner])
        g.SetText(last_[owner], c.NextSib, std::to_string(r));
      else
        g.SetText(owner, c.FirstMbr, std::to_string(r));
      last_[owner] = r;
    }
    return r;
  }

  // An LTY of cols x rows graves with its id list (as typed: "/1/2/3/") and
  // its GRV cell record; not a member of the map.
  int32_t AddLotType(const std::string& id, int cols, int rows, const std::string& ids, float cellW = 40,
                     float cellH = 40) {
    const int32_t lty = Add("LTY", id, 0, ids, 0, 0, float(cols), float(rows));
    const auto& c = core::StructureModel().StrucCols;
    g.SetText(lty, c.OwnerTyp, "MAP");
    g.SetText(lty, c.OwnId, "1");
    const int32_t grv = Add("GRV", id, lty, "", 0, 0, cellW, cellH);
    (void)grv;
    return lty;
  }

  // A LOT in a block (or any owner) whose first member is its lot type.
  int32_t AddLot(const std::string& id, int32_t owner, int32_t lotType, const std::string& attr = "") {
    const int32_t r = Add("LOT", id, owner, attr);
    g.SetText(r, core::StructureModel().StrucCols.FirstMbr, lotType ? std::to_string(lotType) : "");
    return r;
  }

  core::CellText Cell(int32_t row, int32_t col) const { return g.Text(row, col); }
  void Set(int32_t row, int32_t col, std::string_view text) { g.SetText(row, col, text); }
  void Build() { core::BuildStrucArrays(); }

  core::TableGrid& g;
  int32_t map = 0;

 private:
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  std::vector<int32_t> last_;
};

// A grave table with the columns the record logic reads ("Lot", "Grave",
// "Burial Id"), held in GrvGrid with GrvCols set.
class GraveTableBuilder {
 public:
  GraveTableBuilder() : g(core::NewTableGrid("grv")) {
    g.SetText(5, 2, "Lot");
    core::InsertColumn(g, g.Cols(), "Grave", "T", 4);
    core::InsertColumn(g, g.Cols(), "Burial Id", "T", 8);
    auto& s = core::Tables();
    s.GrvGrid = &g;
    s.GrvCols.Lot = 2;
    s.GrvCols.Grave = 3;
    s.GrvCols.BurialId = 4;
  }
  // Appends a live row and returns it.
  int32_t Add(const std::string& lot, const std::string& grave, const std::string& burialId = "") {
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t r = g.Rows() - 1;
    g.SetText(r, 2, lot);
    g.SetText(r, 3, grave);
    g.SetText(r, 4, burialId);
    return r;
  }
  core::TableGrid& g;
};

// The rows of a lot's burial list, head first.
inline std::vector<int32_t> BurialRows(int32_t lot) {
  const auto& s = core::StructureModel();
  std::vector<int32_t> out;
  for (int32_t n = s.StrucRcds[lot].FirstBurial; n > 0 && out.size() < s.BurialNodes.size();
       n = s.BurialNodes[n].NextNode)
    out.push_back(s.BurialNodes[n].GraveRow);
  return out;
}

}  // namespace struc_test
