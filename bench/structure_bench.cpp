// The structure model, burial lists and search set on a large cemetery made
// with the program's own grid code: 10,000 lots in 300 blocks of 6 sections,
// 32,000 grave rows (about 3.2 per lot), and three lot types.
//
//   BM_BuildStrucArrays/n   the model from the struc grid (n lots)
//   BM_BuildBurialLists/n   every lot's list from the grave table (3.2 n rows)
//   BM_BuildSearchSet/n     every mask from a select table showing all rows
//   BM_FindStrucRcd         10,000 lookups of lot ids as typed (a third in
//                           the short form: A5 for A05) on the 10,000 lots
//   BM_FindBurialId         1,000 lookups of burial ids on the 32,000 grave
//                           rows with no edit between them (the index)
//
// Each build runs at 2,500, 5,000 and 10,000 lots and reports its growth;
// none may grow faster than n log n.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/searchset.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"

namespace {

constexpr int kLots = 10000;
constexpr int kBlocks = 300;
constexpr int kSections = 6;
constexpr double kGravesPerLot = 3.2;

struct Cemetery {
  std::vector<std::string> lotIds;  // as the structure holds them
  std::vector<std::string> typed;   // as a user types them

  explicit Cemetery(int lots) {
    core::ResetAllState();
    MakeStructure(lots);
    core::BuildStrucArrays();
    core::SetCurrentRcd(core::FindFirstLot(core::FindStrucRcd("1", "CEM")));
    MakeGraves(static_cast<int>(lots * kGravesPerLot));
  }

  core::TableGrid* struc = nullptr;
  std::vector<int32_t> last;  // the last member of each owner

  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const std::string& attr,
              double w, double h) {
    core::TableGrid& g = *struc;
    core::InsertRow(g, g.Rows() - 1, "D");
    const int32_t r = g.Rows() - 1;
    const auto& c = core::StructureModel().StrucCols;
    g.SetText(r, c.Rcdno, std::to_string(r));
    g.SetText(r, c.Membertype, type);
    g.SetText(r, c.mbrid, id);
    g.SetText(r, c.attr, attr);
    g.SetText(r, c.Xcoord, "12<BLKX+12");
    g.SetText(r, c.Ycoord, "24");
    g.SetText(r, c.XSize, std::to_string(w));
    g.SetText(r, c.YSize, std::to_string(h));
    if (owner > 0) {
      g.SetText(r, c.OwnNo, std::to_string(owner));
      g.SetText(r, c.OwnerTyp, g.Text(owner, c.Membertype));
      g.SetText(r, c.OwnId, g.Text(owner, c.mbrid));
      if (last.size() <= size_t(r)) last.resize(r + 1024, 0);
      if (last[owner])
        g.SetText(last[owner], c.NextSib, std::to_string(r));
      else
        g.SetText(owner, c.FirstMbr, std::to_string(r));
      last[owner] = r;
    }
    return r;
  }

  void MakeStructure(int lots) {
    core::TableGrid& g = core::NewTableGrid("struc");
    struc = &g;
    core::Tables().StrucGrid = &g;
    static const char* const kCols[] = {"Rcdno", "Membertype", "mbrid",  "attr",     "OwnerTyp",
                                        "OwnId", "Xcoord",     "Ycoord", "XSize",    "YSize",
                                        "FirstMbr", "NextSib", "OwnNo"};
    g.SetText(5, 2, kCols[0]);
    for (size_t i = 1; i < std::size(kCols); ++i) core::InsertColumn(g, g.Cols(), kCols[i], "T", 8);
    core::StructureModel().StrucCols = core::StrucColumns{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    g.ReserveRows(lots + 1000);
    last.assign(lots + 1000, 0);
    const int32_t map = Add("MAP", "1", 0, "", 2000, 2000);
    Add("HDR", "1", 0, "", 100, 10);
    // Lot types: 2 x 1, 3 x 2 and 4 x 2 graves.
    int32_t types[3];
    const int dims[3][2] = {{2, 1}, {3, 2}, {4, 2}};
    for (int t = 0; t < 3; ++t) {
      std::string ids = "/";
      for (int k = 1; k <= dims[t][0] * dims[t][1]; ++k) ids += std::to_string(k) + "/";
      types[t] = Add("LTY", "T" + std::to_string(t), 0, ids, dims[t][0], dims[t][1]);
      Add("GRV", "T" + std::to_string(t), types[t], "", 40, 40);
    }
    const int32_t cem = Add("CEM", "1", map, "/MSK.SBBLLL", 1800, 1800);
    const int blocks = std::max(1, lots * kBlocks / kLots);
    const int perBlock = (lots + blocks - 1) / blocks;
    int made = 0;
    for (int sIdx = 0; sIdx < kSections; ++sIdx) {
      const std::string secId(1, char('A' + sIdx));
      const int32_t sec = Add("SEC", secId, cem, "", 600, 600);
      Add("TXT", "S" + secId, sec, "T.SECTION " + secId, 100, 20);
      for (int b = sIdx; b < blocks; b += kSections) {
        const std::string blkId = secId + (b < 10 ? "0" : "") + std::to_string(b);
        const int32_t blk = Add("BLK", blkId, sec, b % 7 == 0 ? "ROT.30.0.12" : "", 200, 200);
        for (int l = 0; l < perBlock && made < lots; ++l, ++made) {
          const std::string id = blkId + (l < 10 ? "0" : "") + std::to_string(l);
          const int32_t lot = Add("LOT", id, blk, "", 24, 48);
          struc->SetText(lot, core::StructureModel().StrucCols.FirstMbr, std::to_string(types[made % 3]));
          lotIds.push_back(id);
        }
      }
    }
    std::mt19937 rnd(5);
    for (int i = 0; i < kLots; ++i) {
      std::string id = lotIds[rnd() % lotIds.size()];
      // A05 typed as A5 where the short form applies: last two digits "0d".
      if (i % 3 == 0 && id.size() >= 2 && id[id.size() - 2] == '0')
        id.erase(id.size() - 2, 1);
      typed.push_back(id);
    }
  }

  void MakeGraves(int rows) {
    core::TableGrid& g = core::NewTableGrid("grv");
    g.SetText(5, 2, "Lot");
    core::InsertColumn(g, g.Cols(), "Grave", "T", 4);
    core::InsertColumn(g, g.Cols(), "Last", "T", 12);
    core::InsertColumn(g, g.Cols(), "Burial Id", "T", 8);
    auto& s = core::Tables();
    s.GrvGrid = &g;
    s.GrvCols.Lot = 2;
    s.GrvCols.Grave = 3;
    s.GrvCols.BurialId = 5;
    g.ReserveRows(rows + 8);
    std::mt19937 rnd(11);
    const char* graves[] = {"1", "2", "1-2", "3", "ALL", "*", "2.4", ""};
    for (int i = 0; i < rows; ++i) {
      core::InsertRow(g, g.Rows() - 1, "D");
      const int32_t r = g.Rows() - 1;
      g.SetText(r, 2, i % 50 == 0 ? "Z999" : lotIds[rnd() % lotIds.size()]);
      g.SetText(r, 3, graves[rnd() % std::size(graves)]);
      g.SetText(r, 4, "Name" + std::to_string(i));
      g.SetText(r, 5, "B" + std::to_string(i));
    }
  }
};

// The program state holds one cemetery at a time: a new size replaces it.
Cemetery& Data(int lots) {
  static std::unique_ptr<Cemetery> c;
  static int current = 0;
  if (!c || current != lots) {
    c.reset();
    c = std::make_unique<Cemetery>(lots);
    current = lots;
  }
  return *c;
}

void BM_BuildStrucArrays(benchmark::State& st) {
  Data(static_cast<int>(st.range(0)));
  for (auto _ : st) core::BuildStrucArrays();
  st.SetComplexityN(st.range(0));
}

void BM_BuildBurialLists(benchmark::State& st) {
  Data(static_cast<int>(st.range(0)));
  core::BuildStrucArrays();
  const core::TableGrid& g = *core::Tables().GrvGrid;
  for (auto _ : st) core::BuildBurialLists(g);
  st.SetComplexityN(st.range(0));
  st.counters["graveRows"] = g.Rows() - core::kFirstRecordRow;
}

void BM_BuildSearchSet(benchmark::State& st) {
  Data(static_cast<int>(st.range(0)));
  core::BuildStrucArrays();
  const core::TableGrid& g = *core::Tables().GrvGrid;
  for (auto _ : st) core::BuildSearchSet(g);
  st.SetComplexityN(st.range(0));
}

void BM_FindStrucRcd(benchmark::State& st) {
  Cemetery& c = Data(kLots);
  core::BuildStrucArrays();
  int64_t found = 0;
  for (auto _ : st)
    for (const std::string& id : c.typed) found += core::FindStrucRcd(id, "lot") > 0;
  if (found == 0) st.SkipWithError("no lot found");
  st.counters["lookups"] = static_cast<double>(c.typed.size());
}

void BM_FindBurialId(benchmark::State& st) {
  Data(kLots);
  const core::TableGrid& g = *core::Tables().GrvGrid;
  const int32_t rows = g.Rows() - core::kFirstRecordRow;
  std::mt19937 rnd(13);
  std::vector<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back("B" + std::to_string(rnd() % rows));
  int64_t found = 0;
  for (auto _ : st)
    for (const std::string& id : ids) found += core::FindBurialId(g, id) > 0;
  if (found == 0) st.SkipWithError("no burial found");
  st.counters["lookups"] = static_cast<double>(ids.size());
}

BENCHMARK(BM_BuildStrucArrays)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BuildBurialLists)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BuildSearchSet)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FindStrucRcd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBurialId)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
