// Load and save of a large grave table (32,000 rows, 30 saved columns)
// next to a plain buffered read and write of the same bytes.
//
//   BM_LoadTable      LoadTable("grv"): read, parse, and the closing rewrite
//   BM_PlainReadWrite the same two files read whole and written back
//   BM_SaveTable      SaveTable: format, then both files replaced atomically
//   BM_PlainWrite     the same bytes written through a buffered stream
//   BM_PlainWriteSynced  the same, flushed to disk and renamed over the old
//                     file, as every save of a table is (the fair baseline
//                     of BM_SaveTable on a real disk)
// A load replaces the table of the same name, so its time includes freeing
// the previous 32,000 rows.
// Aim: the load within 3 times its floor, the plain read and write, timed
// in the same run; the repetitions (5 by default) run interleaved.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/startup_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "platform/files.h"

namespace {

constexpr int kRows = 32000;

const char* const kTitles[] = {"First", "Last", "Lot", "Grave", "Typ", "Birth Date", "Death Date",
                               "Burial Date", "Age", "Crm", "Vet", "Fun", "GrvOid", "Memo",
                               "Burial Id", "Pch Date", "Pch Price", "Street", "City", "State",
                               "Zip", "Phone", "Ownid", "Deed", "Section", "Marker", "Inscription",
                               "Contact", "Relation", "Source"};

struct Folder {
  std::string dir;
  std::string txt, att;
  // The folder goes, with everything in it, when the program ends.
  Folder() : dir(bench::ScratchFolder("tables")) {
    core::StartUpValues().WorkDir = dir;
    Generate();
    bench::Must(platform::files::ReadAll(dir + "/grv.txt", txt), "ReadAll");
    bench::Must(platform::files::ReadAll(dir + "/grv.att", att), "ReadAll");
  }
  // A grave table made and saved with the program's own code.
  void Generate() {
    std::mt19937 rnd(31);
    auto pick = [&](std::initializer_list<const char*> v) { return std::string(v.begin()[rnd() % v.size()]); };
    auto num = [&](int lo, int hi) { return std::to_string(lo + static_cast<int>(rnd() % (hi - lo + 1))); };
    auto date = [&] { return num(1, 12) + "/" + num(1, 28) + "/" + num(1850, 2023); };
    core::TableGrid& g = core::NewTableGrid("grv");
    g.SetText(5, 2, kTitles[0]);
    for (size_t i = 1; i < std::size(kTitles); ++i) core::InsertColumn(g, g.Cols(), kTitles[i], "T", 8);
    g.ReserveRows(kRows + 8);
    for (int i = 0; i < kRows; ++i) {
      core::InsertRow(g, g.Rows() - 1, "D");
      const int r = g.Rows() - 1;
      const std::vector<std::string> v = {
          pick({"Mary", "John", "Elizabeth", "William", "Anna", "Theodore", "Ruth"}),
          pick({"Smith", "Johnson", "Van der Berg", "O'Neill", "Kowalski", "Lee"}),
          pick({"A", "B", "C", "D"}) + num(1, 400), num(1, 12), pick({"B", "O", "R", "C"}), date(), date(),
          date(), num(0, 99), pick({"", "Y"}), pick({"", "", "Y"}), pick({"Hope Funeral Home", "Baker & Sons", ""}),
          "", pick({"", "Moved from the old ground, 1921", "see deed"}), "B" + num(1, 40000), date(),
          num(50, 900) + ".00", num(1, 9999) + " " + pick({"Elm Street", "Main St., Apt 4", "Hill Road"}),
          pick({"Springfield", "Riverton", "Lakeside"}), pick({"OH", "PA", "NY"}), num(10000, 99999),
          "555-" + num(1000, 9999), "O" + num(1, 12000), (rnd() % 2 ? std::string() : "D-" + num(1, 999)), num(1, 30),
          pick({"", "Granite", "Bronze flat"}), pick({"", "Beloved mother", "At rest"}),
          pick({"", "Jane Doe"}), pick({"", "Daughter", "Son"}), "import"};
      for (size_t c = 0; c < v.size(); ++c) g.SetText(r, static_cast<int>(c) + 2, v[c]);
    }
    bench::Must(core::SaveTable(g, "grv"), "SaveTable");
  }
};

Folder& Data() {
  static Folder f;
  return f;
}

void BM_LoadTable(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    core::TableGrid& g = core::LoadTable("grv");
    benchmark::DoNotOptimize(g.Rows());
  }
  state.SetBytesProcessed(state.iterations() * (Data().txt.size() + Data().att.size()));
}

void BM_PlainReadWrite(benchmark::State& state) {
  Folder& f = Data();
  std::vector<char> buf(f.txt.size() + 1);
  for (auto _ : state) {
    for (const char* name : {"/grv.txt", "/grv.att"}) {
      FILE* in = std::fopen((f.dir + name).c_str(), "rb");
      size_t n = std::fread(buf.data(), 1, buf.size(), in);
      std::fclose(in);
      FILE* out = std::fopen((f.dir + "/plain" + (name + 4)).c_str(), "wb");
      std::fwrite(buf.data(), 1, n, out);
      std::fclose(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * (f.txt.size() + f.att.size()));
}

void BM_SaveTable(benchmark::State& state) {
  Data();
  core::TableGrid& g = core::LoadTable("grv");
  for (auto _ : state) benchmark::DoNotOptimize(core::SaveTable(g, "grv"));
  state.SetBytesProcessed(state.iterations() * (Data().txt.size() + Data().att.size()));
}

void BM_PlainWrite(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) {
    for (const std::string* bytes : {&f.txt, &f.att}) {
      FILE* out = std::fopen((f.dir + (bytes == &f.txt ? "/plain.txt" : "/plain.att")).c_str(), "wb");
      std::fwrite(bytes->data(), 1, bytes->size(), out);
      std::fclose(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * (f.txt.size() + f.att.size()));
}

void BM_PlainWriteSynced(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) {
    for (const std::string* bytes : {&f.txt, &f.att}) {
      const std::string target = f.dir + (bytes == &f.txt ? "/plain.txt" : "/plain.att");
      FILE* out = std::fopen((target + ".new").c_str(), "wb");
      std::fwrite(bytes->data(), 1, bytes->size(), out);
      std::fflush(out);
      ::fsync(::fileno(out));
      std::fclose(out);
      std::rename((target + ".new").c_str(), target.c_str());
    }
    int dir = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  state.SetBytesProcessed(state.iterations() * (f.txt.size() + f.att.size()));
}

BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond);

bool CheckAims() {
  bench::Aims aims;
  aims.AtMost("grave table load <= 3x a plain read and write", "BM_LoadTable", 3, "BM_PlainReadWrite");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, options);
}
