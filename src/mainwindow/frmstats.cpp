/*
 * The non-modal statistics window, deleted when closed; ShowStatistics keeps at most one alive
 * through a QPointer. Counting is lazy: recount_ starts true and is set again by
 * OtherWindowActivated. Form_Activate, called on each activation and once directly by
 * ShowStatistics, writes the statistics file, reads it back, shows it and clears the flag. A write
 * or read failure closes the window once, through a zero-delay timer. done and closeEvent both
 * call Form_Unload, which acts only the first time.
 */
#include "mainwindow/frmstats.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "core/options_state.h"
#include "mainwindow/logic/stats.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"
#include "windowkit/notices.h"

using platform::PlaceTwips;

namespace {
constexpr int kStatsHelp = 5122;
}

frmStats::frmStats(QWidget* parent) : QDialog(parent, Qt::Window) {
  setObjectName("frmStats");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, true);
  resize(platform::TwipsToPxX(9600), platform::TwipsToPxY(7200));
  txtStats = new QPlainTextEdit(this);
  txtStats->setObjectName("txtStats");
  txtStats->setReadOnly(true);
  txtStats->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono("Liberation Mono");
  // The monospace hint keeps the text's columns aligned if the named font is missing.
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSizeF(9.75);
  txtStats->setFont(mono);
  PlaceTwips(txtStats, 120, 120, 9240, 6000);
  cmdPrint = new QPushButton("Print", this);
  cmdPrint->setObjectName("cmdPrint");
  PlaceTwips(cmdPrint, 1800, 6360, 1215, 375);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 4200, 6360, 1215, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 6600, 6360, 1215, 375);
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { OtherWindowActivated(w); });
  Form_Load();
}

void frmStats::Form_Load() {
  SetFormColors(this);
  const core::OptionsState& o = core::Options();
  setWindowTitle(platform::FromCp1252(o.CemeteryName + " " + o.SiteKind + " STATISTICS"));
  platform::CenterOnWorkArea(this);
}

void frmStats::OtherWindowActivated(QWindow* w) {
  if (!w || w == windowHandle()) return;
  // Boxes owned by this window, such as message boxes, do not trigger a recount; windowHandle() is
  // checked because it is null before the window is shown.
  if (w->transientParent() == windowHandle() && windowHandle()) return;  // its own boxes
  // The help window is recognised by its title, and only after Help was pressed.
  if (helpAsked_ && w->title().startsWith("PlotWard Help")) return;      // the help it opened
  recount_ = true;
}

void frmStats::Form_Activate() {
  // Once a close is pending, no further counts run.
  if (!recount_ || closing_) return;
  recount_ = false;
  ++recounts_;
  std::string text;
  if (mainwindow::WriteStatsFile() != 0 || mainwindow::ReadStatsFile(text) != 0) {
    // Closed after the activation handler has returned, once.
    closing_ = true;
    // The timer carries this window as its context, so the close is dropped if the window is
    // already gone.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  ShowStatsFile(text);
}

void frmStats::ShowStatsFile(const std::string& text) { txtStats->setPlainText(platform::FromCp1252(text)); }

void frmStats::cmdPrint_Click() {
  std::vector<std::string> lines;
  // Printing reads the file again, so it prints the last counts written.
  if (mainwindow::ReadStatsFile(lines) == 0) mainwindow::PrintStatsLines(lines);
}

void frmStats::cmdOK_Click() { close(); }

void frmStats::cmdHelp_Click() {
  helpAsked_ = true;
  platform::ShowHelp(kStatsHelp);
}

void frmStats::Form_Unload() {
  // Both done and closeEvent reach this, so the help is closed only once.
  if (unloaded_) return;
  unloaded_ = true;
  platform::CloseHelp();
}

void frmStats::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmStats::done(int r) {
  Form_Unload();
  QDialog::done(r);
  // QDialog::done only hides the window; close() delivers closeEvent, which deletes the window
  // through WA_DeleteOnClose.
  close();
}

void frmStats::closeEvent(QCloseEvent* e) {
  Form_Unload();
  QDialog::closeEvent(e);
}

frmStats* ShowStatistics(QWidget* mainWindow) {
  // The pointer turns null once the window deletes itself, so the next call makes a new one.
  static QPointer<frmStats> window;
  if (!window) window = new frmStats(mainWindow);
  window->show();
  window->raise();
  window->activateWindow();
  // Counted at once: where no window manager activates it, the counts are
  // there all the same.
  window->Form_Activate();
  return window;
}
