#include "lots/frmUpdate.h"

#include "windowkit/picturebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>
#include <algorithm>

#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/recordedits_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/logic/field_checks.h"
#include "lots/logic/record_pictures.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

namespace {

core::EditInfo& Edit() { return core::RecordEdits().EditState; }

constexpr double kRowHeight = 280;

QString Q(const std::string& s) { return platform::FromCp1252(s); }
std::string S(const QString& s) { return platform::ToCp1252(s); }

std::string CurrentLotId() {
  const core::StructureModelState& s = core::StructureModel();
  return s.CurLot > 0 && static_cast<size_t>(s.CurLot) < s.StrucIds.size() ? s.StrucIds[s.CurLot]
                                                                           : std::string();
}

void SetBoxBack(QLineEdit* box, const QColor& color) {
  // Every check colours every box, nearly always as it is already: a box
  // given its own palette again is polished and repainted for nothing.
  const QPalette& now = box->palette();
  if (now.color(QPalette::Active, QPalette::Base) == color &&
      now.color(QPalette::Inactive, QPalette::Base) == color &&
      now.color(QPalette::Disabled, QPalette::Base) == color)
    return;
  QPalette p = box->palette();
  p.setColor(QPalette::Base, color);
  box->setPalette(p);
}

// Shows a text in a box as setText leaves a box: that text, the cursor at
// its end, nothing selected, no steps to undo or redo, not modified. A box
// holding that text already keeps it: setText lays its text out again even
// when the text is the same, and most boxes of a showing show the text they
// showed. Only the cursor and a selection are put back, as the box entered
// last time leaves them (it selects all on entry).
void ShowBoxText(QLineEdit* box, const QString& text) {
  if (box->text() != text || box->isUndoAvailable() || box->isRedoAvailable() || box->isModified()) {
    box->setText(text);
    return;
  }
  if (box->hasSelectedText()) box->deselect();
  if (box->cursorPosition() != text.size()) box->setCursorPosition(static_cast<int>(text.size()));
}

// The form's menu bar. The form shows it again at every showing, and a menu
// bar lays its items out anew at each Show: every caption measured, every
// mnemonic taken again, the highlighted item dropped. What changes that
// layout (its items, its size, font, style or direction) reaches the bar as
// its own event; a Show after none of them, with no item highlighted, finds
// the layout the last one made and is not laid out again.
class FormMenuBar : public QMenuBar {
 public:
  using QMenuBar::QMenuBar;

 protected:
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
        if (laidOut_ && !activeAction()) return QWidget::event(e);
        laidOut_ = true;
        break;
      case QEvent::ActionAdded:
      case QEvent::ActionChanged:
      case QEvent::ActionRemoved:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::Resize:
      case QEvent::LayoutDirectionChange:
      case QEvent::LanguageChange:
      case QEvent::LocaleChange:
      case QEvent::ParentChange:
      case QEvent::ScreenChangeInternal:
        laidOut_ = false;
        break;
      default:
        break;
    }
    return QMenuBar::event(e);
  }

 private:
  bool laidOut_ = false;
};

}  // namespace

frmUpdate::frmUpdate(QWidget* parent) : QDialog(parent) {
  setObjectName("frmUpdate");
  setModal(true);
  QFont formFont = font();
  formFont.setPointSizeF(12);
  setFont(formFont);

  menuBar = new FormMenuBar(this);
  QMenu* sizes = menuBar->addMenu("&FontSize");
  QAction* lower = sizes->addAction("&Lower");
  lower->setShortcut(Qt::Key_F8);
  connect(lower, &QAction::triggered, this, [this] { mnuLower_Click(); });
  QAction* higher = sizes->addAction("&Higher");
  higher->setShortcut(Qt::Key_F9);
  connect(higher, &QAction::triggered, this, [this] { mnuHigher_Click(); });
  connect(menuBar->addAction("&Help"), &QAction::triggered, this,
          [] { platform::ShowHelp(core::StartUpValues().HelpFile, 5300); });
  connect(menuBar->addAction("E&xit"), &QAction::triggered, this, [this] { close(); });
  // Developer mode only: the picture of the marker selected last on a map.
  mnuShowStone = menuBar->addAction("Show Stone");
  mnuShowStone->setVisible(false);
  connect(mnuShowStone, &QAction::triggered, this, [this] { mnuShowStone_Click(); });
  // The form's controls sit below its menu bar.
  auto* body = new QWidget(this);
  body->setObjectName("body");
  body->move(0, menuBar->sizeHint().height());
  body->resize(4000, 4000);

  auto* lbl0 = new QLabel("Lotid", body);
  lbl0->setObjectName("lblItem(0)");
  lbl0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl0->hide();
  auto* box0 = new QLineEdit(body);
  box0->setObjectName("txtItem(0)");
  QFont boxFont("MS Sans Serif");
  boxFont.setPointSizeF(8.25);
  box0->setFont(boxFont);
  box0->hide();
  lblItem.push_back(lbl0);
  txtItem.push_back(box0);

  chkEnableLotID = new QCheckBox("Enable Lot ID Change", body);
  chkEnableLotID->setObjectName("chkEnableLotID");
  connect(chkEnableLotID, &QCheckBox::clicked, this, [this] { chkEnableLotID_Click(); });

  frmCommand = new QGroupBox(" Commands", body);
  frmCommand->setObjectName("frmCommand");
  QFont bold("MS Sans Serif");
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  frmCommand->setFont(bold);
  platform::PlaceTwips(frmCommand, 0, 0, 1800, 2760);
  auto button = [this](const char* name, const char* caption, int i) {
    auto* b = new QPushButton(caption, frmCommand);
    b->setObjectName(name);
    b->setAutoDefault(false);
    platform::PlaceTwips(b, 120, 300 + i * 480, 1560, 400);
    return b;
  };
  cmdOK = button("cmdOK", "&Update", 0);
  cmdOK->setDefault(true);
  cmdCancel = button("cmdCancel", "&Cancel", 1);
  cmdAdd = button("cmdAdd", "&Add", 2);
  cmdDelete = button("cmdDelete", "&Delete", 3);
  cmdDateHelp = button("cmdDateHelp", "Date Help", 4);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdDateHelp, &QPushButton::clicked, this, [this] { cmdDateHelp_Click(); });

  txtError = new QLabel(body);
  txtError->setObjectName("txtError");
  txtError->setTextFormat(Qt::PlainText);
  txtError->setWordWrap(true);
  txtError->hide();

  auto caption = [body](const char* name) {
    auto* l = new QLabel(body);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);  // ids are data, never markup
    return l;
  };
  lblLotimg = caption("lblLotimg");
  lblObit = caption("lblObit");
  imgLot = new QLabel(body);
  imgLot->setObjectName("imgLot");
  imgObit = new QLabel(body);
  imgObit->setObjectName("imgObit");
  for (QLabel* area : {imgLot, imgObit}) area->installEventFilter(this);
  mnuImagePopUp = new QMenu(this);
  mnuImagePopUp->setObjectName("mnuImagePopUp");
  mnuShowBigPic = mnuImagePopUp->addAction("Show Big Picture");
  mnuAddPicture = mnuImagePopUp->addAction("Add Picture");
  mnuUpdatePicture = mnuImagePopUp->addAction("Update Picture");
  mnuDeletePicture = mnuImagePopUp->addAction("Delete Picture");
  Form_Load();
}

void frmUpdate::Form_Load() {
  BoxFontSize = 8;
  SetFormColors(this);
}

double frmUpdate::TextWidth(const QString& text) const {
  // A message is measured once; the few short texts of the layout are kept.
  const bool keep = text.size() <= 16;
  if (keep) {
    if (widthsFont_ != font() || widthsFont_.resolveMask() != font().resolveMask() || widths_.size() > 32) {
      widths_.clear();
      widthsFont_ = font();
    }
    for (const auto& [t, w] : widths_)
      if (t == text) return w;
  }
  const double w = platform::PxToTwipsX(QFontMetrics(font()).horizontalAdvance(text));
  if (keep) widths_.emplace_back(text, w);
  return w;
}

bool frmUpdate::EditingLotGrid() const {
  const frmOwner* w = lots::LotWindow();
  const core::TableGrid* g = Edit().Grid;
  return w && g &&
         (g == &const_cast<frmOwner*>(w)->GridOf(lots::LotGrid::Owner) ||
          g == &const_cast<frmOwner*>(w)->GridOf(lots::LotGrid::Burial));
}

void frmUpdate::UnloadBoxes() {
  // The rows stay in their pools for the next showing, which takes them
  // again in the same order: only those it does not take are hidden
  // (HideUnusedRows), so a row shown again is not hidden and shown between.
  lblItem.resize(1);
  txtItem.resize(1);
}

void frmUpdate::HideUnusedRows() {
  for (size_t k = lblItem.size() - 1; k < labelPool_.size(); ++k) {
    if (!labelPool_[k]->isHidden()) labelPool_[k]->hide();
    if (!boxPool_[k]->isHidden()) boxPool_[k]->hide();
  }
}

void frmUpdate::PrepareShowing() {
  if (FormShowing == -1) return;
  FormShowing = -1;
  filling_ = true;
  core::EditInfo& e = Edit();
  setWindowTitle(Q(core::Options().CemeteryName + " Update Fields"));
  if (e.Grid && e.Row >= 0 && e.Row < e.Grid->Rows())
    core::ScrollToCell(*e.Grid, e.Row, e.Grid->Col);
  // SetEditTable, SourceRow, Old/NewValues and the burial's picture set.
  core::LoadEditRow();
  UnloadBoxes();

  const double capW = TextWidth("WWWWWWWW");
  platform::PlaceTwips(lblItem[0], 0, 0, capW, kRowHeight);
  platform::PlaceTwips(txtItem[0], capW, 0, TextWidth("WWWWW"), kRowHeight);
  platform::PlaceTwips(chkEnableLotID, capW + TextWidth("WWWWW") + 100, 0, 3000, kRowHeight);
  platform::PlaceTwips(frmCommand, 0, 0, platform::PxToTwipsX(frmCommand->width()),
                       platform::PxToTwipsY(frmCommand->height()));
  FocusBox = 1;
  BuildFields();
  HideUnusedRows();
  const double firstTop =
      lblItem.size() > 1 ? platform::PxToTwipsY(lblItem[1]->y()) : kRowHeight * 1.2;
  frmCommand->move(frmCommand->x(), platform::TwipsToPxY(firstTop));
  const double lastBottom =
      platform::PxToTwipsY((txtItem.size() > 1 ? txtItem.back() : txtItem[0])->geometry().bottom());
  txtError->clear();
  platform::PlaceTwips(txtError, 0, lastBottom + 300, platform::PxToTwipsX(width()), 900);
  txtError->hide();
  if (FocusBox >= 0 && static_cast<size_t>(FocusBox) < txtItem.size())
    txtItem[FocusBox]->setFocus();
  SetBoxFontSize();
  mnuShowStone->setVisible(core::StartUpValues().DevMode != 0);
  platform::FillWorkArea(this);
  if (auto* body = findChild<QWidget*>("body")) body->resize(width(), height());
  ShowPictureAreas();
  filling_ = false;
  FieldsChanged = 0;
}

void frmUpdate::BuildFields() {
  core::EditInfo& e = Edit();
  if (!e.Grid) return;
  const core::TableGrid& g = *e.Grid;
  const core::TablesState& tables = core::Tables();
  const core::GrvColumns& gc = tables.GrvCols;
  const bool grv = platform::EqualsNoCase(e.TableName, "grv");
  const frmOwner* lotWindow = lots::LotWindow();
  const bool burialGrid =
      lotWindow && &g == &const_cast<frmOwner*>(lotWindow)->GridOf(lots::LotGrid::Burial);
  const bool ownerGrid =
      lotWindow && &g == &const_cast<frmOwner*>(lotWindow)->GridOf(lots::LotGrid::Owner);
  const bool inRow = e.Row >= 0 && e.Row < g.Rows();
  const double capW = platform::PxToTwipsX(lblItem[0]->width());
  const double F = g.FontSize;
  const double wW = TextWidth("W");
  QWidget* body = lblItem[0]->parentWidget();
  BoxColumns.fill(0);
  const QFont capFont = lblItem[0]->font();
  QFont boxFont = txtItem[0]->font();
  boxFont.setPointSizeF(BoxFontSize);

  // The values slots hold columns 0 to 33: a wider grid's further columns
  // are neither shown nor written.
  const int32_t cols = std::min(g.Cols(), core::kEditColumns);
  Q_ASSERT(cols <= core::kEditColumns);
  double commandLeft = platform::PxToTwipsX(frmCommand->x());
  for (int32_t i = 1; i < cols; ++i) {
    if (g.ColWidth(i) <= 0) continue;
    const int32_t j = static_cast<int32_t>(lblItem.size());
    if (labelPool_.size() < static_cast<size_t>(j)) {
      auto* cap = new QLabel(body);
      cap->setObjectName(QString("lblItem(%1)").arg(j));
      cap->setTextFormat(Qt::PlainText);
      cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      auto* box = new QLineEdit(body);
      box->setObjectName(QString("txtItem(%1)").arg(j));
      windowkit::SelectAllOnFocus(box);
      connect(box, &QLineEdit::textChanged, this, [this] {
        if (!filling_) FieldsChanged = -1;
      });
      labelPool_.push_back(cap);
      boxPool_.push_back(box);
    }
    QLabel* cap = labelPool_[j - 1];
    QLineEdit* box = boxPool_[j - 1];
    // A row used before has its fonts already: setting them again would
    // lay the box out anew.
    if (!cap->testAttribute(Qt::WA_SetFont) || cap->font() != capFont) cap->setFont(capFont);
    if (!box->testAttribute(Qt::WA_SetFont) || box->font() != boxFont) box->setFont(boxFont);
    // A row used before comes back as a new one would be: the colour a
    // failed check gave it goes, and its typing limit is this column's.
    if (box->testAttribute(Qt::WA_SetPalette)) box->setPalette(QPalette());
    lblItem.push_back(cap);
    txtItem.push_back(box);

    const double chars = core::Val(g.Text(2, i));
    double boxW = std::min(F * chars * 15 * 1.5, F * 12 * 15 * 1.5);
    if (grv && burialGrid && i == gc.Memo) boxW = F * 22 * 15 * 1.5;
    commandLeft = std::max(commandLeft, boxW + capW + wW);
    const double top = kRowHeight * 1.2 * j;
    platform::PlaceTwips(cap, 0, top, capW, kRowHeight);
    platform::PlaceTwips(box, capW, top, std::max(boxW, 0.0), kRowHeight);

    std::string title;
    for (int r = 3; r <= 5; ++r) {
      const std::string part = platform::Trim(g.Text(r, i));
      if (!part.empty()) title += (title.empty() ? "" : " ") + part;
    }
    cap->setText(Q(platform::Trim(title) + " "));

    std::string text = inRow ? e.OldValues[i] : std::string();
    BoxColumns[j] = i;
    if (i == g.Col) FocusBox = j;
    if (grv) {
      if (burialGrid && i == gc.Typ) text = "B";
      if (ownerGrid && i == gc.Typ && text.empty()) text = "O";
      if ((i == gc.First || i == gc.Last) && text.empty()) text = "?";
      if (i == gc.Grave && text.empty()) {
        std::string preset = e.PresetGrave;
        if (preset.empty()) {
          core::LoadLotGraves(core::StructureModel().CurLot);
          preset = core::StructureModel().LotGraves[1];
        }
        text = preset;
        // A new record starts with this grave; an existing one with an
        // empty grave keeps its empty grave as the value before the edit,
        // so the update warns and an undo brings the empty grave back.
        if (e.SourceRow == 0) e.OldValues[i] = preset;
      }
    }
    // A column the checks cut stops the typing at its limit instead; a
    // longer stored value is shown whole.
    // (A box's own limit is 32767.) The limit is set before the text, which
    // it would cut; setting it sets the box's text again, so it is set only
    // when it differs.
    const QString shown = Q(text);
    const int32_t limit = lots::FieldMaxLength(e.TableName, i);
    const int maxLength = limit ? std::max<int>(limit, static_cast<int>(shown.size())) : 32767;
    if (box->maxLength() != maxLength) box->setMaxLength(maxLength);
    ShowBoxText(box, shown);
    cap->show();
    box->show();
    box->setEnabled(true);
  }
  frmCommand->move(platform::TwipsToPxX(commandLeft), frmCommand->y());
  // Tab walks the form as a clerk fills it: the lot box, the fields in their
  // order, the commands, then the lot box's switch. The field boxes are made
  // after the commands, and the order of making would put them last (and
  // the switch, which a space toggles, right after the last field).
  QWidget* before = txtItem[0];
  for (QLineEdit* b : boxPool_) {
    setTabOrder(before, b);
    before = b;
  }
  for (QWidget* w : {static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel), static_cast<QWidget*>(cmdAdd),
                     static_cast<QWidget*>(cmdDelete), static_cast<QWidget*>(cmdDateHelp),
                     static_cast<QWidget*>(chkEnableLotID)}) {
    setTabOrder(before, w);
    before = w;
  }

  // The Lotid row, for the lot window's grids only; shown again as it was
  // it is left as it is.
  const bool lotRow = burialGrid || ownerGrid;
  txtItem[0]->setEnabled(false);
  chkEnableLotID->setChecked(false);
  ShowBoxText(txtItem[0], Q(CurrentLotId()));
  if (lotRow && gc.Lot > 0 && gc.Lot < core::kEditColumns && e.OldValues[gc.Lot].empty()) {
    e.OldValues[gc.Lot] = CurrentLotId();
    e.NewValues[gc.Lot] = CurrentLotId();
  }
  for (QWidget* w : {static_cast<QWidget*>(lblItem[0]), static_cast<QWidget*>(txtItem[0]),
                     static_cast<QWidget*>(chkEnableLotID)})
    if (w->isHidden() == lotRow) w->setVisible(lotRow);
}

void frmUpdate::SetBoxFontSize() {
  for (QLineEdit* box : txtItem) {
    QFont f = box->font();
    f.setPointSizeF(BoxFontSize);
    if (!box->testAttribute(Qt::WA_SetFont) || box->font() != f) box->setFont(f);
  }
}

void frmUpdate::mnuLower_Click() {
  BoxFontSize = std::max(BoxFontSize * 0.8, 6.0);
  SetBoxFontSize();
}

void frmUpdate::mnuHigher_Click() {
  BoxFontSize = std::min(BoxFontSize * 1.3 + 1, 15.0);
  SetBoxFontSize();
}

void frmUpdate::chkEnableLotID_Click() {
  const bool on = chkEnableLotID->isChecked();
  txtItem[0]->setEnabled(on);
  if (on)
    txtItem[0]->setFocus();
  else if (txtItem.size() > 1)
    txtItem[1]->setFocus();
}

void frmUpdate::cmdDateHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, 9001); }

void frmUpdate::HideRecordForm() {
  FormShowing = 0;
  // Hiding ends exec() as done() would. done() also closes the dialog's
  // native window, which Qt then destroys, and every showing had to create
  // it and its children's again; nothing listens for finished().
  if (isVisible()) setResult(QDialog::Accepted);
  hide();
}

std::string frmUpdate::CheckFields(const std::string& action) {
  core::EditInfo& e = Edit();
  txtError->hide();
  txtError->clear();
  lots::FieldCheckRequest request;
  request.action = action;
  // The colour of an enabled box: the Lotid box is often disabled.
  const QColor normal = txtItem[0]->palette().color(QPalette::Active, QPalette::Base);
  for (size_t j = 1; j < txtItem.size(); ++j) {
    // Only a box a failed check coloured has a palette of its own; the
    // others show the form's colour, the normal one, already.
    if (txtItem[j]->testAttribute(Qt::WA_SetPalette)) SetBoxBack(txtItem[j], normal);
    const int32_t col = BoxColumns[j];
    if (col <= 0 || col >= core::kEditColumns) continue;
    e.NewValues[col] = platform::Trim(S(txtItem[j]->text()));
    request.boxed[col] = true;
  }
  request.lotBox = EditingLotGrid();
  request.lotBoxText = platform::Trim(S(txtItem[0]->text()));
  const lots::FieldCheckResult r = lots::CheckFields(request);
  if (r.ok) return "OK";

  QFont bold = txtError->font();
  bold.setBold(true);
  txtError->setFont(bold);
  for (size_t j = 1; j < txtItem.size(); ++j) {
    if (BoxColumns[j] != r.failingColumn) continue;
    SetBoxBack(txtItem[j], QColor(255, 0, 0));
    txtItem[j]->setFocus();
    break;
  }
  QPalette p = txtError->palette();
  p.setColor(QPalette::WindowText, QColor(255, 0, 0));
  txtError->setPalette(p);
  txtError->setText(platform::DisplayLines(r.message));
  txtError->resize(std::max(txtError->width(), platform::TwipsToPxX(1.5 * TextWidth(Q(r.message)))),
                   txtError->height());
  txtError->show();
  QApplication::beep();
  return "NOGOOD";
}

void frmUpdate::cmdOK_Click() {
  core::EditInfo& e = Edit();
  e.Result = "OK";
  if (CheckFields("UPD") != "OK") return;
  if (e.SourceRow != 0) {
    const std::string keys = lots::CompareKeyFields();
    if (keys == "DIFF" || keys == "DIFFLG") {
      if (platform::AskAboutLikelyMistake(
              platform::CrLines({"--- CHANGED LOT ID, GRAVE ID OR TYPE ON UPDATE ---", "",
                                 "You are doing an UPDATE and have changed the ",
                                 "lot id, grave id or type.  You might have meant to do an ADD.",
                                 "If so, hit the Cancel button and then hit the ADD button.", "",
                                 "If not, hit the OK button in which case, the program will",
                                 "change the lot id and/or grave id and/or type."}),
              platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
        return;
    }
    const int32_t id = core::Tables().GrvCols.BurialId;
    if (id > 0 && id < core::kEditColumns && e.NewValues[id] != e.OldValues[id] &&
        !core::RecordEdits().BurialPicSet.empty() && e.NewValues[id].empty()) {
      if (platform::AskBeforeDestroying(
              platform::CrLines({"--- BURIAL ID PICTURES DELETE WARNING ---", "",
                                 "The burial id pictures will be deleted if you continue. ",
                                 "An UNDO will not recreate it.",
                                 "  If you wish to continue hit the OK button."}),
              platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
        return;
    }
    core::UpdateRecord();
  } else {
    platform::MsgBox(platform::CrLines({" --- UPDATING THE EMPTY RECORD ---", "",
                                        "You chose update but it is the empty record.",
                                        "The program will add the record instead."}));
    core::AddRecord();
  }
  HideRecordForm();
}

void frmUpdate::cmdAdd_Click() {
  if (CheckFields("ADD") != "OK") return;
  if (lots::CompareKeyFields() == "SAME") {
    if (platform::AskAboutLikelyMistake(
            platform::CrLines(
                {" --- ADD WITHOUT CHANGING LOT ID, GRAVE ID OR TYPE ---", "",
                 "You are doing an ADD and have not changed the",
                 "lot id, grave id or type.  You might have meant to do an UPDATE.",
                 "If so, hit the cancel button and then hit the UPDATE button.", "",
                 "If not, hit the OK button in which case, the program will",
                 "create a second record with the same lot id and/or grave id and/or type."}),
            platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
      return;
  }
  core::AddRecord();
  HideRecordForm();
}

void frmUpdate::cmdDelete_Click() {
  core::EditInfo& e = Edit();
  const bool emptyRow = !e.Grid || e.Row < 0 || e.Row >= e.Grid->Rows() || e.Grid->Cols() < 2 ||
                        platform::Trim(e.Grid->Text(e.Row, 1)).empty();
  if (emptyRow) {
    e.Result = "Cancel";
    HideRecordForm();
    return;
  }
  if (EditingLotGrid() &&
      platform::UpperCase(S(txtItem[0]->text())) != platform::UpperCase(CurrentLotId())) {
    platform::MsgBox(
        platform::CrLines({"    ----- DELETING RECORD NOT IN THIS LOT -----",
                           "You changed the lot id and did a delete, that is a no-no"}));
    return;
  }
  if (!core::RecordEdits().BurialPicSet.empty()) {
    if (platform::AskBeforeDestroying(
            platform::CrLines({"--- BURIAL ID PICTURE(S) DELETE WARNING ---", "",
                               "The burial id picture(s) will be deleted if you continue. ",
                               "An UNDO will not recreate them.",
                               "  If you wish to continue hit the OK button."}),
            platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
      return;
  }
  core::DeleteRecord();
  HideRecordForm();
}

void frmUpdate::cmdCancel_Click() {
  Edit().Result = "Cancel";
  HideRecordForm();
}

void frmUpdate::reject() { cmdCancel_Click(); }

// --- pictures -----------------------------------------------------------------

QPixmap frmUpdate::NotAvailablePicture(QSize size) {
  if (notAvailable_.isNull() || notAvailable_.size() != size.expandedTo(QSize(1, 1)) ||
      notAvailableFont_ != font()) {
    notAvailableFont_ = font();
    notAvailable_ = QPixmap::fromImage(windowkit::NotAvailablePicture(size, notAvailableFont_));
  }
  return notAvailable_;
}

void frmUpdate::ShowPictureAreas() {
  LotTag.clear();
  ObitTag.clear();
  // Pictures belong to grave-table records only.
  const bool grave = Edit().TableName == "grv";
  for (QLabel* l : {lblLotimg, imgLot, lblObit, imgObit}) l->setVisible(grave);
  for (auto* list : {&lblLotPics, &lblBlIdPics}) {
    for (QPushButton* b : *list) delete b;
    list->clear();
  }
  if (!grave) return;
  const int left = frmCommand->geometry().right() + platform::TwipsToPxX(100);
  const int w = width() / 3;
  lblLotimg->setGeometry(left + (width() - left - w) / 2, frmCommand->y(), w,
                         QFontMetrics(lblLotimg->font()).height() + 4);
  lblObit->setGeometry(lblLotimg->x(), height() / 2, w, lblLotimg->height());
  ShowPictureSet(imgLot);
  // The showing began with the row's load, which read the burial's set.
  ShowPictureSet(imgObit, true);
}

void frmUpdate::ShowPictureSet(QLabel* area, bool collected) {
  const core::EditInfo& e = Edit();
  const core::GrvColumns& gc = core::Tables().GrvCols;
  auto value = [&](int32_t col) {
    return col > 0 && col < core::kEditColumns ? e.OldValues[col] : std::string();
  };
  const bool lot = area == imgLot;
  std::vector<QPushButton*>& buttons = lot ? lblLotPics : lblBlIdPics;
  for (QPushButton* b : buttons) b->deleteLater();
  buttons.clear();
  std::vector<std::string>& set = lot ? core::RecordEdits().LotPicSet : core::RecordEdits().BurialPicSet;
  std::string key;
  if (lot) {
    key = "L" + value(gc.Lot);
    lblLotimg->setText(Q(" Lot " + value(gc.Lot) + " Picture(s)"));
  } else {
    const std::string id = value(gc.BurialId);
    lblObit->setText(Q("Burial Id Picture(s) (" + id + ")"));
    const bool has = !id.empty();
    imgObit->setVisible(has);
    lblObit->setVisible(has);
    if (!has) {
      set.clear();
      ObitTag.clear();
      return;
    }
    key = "OBT" + id;
  }
  if (lot || !collected) core::CollectPicSet(key, set);
  std::string& tag = TagOf(area);
  int32_t position = 0;
  if (!set.empty()) {
    position = lots::PositionInSet(tag, set);
    if (position == 0) position = 1;
    tag = set[position - 1];
  } else {
    tag.clear();
  }
  ShowPicture(area, position);
}

void frmUpdate::ShowPicture(QLabel* area, int32_t position) {
  const std::string& tag = TagOf(area);
  QLabel* caption = area == imgLot ? lblLotimg : lblObit;
  const QSize box(std::max(1, width() / 3), std::max(1, height() / 4));
  QImage picture;
  // Decoded once, upright, at the size it is shown.
  if (platform::files::IsSafeName(tag))
    picture = platform::pictures::ReadPicture(platform::files::JoinPath(core::Options().PicDir, tag), box);
  const bool shown = !picture.isNull();
  const QPixmap pixmap =
      shown ? QPixmap::fromImage(picture) : NotAvailablePicture(QSize(box.width() / 3, box.width() / 4));
  area->setPixmap(pixmap);
  area->resize(pixmap.size());
  area->move(caption->x() + caption->width() / 2 - area->width() / 2,
             caption->geometry().bottom() + platform::TwipsToPxY(100));
  area->show();
  const std::vector<std::string>& set =
      area == imgLot ? core::RecordEdits().LotPicSet : core::RecordEdits().BurialPicSet;
  if (!shown || set.size() < 2) return;
  std::vector<QPushButton*>& buttons = area == imgLot ? lblLotPics : lblBlIdPics;
  const int bw = platform::TwipsToPxX(area == imgLot ? 200 : 204), bh = platform::TwipsToPxY(252);
  for (size_t k = 1; k <= set.size(); ++k) {
    auto* b = new QPushButton(QString::number(k), area->parentWidget());
    b->setObjectName(QString(area == imgLot ? "lblLotPics(%1)" : "lblBlIdPics(%1)").arg(k));
    b->setGeometry(area->x() + int(k - 1) * bw, area->geometry().bottom() + platform::TwipsToPxY(100),
                   bw, bh);
    b->setStyleSheet(int32_t(k) == position ? "background: rgb(255,0,0)" : "background: white");
    connect(b, &QPushButton::clicked, this, [this, area, k] {
      const std::vector<std::string>& s =
          area == imgLot ? core::RecordEdits().LotPicSet : core::RecordEdits().BurialPicSet;
      if (k <= s.size()) TagOf(area) = s[k - 1];
      ShowPictureSet(area);
    });
    b->show();
    buttons.push_back(b);
  }
}

std::string frmUpdate::SelectPictureFile() {
  platform::FileRequest r;
  r.title = "Select new picture file";
  r.filter = "Jpeg files (*.jpg)|*.jpg";
  r.initialDir = core::Options().PicSourceDir;
  const std::optional<std::string> answer = platform::Prompts().OpenFile(r);
  if (!answer) return std::string();
  const std::string path = platform::Trim(*answer);
  if (!path.empty() && !platform::files::IsFile(path)) {
    platform::MsgBox("That picture does not exist - try again");
    return std::string();
  }
  return path;
}

void frmUpdate::StorePicture(const std::string& action) {
  if (!PopupImage) return;
  const std::string file = SelectPictureFile();
  if (file.empty()) return;
  // The check every filing of a picture makes.
  if (!core::IsPictureFile(file)) {
    platform::MsgBox(core::InvalidPictureMessage(file));
    return;
  }
  const core::EditInfo& e = Edit();
  const core::GrvColumns& gc = core::Tables().GrvCols;
  auto value = [&](int32_t col) {
    return col > 0 && col < core::kEditColumns ? e.OldValues[col] : std::string();
  };
  const std::string lot = value(gc.Lot);
  std::string& tag = TagOf(PopupImage);
  if (action == "ADD") {
    const std::string id = PopupImage == imgObit ? value(gc.BurialId) : lot;
    // "(" would make the new file a member of another key's set.
    if (id.empty() || lots::UnsafeBurialId(id)) {
      platform::MsgBox("This id cannot be part of a picture file name; no picture is added.");
      return;
    }
    const std::string name = core::NextBurialPicName((PopupImage == imgObit ? "OBT" : "L") + id);
    if (name.empty()) return;
    tag = name;
  }
  if (tag.empty()) return;
  const std::string target =
      platform::files::Resolve(platform::files::JoinPath(core::Options().PicDir, tag));
  std::error_code ec;
  // The shown file chosen for itself: it stays as it is.
  if (!std::filesystem::equivalent(platform::files::Resolve(file), target, ec)) {
    const int err = core::CopyFileStamped(file, target);
    if (err != 0) {
      platform::MsgBox("The picture could not be copied into the picture folder.");
      return;
    }
  }
  core::StampLotUpdate(lot);
  ShowPictureSet(PopupImage);
}

void frmUpdate::DeletePicture() {
  if (!PopupImage) return;
  std::string& tag = TagOf(PopupImage);
  if (tag.empty() || tag.find('/') != std::string::npos || tag == "..") return;
  const std::vector<std::string> set =
      PopupImage == imgLot ? core::RecordEdits().LotPicSet : core::RecordEdits().BurialPicSet;
  int32_t position = lots::PositionInSet(tag, set);
  if (position == 0 && !set.empty()) {
    tag = set.front();
    position = 1;
  }
  // Exactly this file: a name holding a pattern character takes no other along.
  // One that stays says so and stays shown; one already gone is gone.
  if (const int err = platform::files::DeleteFile(
          platform::files::Resolve(platform::files::JoinPath(core::Options().PicDir, tag)));
      err != 0 && err != platform::files::kFileNotFound) {
    platform::MsgBox(platform::CrLines({"      !!! FILE DELETE ERROR !!!", "",
                                        "File error: " + std::to_string(err) + " - " + platform::files::ErrorText(err)}));
    return;
  }
  const core::GrvColumns& gc = core::Tables().GrvCols;
  core::StampLotUpdate(gc.Lot > 0 && gc.Lot < core::kEditColumns ? Edit().OldValues[gc.Lot] : "");
  const int32_t next = lots::PositionAfterDelete(static_cast<int32_t>(set.size()), position);
  tag = next > 0 && static_cast<size_t>(next) <= set.size() ? set[next - 1] : std::string();
  ShowPictureSet(PopupImage);
}

void frmUpdate::ShowBigPicture() {
  // An area without a picture names no file: the folder's message.
  if (PopupImage) core::ShowBigPic(TagOf(PopupImage));
}

void frmUpdate::mnuShowStone_Click() {
  // The name comes from a marker file: it must name a file of the picture
  // folder as it stands before any path is made of it.
  const std::string& name = core::RecordEdits().SelMrk.SelMrkPicname;
  if (!core::PictureNameOk(name) ||
      !platform::files::IsFile(platform::files::JoinPath(core::Options().PicDir, name))) {
    platform::MsgBox("     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!");
    return;
  }
  core::ShowBigPic(name);
}

void frmUpdate::PictureArea_MouseUp(QLabel* area) {
  PopupImage = area;
  const bool has = !TagOf(area).empty();
  mnuUpdatePicture->setEnabled(has);
  mnuDeletePicture->setEnabled(has);
  QAction* chosen = mnuImagePopUp->exec(QCursor::pos());
  if (chosen == mnuShowBigPic) ShowBigPicture();
  if (chosen == mnuAddPicture) StorePicture("ADD");
  if (chosen == mnuUpdatePicture) StorePicture("UPD");
  if (chosen == mnuDeletePicture) DeletePicture();
}

bool frmUpdate::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == imgLot || watched == imgObit) && e->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
      PictureArea_MouseUp(static_cast<QLabel*>(watched));
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void frmUpdate::closeEvent(QCloseEvent* e) {
  if (FormShowing == -1 && FieldsChanged == -1) {
    const auto answer = platform::AskBeforeDestroying(
        platform::CrLines(
            {"------------ WARNING !!!! ------------", "", "You have made changes to the record. ",
             "If you choose to exit the form now ", "Yhose changes will not be done. ", "",
             "  If you wish to continue the exit hit the YES button."}),
        platform::MsgButtons::YesNo);
    if (answer != platform::MsgResult::Yes) {
      e->ignore();
      return;
    }
  }
  if (FormShowing == -1) cmdCancel_Click();
  platform::CloseHelp();
  e->accept();
}

namespace lots {

frmUpdate& RecordForm() {
  static frmUpdate* form = nullptr;
  if (!form) form = new frmUpdate();
  return *form;
}

}  // namespace lots
