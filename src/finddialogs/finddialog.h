#pragma once
// What the find dialogs (the finder, the quick name find, the comment
// search) share: Cancel, Escape and the close box leave FindResult
// "Cancel"; Help opens the dialog's own topic; every way of closing runs
// the dialog's Form_Unload once; a showing activates the dialog once.
#include <QDialog>
#include <QPointer>

class QPushButton;

#include "core/find_state.h"
#include "platform/forms.h"

namespace finddialogs {

class FindDialog : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  void cmdCancel_Click();
  void cmdHelp_Click();
  // Once per showing, before the dialog is shown (a return from the help
  // window or a message box must not bring the opening values back).
  virtual void Form_Activate() = 0;
  // Makes a kept dialog ready for its next showing: activated and unloaded
  // again once each.
  void Reopen();
  // Form_Unload, each dialog's own: the request stored unless cancelled,
  // the help window closed.

  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdHelp = nullptr;

 protected:
  FindDialog(QWidget* parent, int helpTopic);
  void reject() override;  // Escape and the close box are Cancel
  void showEvent(QShowEvent* e) override;
  // Cancel and Help in the dialog's button column, in twips, wired to the
  // shared commands.
  void AddCancelAndHelp(const char* helpCaption, double left, double cancelTop, double helpTop, double width,
                        double height);
  bool activated_ = false;

 private:
  int helpTopic_;
};

// The dialog of one kind over a window, made at its first showing and kept,
// hidden, for the next: a showing then makes no widget (and, with a window
// system, no native window), so the dialog is shown at once after its key.
// It goes with the window it belongs to. Only for a dialog whose
// Form_Activate sets everything it shows.
template <class Dialog>
Dialog& KeptFindDialog(QWidget* parent) {
  static QPointer<Dialog> kept;
  if (!kept || kept->parentWidget() != parent) {
    delete kept.data();
    kept = new Dialog(parent);
  }
  return *kept;
}

// Shows a find dialog, modal, activated as a showing does, for the
// FindContext the caller set; true when it closed with FindResult "Find".
// The keys typed behind the command key that opened it go into its box that
// has the keyboard (windowkit/typeahead.h).
template <class Dialog>
bool RunFindDialog(Dialog& dialog) {
  dialog.Reopen();
  dialog.Form_Activate();
  dialog.exec();
  return core::Finds().FindResult == "Find";
}

// The same with a dialog made for this showing.
template <class Dialog>
bool RunFindDialog(QWidget* parent) {
  Dialog dialog(parent);
  return RunFindDialog(dialog);
}

}  // namespace finddialogs
