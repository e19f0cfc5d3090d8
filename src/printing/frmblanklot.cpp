/*
 * Builds and runs the modal blank lot dialog: three labelled boxes for owner grid lines, burial
 * grid lines and copies, with OK, Cancel and Help beside them and an explanation below, all placed
 * in twips. Loading fills the boxes from BlankFormDefaults and marks PrintRun().BlankLotLines
 * cancelled before the user can act. Only an OK that CheckBlankForm accepts replaces that record,
 * and a refused OK puts the focus back in the box the check names. Form_Unload closes the help
 * window.
 */
#include "printing/frmblanklot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"
#include "printing/logic/lotforms.h"
#include "printing/logic/printrun_state.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::PlaceTwips;

namespace {

constexpr int kBlankLotHelp = 6200;
// Design positions in twips: labels and boxes on the left, the buttons on
// the right, the explanation below.
constexpr double kLabelLeft = 240, kLabelWidth = 2160, kBoxLeft = 2520, kBoxWidth = 735, kBoxHeight = 315;
constexpr double kButtonLeft = 3720, kButtonWidth = 1215, kButtonHeight = 375;
constexpr double kInfoTop = 1800, kInfoWidth = 4695, kInfoHeight = 1215;
constexpr double kFormWidth = 5175, kFormHeight = 3240;

// Every box shares the left edge, width and height of the box column and differs only in its top,
// so a label and a box given the same top sit on one row.
QLineEdit* NewBox(QWidget* parent, const char* name, double top) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  PlaceTwips(box, kBoxLeft, top, kBoxWidth, kBoxHeight);
  windowkit::SelectAllOnFocus(box);
  return box;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, double top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  PlaceTwips(label, kLabelLeft, top, kLabelWidth, kBoxHeight);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, double top) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  PlaceTwips(button, kButtonLeft, top, kButtonWidth, kButtonHeight);
  return button;
}

// Selecting after focusing lets the user type over a refused or default value at once.
void FocusBox(QLineEdit* box) {
  box->setFocus();
  box->selectAll();
}

}  // namespace

frmBlankLot::frmBlankLot(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmBlankLot");
  setWindowTitle("Blank Lot ");
  setModal(true);
  lblOwner = NewLabel(this, "lblOwner", "Owner grid blank lines", 240);
  txtOwnerBlanks = NewBox(this, "txtOwnerBlanks", 240);
  lblBurial = NewLabel(this, "lblBurial", "Burial grid blank lines", 720);
  txtBurialBlanks = NewBox(this, "txtBurialBlanks", 720);
  lblCopies = NewLabel(this, "lblCopies", "Copies", 1200);
  txtCopies = NewBox(this, "txtCopies", 1200);
  CMDok = NewButton(this, "CMDok", "OK", 240);
  CMDok->setDefault(true);
  cmdCancel = NewButton(this, "cmdCancel", "Cancel", 720);
  cmdHelp = NewButton(this, "cmdHelp", "&Help", 1200);
  lblInfo = new QLabel(
      "You have a total of 37 lines to allocate between the owner grid, burial grid and the comments text "
      "section.  Each must have at least one.  Enter the values desired for the owner and burial grids.  The "
      "program will calculate thenumber of blank comment lines.",
      this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setWordWrap(true);
  PlaceTwips(lblInfo, kLabelLeft, kInfoTop, kInfoWidth, kInfoHeight);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(CMDok, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmBlankLot::Form_Load() {
  SetFormColors(this);
  platform::CenterOnWorkArea(this);
  // The defaults come from the first of the options' lot split percents and arrive as cp1252
  // strings, converted here for display.
  const printing::BlankFormBoxes boxes = printing::BlankFormDefaults(core::Options().LotSplitPercents[0]);
  txtOwnerBlanks->setText(platform::FromCp1252(boxes.owner));
  txtBurialBlanks->setText(platform::FromCp1252(boxes.burial));
  txtCopies->setText(platform::FromCp1252(boxes.copies));
  // Set before the dialog is shown, so any exit other than an accepted OK, including Escape and
  // the close box, leaves the run marked cancelled.
  printing::PrintRun().BlankLotLines.Cancelled = true;
}

void frmBlankLot::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The flag lets only the first show event move the focus, so a later show event leaves the focus
  // where the user put it.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmBlankLot::Form_Activate() { FocusBox(txtOwnerBlanks); }

void frmBlankLot::CMDok_Click() {
  const printing::BlankFormBoxes boxes{platform::ToCp1252(txtOwnerBlanks->text()),
                                       platform::ToCp1252(txtBurialBlanks->text()),
                                       platform::ToCp1252(txtCopies->text())};
  // The box texts go to CheckBlankForm unparsed, as cp1252 strings; it alone decides acceptance
  // and which box is at fault.
  const printing::BlankFormCheck check = printing::CheckBlankForm(boxes);
  if (!check.accepted) {
    // A refusal keeps the dialog open; None moves no focus.
    switch (check.focus) {
      case printing::BlankBox::Owner: FocusBox(txtOwnerBlanks); break;
      case printing::BlankBox::Burial: FocusBox(txtBurialBlanks); break;
      case printing::BlankBox::Copies: FocusBox(txtCopies); break;
      case printing::BlankBox::None: break;
    }
    return;
  }
  // Overwrites the Cancelled record set in Form_Load, before accept ends exec.
  printing::PrintRun().BlankLotLines = check.lines;
  accept();
}

// Calls the base reject directly, because calling the overridden reject here would come straight
// back into this method.
void frmBlankLot::cmdCancel_Click() { QDialog::reject(); }
void frmBlankLot::reject() { cmdCancel_Click(); }
void frmBlankLot::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kBlankLotHelp); }
void frmBlankLot::Form_Unload() { platform::CloseHelp(); }


namespace printing {

void ShowBlankLotForm(QWidget* parent) {
  // The dialog lives on the stack for the modal exec; the answer is read afterwards from
  // PrintRun().BlankLotLines, not from what exec returns.
  frmBlankLot dialog(parent);
  dialog.exec();
}

}  // namespace printing
