/*
 * Builds the error-check options dialog in code from twip positions and ties it to the
 * record-check settings. The constructor lays out a title, six check boxes taken from a design
 * table and three buttons, then runs Form_Load, which ticks every box. Set All and Clear All write
 * all checks at once through SetRecordChecks and mirror that on the boxes. Closing by OK, Escape
 * or the close box runs Form_Unload, which writes each check from its own box, so the boxes as
 * they stand at close decide the final settings.
 */
#include "finddialogs/frmerrcheck.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "core/options_state.h"
#include "core/recordchecks.h"
#include "core/recordchecks_state.h"
#include "platform/forms.h"
#include "platform/text.h"
#include "windowkit/notices.h"

using platform::PlaceTwips;

namespace {
// Box i sits at kFirstBoxTop + i * kBoxStep. The sixth box (i = 5) starts at 720 + 5 * 390 = 2670
// twips and ends at 2985, inside the 3300-twip form.
constexpr double kBoxLeft = 360, kBoxWidth = 4800, kBoxHeight = 315, kBoxStep = 390, kFirstBoxTop = 720;
constexpr double kButtonsLeft = 5400, kButtonWidth = 1200, kButtonHeight = 375;
}  // namespace

frmErrCheck::frmErrCheck(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmErrCheck");
  setModal(true);
  resize(platform::TwipsToPxX(6840), platform::TwipsToPxY(3300));
  kblErrcheck = new QLabel("Select the Errors you want to detect", this);
  kblErrcheck->setObjectName("kblErrcheck");
  QFont bold = kblErrcheck->font();
  bold.setBold(true);
  bold.setPointSizeF(12);
  kblErrcheck->setFont(bold);
  PlaceTwips(kblErrcheck, 120, 120, 6600, 420);
  struct BoxDesign {
    QCheckBox** box;
    const char* name;
    const char* caption;
  };
  // Each entry pairs the address of a member pointer with its object name and caption. The loop
  // below fills chkBadLot through chkDupRecord in this order, the same order Boxes() returns them.
  const BoxDesign design[] = {
      {&chkBadLot, "chkBadLot", "Bad Lot Id's"},
      {&chkBadGraveID, "chkBadGraveID", "Bad Grave Id's"},
      {&chkBadGrvAmt, "chkBadGrvAmt", "More than 3 people buried in a grave"},
      {&chkBadDate, "chkBadDate", "Bad Date formats in date fields"},
      {&chkMultiOwnerw, "chkMultiOwnerw", "Multiple grave owners"},
      {&chkDupRecord, "chkDupRecord", "Duplicate tecord (name and grave the same)"}};
  // The count 6 must match the entries of design and the size of the array Boxes() returns.
  for (int i = 0; i < 6; ++i) {
    *design[i].box = new QCheckBox(design[i].caption, this);
    (*design[i].box)->setObjectName(design[i].name);
    PlaceTwips(*design[i].box, kBoxLeft, kFirstBoxTop + i * kBoxStep, kBoxWidth, kBoxHeight);
  }
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, kButtonsLeft, 720, kButtonWidth, kButtonHeight);
  cndSetall = new QPushButton("Set All", this);
  cndSetall->setObjectName("cndSetall");
  PlaceTwips(cndSetall, kButtonsLeft, 1260, kButtonWidth, kButtonHeight);
  cmdClrAll = new QPushButton("Clear All", this);
  cmdClrAll->setObjectName("cmdClrAll");
  PlaceTwips(cmdClrAll, kButtonsLeft, 1800, kButtonWidth, kButtonHeight);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cndSetall, &QPushButton::clicked, this, [this] { cndSetall_Click(); });
  connect(cmdClrAll, &QPushButton::clicked, this, [this] { cmdClrAll_Click(); });
  Form_Load();
}

std::array<QCheckBox*, 6> frmErrCheck::Boxes() const {
  return {chkBadLot, chkBadGraveID, chkBadGrvAmt, chkBadDate, chkMultiOwnerw, chkDupRecord};
}

void frmErrCheck::Form_Load() {
  SetFormColors(this);
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Error Check Options"));
  platform::CenterOnWorkArea(this);
  // Whatever the checks were, every box starts ticked.
  SetAllErrorChecks(true);
}

// Only the boxes change here. The record-check settings are written by the Set All and Clear All
// handlers or by Form_Unload.
void frmErrCheck::SetAllErrorChecks(bool on) {
  for (QCheckBox* box : Boxes()) box->setChecked(on);
}

void frmErrCheck::cmdOK_Click() { accept(); }

void frmErrCheck::cndSetall_Click() {
  // Passes -1, the same value Form_Unload writes for a ticked box, then ticks the boxes to match.
  core::SetRecordChecks(-1);
  SetAllErrorChecks(true);
}

void frmErrCheck::cmdClrAll_Click() {
  // Passes 0, the value Form_Unload writes for a clear box, then clears the boxes to match.
  core::SetRecordChecks(0);
  SetAllErrorChecks(false);
}

// The dialog has no Cancel: Escape and the close box apply the boxes as "OK" does.
void frmErrCheck::Form_Unload() {
  auto& g = core::RecordChecks();
  // A ticked box gives -1 and a clear one 0, the two values each ErrChk field is set to here.
  auto value = [](const QCheckBox* box) { return box->isChecked() ? -1 : 0; };
  g.ErrChkBadLotId = value(chkBadLot);
  g.ErrChkBadGraveId = value(chkBadGraveID);
  g.ErrChkGraveOverfull = value(chkBadGrvAmt);
  g.ErrChkBadDate = value(chkBadDate);
  g.ErrChkMultiOwner = value(chkMultiOwnerw);
  g.ErrChkDupRecord = value(chkDupRecord);
}


namespace finddialogs {

void ShowErrorCheckOptions(QWidget* parent) {
  // Built fresh for each showing, so Form_Load ticks every box again each time, whatever the
  // checks were set to last.
  frmErrCheck dialog(parent);
  dialog.exec();
}

}  // namespace finddialogs
