// The structure builder alone, on struc tables written the way the compiler
// front end leaves them: lots of one lot type in rows of ten per block, each
// lot placed against the one before it (TLOTa, RLOTa+6) and each row below
// the first of the row above (BLOTa+6, LLOTa); blocks in rows of five in
// their section, sections in rows of three in one cemetery, placed the same
// way; every container sized "MMR" by "MMB".
//
//   BM_BuildStrucTable/n   size, place and write back n lots (300 blocks of
//                          6 sections at 10,000 lots, in proportion below)
//
// Runs at 2,500, 5,000 and 10,000 lots and reports its growth, which must
// stay close to linear.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/builder.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/listener.h"

namespace {

class StrucWriter {
 public:
  StrucWriter() : g(core::NewTableGrid("struc")) {
    static const char* const kCols[] = {"Rcdno",  "Membertype", "mbrid",    "attr",    "OwnerTyp",
                                        "OwnId",  "Xcoord",     "Ycoord",   "XSize",   "YSize",
                                        "FirstMbr", "NextSib",  "OwnNo"};
    g.SetText(5, 2, kCols[0]);
    for (size_t i = 1; i < std::size(kCols); ++i) core::InsertColumn(g, g.Cols(), kCols[i], "T", 8);
    core::StructureModel().StrucCols = core::StrucColumns{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    core::Tables().StrucGrid = &g;
  }

  int32_t Add(const std::string& type, const std::string& id, int32_t owner, const std::string& w,
              const std::string& h, const std::string& x, const std::string& y) {
    std::vector<std::string> row(static_cast<size_t>(g.Cols()));
    g.InsertRowAt(g.Rows());
    const int32_t r = g.Rows() - 1;
    const auto& c = core::StructureModel().StrucCols;
    row[0] = "D";
    row[c.Rcdno] = std::to_string(r);
    row[c.Membertype] = type;
    row[c.mbrid] = id;
    row[c.XSize] = w;
    row[c.YSize] = h;
    row[c.Xcoord] = x;
    row[c.Ycoord] = y;
    if (owner > 0) {
      row[c.OwnNo] = std::to_string(owner);
      row[c.OwnerTyp] = g.Text(owner, c.Membertype);
      row[c.OwnId] = g.Text(owner, c.mbrid);
    }
    g.SetRow(r, std::move(row));
    if (owner > 0) {
      if (last_.size() <= size_t(r)) last_.resize(r + 1024, 0);
      if (last_[owner])
        g.SetText(last_[owner], c.NextSib, std::to_string(r));
      else
        g.SetText(owner, c.FirstMbr, std::to_string(r));
      last_[owner] = r;
    }
    return r;
  }

  core::TableGrid& g;

 private:
  std::vector<int32_t> last_;
};

// Places the k-th of a run of members in rows of `perRow`: right of the one
// before it, or below the first of the row above.
void GridPlace(const std::string& type, int k, int perRow, const std::string& gap, const std::string& prev,
               const std::string& rowFirst, std::string& x, std::string& y) {
  x = y = "0";
  if (k == 0) return;
  if (k % perRow) {
    x = "R" + type + prev + "+" + gap;
    y = "T" + type + prev;
  } else {
    x = "L" + type + rowFirst;
    y = "B" + type + rowFirst + "+" + gap;
  }
}

void MakeStructure(int lots) {
  core::ResetAllState();
  StrucWriter s;
  const int32_t map = s.Add("MAP", "1", 0, "MMR", "MMB", "0", "0");
  s.Add("HDR", "1", 0, "0", "0", "0", "0");
  const int32_t lty = s.Add("LTY", "1", 0, "2", "4", "0", "0");
  s.Add("GRV", "1", lty, "120", "40", "0", "0");
  const int32_t cem = s.Add("CEM", "1", map, "MMR", "MMB", "0", "0");
  const int blocks = std::max(1, lots * 300 / 10000), sections = std::max(1, blocks / 50);
  std::string x, y, prevSec, firstSec;
  for (int si = 0; si < sections; ++si) {
    const std::string sid = std::to_string(si + 1);
    GridPlace("SEC", si, 3, "48", prevSec, firstSec, x, y);
    const int32_t sec = s.Add("SEC", sid, cem, "MMR", "MMB", x, y);
    if (si % 3 == 0) firstSec = sid;
    prevSec = sid;
    std::string prevBlk, firstBlk;
    const int b0 = si * blocks / sections, b1 = (si + 1) * blocks / sections;
    for (int bi = b0; bi < b1; ++bi) {
      const std::string bid = std::to_string(bi + 1);
      GridPlace("BLK", bi - b0, 5, "24", prevBlk, firstBlk, x, y);
      const int32_t blk = s.Add("BLK", bid, sec, "MMR", "MMB", x, y);
      if ((bi - b0) % 5 == 0) firstBlk = bid;
      prevBlk = bid;
      std::string prevLot, firstLot;
      const int l0 = bi * lots / blocks, l1 = (bi + 1) * lots / blocks;
      for (int li = l0; li < l1; ++li) {
        const std::string id = std::to_string(li + 1);
        GridPlace("LOT", li - l0, 10, "6", prevLot, firstLot, x, y);
        s.Add("LOT", id, blk, "240", "160", x, y);
        if ((li - l0) % 10 == 0) firstLot = id;
        prevLot = id;
      }
    }
  }
}

class QuietListener : public mapcompiler::CompileListener {
 public:
  void ListingLine(const std::string& line, bool error) override {
    if (error && first.empty()) first = line;
  }
  std::string first;  // the first error line, for the report
};

void BM_BuildStrucTable(benchmark::State& state) {
  MakeStructure(static_cast<int>(state.range(0)));
  const core::TableGrid fresh = *core::Tables().StrucGrid;
  QuietListener listener;
  for (auto _ : state) {
    state.PauseTiming();
    *core::Tables().StrucGrid = fresh;  // the formulas as the front end wrote them
    state.ResumeTiming();
    mapcompiler::BuildStrucTable(listener);
  }
  if (mapcompiler::Compiler().CompileSeverity != 0) {
    static std::string error;  // the library keeps the pointer
    error = "the structure did not build: " + listener.first;
    state.SkipWithError(error.c_str());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildStrucTable)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
