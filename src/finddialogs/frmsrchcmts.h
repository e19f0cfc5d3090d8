#pragma once
// The lot comment search dialog: the text to look for and whether every lot
// is searched. It leaves CommentSearchText, CommentSearchAllLots and, after
// "OK", the prepared request in StoredFind; the lot window runs the search.
#include "finddialogs/finddialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSrchCmts : public finddialogs::FindDialog {
  Q_OBJECT
 public:
  explicit frmSrchCmts(QWidget* parent = nullptr);
  void Form_Load();
  // Once per showing, before the dialog is shown.
  void Form_Activate() override;
  void cmdOK_Click();
  // Every way of closing: the request stored unless cancelled, the help
  // window closed.
  void Form_Unload() override;

  QLabel* Label1;
  QLineEdit* txtSrchStg;
  QCheckBox* chkAllLots;
  QPushButton* cmdOK;
};

namespace finddialogs {

// The comment search, modal, for the FindContext the caller set; true when
// it closed with "OK" (FindResult "Find").
bool ShowCommentSearch(QWidget* parent);

}  // namespace finddialogs
