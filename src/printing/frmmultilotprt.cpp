/*
 * Lets the user move lot ids between a list of lots not selected and a list of selected lots, and
 * on OK stores the chosen ids in PrintRun().MultiLotList. Each item shows formatted text and keeps
 * its raw lot id under Qt::UserRole. A move rebuilds both lists from item vectors, and the target
 * list is re-sorted by SortLotItems. The first activation fills the left list from the structure's
 * lot ids, empties the right list and clears the shared list. Cancel, Esc and the close box clear
 * it too, so the list stays filled only after a confirmed OK.
 */
#include "printing/frmmultilotprt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "printing/logic/printrun_state.h"
#include "windowkit/notices.h"

using platform::FromCp1252;
using platform::PlaceTwips;
using platform::ToCp1252;

namespace {

constexpr int kMultiLotHelp = 6220;
// The lists wrap top to bottom into this many columns, and Form_Activate divides each list's inner
// width by it to get the grid cell width.
constexpr int kListColumns = 5;
// Design positions in twips: two equal lists with ">" and "<" between them,
// OK, Cancel and Help in a row below.
constexpr double kListTop = 480, kListWidth = 3600, kListHeight = 3480;
// The arrow buttons sit centred in the gap between the lists: the left list ends at 240+3600=3840,
// the right starts at 4620, and a 480-wide button at 3990 leaves 150 twips on each side.
constexpr double kLeftList = 240, kMoveLeft = 3990, kMoveWidth = 480, kRightList = 4620;
constexpr double kButtonTop = 4200, kButtonWidth = 1215, kButtonHeight = 375;
constexpr double kFormWidth = 8460, kFormHeight = 4860;

QListWidget* NewList(QWidget* parent, const char* name, double left) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  PlaceTwips(list, left, kListTop, kListWidth, kListHeight);
  list->setViewMode(QListView::ListMode);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setUniformItemSizes(true);
  list->setSortingEnabled(false);  // sorted by code page bytes, not by QString
  // A fixed-pitch font lines the dots and the ids up in each column.
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return list;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, double left) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  PlaceTwips(label, left, 160, kListWidth, 285);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, double left, double top,
                       double width) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  PlaceTwips(button, left, top, width, kButtonHeight);
  return button;
}

}  // namespace

frmMultiLotPrt::frmMultiLotPrt(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmMultiLotPrt");
  setModal(true);
  lblLots = NewLabel(this, "lblLots", "Lots not selected", kLeftList);
  lblSelLots = NewLabel(this, "lblSelLots", "Lots selected", kRightList);
  lstLots = NewList(this, "lstLots", kLeftList);
  lstSelLots = NewList(this, "lstSelLots", kRightList);
  cmdAddLots = NewButton(this, "cmdAddLots", ">", kMoveLeft, 1680, kMoveWidth);
  cmdDelLots = NewButton(this, "cmdDelLots", "<", kMoveLeft, 2280, kMoveWidth);
  CMDok = NewButton(this, "CMDok", "OK", 1800, kButtonTop, kButtonWidth);
  CMDok->setDefault(true);
  cmdCancel = NewButton(this, "cmdCancel", "Cancel", 3622, kButtonTop, kButtonWidth);
  cmdHelp = NewButton(this, "cmdHelp", "Help", 5445, kButtonTop, kButtonWidth);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(cmdAddLots, &QPushButton::clicked, this, [this] { cmdAddLots_Click(); });
  connect(cmdDelLots, &QPushButton::clicked, this, [this] { cmdDelLots_Click(); });
  connect(CMDok, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmMultiLotPrt::Form_Load() { SetFormColors(this); }

// activated_ makes the fill run only on the first show, so showing the dialog again does not wipe
// the lots already moved.
void frmMultiLotPrt::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmMultiLotPrt::Form_Activate() {
  platform::CenterOnWorkArea(this);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + "Multiple Lot Print Selection"));
  for (QListWidget* list : {lstLots, lstSelLots}) {
    const int rowHeight = QFontMetrics(list->font()).height() + 2;
    // std::max keeps each cell at least one pixel wide when a list is narrower than its frames.
    // For example, an inner width of 400 pixels gives 80-pixel cells.
    const int inner = std::max(kListColumns, list->width() - 2 * list->frameWidth());
    list->setGridSize(QSize(inner / kListColumns, rowHeight));
  }
  const std::vector<std::string> ids = printing::StructureLotIds();
  Fill(lstLots, printing::LotListItems(ids, printing::LotListWidth(ids)));
  Fill(lstSelLots, {});
  printing::PrintRun().MultiLotList.clear();
}

void frmMultiLotPrt::Fill(QListWidget* list, const std::vector<printing::LotListItem>& items) {
  list->setUpdatesEnabled(false);
  list->clear();
  for (const printing::LotListItem& i : items) {
    // The shown text and the id are converted from code page 1252, and Items converts them back,
    // so sorting and the final list work on the byte strings.
    auto* item = new QListWidgetItem(FromCp1252(i.shown));
    item->setData(Qt::UserRole, FromCp1252(i.id));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list->addItem(item);
  }
  list->setUpdatesEnabled(true);
}

std::vector<printing::LotListItem> frmMultiLotPrt::Items(const QListWidget* list, Which which) {
  std::vector<printing::LotListItem> items;
  for (int n = 0; n < list->count(); ++n) {
    const QListWidgetItem* item = list->item(n);
    // For Selected or Unselected, an item is kept when its selection state matches the one asked
    // for; All keeps every item.
    if (which == Which::All || item->isSelected() == (which == Which::Selected))
      items.push_back({ToCp1252(item->data(Qt::UserRole).toString()), ToCp1252(item->text())});
  }
  return items;
}

std::vector<std::string> frmMultiLotPrt::ListIds(const QListWidget* list) {
  std::vector<std::string> ids;
  ids.reserve(size_t(list->count()));
  for (int n = 0; n < list->count(); ++n) ids.push_back(ToCp1252(list->item(n)->data(Qt::UserRole).toString()));
  return ids;
}

void frmMultiLotPrt::MoveSelected(QListWidget* from, QListWidget* to) {
  std::vector<printing::LotListItem> moved = Items(from, Which::Selected);
  // With nothing selected, both lists are left as they are.
  if (moved.empty()) return;
  std::vector<printing::LotListItem> target = Items(to, Which::All);
  target.insert(target.end(), moved.begin(), moved.end());
  printing::SortLotItems(target);
  Fill(to, target);
  // The source is read before it is refilled, while its selection still exists; Fill then clears
  // the list, so the moved items leave it and its selection is lost.
  Fill(from, Items(from, Which::Unselected));
}

void frmMultiLotPrt::cmdAddLots_Click() { MoveSelected(lstLots, lstSelLots); }
void frmMultiLotPrt::cmdDelLots_Click() { MoveSelected(lstSelLots, lstLots); }

void frmMultiLotPrt::CMDok_Click() {
  using platform::MsgBox;
  using platform::MsgButtons;
  using platform::MsgResult;
  // Each item still selected on the left asks once; Yes takes them all.
  for (int n = 0; n < lstLots->count(); ++n) {
    if (!lstLots->item(n)->isSelected()) continue;
    // Yes moves the items and returns with the dialog still open, so OK must be pressed again;
    // answering No for every selected item goes on with only the right-hand list.
    if (MsgBox(printing::LeftoverLotsQuestion(), MsgButtons::YesNo) == MsgResult::Yes) {
      cmdAddLots_Click();
      return;
    }
  }
  const std::vector<std::string> ids = ListIds(lstSelLots);
  std::string& chosen = printing::PrintRun().MultiLotList;
  chosen = printing::BuildMultiLotList(ids);
  // If BuildMultiLotList returns an empty list, the dialog stays open with no message.
  if (chosen.empty()) return;
  if (MsgBox(printing::MultiLotConfirmation(ids.size()), MsgButtons::OKCancel) != MsgResult::OK) {
    // Cancel at the confirmation clears the shared list, so a caller sees nothing chosen, and the
    // dialog stays open.
    chosen.clear();
    return;
  }
  accept();
}

void frmMultiLotPrt::cmdCancel_Click() {
  printing::PrintRun().MultiLotList.clear();
  // The base reject is called directly because this class's reject() comes back here and would
  // recurse; this is also how Esc and the close box clear the list.
  QDialog::reject();
}
void frmMultiLotPrt::reject() { cmdCancel_Click(); }
void frmMultiLotPrt::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kMultiLotHelp); }
void frmMultiLotPrt::Form_Unload() { platform::CloseHelp(); }


namespace printing {

// The dialog runs modally on the stack and is destroyed on return; the caller then reads
// PrintRun().MultiLotList, which is empty unless OK was confirmed.
void ShowMultiLotSelection(QWidget* parent) {
  frmMultiLotPrt dialog(parent);
  dialog.exec();
}

}  // namespace printing
