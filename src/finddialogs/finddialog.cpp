/*
 * Implements the shared find-dialog commands. Cancel, Escape and the close box all set FindResult
 * to "Cancel" before rejecting. Help opens the topic given at construction. showEvent runs
 * Form_Activate only while activated_ is false.
 */
#include "finddialogs/finddialog.h"

#include <QPushButton>

#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"

namespace finddialogs {

FindDialog::FindDialog(QWidget* parent, int helpTopic) : platform::UnloadOnceDialog(parent), helpTopic_(helpTopic) {}

void FindDialog::cmdCancel_Click() {
  core::Finds().FindResult = "Cancel";
  // QDialog::reject is called directly because this class's own reject override calls back into
  // cmdCancel_Click and would recurse.
  QDialog::reject();
}

void FindDialog::reject() { cmdCancel_Click(); }

void FindDialog::Reopen() {
  // Clearing activated_ lets the next activation run again for a kept dialog.
  activated_ = false;
  ReloadOnce();
}

void FindDialog::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, helpTopic_); }

void FindDialog::showEvent(QShowEvent* e) {
  // RunFindDialog calls Form_Activate before exec. The dialogs here set activated_ there, so the
  // show that follows does not run it a second time.
  if (!activated_) Form_Activate();
  QDialog::showEvent(e);
}

void FindDialog::AddCancelAndHelp(const char* helpCaption, double left, double cancelTop, double helpTop,
                                  double width, double height) {
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  platform::PlaceTwips(cmdCancel, left, cancelTop, width, height);
  cmdHelp = new QPushButton(helpCaption, this);
  cmdHelp->setObjectName("cmdHelp");
  platform::PlaceTwips(cmdHelp, left, helpTop, width, height);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}


}  // namespace finddialogs
