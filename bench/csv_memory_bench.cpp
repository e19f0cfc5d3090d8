// The memory an "Import Grid" takes for a file with one very long line, on
// the large generated cemetery (bench/generate_cemetery.h). Each case writes
// a file of a hundred ordinary rows and one line of about 10 MB, runs the
// import as a user does (the open dialog and the mask answered) and reads
// how far the process's resident memory rose above where it stood before
// (the kernel's high-water mark, reset before each run).
//
//   BM_ImportLongValue     the long line is one plain value
//   BM_ImportLongQuoted    ... one quoted value with quotes and line breaks
//   BM_ImportManyFields    ... a line of 10 MB of short fields
//
// Kept figures: "<case> peak" (bytes above the start) and "<case> file"
// (the file's size). Aim: the peak at most 5 x the file.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "bench_support.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "settings/logic/csvimport_commands.h"

namespace {

bench::GeneratedFolder& Db() { return bench::OpenedCemetery("csvmemory", bench::SmallPictures()); }

class ImportPrompts : public bench::OkPrompts {
 public:
  std::string file;
  std::optional<std::string> OpenFile(const platform::FileRequest&) override { return file; }
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string& d) override { return d; }
};

// A line of the status file in kB ("VmHWM:", "VmRSS:"), as bytes.
double StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string k = key;
  while (std::getline(status, line))
    if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size())) * 1024.0;
  return 0;
}

// Resets the high-water mark of the resident memory to what is resident now.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear);
}

constexpr size_t kLong = 10u << 20;

std::string OrdinaryRows() {
  std::string rows;
  for (int i = 0; i < 100; ++i)
    rows += "First" + std::to_string(i) + ",Last,1/2/1900,3/4/1980,,101," + std::to_string(i % 8 + 1) +
            ",Larkin,B-" + std::to_string(i) + ",\r\n";
  return rows;
}

std::string LongValueFile() {
  std::string f = OrdinaryRows();
  f += "Long,";
  f.append(kLong, 'x');
  f += ",,,,101,1,,,\r\n";
  return f + OrdinaryRows();
}

std::string LongQuotedFile() {
  std::string f = OrdinaryRows();
  f += "Long,\"";
  std::string v;
  v.reserve(kLong + 64);
  while (v.size() < kLong) v += "a \"\"quoted\"\" word,\r\nnext_line ";
  f += v + "\",,,,101,1,,,\r\n";
  return f + OrdinaryRows();
}

std::string ManyFieldsFile() {
  std::string f = OrdinaryRows();
  std::string line = "Many";
  line.reserve(kLong + 16);
  while (line.size() < kLong) line += ",ab";
  return f + line + "\r\n" + OrdinaryRows();
}

void RunCase(benchmark::State& state, const char* name, const std::string& bytes) {
  Db();
  const std::string path = bench::ScratchFolder("csvmemory") + "/" + name + ".csv";
  if (platform::files::AtomicReplace(path, bytes) != 0) {
    state.SkipWithError("the file could not be written");
    return;
  }
  auto prompts = std::make_unique<ImportPrompts>();
  prompts->file = path;
  auto before = platform::SetPromptHandler(std::move(prompts));
  double peak = 0;
  for (auto _ : state) {
    malloc_trim(0);
    if (!ResetPeak()) {
      state.SkipWithError("the peak of the resident memory cannot be reset");
      break;
    }
    const double start = StatusBytes("VmRSS:");
    settings::ImportCsvFile("");
    peak = StatusBytes("VmHWM:") - start;
    state.SetIterationTime(1e-3);
  }
  platform::SetPromptHandler(std::move(before));
  bench::Keep(state, std::string(name) + " peak", peak);
  bench::Keep(state, std::string(name) + " file", double(bytes.size()));
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  state.counters["x_file"] = peak / double(bytes.size());
}

void BM_ImportLongValue(benchmark::State& state) { RunCase(state, "long value", LongValueFile()); }
void BM_ImportLongQuoted(benchmark::State& state) { RunCase(state, "long quoted", LongQuotedFile()); }
void BM_ImportManyFields(benchmark::State& state) { RunCase(state, "many fields", ManyFieldsFile()); }
BENCHMARK(BM_ImportLongValue)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ImportLongQuoted)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ImportManyFields)->UseManualTime()->Iterations(3);

bool CheckPeaks() {
  auto& m = bench::Figures();
  bench::Aims aims;
  const std::pair<const char*, const char*> cases[] = {
      {"long value", "Import of a 10 MB plain value: peak memory <= 5 x the file"},
      {"long quoted", "Import of a 10 MB quoted value: peak memory <= 5 x the file"},
      {"many fields", "Import of a 10 MB line of fields: peak memory <= 5 x the file"}};
  for (const auto& [name, what] : cases) {
    const std::string peak = std::string(name) + " peak", file = std::string(name) + " file";
    if (m.count(peak) && m.count(file)) aims.CheckIn(what, m[peak] / 1e6, 5 * m[file] / 1e6, "MB");
  }
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, bench::QtUse::Gui, CheckPeaks); }
