/*
 * The modal sort window. The constructor builds a scroll area holding a hidden template label and
 * box at index 0, plus the buttons. On its first showing, Form_Activate sizes the templates from
 * the font, and BuildSortRows adds one label and box per visible column of the select table's
 * report grid, noting each row's grid column in RowColumns. "Sort " writes each box's trimmed text
 * into the grid's level row at that column and sets SortRequested to "YES". RunSortCommand checks
 * that flag after exec returns and runs the sort. Every way out passes through done, which closes
 * help.
 */
#include "mainwindow/frmsort.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/sortrows.h"
#include "core/startup_state.h"
#include "core/tablegrid.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/system.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace {

constexpr int kSortHelp = 5500;
// Design positions in twips: the rows on the left, the buttons on the right.
constexpr double kRowsLeft = 120, kRowsTop = 120, kLabelWidth = 3000, kBoxLeft = 3240, kBoxWidth = 720;
// The buttons sit 480 twips right of the boxes' right edge: 3240 + 720 + 480 = 4440.
constexpr double kButtonsLeft = 4440, kButtonWidth = 1500, kButtonHeight = 375;
constexpr double kSortTop = 240, kAllTop = 840, kCancelTop = 1440, kHelpTop = 2040;
constexpr double kFormWidth = 6180;

}  // namespace

frmSort::frmSort(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSort");
  setWindowTitle("Sort");
  setModal(true);
  fraItems = new QScrollArea(this);
  fraItems->setObjectName("fraItems");
  fraItems->setFrameShape(QFrame::NoFrame);
  fraItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rows = new QWidget;
  rows->setObjectName("fraRows");
  fraItems->setWidget(rows);
  // The rows widget keeps the size BuildSortRows gives it, so a list taller than the area scrolls
  // instead of being squeezed.
  fraItems->setWidgetResizable(false);

  lblitem.push_back(new QLabel("Label", rows));
  lblitem[0]->setObjectName("lblitem_0");
  lblitem[0]->setTextFormat(Qt::PlainText);
  lblitem[0]->hide();
  txtitem.push_back(new QLineEdit(" ", rows));
  txtitem[0]->setObjectName("txtitem_0");
  txtitem[0]->hide();
  // Placeholder that keeps RowColumns indices aligned with lblitem and txtitem.
  RowColumns.push_back(0);

  cmdSort = new QPushButton("Sort ", this);
  cmdSort->setObjectName("cmdSort");
  cmdSort->setDefault(true);
  PlaceTwips(cmdSort, kButtonsLeft, kSortTop, kButtonWidth, kButtonHeight);
  chkSortAll = new QCheckBox("Take all records", this);
  chkSortAll->setObjectName("chkSortAll");
  PlaceTwips(chkSortAll, kButtonsLeft, kAllTop, kButtonWidth + 240, kButtonHeight);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  PlaceTwips(cmdCancel, kButtonsLeft, kCancelTop, kButtonWidth, kButtonHeight);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, kButtonsLeft, kHelpTop, kButtonWidth, kButtonHeight);
  connect(cmdSort, &QPushButton::clicked, this, [this] { cmdSort_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmSort::Form_Load() {
  SetFormColors(this);
  // Centred at the constructed size; BuildSortRows centres it again once the final height is
  // known.
  platform::CenterOnWorkArea(this);
}

void frmSort::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Coming back from the help window or a message box must not wipe the
  // levels typed so far: the rows are made once per showing.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmSort::Form_Activate() {
  // Row heights from the window's font: the box as high as "W", the label a fifth more.
  const int boxHeight = QFontMetrics(txtitem[0]->font()).height() + 6;
  txtitem[0]->setFixedHeight(boxHeight);
  lblitem[0]->setFixedHeight(int(std::lround(boxHeight * 1.2)));
  // Runs from the last row down to 1, deleting rows from an earlier activation so that none are
  // duplicated; the template at index 0 stays.
  for (size_t n = lblitem.size(); n-- > 1;) {
    delete lblitem[n];
    delete txtitem[n];
  }
  lblitem.resize(1);
  txtitem.resize(1);
  RowColumns.resize(1);
  BuildSortRows();
}

void frmSort::BuildSortRows() {
  const core::TableGrid& grid = core::SelectTable().ReportGrid;
  QWidget* rows = fraItems->widget();
  const int labelHeight = lblitem[0]->height();
  const int labelLeft = 0;
  const int boxLeft = platform::TwipsToPxX(kBoxLeft - kRowsLeft);
  const int labelWidth = platform::TwipsToPxX(kLabelWidth);
  const int boxWidth = platform::TwipsToPxX(kBoxWidth);
  // A grid with fewer rows than kFirstRecordRow has no header to read, so no rows are made and
  // count is 0.
  const bool header = grid.Rows() >= core::kFirstRecordRow;
  for (int32_t col = std::max(grid.FixedCols, 0); header && col < grid.Cols(); ++col) {
    // Columns with zero or negative width are hidden and get no row.
    if (grid.ColWidth(col) <= 0) continue;
    std::string title;
    // Header rows 3 to 5 are joined by single spaces, skipping empty parts. For example, "LOT", ""
    // and "NO" give "LOT NO ".
    for (int32_t r = 3; r <= 5; ++r) {
      const std::string part = platform::Trim(grid.Text(r, col));
      if (part.empty()) continue;
      title += (title.empty() ? "" : " ") + part;
    }
    title = platform::Trim(title) + " ";
    const int n = int(lblitem.size());
    auto* label = new QLabel(FromCp1252(title), rows);
    label->setObjectName(QString("lblitem_%1").arg(n));
    label->setTextFormat(Qt::PlainText);  // titles come from the table files
    // Row n goes at (n - 1) label heights, so row 1 is at the top; the box shares the label's top
    // but keeps the template's shorter height.
    label->setGeometry(labelLeft, (n - 1) * labelHeight, labelWidth, labelHeight);
    auto* box = new QLineEdit(txtitem[0]->text(), rows);
    box->setObjectName(QString("txtitem_%1").arg(n));
    box->setGeometry(boxLeft, (n - 1) * labelHeight, boxWidth, txtitem[0]->height());
    // Every box takes its whole text when it gets the focus, so typing replaces it.
    windowkit::SelectAllOnFocus(box);
    label->show();
    box->show();
    lblitem.push_back(label);
    txtitem.push_back(box);
    // Records the grid column, so the levels land in the right columns even after hidden columns
    // were skipped.
    RowColumns.push_back(col);
  }
  const int count = int(lblitem.size()) - 1;
  // At least one row high, so an empty list still has a visible area.
  rows->resize(boxLeft + boxWidth + 4, std::max(count, 1) * labelHeight);
  if (count > 0) {
    txtitem[1]->setFocus();
    txtitem[1]->selectAll();
  }
  // Height: the rows and two more below the Sort button, at least to below
  // Help; never past the screen's work area, frame counted (the rows scroll
  // then).
  const int sortTop = platform::TwipsToPxY(kSortTop);
  const int helpBottom = platform::TwipsToPxY(kHelpTop + 1.5 * kButtonHeight);
  const int screen = platform::WorkAreaRoom(this).height();
  const int want = std::max(sortTop + (count + 2) * labelHeight, helpBottom);
  // Example with sortTop 16, labelHeight 26, helpBottom 174 and a 700 px work area: 3 rows want
  // max(146, 174) = 174; 40 rows want 1108, which is cut to 700 and scrolls. A work area smaller
  // than helpBottom still gets helpBottom.
  const int height = std::max(helpBottom, std::min(want, screen));
  const int rowsTop = platform::TwipsToPxY(kRowsTop);
  // The area is 20 px wider than the rows widget, which leaves room beside the boxes for a
  // vertical scroll bar.
  fraItems->setGeometry(platform::TwipsToPxX(kRowsLeft), rowsTop, boxLeft + boxWidth + 24, height - rowsTop);
  resize(platform::TwipsToPxX(kFormWidth), height);
  // Centred again at its final height, so its bottom stays on the screen.
  platform::CenterOnWorkArea(this);
}

void frmSort::cmdSort_Click() {
  core::SelectTableState& st = core::SelectTable();
  core::TableGrid& report = st.ReportGrid;
  // With "Take all records" ticked, the report grid is first refilled from its source table with
  // "ALL"; if no source grid is found, the sort uses what the report already shows.
  if (chkSortAll->isChecked()) {
    // Rows a selection hid come back before the sort.
    if (core::TableGrid* source = core::FindTableGrid(core::GetTableName(report)))
      core::CopyGridTable(*source, report, "ALL", 0);
  }
  const int32_t levelRow = core::kFirstRecordRow - 1;
  // A row is written only if the grid still has the level row and the recorded column. A box left
  // at the template's " " is trimmed to an empty level.
  for (size_t n = 1; n < txtitem.size() && n < RowColumns.size(); ++n) {
    const int32_t col = RowColumns[n];
    if (report.Rows() > levelRow && col >= 0 && col < report.Cols())
      report.SetText(levelRow, col, platform::Trim(platform::ToCp1252(txtitem[n]->text())));
  }
  st.SortCols.assign(1, "");
  // RunSortCommand reads this flag after exec returns; Cancel leaves it "NO".
  st.SortRequested = "YES";
  accept();
}

// Calls QDialog::reject directly, because reject is overridden to call this method; calling
// this->reject here would recurse.
void frmSort::cmdCancel_Click() { QDialog::reject(); }
void frmSort::reject() { cmdCancel_Click(); }
void frmSort::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kSortHelp); }
void frmSort::Form_Unload() { platform::CloseHelp(); }
// accept and reject both end here, so help is closed on every exit.
void frmSort::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

bool RunSortCommand(QWidget* mainWindow) {
  core::SelectTableState& st = core::SelectTable();
  // Reset first, so a "YES" left over from an earlier sort is not mistaken for a new request.
  st.SortRequested = "NO";
  {
    // The inner scope destroys the dialog and its rows before the busy box appears.
    frmSort dialog(mainWindow);
    dialog.exec();
  }
  if (st.SortRequested == "NO") return false;
  dlgIntlzng busy(mainWindow);
  busy.lblIntlzng->setText("Sorting.....");
  busy.show();
  if (mainWindow) mainWindow->setEnabled(false);
  // Processes pending events so the busy box and the disabled window are painted before the sort
  // blocks.
  platform::DoEvents();
  core::SortSelectTable();
  busy.hide();
  if (mainWindow) {
    mainWindow->setEnabled(true);
    // Disabling took the focus away: the window takes it back.
    mainWindow->activateWindow();
    mainWindow->setFocus();
  }
  return true;
}
