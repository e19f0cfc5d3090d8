/*
 * Common behaviour for the find dialogs: cancelling, Escape and help. Form_Unload runs once before
 * the dialog finishes.
 */
#include "mainwindow/finddialog.h"

#include "core/startup_state.h"
#include "platform/help.h"

namespace mainwindow {

FindDialog::FindDialog(QWidget* parent, int helpTopic) : QDialog(parent), helpTopic_(helpTopic) {}

void FindDialog::cmdCancel_Click() {
  // Escape and closing also arrive here through reject, so FindResult holds "Cancel" for them too.
  core::Finds().FindResult = "Cancel";
  QDialog::reject();
}

void FindDialog::reject() { cmdCancel_Click(); }

void FindDialog::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, helpTopic_); }

void FindDialog::done(int r) {
  // A second done() skips Form_Unload.
  if (!unloaded_) {
    unloaded_ = true;
    Form_Unload();
  }
  QDialog::done(r);
}

}  // namespace mainwindow
