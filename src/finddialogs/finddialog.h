#pragma once
// What the find dialogs (the finder, the quick name find, the comment
// search) share: Cancel, Escape and the close box leave FindResult
// "Cancel"; Help opens the dialog's own topic; every way of closing runs
// the dialog's Form_Unload once; a showing activates the dialog once.
#include <QDialog>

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

// A find dialog, modal, activated as a showing does, for the FindContext
// the caller set; true when it closed with FindResult "Find".
template <class Dialog>
bool RunFindDialog(QWidget* parent) {
  Dialog dialog(parent);
  dialog.Form_Activate();
  dialog.exec();
  return core::Finds().FindResult == "Find";
}

}  // namespace finddialogs
