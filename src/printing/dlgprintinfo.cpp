/*
 * Builds the fixed-size print progress box, with its size and place given in twips. Its Cancel
 * button is the default and takes the focus each time the box is shown. Cancel, and Escape through
 * reject, only set PrintRun().PrintCancelled to -1; the running build or print reads that flag and
 * the box's owner closes it.
 */
#include "printing/dlgprintinfo.h"

#include "platform/forms.h"
#include "printing/logic/printrun_state.h"
#include "windowkit/notices.h"

dlgPrintInfo::dlgPrintInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::Tool) {
  setObjectName("dlgPrintInfo");
  platform::MarkAsProgressWindow(this);
  setWindowTitle("Printing.....");
  setFixedSize(platform::TwipsToPxX(3390), platform::TwipsToPxY(1755));
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  platform::PlaceTwips(CancelButton, 960, 960, 1332, 492);
  CancelButton->setDefault(true);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  Form_Load();
}

void dlgPrintInfo::Form_Load() { SetFormColors(this); }
void dlgPrintInfo::Form_Activate() { CancelButton->setFocus(); }
void dlgPrintInfo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Focus is set after the base show handling, so every showing, not only the first, gives Cancel
  // the focus.
  Form_Activate();
}
// The box stays open: its owner closes it when the build or print has stopped.
void dlgPrintInfo::CancelButton_Click() { printing::PrintRun().PrintCancelled = -1; }
void dlgPrintInfo::reject() { CancelButton_Click(); }
