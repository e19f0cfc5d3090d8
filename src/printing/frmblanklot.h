#pragma once
// The blank lot form dialog: how the 37 lines of a blank sheet are shared
// between the owner grid, the burial grid and the comments, and how many
// sheets to print. OK runs printing::CheckBlankForm and stores the answer
// in PrintRun().BlankLotLines; any other way out leaves it Cancelled.
#include <QDialog>

#include "platform/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmBlankLot : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmBlankLot(QWidget* parent = nullptr);

  // The colour scheme, the place, the boxes from CommentPct, Cancelled set.
  void Form_Load();
  // Once per showing: the owner box takes the focus (a return from a
  // message box or the help window keeps the focus where it was).
  void Form_Activate();
  void CMDok_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // Every way of closing: the help window closed.
  void Form_Unload() override;

  QLabel* lblOwner;
  QLabel* lblBurial;
  QLabel* lblCopies;
  QLineEdit* txtOwnerBlanks;
  QLineEdit* txtBurialBlanks;
  QLineEdit* txtCopies;
  QLabel* lblInfo;
  QPushButton* CMDok;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the close box are Cancel

 private:
  bool activated_ = false;
};

namespace printing {

// frmBlankLot, modal; PrintRun().BlankLotLines holds the answer.
void ShowBlankLotForm(QWidget* parent);

}  // namespace printing
