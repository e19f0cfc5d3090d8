/*
 * Builds and runs the lot comment search dialog on top of FindDialog. The constructor lays out the
 * text box, the "Search all lots" box and the OK, Cancel and Help buttons in twips, then calls
 * Form_Load for colours, title and centring. Form_Activate refills the box with the last
 * CommentSearchText and opens a fresh request whose FindResult is "Cancel". Only cmdOK_Click
 * changes that result to "Find" and writes the check box and the trimmed text into FindState.
 * Form_Unload stores WorkFind as StoredFind unless the result is still "Cancel".
 */
#include "finddialogs/frmsrchcmts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/find_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "finddialogs/logic/finders.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace {
constexpr int kCommentSearchHelp = 5412;
constexpr double kButtonsLeft = 4440, kButtonWidth = 1200, kButtonHeight = 375;
}  // namespace

// The help context number goes to FindDialog together with the parent.
frmSrchCmts::frmSrchCmts(QWidget* parent) : FindDialog(parent, kCommentSearchHelp) {
  setObjectName("frmSrchCmts");
  setModal(true);
  resize(platform::TwipsToPxX(5820), platform::TwipsToPxY(1800));
  Label1 = new QLabel("Search string", this);
  Label1->setObjectName("Label1");
  PlaceTwips(Label1, 120, 120, 3000, 255);
  txtSrchStg = new QLineEdit(this);
  txtSrchStg->setObjectName("txtSrchStg");
  PlaceTwips(txtSrchStg, 120, 390, 4080, 315);
  chkAllLots = new QCheckBox("Search all lots", this);
  chkAllLots->setObjectName("chkAllLots");
  PlaceTwips(chkAllLots, 120, 900, 3000, 315);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, kButtonsLeft, 120, kButtonWidth, kButtonHeight);
  AddCancelAndHelp("Help", kButtonsLeft, 600, 1080, kButtonWidth, kButtonHeight);
  // Focusing the box selects its whole text, so typing replaces the last search instead of adding
  // to it.
  windowkit::SelectAllOnFocus(txtSrchStg);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

void frmSrchCmts::Form_Load() {
  SetFormColors(this);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Comment Search"));
  platform::CenterOnWorkArea(this);
}

void frmSrchCmts::Form_Activate() {
  activated_ = true;
  // The stored text is in the stored code page and is converted for display; the check box is not
  // set from CommentSearchAllLots here.
  txtSrchStg->setText(FromCp1252(core::Finds().CommentSearchText));
  txtSrchStg->setFocus();
  finddialogs::OpenFindRequest();
}

void frmSrchCmts::cmdOK_Click() {
  core::FindState& f = core::Finds();
  f.FindResult = "Find";
  // FindState keeps the choice as 1 or 0, not as a bool.
  f.CommentSearchAllLots = chkAllLots->isChecked() ? 1 : 0;
  // The text is converted to the stored code page before it is trimmed, so a box holding only
  // blanks leaves CommentSearchText empty.
  f.CommentSearchText = platform::Trim(platform::ToCp1252(txtSrchStg->text()));
  accept();
}

void frmSrchCmts::Form_Unload() {
  // Any close except OK leaves FindResult at the "Cancel" set on opening, and StoreWorkFind then
  // keeps the previous StoredFind.
  finddialogs::StoreWorkFind();
  platform::CloseHelp();
}

namespace finddialogs {

bool ShowCommentSearch(QWidget* parent) { return RunFindDialog<frmSrchCmts>(parent); }

}  // namespace finddialogs
