// Three hundred configurations made from fixed seeds, each with its own mix
// of lot types, variables, ranges, turned blocks, stacked lots, gap lists,
// references between members, shapes, spacing options and mistakes, compile
// to the structure table, listing, loop questions and arrays recorded in
// tests/data/mapcompiler/generated.digests.txt. A change made for speed must
// leave every one of them byte-identical; PLOTWARD_UPDATE_GOLDEN=1 writes the
// file anew after a deliberate change (look at the configurations whose
// digest moved before keeping it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compile_listener_fixture.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/maptext.h"
#include "support/map_fixture.h"

namespace {

using map_test::MapConfig;

constexpr int kConfigurations = 300;

class Dice {
 public:
  explicit Dice(uint32_t seed) : rng_(seed) {}
  // 0 .. n-1; the engine's raw output, so every library draws the same.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(Below(static_cast<int>(v.size())))];
  }

 private:
  std::mt19937 rng_;
};

std::string N(int v) { return std::to_string(v); }

// Each draw below is a statement of its own, in the order the recorded
// digests were made with: the operands of one `+` are evaluated in an order
// the compiler picks (GCC from the right, clang from the left), so two draws
// in one expression made a different map under each.

std::string GraveIds(Dice& d, int count) {
  std::string a = "/";
  for (int i = 1; i <= count; ++i) a += (d.Chance(10) ? std::string(1, char('A' + i % 26)) : N(i)) + "/";
  return a;
}

// A gap: a number, a variable, a formula or a list of them.
std::string Gap(Dice& d, bool haveVariable) {
  switch (d.Below(6)) {
    case 0: return N(d.Below(40));
    case 1: return haveVariable ? "[GAP]" : "12";
    case 2: {
      const int third = d.Below(30), second = d.Below(30), first = 5 + d.Below(20);
      return N(first) + "/" + N(second) + "/" + N(third);
    }
    case 3: return haveVariable ? "[GAP]*2" : "6*2";
    case 4: {
      const int second = 1 + d.Below(3), first = 30 + d.Below(30);
      return N(first) + "/" + N(second);
    }
    default: return "-" + N(d.Below(10));
  }
}

std::string GeneratedConfig(uint32_t seed) {
  Dice d(seed);
  std::string t = ". generated " + N(static_cast<int>(seed)) + "\r\n";
  // Lot types.
  const std::vector<std::string> typeIds = {"F", "D", "2", "X"};
  const int types = 1 + d.Below(3);
  std::vector<std::string> lotTypes;
  std::string map = "MAP.1 CEM.1";
  for (int k = 0; k < types; ++k) {
    const int gc = 1 + d.Below(3), gr = 1 + d.Below(4);
    const std::string id = typeIds[static_cast<size_t>(k)];
    lotTypes.push_back(id);
    const std::string gh = N(20 + 10 * d.Below(4));
    const std::string gw = d.Chance(10) ? "4.5" : N(60 + 30 * d.Below(4));
    const std::string gcText = d.Chance(4) ? "0" : N(gc);
    std::string lty = "LTY." + id + ";GC=" + gcText + ";GR=" + N(gr) + ";GW=" + gw + ";GH=" + gh;
    if (!d.Chance(5)) lty += ";A=" + GraveIds(d, d.Chance(8) ? gc * gr + 1 : gc * gr);
    map += (k > 0 && d.Chance(50) ? "\r\n      " : " ") + lty;
  }
  if (d.Chance(10)) map += ";A=X/MSK.SSLL";
  t += map + "\r\n";
  const bool variable = d.Chance(70);
  if (variable) t += "VBL.GAP " + N(4 + d.Below(30)) + "\r\n";
  if (d.Chance(20)) t += "VBL.WIDE [GAP]*3\r\n";
  // The cemetery.
  const int sections = 1 + d.Below(4);
  std::string cem = "CEM.1";
  if (d.Chance(60)) cem += " NAM.1;W=WCEM1;H=" + N(60 + d.Below(60)) + " /";
  if (d.Chance(40)) cem += " TXT.1;W=" + N(100 + d.Below(200)) + ";H=40;A=T.Main\\sRoad.36.C.C /";
  if (d.Chance(10)) cem += " TXT.2;W=100 /";
  {
    const std::string vg = Gap(d, variable), hg = Gap(d, variable);
    const int cols = 1 + d.Below(3);
    cem += " SEC.1-" + N(sections) + ";COLS=" + N(cols) + ";HG=" + hg + ";VG=" + vg;
  }
  if (d.Chance(5)) cem += " FOO.1";
  t += cem + "\r\n";
  int block = 1, lot = 1, shape = 1;
  for (int s = 1; s <= sections; ++s) {
    const int blocks = 1 + d.Below(5);
    std::string sec = "SEC." + N(s);
    const int first = block;
    bool turned = false;
    if (d.Chance(40)) {
      static const std::vector<std::string> angles = {"15", "30", "-45", "90", "120", "180", "-135", "7.5", "0"};
      sec += " BLK." + N(block++) + ";A=" + (d.Chance(10) ? "ROT/20$/0/0" : "ROT." + d.Pick(angles)) + " /";
      turned = true;
    }
    if (block <= first + blocks - 1 || !turned) {
      const int last = std::max(block, first + blocks - 1);
      const std::string vg = Gap(d, variable), hg = Gap(d, variable);
      const int cols = 1 + d.Below(4);
      sec += " BLK." + N(block) + (last > block ? "-" + N(last) : "") + ";COLS=" + N(cols) + ";HG=" + hg + ";VG=" + vg;
      if (d.Chance(15)) sec += ";W=MMR+" + N(d.Below(50));
      block = last + 1;
    }
    if (d.Chance(10)) sec += " /HS" + N(1 + d.Below(20)) + " BOX." + N(shape++) + ";W=40;H=40";
    if (d.Chance(5)) sec += " BLK." + N(first);  // a repeat
    t += sec + "\r\n";
    for (int b = first; b < block; ++b) {
      const int lots = 1 + d.Below(24);
      const std::string type = d.Pick(lotTypes);
      std::string row = "BLK." + N(b) + " ";
      const int from = lot;
      if (d.Chance(15)) {
        // Letter ids under a prefix of the block's own.
        row += "LOT.Q" + N(b) + "A-Q" + N(b) + std::string(1, char('A' + d.Below(8)));
      } else if (d.Chance(10)) {
        row += "LOT.0" + N(lot) + "-0" + N(lot + lots - 1);
      } else {
        row += "LOT." + N(lot) + "-" + N(lot + lots - 1) + (d.Chance(30) ? "/" + type : "");
      }
      lot += lots;
      row += ";COLS=" + N(1 + d.Below(8));
      if (d.Chance(50)) row += ";HG=" + Gap(d, variable);
      if (d.Chance(50)) row += ";VG=" + Gap(d, variable);
      if (d.Chance(10)) row += ";A=LVLS";
      if (d.Chance(15)) row += ";LTY=" + d.Pick(lotTypes);
      if (d.Chance(5)) row += ";LTY=NONE";
      if (d.Chance(5)) row += ";W=10";  // not allowed on lots
      // A second token placed against the first.
      if (d.Chance(35)) {
        row += d.Chance(50) ? " / " : " ";
        const int more = 1 + d.Below(6);
        row += "LOT." + N(lot) + "-" + N(lot + more - 1) + ";COLS=" + N(1 + d.Below(4));
        if (d.Chance(40)) row += ";T=BLOT" + N(from) + "+" + N(d.Below(30));
        if (d.Chance(30)) row += ";L=R(LOT" + N(from) + ")";
        if (d.Chance(10)) row += ";I=P" + N(1 + d.Below(9)) + "LOT" + N(from);
        if (d.Chance(5)) row += ";T=BLOT99999";
        if (d.Chance(5)) row += ";L=R.LOT." + N(from);
        lot += more;
      }
      // Shapes placed against the lots.
      if (d.Chance(25)) {
        static const std::vector<std::string> shapes = {"BOX", "CIR", "LIN", "PIK", "TXT", "SPC"};
        const std::string k = d.Pick(shapes);
        const std::string l = d.Chance(30) ? ";L=P" + N(1 + d.Below(8)) + "LOT" + N(from) : "";
        const std::string h = d.Chance(10) ? "20/0" : N(10 + d.Below(40));
        const std::string w = d.Chance(20) ? "W(LOT" + N(from) + ")/2" : N(10 + d.Below(100));
        row += " " + k + "." + N(shape++) + ";W=" + w + ";H=" + h + ";T=T(LOT" + N(from) + ")" + l;
      }
      if (d.Chance(8)) row += " /VS" + N(1 + d.Below(30)) + " LOT." + N(lot++);
      if (d.Chance(3)) row += " LOT." + N(from);  // a repeat
      if (d.Chance(3)) row += " LOT.;COLS=2";
      if (d.Chance(3)) row += " [NOPE]";
      if (d.Chance(3)) row += " BLK.X;Q=1";
      if (d.Chance(4)) row += "&\r\n      LOT." + N(lot++);
      else if (d.Chance(4)) row += "\r\n      LOT." + N(lot++) + " . a comment";
      t += row + "\r\n";
    }
  }
  if (d.Chance(5)) t += "BLK.999 LOT.1\r\n";  // an owner never defined
  return t;
}

uint64_t Fnv(uint64_t h, const std::string& s) {
  for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return (h ^ 0xFF) * 1099511628211ull;
}

// What a compile of the map table as it stands leaves, as one digest: the
// struc rows, the listing, the loop questions and the arrays.
std::string CompiledDigest() {
  mapcompiler_test::RecordingListener listener;
  const std::string summary = mapcompiler::CompileMap(listener);
  uint64_t h = 14695981039346656037ull;
  const std::vector<std::string> rows = MapConfig::StrucRows();
  for (const std::string& r : rows) h = Fnv(h, r);
  h = Fnv(h, mapcompiler::Compiler().CompileListing);
  h = Fnv(h, summary);
  for (const std::string& q : listener.questions) h = Fnv(h, q);
  const auto& g = core::StructureModel();
  for (size_t r = 0; r < g.StrucRcds.size(); ++r) {
    const core::StrucRcd& c = g.StrucRcds[r];
    std::ostringstream line;
    line << g.StrucTypes[r] << '.' << g.StrucIds[r] << '[' << g.StrucAttrs[r] << ']' << c.OwnNo << ' ' << c.FirstMbr
         << ' ' << c.NextSib << ' ' << c.Xcoord << ' ' << c.Ycoord << ' ' << c.XSize << ' ' << c.YSize << ' '
         << c.Levels;
    h = Fnv(h, line.str());
  }
  std::ostringstream out;
  out << rows.size() << ' ' << mapcompiler::Compiler().CompileErrorCount << ' '
      << mapcompiler::Compiler().CompileSeverity << ' ' << std::hex << h;
  return out.str();
}

// The digest of a configuration compiled into a fresh state.
std::string Outcome(const std::string& config) {
  MapConfig cfg(config);
  return CompiledDigest();
}

std::vector<std::string> RecordedDigests() {
  return map_test::Lines(map_test::ReadFile(std::string(PLOTWARD_TEST_DATA) + "/mapcompiler/generated.digests.txt"));
}

TEST(GeneratedConfigurations, CompileToTheRecordedTables) {
  const std::string path = std::string(PLOTWARD_TEST_DATA) + "/mapcompiler/generated.digests.txt";
  std::vector<std::string> actual;
  int fatal = 0, clean = 0;
  for (int i = 0; i < kConfigurations; ++i) {
    actual.push_back(N(i) + " " + Outcome(GeneratedConfig(static_cast<uint32_t>(1000 + i))));
    fatal += mapcompiler::Compiler().CompileSeverity == 2;
    clean += mapcompiler::Compiler().CompileErrorCount == 0;
  }
  // The mix reaches both ends: configurations without a mistake and ones
  // that stop as fatal, most of them in between.
  EXPECT_GT(clean, 10);
  EXPECT_GT(fatal, 0);
  EXPECT_LT(fatal, kConfigurations / 4);
  if (std::getenv("PLOTWARD_UPDATE_GOLDEN")) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : actual) out << l << "\r\n";
  }
  const std::vector<std::string> expected = RecordedDigests();
  ASSERT_EQ(expected.size(), actual.size()) << path;
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_EQ(actual[i], expected[i]) << "configuration " << i << ":\n" << GeneratedConfig(static_cast<uint32_t>(1000 + i));
}

// A map edited and compiled again compiles into the struc table, the rows
// and the kept formulas the last compile left: whatever that compile was
// (the configuration before, larger or smaller, or the same one), the
// tables come out as a first compile makes them.
TEST(GeneratedConfigurations, CompileAgainOverTheLastCompile) {
  const std::vector<std::string> expected = RecordedDigests();
  ASSERT_EQ(expected.size(), static_cast<size_t>(kConfigurations));
  MapConfig cfg(GeneratedConfig(1000));
  CompiledDigest();
  for (int i = 0; i < kConfigurations; i += 3) {
    const std::string config = GeneratedConfig(static_cast<uint32_t>(1000 + i));
    core::TableGrid& map = *core::Tables().MapGrid;
    map.SetRows(core::kFirstRecordRow);
    mapcompiler::MapTextToGrid(config, map, 2, 3);
    EXPECT_EQ(N(i) + " " + CompiledDigest(), expected[static_cast<size_t>(i)]) << "after the configuration before:\n"
                                                                               << config;
    EXPECT_EQ(N(i) + " " + CompiledDigest(), expected[static_cast<size_t>(i)]) << "compiled twice:\n" << config;
  }
}

}  // namespace
