#include "settings/frmltypechg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "settings/logic/lot_types_state.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::PlaceTwips;

namespace {

constexpr double kFormWidth = 7400, kFormHeight = 5700;
// The template id box: the grid of boxes grows right and down from it.
const settings::Rect kIdBox{4560, 600, 480, 315};

QLabel* FieldLabel(QWidget* parent, const char* name, const char* text, double top) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  PlaceTwips(l, 240, top, 3000, 315);
  return l;
}

QLineEdit* NewFieldBox(QWidget* parent, const char* name, double top) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  PlaceTwips(b, 3360, top, 900, 315);
  windowkit::SelectAllOnFocus(b);
  return b;
}

std::string TextOf(const QLineEdit* box) { return platform::ToCp1252(box->text()); }

// The LTY row the dialog starts from; none for an empty name (which would
// find the first type).
int32_t SelectedType() {
  const std::string& name = settings::LotTypeHandOver().LtypeSelName;
  return platform::Trim(name).empty() ? 0 : core::FindStrucRcd(name, "LTY");
}

}  // namespace

frmLtypeChg::frmLtypeChg(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmLtypeChg");
  setWindowTitle("Lot Type Add/Edit");
  setModal(true);
  lblName = FieldLabel(this, "lblName", "Lot type name", 240);
  txtName = NewFieldBox(this, "txtName", 240);
  lblGrvSizeY = FieldLabel(this, "lblGrvSizeY", "Height of each grave (inches)", 660);
  txtGrvSizeY = NewFieldBox(this, "txtGrvSizeY", 660);
  lblGrvSizeX = FieldLabel(this, "lblGrvSizeX", "Width of each grave (inches)", 1080);
  txtGrvSizeX = NewFieldBox(this, "txtGrvSizeX", 1080);
  lblRows = FieldLabel(this, "lblRows", "Grave rows in lot", 1500);
  txtRows = NewFieldBox(this, "txtRows", 1500);
  lblCols = FieldLabel(this, "lblCols", "Grave colums in lot", 1920);
  txtCols = NewFieldBox(this, "txtCols", 1920);
  lblIDs = new QLabel("Grave id's", this);
  lblIDs->setObjectName("lblIDs");
  PlaceTwips(lblIDs, kIdBox.left, 240, 2000, 315);
  txtIDsTemplate = new QLineEdit(this);
  txtIDsTemplate->setObjectName("txtIDs0");
  PlaceTwips(txtIDsTemplate, kIdBox.left, kIdBox.top, kIdBox.width, kIdBox.height);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 240, 2640, 1200, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  PlaceTwips(cmdCancel, 1560, 2640, 1200, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 2880, 2640, 1200, 375);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(txtCols, &QLineEdit::editingFinished, this, [this] { txtCols_LostFocus(); });
  connect(txtRows, &QLineEdit::editingFinished, this, [this] { txtRows_LostFocus(); });
  // Only the user's typing asks for the ids to be looked at again; the
  // grid's own rewrite of the counts does not.
  connect(txtCols, &QLineEdit::textEdited, this, [this] { IdsUnconfirmed = true; });
  connect(txtRows, &QLineEdit::textEdited, this, [this] { IdsUnconfirmed = true; });
  Form_Load();
}

void frmLtypeChg::Form_Load() {
  SetFormColors(this);
  platform::CenterOnWorkArea(this);
}

void frmLtypeChg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Once per showing: a return from a message box keeps what was typed.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmLtypeChg::Form_Activate() {
  auto& hand = settings::LotTypeHandOver();
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " LtypeChangeFormFunction Lot Type"));
  cmdOK->setText(platform::FromCp1252(hand.LtypeMode));
  hand.LtypeResult = "Cancel";
  txtName->setEnabled(platform::EqualsNoCase(hand.LtypeMode, "Add"));
  const int32_t row = SelectedType();
  const auto& attrs = core::StructureModel().StrucAttrs;
  GraveIdList = settings::GraveIdsOfType(row > 0 && size_t(row) < attrs.size() ? attrs[size_t(row)] : "");
  txtIDsTemplate->hide();
  LoadLotTypeFields();
  IdsUnconfirmed = false;
  (txtName->isEnabled() ? txtName : txtGrvSizeY)->setFocus();
}

void frmLtypeChg::LoadLotTypeFields() {
  const auto& s = core::StructureModel();
  const int32_t row = SelectedType();
  auto ok = [&](int32_t r) { return r > 0 && size_t(r) < s.StrucRcds.size() && size_t(r) < s.StrucIds.size(); };
  if (ok(row)) {
    const core::StrucRcd& t = s.StrucRcds[size_t(row)];
    txtName->setText(platform::FromCp1252(s.StrucIds[size_t(row)]));
    txtCols->setText(QString::fromStdString(core::NumberText(t.XSize)));
    txtRows->setText(QString::fromStdString(core::NumberText(t.YSize)));
    if (ok(t.FirstMbr)) {
      const core::StrucRcd& g = s.StrucRcds[size_t(t.FirstMbr)];
      txtGrvSizeY->setText(QString::fromStdString(core::NumberText(g.YSize)));
      txtGrvSizeX->setText(QString::fromStdString(core::NumberText(g.XSize)));
    }
  }
  BuildGraveIdGrid();
}

void frmLtypeChg::KeepTypedIds() {
  for (size_t i = 0; i < txtIDs.size() && i + 1 < GraveIdList.size(); ++i)
    GraveIdList[i + 1] = platform::UpperCase(TextOf(txtIDs[i]));
}

void frmLtypeChg::BuildGraveIdGrid() {
  gridQueued_ = false;
  KeepTypedIds();
  if (GraveIdList.size() < 100) GraveIdList.resize(100);
  const int32_t rows = std::clamp<int32_t>(int32_t(core::RoundHalfEven(core::Val(TextOf(txtRows)))), 1, settings::kMaxGraveRows);
  const int32_t cols = std::clamp<int32_t>(int32_t(core::RoundHalfEven(core::Val(TextOf(txtCols)))), 1, settings::kMaxGraveCols);
  txtRows->setText(QString::number(rows));
  txtCols->setText(QString::number(cols));
  const size_t count = size_t(rows) * size_t(cols);
  // The boxes that stay are placed again, not made again: one of them may
  // hold the focus (or be about to receive it), and the caret it has.
  if (txtIDs.size() > count) {
    QWidget* focus = QApplication::focusWidget();
    for (size_t i = count; i < txtIDs.size(); ++i)
      if (txtIDs[i] == focus) {
        txtIDs[count - 1]->setFocus();
        break;
      }
    for (size_t i = count; i < txtIDs.size(); ++i) {
      txtIDs[i]->hide();
      txtIDs[i]->deleteLater();
    }
    txtIDs.resize(count);
  }
  for (int32_t k = 1; k <= int32_t(count); ++k) {
    QLineEdit* b = nullptr;
    if (size_t(k) <= txtIDs.size()) {
      b = txtIDs[size_t(k - 1)];
    } else {
      b = new QLineEdit(this);
      b->setObjectName(QStringLiteral("txtIDs%1").arg(k));
      windowkit::SelectAllOnFocus(b);
      connect(b, &QLineEdit::editingFinished, this, [this, b, k] {
        if (size_t(k) < GraveIdList.size()) GraveIdList[size_t(k)] = platform::UpperCase(TextOf(b));
      });
      txtIDs.push_back(b);
    }
    const settings::Rect r = settings::GraveIdBox(k, rows, kIdBox);
    PlaceTwips(b, r.left, r.top, r.width, r.height);
    const QString text = size_t(k) < GraveIdList.size() ? platform::FromCp1252(GraveIdList[size_t(k)]) : QString();
    if (b->text() != text) b->setText(text);
    b->show();
  }
  // Tab walks the dialog as a clerk fills it: the fields, the grave ids in
  // their order, then the buttons. The id boxes are made after the buttons,
  // and the order of making would put them last.
  QWidget* before = txtCols;
  for (QLineEdit* b : txtIDs) {
    setTabOrder(before, b);
    before = b;
  }
  for (QWidget* button : {static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel),
                          static_cast<QWidget*>(cmdHelp)}) {
    setTabOrder(before, button);
    before = button;
  }
  GridRows = rows;
  GridCols = cols;
}

void frmLtypeChg::QueueGridRebuild() {
  // A count box is left while the focus moves on, maybe into an id box:
  // the grid is rebuilt once that move has completed.
  if (gridQueued_) return;
  gridQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (gridQueued_ && !closing_) BuildGraveIdGrid();
  });
}

void frmLtypeChg::CountLeft(bool columns) {
  // A box left because the dialog is closing has nothing to be told.
  if (closing_) return;
  QLineEdit* box = columns ? txtCols : txtRows;
  const settings::GraveCountCheck check =
      settings::CheckGraveCount(TextOf(box), columns, columns ? GridRows : GridCols);
  if (check.ok) {
    // The grid already shows this count: nothing to build (and the other
    // count box, perhaps holding a refused count still, is not read).
    if (check.count != (columns ? GridCols : GridRows)) QueueGridRebuild();
    return;
  }
  platform::MsgBox(check.message);
  // Not inside the focus change that is still going on.
  QTimer::singleShot(0, box, [box] {
    box->setFocus();
    box->selectAll();
  });
}

void frmLtypeChg::txtCols_LostFocus() { CountLeft(true); }
void frmLtypeChg::txtRows_LostFocus() { CountLeft(false); }

QLineEdit* frmLtypeChg::FieldBox(settings::LotTypeField field, int32_t box) {
  switch (field) {
    case settings::LotTypeField::Name: return txtName;
    case settings::LotTypeField::GraveWidth: return txtGrvSizeX;
    case settings::LotTypeField::GraveHeight: return txtGrvSizeY;
    case settings::LotTypeField::Rows: return txtRows;
    case settings::LotTypeField::Columns: return txtCols;
    case settings::LotTypeField::GraveId:
      return box >= 1 && size_t(box) <= txtIDs.size() ? txtIDs[size_t(box - 1)] : nullptr;
    case settings::LotTypeField::None: break;
  }
  return nullptr;
}

void frmLtypeChg::cmdOK_Click() {
  KeepTypedIds();
  settings::LotTypeFields f;
  f.name = TextOf(txtName);
  f.graveWidth = TextOf(txtGrvSizeX);
  f.graveHeight = TextOf(txtGrvSizeY);
  f.rows = TextOf(txtRows);
  f.cols = TextOf(txtCols);
  f.gridRows = GridRows;
  f.gridCols = GridCols;
  for (QLineEdit* b : txtIDs) f.ids.push_back(TextOf(b));
  const settings::LotTypeCheck check = settings::CheckLotTypeFields(f, IdsUnconfirmed);
  if (check.rebuildGrid) BuildGraveIdGrid();
  if (check.ids.empty()) {
    platform::MsgBox(check.message);
    if (QLineEdit* box = FieldBox(check.focus, check.idBox)) {
      box->setFocus();
      box->selectAll();
    }
    return;
  }
  // The counts and sizes as they are stored.
  txtRows->setText(QString::number(check.rows));
  txtCols->setText(QString::number(check.cols));
  if (settings::StoreLotType(settings::LotTypeHandOver().LtypeMode, check)) accept();
}

void frmLtypeChg::cmdCancel_Click() { QDialog::reject(); }
void frmLtypeChg::reject() { cmdCancel_Click(); }

void frmLtypeChg::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, settings::kLotTypeDialogHelp); }

void frmLtypeChg::Form_Unload() {
  closing_ = true;
  platform::CloseHelp();
}
