#pragma once
// What the benchmark programs share besides the generated cemetery itself
// (generate_cemetery.h): the sizes and openings they use, prompts nobody
// answers, CPU-time clocks for manual timing, and the program's main.
#include <map>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "generate_cemetery.h"
#include "platform/prompts.h"

class QPdfWriter;

namespace bench {

// The generated cemetery with ten small pictures (8 KB each): for the
// benchmarks whose runs never show a picture, to keep the generation short.
CemeterySize SmallPictures();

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
    const double a = CpuSeconds();
    floor();
    const double b = CpuSeconds();
    work();
    const double c = CpuSeconds();
    floor_.push_back(b - a);
    work_.push_back(c - b);
    state.SetIterationTime(c - b);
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

// The mean seconds of this program's benchmarks, by a short name, kept for
// the aims checked after the run.
std::map<std::string, double>& Means();

// The aims checked after a run: each line prints the figure beside its
// limit; Held() is false once one was missed.
class Aims {
 public:
  void Check(const char* what, double seconds, double limitSeconds);
  bool Held() const { return held_; }

 private:
  bool held_ = true;
};

// A benchmark program's main: the application, then the benchmarks the
// command line selects. floorsHeld, when given, is asked after the run;
// false makes the exit code 2.
int RunBenchmarks(int argc, char** argv, QtUse use, bool (*floorsHeld)() = nullptr);

}  // namespace bench
