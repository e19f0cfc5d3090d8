#pragma once
// The find window: a text (or "Empty" / "Not empty"), one column or all,
// and one of nine operators. "Find first occurence" stores the request for
// the caller's find-next; in the main window's context the two select
// commands hide every select-table row that does not match. The patterns
// and the selection are finddialogs/logic/finders.h, the matching the find
// engine's.
#include "finddialogs/finddialog.h"
#include <cstdint>
#include <string>
#include <vector>

#include "finddialogs/logic/finders.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace finddialogs {
class ReportWindow;
}

class frmFinder : public finddialogs::FindDialog {
  Q_OBJECT
 public:
  explicit frmFinder(QWidget* parent = nullptr);
  void Form_Load();
  // Once per showing, before the dialog is shown (a return from the help
  // window or a message box must not bring the opening values back).
  void Form_Activate() override;
  void cmdFindNext_Click();
  void cmdSelAll_Click();
  void cmdBuildSel_Click();
  // Every way of closing: the last find text, the request stored unless
  // cancelled, the help window closed.
  void Form_Unload() override;

  QGroupBox* frmSelect;
  QLabel* lblFind;
  QComboBox* cboFind;
  QLabel* Label1;
  QComboBox* cboColumns;
  QLabel* Label2;
  QComboBox* cboMatchOpts;
  QPushButton* cmdFindNext;
  QGroupBox* frmSelOpts;
  QPushButton* cmdBuildSel;
  QPushButton* cmdSelAll;
  // The column of each item of cboColumns (item 0, "All Columns": 0).
  std::vector<int32_t> ColumnMap;

 private:
  void FillColumnList();
  std::string ReadFindText();
  void SelectMatchingRows();
  int32_t ChosenColumn() const;
  finddialogs::FindItem chosen_ = finddialogs::FindItem::Typed;
};

namespace finddialogs {

// The find window, modal, for the FindContext the caller set; true when it
// closed with a find or a selection (FindResult "Find").
bool ShowFinder(QWidget* parent);

// The main window's "&Find...": FindContext "Frm1", the find window, the
// main window shown, then Find Next on StoredFind. True on a hit.
bool RunFindCommand(QWidget* mainWindow, ReportWindow& w);

}  // namespace finddialogs
