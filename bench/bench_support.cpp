#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPdfWriter>
#include <ctime>
#include <memory>
#include <vector>

#include "core/burials.h"
#include "core/tablegrid.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/window_system.h"

namespace bench {

CemeterySize SmallPictures() {
  CemeterySize size;
  size.pictures = 10;
  size.pictureBytes = 8 * 1024;
  return size;
}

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
  for (size_t r = 1; r < g.StrucRcds.size(); ++r) {
    if (g.StrucTypes[r] != "LOT") continue;
    for (int32_t o = g.StrucRcds[r].OwnNo, steps = 0; o > 0 && steps < 8; o = g.StrucRcds[o].OwnNo, ++steps)
      if (g.StrucTypes[o] == "SEC") {
        ++lots[o];
        break;
      }
  }
  LargestSection largest;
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
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int RunBenchmarks(int argc, char** argv, QtUse use, bool (*floorsHeld)()) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QGuiApplication> app;
  if (use == QtUse::Gui)
    app = std::make_unique<QGuiApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);
  if (use == QtUse::WindowSystem) platform::UseWindowSystem();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return floorsHeld && !floorsHeld() ? 2 : 0;
}

std::map<std::string, double>& Means() {
  static std::map<std::string, double> m;
  return m;
}

double Median(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  const size_t mid = seconds.size() / 2;
  std::nth_element(seconds.begin(), seconds.begin() + std::ptrdiff_t(mid), seconds.end());
  return seconds[mid];
}

void Aims::Check(const char* what, double seconds, double limitSeconds) {
  const bool held = seconds <= limitSeconds;
  held_ = held_ && held;
  std::printf("%-52s %9.3f ms  limit %9.3f ms  %s\n", what, seconds * 1e3, limitSeconds * 1e3,
              held ? "held" : "MISSED");
}

std::string GrowLot(int32_t lot, int n) {
  core::TablesState& t = core::Tables();
  core::TableGrid& grv = *t.GrvGrid;
  const core::GrvColumns& c = t.GrvCols;
  const core::StructureModelState& s = core::StructureModel();
  const std::string id = s.StrucIds.at(size_t(lot));
  int have = 0;
  for (int32_t node = s.StrucRcds.at(size_t(lot)).FirstBurial;
       node > 0 && size_t(node) < s.BurialNodes.size() && size_t(have) < s.BurialNodes.size();
       node = s.BurialNodes[size_t(node)].NextNode)
    ++have;
  for (int i = have; i < n; ++i) {
    core::InsertRow(grv, grv.Rows() - 1, "D");
    const int32_t r = grv.Rows() - 1;
    grv.TextMatrix(r, c.First) = "Name" + std::to_string(i);
    grv.TextMatrix(r, c.Last) = "Family";
    grv.TextMatrix(r, c.Lot) = id;
    grv.TextMatrix(r, c.Grave) = std::to_string(1 + i % 8);
    grv.TextMatrix(r, c.Typ) = i % 5 ? "B" : "O";
    grv.TextMatrix(r, c.DeathDate) = "1/" + std::to_string(1 + i % 28) + "/1950";
    core::LinkBurial(grv, r);
  }
  return id;
}

void SetLetterPdfPage(QPdfWriter& writer) {
  writer.setResolution(1440);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

}  // namespace bench
