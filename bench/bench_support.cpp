/*
 * Gives the benchmark programs their shared machinery: scratch folders and a generated cemetery
 * made once per process, CPU clocks, helpers that grow data or open the main window, and a main
 * that builds the Qt application, runs the selected benchmarks through CollectingReporter and then
 * judges the aims. The reporter files each run's time, and the counters registered through Keep,
 * into Samples by name. RunBenchmarks then turns each name's samples into a median in Figures,
 * which Aims::AtMost and Aims::Within read. Runs that stopped with an error are gathered in
 * Failures, so the exit code shows them even when every aim was held.
 */
#include "bench_support.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <memory>
#include <set>
#include <vector>

#include "core/burials.h"
#include "platform/system.h"
#include "core/database.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mainwindow/frm1.h"
#include "platform/fonts.h"
#include "platform/scripted_prompts.h"
#include "platform/window_system.h"
#include "support/temp_folder.h"

namespace bench {

const std::string& ScratchFolder(const char* tag) {
  // A static: its folders go, with everything in them, when the program ends.
  static std::map<std::string, test_support::TempFolder> folders;
  // try_emplace builds a TempFolder from the tag only when the tag is new, so a repeated tag gets
  // the first folder's path back; map nodes never move, so the returned reference stays valid for
  // the whole program.
  const test_support::TempFolder& f = folders.try_emplace(tag, tag).first->second;
  if (f.path.empty()) throw std::runtime_error(std::string("cannot make a folder for ") + tag);
  return f.path;
}

CemeterySize SmallPictures() {
  CemeterySize size;
  size.pictures = 10;
  size.pictureBytes = 8 * 1024;
  return size;
}

// Function-local statics: the tag and size of the first call decide the cemetery, and a later call
// with another tag or size still gets that same one; Open runs once.
GeneratedFolder& OpenedCemetery(const char* tag, const CemeterySize& size) {
  static GeneratedFolder db(tag, size);
  static bool opened = false;
  if (!opened) {
    db.Open();
    opened = true;
  }
  return db;
}

LargestSection MakeLargestSectionCurrent() {
  const core::StructureModelState& g = core::StructureModel();
  // Each lot counts for the first section above it; the walk up is bounded.
  std::vector<int> lots(g.StrucRcds.size(), 0);
  // Record 0 is skipped. Each LOT row walks up its OwnNo links for at most 8 steps, stopping at an
  // owner of 0 or below, and counts for the first SEC it meets; for example, LOT 12 owned by 5 (a
  // ROW) owned by 3 (a SEC) adds one to lots[3]. A lot with no section within 8 steps counts
  // nowhere.
  for (size_t r = 1; r < g.StrucRcds.size(); ++r) {
    if (g.StrucTypes[r] != "LOT") continue;
    for (int32_t o = g.StrucRcds[r].OwnNo, steps = 0; o > 0 && steps < 8; o = g.StrucRcds[o].OwnNo, ++steps)
      if (g.StrucTypes[o] == "SEC") {
        ++lots[o];
        break;
      }
  }
  LargestSection largest;
  // The strict comparison keeps the lowest record among sections tied on lots; with no sections at
  // all, record stays 0 and FindFirstLot is still called with 0.
  for (size_t r = 1; r < lots.size(); ++r)
    if (lots[r] > largest.lots) {
      largest.lots = lots[r];
      largest.record = int32_t(r);
    }
  core::SetCurrentRcd(core::FindFirstLot(largest.record));
  return largest;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  // User and system time are summed separately for seconds and microseconds, so the microsecond
  // sum may pass a million without harm: 1 s + 250000 us and 0 s + 900000 us give 2.15 s. Only
  // children already waited for are counted.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

namespace {

// The figures of every run of an iteration (one per repetition), by name.
std::map<std::string, std::vector<double>>& Samples() {
  static std::map<std::string, std::vector<double>> s;
  return s;
}
std::set<std::string>& KeptNames() {
  static std::set<std::string> names;
  return names;
}
// The benchmarks that stopped with an error, with the error: their figures
// are missing from the aims, which would otherwise go unjudged in silence.
std::vector<std::string>& Failures() {
  static std::vector<std::string> failed;
  return failed;
}

// The console report as usual; every run of an iteration leaves its time and
// kept figures in Samples(). The median of an aggregate-only report stands in
// where no single run was shown.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CollectingReporter(OutputOptions o) : ConsoleReporter(o) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run is named once by benchmark and message, however many of its repetitions
      // stopped, and it adds no figure.
      if (run.error_occurred) {
        // Named once, however many of its repetitions stopped.
        const std::string failure = run.benchmark_name() + ": " + run.error_message;
        if (std::find(Failures().begin(), Failures().end(), failure) == Failures().end())
          Failures().push_back(failure);
        continue;
      }
      const bool single = run.run_type == Run::RT_Iteration;
      if (!single && run.aggregate_name != "median") continue;
      // The name as the benchmark was given it, without the time type
      // and repetition words the library adds.
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      // A median aggregate only fills a name that has no samples yet, so single iteration runs
      // always take precedence over the aggregate.
      if (!single && Samples().count(name)) continue;
      // The time the benchmark is judged by: its real or manual time when it
      // asks for one, else the CPU time, as the report shows it.
      const double adjusted =
          run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      Samples()[name].push_back(adjusted / benchmark::GetTimeUnitMultiplier(run.time_unit));
      // Only counters registered through Keep are collected; any other counter is shown but never
      // judged.
      for (const auto& [counter, value] : run.counters)
        if (KeptNames().count(counter)) Samples()[counter].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool HasFlag(int argc, char** argv, const char* flag) {
  // A prefix match, so "--benchmark_repetitions=5" counts as the flag; index 0, the program's
  // name, is skipped.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

// abort rather than exit, so the run ends at once with no further timing or reporting.
void Must(int error, const char* step) {
  if (error == 0) return;
  std::fprintf(stderr, "%s failed: %d - %s\n", step, error, platform::files::ErrorText(error).c_str());
  std::abort();
}

void Must(bool ok, const char* step) {
  if (ok) return;
  std::fprintf(stderr, "%s failed\n", step);
  std::abort();
}

void Keep(benchmark::State& state, const std::string& name, double value) {
  // The name must be registered before the run is reported, or the reporter drops the counter.
  KeptNames().insert(name);
  state.counters[name] = value;
}

std::map<std::string, double>& Figures() {
  static std::map<std::string, double> m;
  return m;
}

int RunBenchmarks(int argc, char** argv, QtUse use, bool (*aimsHeld)()) {
  RunOptions options;
  options.aimsHeld = aimsHeld;
  return RunBenchmarks(argc, argv, use, options);
}

int RunBenchmarks(int argc, char** argv, QtUse use, const RunOptions& options) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ChooseEventDispatcher();
  std::unique_ptr<QGuiApplication> app;
  // Only Gui gets a bare QGuiApplication; Widgets and WindowSystem both get a QApplication.
  if (use == QtUse::Gui)
    app = std::make_unique<QGuiApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);
  if (use == QtUse::WindowSystem) platform::UseWindowSystem();
  // The program's own defaults go before the command line's words, so a
  // flag given there still wins.
  std::vector<std::string> words;
  // Random interleaving is only added together with a default repetition count, and never when the
  // command line already sets it.
  if (options.repetitions > 1 && !HasFlag(argc, argv, "--benchmark_repetitions")) {
    words.push_back("--benchmark_repetitions=" + std::to_string(options.repetitions));
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
      words.push_back("--benchmark_enable_random_interleaving=true");
  }
  std::vector<char*> args(argv, argv + argc);
  // Each insert at position 1 puts the default words right after the program's name. The char
  // pointers point into words, which outlives Initialize.
  for (std::string& w : words) args.insert(args.begin() + 1, w.data());
  int n = int(args.size());
  // A trailing null as argv has; n does not count it.
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  // An argument the library did not take ends the program with 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  CollectingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [name, values] : Samples())
    if (!values.empty()) Figures()[name] = Median(values);
  // With no aims given, the aims count as held.
  const bool held = !options.aimsHeld || options.aimsHeld();
  for (const std::string& f : Failures()) std::printf("STOPPED WITH AN ERROR  %s\n", f.c_str());
  // The exit code is 0 only when every aim held and no benchmark stopped with an error; otherwise
  // it is 2.
  return held && Failures().empty() ? 0 : 2;
}

double Median(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  const size_t mid = seconds.size() / 2;
  // nth_element works on the by-value copy; for an even count it gives the upper middle: {1,2,3,4}
  // gives index 2, so 3.
  std::nth_element(seconds.begin(), seconds.begin() + std::ptrdiff_t(mid), seconds.end());
  return seconds[mid];
}

void Aims::Check(const char* what, double seconds, double limitSeconds) {
  const bool held = seconds <= limitSeconds;
  // held_ stays false once any check misses, so Held reports the whole list.
  held_ = held_ && held;
  std::printf("%-52s %9.3f ms  limit %9.3f ms  %s\n", what, seconds * 1e3, limitSeconds * 1e3,
              held ? "held" : "MISSED");
}

void Aims::CheckIn(const char* what, double value, double limit, const char* unit) {
  const bool held = value <= limit;
  held_ = held_ && held;
  std::printf("%-52s %9.2f %s  limit %9.2f %s  %s\n", what, value, unit, limit, unit,
              held ? "held" : "MISSED");
}

void Aims::AtMost(const char* what, const std::string& figure, double factor,
                  const std::string& floor) {
  const auto& m = Figures();
  // A figure the run did not make, such as one from a filtered-out benchmark, is skipped silently,
  // not counted as missed.
  if (!m.count(figure) || !m.count(floor)) return;
  const double value = m.at(figure), base = m.at(floor);
  const bool held = value <= factor * base;
  held_ = held_ && held;
  // The ratio prints as 0 when the floor is 0, avoiding a division by zero.
  std::printf("%-52s %9.3f ms  floor %9.3f ms  %5.2fx  %s\n", what, value * 1e3, base * 1e3,
              base > 0 ? value / base : 0.0, held ? "held" : "MISSED");
}

void Aims::Within(const char* what, const std::string& figure, double limitSeconds) {
  const auto& m = Figures();
  if (m.count(figure)) Check(what, m.at(figure), limitSeconds);
}

std::string GrowLot(int32_t lot, int n) {
  core::TablesState& t = core::Tables();
  core::TableGrid& grv = *t.GrvGrid;
  const core::GrvColumns& c = t.GrvCols;
  const core::StructureModelState& s = core::StructureModel();
  const std::string id = s.StrucIds.at(size_t(lot));
  int have = 0;
  // Counts the lot's existing burials by following NextNode from FirstBurial; the walk is bounded
  // by BurialNodes' size, so a cycle cannot loop forever.
  for (int32_t node = s.StrucRcds.at(size_t(lot)).FirstBurial;
       node > 0 && size_t(node) < s.BurialNodes.size() && size_t(have) < s.BurialNodes.size();
       node = s.BurialNodes[size_t(node)].NextNode)
    ++have;
  // Only the missing rows are added, so a lot that already has n or more gets none. For i = 5 the
  // row gets grave 6, type O (every i divisible by 5) and death date 1/6/1950.
  for (int i = have; i < n; ++i) {
    core::InsertRow(grv, grv.Rows() - 1, "D");
    const int32_t r = grv.Rows() - 1;
    grv.SetText(r, c.First, "Name" + std::to_string(i));
    grv.SetText(r, c.Last, "Family");
    grv.SetText(r, c.Lot, id);
    grv.SetText(r, c.Grave, std::to_string(1 + i % 8));
    grv.SetText(r, c.Typ, i % 5 ? "B" : "O");
    grv.SetText(r, c.DeathDate, "1/" + std::to_string(1 + i % 28) + "/1950");
    core::LinkBurial(grv, r);
  }
  return id;
}

void SetLetterPdfPage(QPdfWriter& writer) {
  writer.setResolution(1440);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

std::unique_ptr<frm1> OpenMainWindow(GeneratedFolder& db, platform::ScriptedPrompts& prompts) {
  // The core is reset before frm1 is built, because the window installs itself for the core.
  db.ResetCore();
  auto w = std::make_unique<frm1>();  // installs its windows for the core
  w->resize(1200, 900);
  w->show();
  // The font message is expected only when Arial is replaced by another font, so the scripted
  // prompts see exactly the messages that come.
  if (platform::GivenFontName("Arial") != "Arial") prompts.ExpectMessage("MAP FONT INVALID", platform::MsgResult::OK);
  core::LoadDataBase(db.made.path);
  core::FormInitialize("");
  MakeLargestSectionCurrent();
  w->RefreshMainWindow();
  return w;
}

std::vector<std::string> Listed(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  // Exits with 1 rather than returning an empty list, so a missing folder is never timed as an
  // empty one.
  if (const int err = platform::files::ListDir(dir, names, pattern)) {
    std::fprintf(stderr, "%s could not be listed: %s\n", dir.c_str(), platform::files::ErrorText(err).c_str());
    std::exit(1);
  }
  return names;
}

}  // namespace bench
