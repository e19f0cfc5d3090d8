#pragma once
// The quick name find: a last name and a first name, each a prefix unless
// "Exact Match" is ticked. It stores a request that matches both names (or
// the one given) in the grave table's name columns for the caller's
// find-next; the patterns are finddialogs/logic/finders.h.
#include "finddialogs/finddialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace finddialogs {
class ReportWindow;
}

class frmNameFind : public finddialogs::FindDialog {
  Q_OBJECT
 public:
  explicit frmNameFind(QWidget* parent = nullptr);
  void Form_Load();
  // Once per showing, before the dialog is shown: the names of the last
  // find without their "*", the request prepared.
  void Form_Activate() override;
  void cmdFind_Click();
  // Every way of closing: the request stored unless cancelled, the help
  // window closed.
  void Form_Unload() override;

  QLabel* Label1;
  QLineEdit* txtLname;
  QCheckBox* chkLname;
  QLabel* Label2;
  QLineEdit* txtFname;
  QCheckBox* chkFname;
  QPushButton* cmdFind;
};

namespace finddialogs {

// The quick name find, modal, for the FindContext the caller set; true when
// it closed with "Find".
bool ShowNameFind(QWidget* parent);

// The main window's "&Quick Name Find" (F8): FindContext "Frm1", the quick
// name find, then Find Next on StoredFind. True on a hit.
bool RunQuickNameFindCommand(QWidget* mainWindow, ReportWindow& w);

// At the end of the start-up: when the command line asked for the quick
// name find (QuickFindStart "Q"), runs the main window's command; the
// request is used up either way (QuickFindStart "N").
void QuickNameFindAtStartUp(QWidget* mainWindow, ReportWindow& w);

}  // namespace finddialogs
