/*
 * Builds the find window in code and turns its three inputs into a find request. Form_Activate
 * refills the lists on each showing, restores LastFindText and calls the finders' open and forget
 * steps. The Find button and both select commands read the text through ReadFindText, which trims
 * it and sets the match operator, and read the column through ChosenColumn, before calling
 * BuildFindPatterns. chosen_ tracks whether the text was picked from the list or typed.
 * Form_Unload keeps a typed text as LastFindText and stores the work request.
 */
#include "finddialogs/frmfinder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/find_state.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/tables_state.h"
#include "finddialogs/reportclicks.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace {

constexpr int kFinderHelp = 5400;
// Design positions in twips: the three rows in "Select Info", the buttons
// to their right, the select commands below.
constexpr double kLabelLeft = 240, kBoxLeft = 1200, kBoxWidth = 4080, kRowHeight = 315;
constexpr double kButtonsLeft = 5760, kButtonWidth = 2160, kButtonHeight = 375;
constexpr double kFormWidth = 8100, kFormHeight = 3300;

// "Lot" hides the select commands and makes them do nothing; RunFindCommand sets "Frm1" instead.
bool LotContext() { return core::Finds().FindContext == "Lot"; }

}  // namespace

frmFinder::frmFinder(QWidget* parent) : FindDialog(parent, kFinderHelp) {
  setObjectName("frmFinder");
  setModal(true);
  resize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));

  frmSelect = new QGroupBox("Select Info", this);
  frmSelect->setObjectName("frmSelect");
  PlaceTwips(frmSelect, 120, 120, 5400, 1800);
  lblFind = new QLabel("Find:", frmSelect);
  lblFind->setObjectName("lblFind");
  PlaceTwips(lblFind, kLabelLeft, 360, 900, kRowHeight);
  cboFind = new QComboBox(frmSelect);
  cboFind->setObjectName("cboFind");
  cboFind->setEditable(true);
  cboFind->setInsertPolicy(QComboBox::NoInsert);  // a typed text is no new item
  PlaceTwips(cboFind, kBoxLeft, 330, kBoxWidth, kRowHeight);
  Label1 = new QLabel("Column:", frmSelect);
  Label1->setObjectName("Label1");
  PlaceTwips(Label1, kLabelLeft, 840, 900, kRowHeight);
  cboColumns = new QComboBox(frmSelect);
  cboColumns->setObjectName("cboColumns");
  PlaceTwips(cboColumns, kBoxLeft, 810, kBoxWidth, kRowHeight);
  Label2 = new QLabel("Match:", frmSelect);
  Label2->setObjectName("Label2");
  PlaceTwips(Label2, kLabelLeft, 1320, 900, kRowHeight);
  cboMatchOpts = new QComboBox(frmSelect);
  cboMatchOpts->setObjectName("cboMatchOpts");
  PlaceTwips(cboMatchOpts, kBoxLeft, 1290, kBoxWidth, kRowHeight);

  cmdFindNext = new QPushButton("Find first occurence", this);
  cmdFindNext->setObjectName("cmdFindNext");
  cmdFindNext->setDefault(true);
  PlaceTwips(cmdFindNext, kButtonsLeft, 240, kButtonWidth, kButtonHeight);
  AddCancelAndHelp("&Help", kButtonsLeft, 780, 1320, kButtonWidth, kButtonHeight);

  frmSelOpts = new QGroupBox("Select Commands", this);
  frmSelOpts->setObjectName("frmSelOpts");
  PlaceTwips(frmSelOpts, 120, 2100, 7800, 960);
  cmdBuildSel = new QPushButton("Select from current ly selected items", frmSelOpts);
  cmdBuildSel->setObjectName("cmdBuildSel");
  PlaceTwips(cmdBuildSel, 240, 360, 3600, kButtonHeight);
  cmdSelAll = new QPushButton("Select from whole database", frmSelOpts);
  cmdSelAll->setObjectName("cmdSelAll");
  PlaceTwips(cmdSelAll, 3960, 360, 3600, kButtonHeight);

  // An item counts as chosen only when picked from the list; typing makes
  // the box a typed text again, even one that reads "Empty".
  connect(cboFind, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // Index 0 is "Empty" and 1 is "Not empty", in the order Form_Activate adds them; any other
    // index counts as typed text.
    chosen_ = index == 0 ? finddialogs::FindItem::Empty
              : index == 1 ? finddialogs::FindItem::NotEmpty
                           : finddialogs::FindItem::Typed;
  });
  // textEdited fires only when the user types, not for setEditText, so refilling the box in
  // Form_Activate leaves chosen_ alone.
  connect(cboFind->lineEdit(), &QLineEdit::textEdited, this, [this] { chosen_ = finddialogs::FindItem::Typed; });
  windowkit::SelectAllOnFocus(cboFind->lineEdit());
  connect(cmdFindNext, &QPushButton::clicked, this, [this] { cmdFindNext_Click(); });
  connect(cmdBuildSel, &QPushButton::clicked, this, [this] { cmdBuildSel_Click(); });
  connect(cmdSelAll, &QPushButton::clicked, this, [this] { cmdSelAll_Click(); });
  Form_Load();
}

void frmFinder::Form_Load() {
  SetFormColors(this);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Find"));
  platform::CenterOnWorkArea(this);
}

void frmFinder::Form_Activate() {
  activated_ = true;
  // A kept window: the database open now may be another cemetery's.
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Find"));
  // Rebuilt on each showing rather than once in the constructor, because a kept dialog is reused
  // across showings.
  cboMatchOpts->clear();
  for (const char* text : finddialogs::kMatchOpTexts) cboMatchOpts->addItem(text);
  cboMatchOpts->setCurrentIndex(0);
  cboFind->clear();
  cboFind->addItem("Empty");
  cboFind->addItem("Not empty");
  // Index -1 leaves no list item chosen, so the edit text set below is what shows.
  cboFind->setCurrentIndex(-1);
  FillColumnList();
  cboFind->setEditText(FromCp1252(core::Finds().LastFindText));
  // Offered whole, so that the first key types over it even when it comes
  // before the window has the keyboard.
  cboFind->lineEdit()->selectAll();
  // Set after the fills because the restored LastFindText is plain text until the user picks a
  // list item.
  chosen_ = finddialogs::FindItem::Typed;
  frmSelOpts->setVisible(!LotContext());
  cboFind->setFocus();
  finddialogs::OpenFindRequest();
  finddialogs::ForgetPatterns();
}

void frmFinder::FillColumnList() {
  cboColumns->clear();
  cboColumns->addItem("All Columns");
  // ColumnMap stays parallel to cboColumns. Item 0, "All Columns", maps to column 0, and each
  // added title pushes its grid column, so the third list item maps to ColumnMap[2].
  ColumnMap.assign(1, 0);
  finddialogs::ClearSortLevels();
  // The lot context applies the columns to the grave table, whatever the
  // select table shows.
  if (const core::TableGrid* grid = finddialogs::SearchedGrid()) {
    for (const finddialogs::ColumnItem& item : finddialogs::FinderColumns(*grid)) {
      cboColumns->addItem(FromCp1252(item.Title));
      ColumnMap.push_back(item.Col);
    }
  }
  cboColumns->setCurrentIndex(0);
}

std::string frmFinder::ReadFindText() {
  const std::string text = platform::Trim(platform::ToCp1252(cboFind->currentText()));
  // The trimmed text is written back, so the box shows exactly what the pattern was built from.
  cboFind->setEditText(FromCp1252(text));
  // currentIndex is -1 when nothing is chosen, and max turns that into operator 0.
  core::Finds().WorkFind.MatchOp = std::max(cboMatchOpts->currentIndex(), 0);
  return finddialogs::FinderPattern(text, chosen_, core::Finds().WorkFind.MatchOp);
}

int32_t frmFinder::ChosenColumn() const {
  const int item = cboColumns->currentIndex();
  // Item 0, a -1 index or any index past ColumnMap gives column 0, the value "All Columns" maps
  // to.
  return item > 0 && size_t(item) < ColumnMap.size() ? ColumnMap[item] : 0;
}

void frmFinder::cmdFindNext_Click() {
  const std::string pattern = ReadFindText();
  finddialogs::BuildFindPatterns(pattern, ChosenColumn());
  // accept closes the dialog. Form_Unload then stores the work request, which RunFindCommand
  // passes to FndNext.
  accept();
}

void frmFinder::cmdSelAll_Click() {
  // false selects from the whole table; cmdBuildSel sets true to select from the rows currently
  // shown.
  finddialogs::Finders().SelectFromCurrent = false;
  SelectMatchingRows();
}

void frmFinder::cmdBuildSel_Click() {
  finddialogs::Finders().SelectFromCurrent = true;
  SelectMatchingRows();
}

void frmFinder::SelectMatchingRows() {
  // The select commands are the main window's; the lot context hides them.
  if (LotContext()) return;
  const std::string pattern = ReadFindText();
  finddialogs::BuildFindPatterns(pattern, ChosenColumn());
  finddialogs::SelectMatchingRows();
  hide();
  accept();
}

void frmFinder::Form_Unload() {
  // A list pick ("Empty" or "Not empty") is not remembered as text, so the next showing starts
  // with an empty box rather than the item's caption.
  core::Finds().LastFindText =
      chosen_ == finddialogs::FindItem::Typed ? platform::ToCp1252(cboFind->currentText()) : std::string();
  finddialogs::StoreWorkFind();
  platform::CloseHelp();
}

namespace finddialogs {

// With a parent, the dialog is kept and reused, since KeptFindDialog keys its kept dialog on that
// parent. Without one, a dialog is made for this showing only.
bool ShowFinder(QWidget* parent) {
  // Kept over its window: Ctrl+F shows it at once.
  return parent ? RunFindDialog(KeptFindDialog<frmFinder>(parent)) : RunFindDialog<frmFinder>(parent);
}

bool RunFindCommand(QWidget* mainWindow, ReportWindow& w) {
  core::Finds().FindContext = "Frm1";
  ShowFinder(mainWindow);
  // FndNext runs on StoredFind whatever ShowFinder returned, after the main window is shown again.
  if (mainWindow) mainWindow->show();
  return FndNext(w, core::Finds().StoredFind);
}

}  // namespace finddialogs
