/*
 * Builds the modal lot print options dialog and writes the user's choice into the shared print run
 * state. Loading marks the run cancelled before the user answers, so Cancel, Esc and the close box
 * all leave PrtOptsCancelled true. Only OK with at least one box ticked clears that flag and
 * accepts. Help opened from the dialog is closed by whichever route ends it.
 */
#include "printing/frmlotprtopts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "core/options_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "printing/logic/printrun_state.h"
#include "windowkit/notices.h"

namespace {
constexpr int kHelpTopic = 5207;
}

frmLotPrtOpts::frmLotPrtOpts(QWidget* parent) : QDialog(parent) {
  setObjectName("frmLotPrtOpts");
  setModal(true);
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setText(platform::FromCp1252("Check the apprpriate boxes below to specify\n"
                                        "what will be printed for the lot (or lots) you\n"
                                        "selected"));
  platform::PlaceTwips(lblInfo, 240, 120, 4800, 720);
  chkLotInfo = new QCheckBox("Lot information", this);
  chkLotInfo->setObjectName("chkLotInfo");
  platform::PlaceTwips(chkLotInfo, 480, 960, 3600, 300);
  chkSepLoc = new QCheckBox("Extra locator map page", this);
  chkSepLoc->setObjectName("chkSepLoc");
  platform::PlaceTwips(chkSepLoc, 480, 1320, 3600, 300);
  OK = new QPushButton("OK", this);
  OK->setObjectName("OK");
  OK->setDefault(true);
  platform::PlaceTwips(OK, 240, 1800, 1200, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  platform::PlaceTwips(cmdCancel, 1920, 1800, 1200, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  platform::PlaceTwips(cmdHelp, 3600, 1800, 1200, 375);
  resize(platform::TwipsToPxX(5280), platform::TwipsToPxY(2520));
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmLotPrtOpts::Form_Load() {
  setWindowTitle(platform::FromCp1252("Lot print options for " +
                                      platform::UpperCase(core::Options().CemeteryName)));
  SetFormColors(this);
  platform::CenterOnWorkArea(this);
  chkLotInfo->setChecked(true);
  chkSepLoc->setChecked(false);
  // This is set before any button is pressed, so every way out except a successful OK leaves the
  // run cancelled.
  printing::PrintRun().PrtOptsCancelled = true;
}

void frmLotPrtOpts::OK_Click() {
  printing::PrintRunState& run = printing::PrintRun();
  run.PrtLotInfo = chkLotInfo->isChecked();
  run.PrtLocatorPage = chkSepLoc->isChecked();
  // With both boxes unticked the two flags are already written, but PrtOptsCancelled stays true
  // and the dialog stays open, so the run does not proceed.
  if (!run.PrtLotInfo && !run.PrtLocatorPage) {
    platform::MsgBox("No checkboxes checked - Try again");
    return;
  }
  run.PrtOptsCancelled = false;
  accept();
}

void frmLotPrtOpts::cmdCancel_Click() { reject(); }

void frmLotPrtOpts::cmdHelp_Click() {
  platform::ShowHelp(kHelpTopic);
  helpOpened_ = true;
}

// accept and reject both pass through done, so the help window closes whichever button or key
// ended the dialog.
void frmLotPrtOpts::done(int r) {
  if (helpOpened_) platform::CloseHelp();
  helpOpened_ = false;
  QDialog::done(r);
}
