/*
 * Builds the quick name find dialog in code: a last-name box and a first-name box, each with an
 * Exact Match check. Each showing fills the boxes from the remembered patterns with their stars
 * removed. Find turns each box and its check into a pattern through NamePattern and passes both to
 * BuildNameFind. Every close runs Form_Unload, which stores the name find. QuickNameFindAtStartUp
 * runs the whole command when the start-up value asks for it.
 */
#include "finddialogs/frmnamefind.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "core/find_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "finddialogs/logic/finders.h"
#include "finddialogs/reportclicks.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace {

constexpr int kNameFindHelp = 5450;
// The checks start at 3240 twips, 120 past the text boxes' right edge at 120 + 3000. The buttons
// at 4920 end at 4920 + 1200 = 6120, within the 6300-twip form.
constexpr double kBoxLeft = 120, kBoxWidth = 3000, kBoxHeight = 315, kCheckLeft = 3240, kCheckWidth = 1500;
constexpr double kButtonsLeft = 4920, kButtonWidth = 1200, kButtonHeight = 375;

// A remembered pattern as the box shows it: without the "*" the find added.
QString WithoutStars(std::string pattern) {
  // Every "*" is dropped wherever it stands, so a stored "SM*" shows as "SM".
  pattern.erase(std::remove(pattern.begin(), pattern.end(), '*'), pattern.end());
  return FromCp1252(pattern);
}

}  // namespace

frmNameFind::frmNameFind(QWidget* parent) : FindDialog(parent, kNameFindHelp) {
  setObjectName("frmNameFind");
  setModal(true);
  resize(platform::TwipsToPxX(6300), platform::TwipsToPxY(1980));
  Label1 = new QLabel("Last name search string", this);
  Label1->setObjectName("Label1");
  PlaceTwips(Label1, kBoxLeft, 120, kBoxWidth, 255);
  txtLname = new QLineEdit(this);
  txtLname->setObjectName("txtLname");
  PlaceTwips(txtLname, kBoxLeft, 390, kBoxWidth, kBoxHeight);
  chkLname = new QCheckBox("Exact Match", this);
  chkLname->setObjectName("chkLname");
  PlaceTwips(chkLname, kCheckLeft, 390, kCheckWidth, kBoxHeight);
  Label2 = new QLabel("First name search string", this);
  Label2->setObjectName("Label2");
  PlaceTwips(Label2, kBoxLeft, 900, kBoxWidth, 255);
  txtFname = new QLineEdit(this);
  txtFname->setObjectName("txtFname");
  PlaceTwips(txtFname, kBoxLeft, 1170, kBoxWidth, kBoxHeight);
  chkFname = new QCheckBox("Exact Match", this);
  chkFname->setObjectName("chkFname");
  PlaceTwips(chkFname, kCheckLeft, 1170, kCheckWidth, kBoxHeight);
  cmdFind = new QPushButton("Find", this);
  cmdFind->setObjectName("cmdFind");
  cmdFind->setDefault(true);
  PlaceTwips(cmdFind, kButtonsLeft, 120, kButtonWidth, kButtonHeight);
  AddCancelAndHelp("Help", kButtonsLeft, 600, 1080, kButtonWidth, kButtonHeight);
  windowkit::SelectAllOnFocus(txtLname);
  windowkit::SelectAllOnFocus(txtFname);
  connect(cmdFind, &QPushButton::clicked, this, [this] { cmdFind_Click(); });
  Form_Load();
}

void frmNameFind::Form_Load() {
  SetFormColors(this);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Quick Name Find"));
  platform::CenterOnWorkArea(this);
}

void frmNameFind::Form_Activate() {
  activated_ = true;
  // Only the texts are restored. The Exact Match checks are not set here, and because ShowNameFind
  // makes a new dialog each time, they start clear.
  const finddialogs::FinderMemory& m = finddialogs::Finders();
  txtLname->setText(WithoutStars(m.LastNamePattern));
  txtFname->setText(WithoutStars(m.FirstNamePattern));
  txtLname->setFocus();
  // Offered whole, so that the first key types over it even when it comes
  // before the window has the keyboard.
  txtLname->selectAll();
  finddialogs::OpenFindRequest();
  finddialogs::ForgetPatterns();
}

void frmNameFind::cmdFind_Click() {
  // Each box's text goes to NamePattern untrimmed, together with its Exact Match check.
  finddialogs::BuildNameFind(finddialogs::NamePattern(platform::ToCp1252(txtLname->text()), chkLname->isChecked()),
                            finddialogs::NamePattern(platform::ToCp1252(txtFname->text()), chkFname->isChecked()));
  accept();
}

void frmNameFind::Form_Unload() {
  finddialogs::StoreNameFind();
  platform::CloseHelp();
}

namespace finddialogs {

// A new dialog for each showing, unlike the finder's kept one, so the constructor and Form_Load
// run every time.
bool ShowNameFind(QWidget* parent) { return RunFindDialog<frmNameFind>(parent); }

bool RunQuickNameFindCommand(QWidget* mainWindow, ReportWindow& w) {
  core::Finds().FindContext = "Frm1";
  ShowNameFind(mainWindow);
  // FndNext runs on StoredFind whatever the dialog returned.
  return FndNext(w, core::Finds().StoredFind);
}

void QuickNameFindAtStartUp(QWidget* mainWindow, ReportWindow& w) {
  std::string& start = core::StartUpValues().QuickFindStart;
  // The value is read and then set to "N" before the find runs, so a second call does nothing
  // unless something sets "Q" again. Any value other than "Q" runs nothing.
  const bool asked = start == "Q";
  start = "N";
  if (asked) RunQuickNameFindCommand(mainWindow, w);
}

}  // namespace finddialogs
