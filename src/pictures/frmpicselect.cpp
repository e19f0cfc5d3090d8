/*
 * Shows the folder's picture files in two wrapped, multi-column lists and lets the user move names
 * between them. The vectors left_ and right_ hold the names; each change edits them first and then
 * refills both widgets with Fill, so row numbers in a list always match vector indexes.
 * PrepareShowing must run before exec() to fill the left list. OK writes right_ to the list file
 * and sets chosen_ before accepting; any other way out leads Form_Unload to write an empty list
 * over it.
 */
#include "pictures/frmpicselect.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "pictures/logic/picprint.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "windowkit/notices.h"

namespace pf = platform::files;

namespace {

constexpr int kHelpTopic = 6061;

// Both lists share the design's top and height in twips. The grid's column width is the list's
// pixel width less 24, split over the columns, and never under 40 pixels: a 256-pixel list with 2
// columns gives columns 116 pixels wide.
QListWidget* NewList(QWidget* parent, const char* name, double left, double width, int columns) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Every entry one line of one column: a folder of thousands of names is
  // laid out without measuring each.
  list->setUniformItemSizes(true);
  platform::PlaceTwips(list, left, 480, width, 4560);
  const int columnWidth = (list->width() - 24) / columns;
  list->setGridSize(QSize(std::max(40, columnWidth), list->fontMetrics().height() + 4));
  return list;
}

// The names are converted from Cp1252 and gathered first, so the widget is cleared and refilled in
// a single addItems call.
void Fill(QListWidget* list, const std::vector<std::string>& names) {
  QStringList items;
  items.reserve(qsizetype(names.size()));
  for (const std::string& n : names) items.push_back(platform::FromCp1252(n));
  list->clear();
  list->addItems(items);
}

// The rows selected in a list, in ascending order.
std::vector<int> SelectedRows(QListWidget* list) {
  // The selection model may report a row more than once and in any order; sorting and removing
  // duplicates lets MoveSelectedPics walk the rows with one cursor.
  std::vector<int> rows;
  for (const QModelIndex& i : list->selectionModel()->selectedIndexes()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

// Every place and size is in twips. The right list is wider, with 5 columns against 2. OK is the
// default button, so Enter presses it.
frmPicSelect::frmPicSelect(QWidget* parent) : UnloadOnceDialog(parent) {
  setObjectName("frmPicSelect");
  setModal(true);
  Label1 = new QLabel("Picrures not selected", this);
  Label1->setObjectName("Label1");
  platform::PlaceTwips(Label1, 120, 180, 3600, 270);
  lstPics = NewList(this, "lstPics", 120, 3840, 2);
  cmdAddPics = new QPushButton(">", this);
  cmdAddPics->setObjectName("cmdAddPics");
  platform::PlaceTwips(cmdAddPics, 4080, 2040, 600, 375);
  cmdDelPics = new QPushButton("<", this);
  cmdDelPics->setObjectName("cmdDelPics");
  platform::PlaceTwips(cmdDelPics, 4080, 2580, 600, 375);
  Label2 = new QLabel("Pictures selected", this);
  Label2->setObjectName("Label2");
  platform::PlaceTwips(Label2, 4800, 180, 3600, 270);
  lstSelPics = NewList(this, "lstSelPics", 4800, 9000, 5);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  platform::PlaceTwips(cmdOK, 4800, 5220, 1200, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  platform::PlaceTwips(cmdCancel, 6240, 5220, 1200, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  platform::PlaceTwips(cmdHelp, 7680, 5220, 1200, 375);
  connect(cmdAddPics, &QPushButton::clicked, this, [this] { cmdAddPics_Click(); });
  connect(cmdDelPics, &QPushButton::clicked, this, [this] { cmdDelPics_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  resize(platform::TwipsToPxX(13920), platform::TwipsToPxY(5820));
  SetFormColors(this);
}

// A folder that cannot be listed is reported, and the dialog still opens. Names that
// ListablePictureName rejects are dropped before sorting.
void frmPicSelect::PrepareShowing() {
  platform::CenterOnWorkArea(this);
  setWindowTitle(platform::FromCp1252(pictures::SelectionCaption(core::Options().CemeteryName)));
  std::vector<std::string> names;
  if (const int err = pf::ListDirIfThere(core::Options().PicDir, names))
    platform::MsgBox("The picture folder " + core::Options().PicDir + " could not be listed: " + pf::ErrorText(err));
  // A name with a line end would split in the list file.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return !pictures::ListablePictureName(n); }),
              names.end());
  pictures::SortPictureNames(names);
  left_ = std::move(names);
  right_.clear();
  Fill(lstPics, left_);
  Fill(lstSelPics, right_);
}

// The rows are ascending and unique, so one pass splits the source. Rows matching the cursor go to
// the target and the rest stay, in their order. For example, from {a,b,c,d} with rows {1,3}, "b"
// and "d" are appended to the target and the source keeps {a,c}. Only the target is re-sorted. The
// reserve uses std::min so the count cannot wrap below zero.
void frmPicSelect::MoveSelectedPics(QListWidget* fromList, std::vector<std::string>& from, QListWidget* toList,
                                    std::vector<std::string>& to) {
  if (from.empty()) return;
  const std::vector<int> rows = SelectedRows(fromList);
  if (rows.empty()) return;
  std::vector<std::string> kept;
  kept.reserve(from.size() - std::min(from.size(), rows.size()));
  size_t r = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    if (r < rows.size() && size_t(rows[r]) == i) {
      to.push_back(from[i]);
      ++r;
    } else {
      kept.push_back(from[i]);
    }
  }
  from = std::move(kept);
  pictures::SortPictureNames(to);
  Fill(fromList, from);
  Fill(toList, to);
}

void frmPicSelect::cmdAddPics_Click() { MoveSelectedPics(lstPics, left_, lstSelPics, right_); }
void frmPicSelect::cmdDelPics_Click() { MoveSelectedPics(lstSelPics, right_, lstPics, left_); }

// After Yes, the selected left entries are moved and the dialog stays open, so OK has to be
// pressed again. If the list file cannot be written, the dialog stays open. An empty right list is
// written and accepted with no question, and Cancel on the notice keeps the dialog open. chosen_
// is set before accept() so the unload step does not overwrite the file.
void frmPicSelect::cmdOK_Click() {
  // One question for all the entries still selected on the left.
  if (!SelectedRows(lstPics).empty() &&
      platform::MsgBox(pictures::StillSelectedQuestion(), platform::MsgButtons::YesNo) == platform::MsgResult::Yes) {
    cmdAddPics_Click();
    return;
  }
  const int err = pictures::WriteMultPicPrintFile(right_);
  if (err != 0) {
    platform::MsgBox(pictures::ListFileError(err));
    return;
  }
  if (!right_.empty() && platform::MsgBox(pictures::PrintMultiplesNotice(right_.size()),
                                          platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
    return;
  chosen_ = true;
  accept();
}

void frmPicSelect::cmdCancel_Click() { reject(); }

void frmPicSelect::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kHelpTopic); }

// This step writes an empty list only when OK did not finish. A failed write is reported, and the
// help window is closed either way.
void frmPicSelect::Form_Unload() {
  if (!chosen_) {
    const int err = pictures::WriteMultPicPrintFile({});
    if (err != 0) platform::MsgBox(pictures::ListFileError(err));
  }
  platform::CloseHelp();
}
