// Ctrl+F in the main window over a copy of the sample cemetery, to the find
// window shown with the keyboard in its find box: the time a fast typist's
// next letters wait for. Offscreen, 1024 x 700 pixels, the select table shown.
//
//   BM_CtrlFToFindBox   from the key press (through the shortcut, the menu
//                       command and the find window's opening) to the find
//                       box shown and focused, timed on the CPU clock,
//                       alternately with its floor in the same loop
//                       (bench::Interleaved): a plain window whose Ctrl+F
//                       opens a plain dialog with an editable combo box, as
//                       Qt makes them
//
// Each opening is closed by Escape once the box has the keyboard (untimed).
// Aims: the median at most 100 ms, and at most 3 x the floor's median.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "finddialogs/frmfinder.h"
#include "mainwindow/frm1.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "windowkit/typeahead.h"

namespace {

// The main window over a copy of the sample, opened once for the program.
frm1& SampleWindow() {
  static frm1* w = [] {
    platform::SetPromptHandler(std::make_unique<bench::OkPrompts>());
    const std::string root = bench::ScratchFolder("finderkeybench");
    core::StartUpState& g = core::StartUpValues();
    g.WorkDir = root + "/work";
    g.PicsRoot = root + "/data/PICS";
    g.UpdateRoot = root + "/data/UPDATE";
    bench::Must(platform::files::MakeDir(g.WorkDir), "the work folder");
    g.DataBasePath = root + "/hill.cmf";
    bench::Must(platform::files::CopyFile(std::string(PLOTWARD_SHARE_DIR) + "/sample.cmf", g.DataBasePath),
                "the sample's copy");
    auto* made = new frm1();  // lives for the program
    made->resize(1024, 700);
    made->show();
    core::LoadDataBase(g.DataBasePath);
    core::FormInitialize("");
    made->RefreshMainWindow();
    QApplication::processEvents();
    return made;
  }();
  return *w;
}

// The floor: a plain window whose Ctrl+F opens a plain modal dialog with an
// editable combo box that takes the keyboard.
struct PlainWindow {
  QMainWindow window;
  PlainWindow() {
    auto* find = new QAction("&Find...", &window);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    window.addAction(find);
    QObject::connect(find, &QAction::triggered, &window, [this] {
      QDialog d(&window);
      d.setObjectName("plainFind");
      auto* box = new QComboBox(&d);
      box->setEditable(true);
      box->addItems({"Empty", "Not empty"});
      box->setFocus();
      d.exec();
    });
    window.resize(1024, 700);
    window.show();
  }
};

// Presses Ctrl+F in `window`; `shown` runs when a text box of the modal
// window it opened has the keyboard, and Escape then closes that window.
// False if no box ever had it.
bool CtrlFUntilShown(QWidget& window, const std::function<void()>& shown) {
  window.activateWindow();
  for (int n = 0; n < 1000 && QApplication::activeWindow() != &window; ++n) QApplication::processEvents();
  bool reached = false;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    QWidget* modal = windowkit::ActiveModalWindow();
    // A line box, or an editable combo box (whose line box the keys reach).
    QWidget* box = QApplication::focusWidget();
    auto* combo = qobject_cast<QComboBox*>(box);
    const bool typable = qobject_cast<QLineEdit*>(box) || (combo && combo->isEditable());
    if (!modal || !typable || box->window() != modal || !box->isVisible()) return;
    if (!reached) shown();
    reached = true;
    probe.stop();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  probe.start();
  // As the keyboard's key reaches the window's focus: the shortcut first.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
  QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QString(QChar(6)));
  QApplication::sendEvent(focus, &ctrlF);
  probe.stop();
  return reached;
}

void BM_CtrlFToFindBox(benchmark::State& state) {
  frm1& w = SampleWindow();
  PlainWindow plain;
  std::vector<double> floor, work;
  bool ok = true;
  for (auto _ : state) {
    // Each clock stops when the box has the keyboard: the close and the
    // find after it fall outside.
    double start = bench::CpuSeconds(), end = start;
    ok = CtrlFUntilShown(plain.window, [&] { end = bench::CpuSeconds(); }) && ok;
    floor.push_back(end - start);
    QApplication::processEvents();  // the plain window settled again
    start = end = bench::CpuSeconds();
    ok = CtrlFUntilShown(w, [&] { end = bench::CpuSeconds(); }) && ok;
    work.push_back(end - start);
    state.SetIterationTime(end - start);
    QApplication::processEvents();
  }
  if (!ok) state.SkipWithError("a find box never had the keyboard");
  bench::Keep(state, "ctrlf", bench::Median(work));
  bench::Keep(state, "ctrlf_floor", bench::Median(floor));
}

BENCHMARK(BM_CtrlFToFindBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

bool CheckAims() {
  bench::Aims aims;
  aims.Within("Ctrl+F to the find box <= 100 ms", "ctrlf", 0.100);
  aims.AtMost("Ctrl+F to the find box <= 3 x a plain dialog's", "ctrlf", 3, "ctrlf_floor");
  return aims.Held();
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.repetitions = 5;
  options.aimsHeld = CheckAims;
  return bench::RunBenchmarks(argc, argv, bench::QtUse::WindowSystem, options);
}
