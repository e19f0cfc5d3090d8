#pragma once
// What the benchmark programs share besides the generated cemetery itself
// (generate_cemetery.h): the sizes and openings they use, prompts nobody
// answers, CPU-time clocks for manual timing, and the program's main.
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "generate_cemetery.h"
#include "platform/prompts.h"

class frm1;
namespace platform { class ScriptedPrompts; }

class QPdfWriter;

namespace bench {

// A folder's names as ListDir gives them; a listing that fails ends the
// program with the error, never reads as an empty folder.
std::vector<std::string> Listed(const std::string& dir, const std::string& pattern = "*");

// The generated cemetery with ten small pictures (8 KB each): for the
// benchmarks whose runs never show a picture, to keep the generation short.
CemeterySize SmallPictures();

// A new empty folder under /tmp (tag names it) for a benchmark program's own
// files, made at the first call; the same one at every later call. It goes,
// with everything in it, when the program ends: a site build leaves a
// gigabyte behind otherwise.
const std::string& ScratchFolder(const char* tag);

// A cemetery generated (tag names its folder) and opened as the program
// opens it at the first call; the same one at every later call.
GeneratedFolder& OpenedCemetery(const char* tag, const CemeterySize& size = {});

// The section of the open cemetery with the most lots below it; its first
// lot is made the current record.
struct LargestSection {
  int32_t record = 0;
  int lots = 0;
};
LargestSection MakeLargestSectionCurrent();

// The program's start on a generated cemetery, as the window benchmarks
// take it: the main window at 1200 x 900 shown, the open, the largest
// section current and the window refreshed. A font stand-in's message is
// expected through the prompts.
std::unique_ptr<frm1> OpenMainWindow(GeneratedFolder& db, platform::ScriptedPrompts& prompts);

// Every message answered OK and counted; every other prompt cancelled.
class OkPrompts : public platform::CancellingPrompts {
 public:
  int messages = 0;
  platform::MsgResult Message(const platform::MessageRequest&) override {
    ++messages;
    return platform::MsgResult::OK;
  }
};

// CPU seconds spent by this process, and by its children that have ended.
double CpuSeconds();
double ChildCpuSeconds();

// The median of a set of timings (0 for none).
double Median(std::vector<double> seconds);

// Times a floor and the work held to it alternately, once each in every
// iteration of a manual-time benchmark, on the CPU clock, so that both see
// the same machine; the iteration's time is the work's. Judge the medians.
class Interleaved {
 public:
  template <class Floor, class Work>
  void Time(benchmark::State& state, Floor&& floor, Work&& work) {
    Time(state, floor, [] {}, work);
  }
  // The same with an untimed step between the two: what the floor leaves for
  // the work to start from that belongs to neither (a window settled again).
  template <class Floor, class Between, class Work>
  void Time(benchmark::State& state, Floor&& floor, Between&& between, Work&& work) {
    const double a = CpuSeconds();
    floor();
    const double b = CpuSeconds();
    between();
    const double c = CpuSeconds();
    work();
    const double d = CpuSeconds();
    floor_.push_back(b - a);
    work_.push_back(d - c);
    state.SetIterationTime(d - c);
  }
  double FloorMedian() const { return Median(floor_); }
  double WorkMedian() const { return Median(work_); }

 private:
  std::vector<double> floor_, work_;
};

// Times the work of a manual-time benchmark's iterations on a CPU clock,
// and keeps their sum for the mean.
class CpuTimer {
 public:
  explicit CpuTimer(double (*clock)() = CpuSeconds) : clock_(clock) {}
  // Runs work once, timed; what an iteration does before it is not counted.
  template <class Work>
  void Time(benchmark::State& state, Work&& work) {
    const double before = clock_();
    work();
    const double spent = clock_() - before;
    state.SetIterationTime(spent);
    total_ += spent;
  }
  // Mean seconds per iteration once the loop is done.
  double Mean(const benchmark::State& state) const { return total_ / double(state.iterations()); }

 private:
  double (*clock_)();
  double total_ = 0;
};

// The application a benchmark program runs in, headless (offscreen unless
// QT_QPA_PLATFORM names a platform): texts need a GUI application's font
// database (Gui); windows need widgets (Widgets), and with WindowSystem the
// program's window system is in use too (platform::UseWindowSystem).
enum class QtUse { Gui, Widgets, WindowSystem };

// Grows the lot (a structure row) to n rows of the open cemetery: the rows
// added are burials in graves 1-8 (every fifth an owner) with a death date,
// linked into the lot's list. Returns the lot's id.
std::string GrowLot(int32_t lot, int n);

// The floors' PDF page: 1440 dots to the inch, Letter with quarter-inch
// margins, as the program's PDF back end writes its pages.
void SetLetterPdfPage(QPdfWriter& writer);

// Keeps a figure of this run of a benchmark (a mean in seconds, or a count)
// under a short name for the aims checked after the run: it is shown as a
// counter of the run, and Figures() holds its median over the repetitions.
void Keep(benchmark::State& state, const std::string& name, double value);

// A file step a benchmark cannot go on without (setting up its files, or
// the floor it is timed against): 0 goes on, an error number ends the run
// naming the step, since a time of a step that failed says nothing.
void Must(int error, const char* step);
void Must(bool ok, const char* step);

// The figures of the runs once every benchmark has run, each the median of
// its repetitions: the figures kept by Keep under their short names, and
// every benchmark's time per iteration (its real or manual time where it
// asks for one, else its CPU time; in seconds)
// under its name and arguments ("BM_Open", "BM_Find/section", "BM_Compile/5000").
std::map<std::string, double>& Figures();

// The aims checked after a run, stated in one place per program: each line
// prints the figure beside its limit; Held() is false once one was missed.
// A figure the run did not make (a benchmark filtered out) is not judged.
class Aims {
 public:
  // seconds <= limitSeconds, printed in milliseconds.
  void Check(const char* what, double seconds, double limitSeconds);
  // The same for a figure in another unit, printed as it is.
  void CheckIn(const char* what, double value, double limit, const char* unit);
  // The figure named at most factor times the floor named; skipped when the
  // run lacks either.
  void AtMost(const char* what, const std::string& figure, double factor, const std::string& floor);
  // The figure named at most limitSeconds; skipped when the run lacks it.
  void Within(const char* what, const std::string& figure, double limitSeconds);
  bool Held() const { return held_; }

 private:
  bool held_ = true;
};

// How a program runs its benchmarks when the command line does not say:
// repetitions (more than 1 interleaves the benchmarks' repetitions at
// random, so a floor and the work judged against it share the machine's
// moods), and the aims checked after the run.
struct RunOptions {
  int repetitions = 1;
  bool (*aimsHeld)() = nullptr;
};

// A benchmark program's main: the application, then the benchmarks the
// command line selects. The aims, when given, are checked after the run on
// the medians; one missed, or a benchmark stopped with an error (its figures
// are then missing), makes the exit code 2.
int RunBenchmarks(int argc, char** argv, QtUse use, bool (*aimsHeld)() = nullptr);
int RunBenchmarks(int argc, char** argv, QtUse use, const RunOptions& options);

}  // namespace bench
