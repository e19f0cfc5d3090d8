/*
 * Shows every lot type of the structure with small drawings, and lets the user pick one for the
 * current lot or add or modify a type. The constructor makes the type list, a yellow frame holding
 * a hidden template caption and drawing, and a pool of kShownTypes caption and picture pairs that
 * every drawing reuses. Form_Load measures the template into Template, whose twip sizes feed the
 * settings layout. On the first showing, after each selection change and after an add or modify
 * that was not cancelled, DrawLotTypes refills both lists through settings::ListLotTypes and lays
 * out thumbnails from FirstShown. A thumbnail's map is drawn again only when the structure
 * generation or the pixel size has changed. Add and Modify pass the selected name to frmLtypeChg
 * through settings::LotTypeHandOver.
 */
#include "settings/frmselltype.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/drawmap.h"
#include "settings/frmltypechg.h"
#include "settings/logic/lot_types_state.h"
#include "windowkit/notices.h"
#include "windowkit/picturebox.h"

using platform::PlaceTwips;

namespace {

// Form size in twips, turned into pixels for setFixedSize.
constexpr double kFormWidth = 9000, kFormHeight = 8500;
constexpr unsigned kYellow = 0x00FFFF;  // RGB(255, 255, 0) as 0x00BBGGRR
// Number of columns the lots list wraps into.
constexpr int kLotColumns = 8;

// Row 0 and rows past the end both give the empty string, so a CurLot of 0 counts as no lot.
const std::string& CellOf(const std::vector<std::string>& v, int32_t row) {
  static const std::string none;
  return row > 0 && size_t(row) < v.size() ? v[size_t(row)] : none;
}

// The id of the current lot's type; "" without a current lot.
std::string CurrentLotTypeId() {
  const auto& s = core::StructureModel();
  // A current lot is a row whose StrucTypes cell is "LOT"; its type id is the id at the row its
  // record names as FirstMbr.
  if (CellOf(s.StrucTypes, s.CurLot) != "LOT") return {};
  return CellOf(s.StrucIds, s.StrucRcds[size_t(s.CurLot)].FirstMbr);
}

}  // namespace

frmSelLType::frmSelLType(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmSelLType");
  setWindowTitle("Select/Add Lot Type");
  setModal(true);
  lblTypes = new QLabel("Types", this);
  lblTypes->setObjectName("lblTypes");
  PlaceTwips(lblTypes, 120, 120, 1500, 255);
  lstTypes = new QListWidget(this);
  lstTypes->setObjectName("lstTypes");
  PlaceTwips(lstTypes, 120, 400, 1500, 5420);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  PlaceTwips(cmdCancel, 5860, 7500, 1400, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 7380, 7500, 1500, 375);

  fraLot = new QFrame(this);
  fraLot->setObjectName("fraLot");
  fraLot->setFrameShape(QFrame::Box);
  PlaceTwips(fraLot, 1740, 120, 7140, 5700);
  lblLotFrame = new QLabel(fraLot);
  lblLotFrame->setObjectName("lblLotFrame");
  lblLotFrame->setTextFormat(Qt::PlainText);
  lblLotFrame->setAlignment(Qt::AlignCenter);
  PlaceTwips(lblLotFrame, 0, 60, 3000, 255);
  lblLotTemplate = new QLabel(fraLot);
  // The template takes the names lblLot0 and picLot0; the pooled pairs are numbered from 1.
  lblLotTemplate->setObjectName("lblLot0");
  PlaceTwips(lblLotTemplate, 100, 360, 1650, 240);
  picLotTemplate = new windowkit::PictureBox(fraLot);
  picLotTemplate->setObjectName("picLot0");
  PlaceTwips(picLotTemplate, 100, 600, 1650, 1000);

  lblUsedOn = new QLabel(this);
  lblUsedOn->setObjectName("lblUsedOn");
  lblUsedOn->setTextFormat(Qt::PlainText);
  PlaceTwips(lblUsedOn, 120, 5900, 8760, 255);
  lstLots = new QListView(this);
  lstLots->setObjectName("lstLots");
  lstLotsModel = new QStringListModel(lstLots);
  lstLots->setModel(lstLotsModel);
  lstLots->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlaceTwips(lstLots, 120, 6200, 8760, 1200);
  // Eight columns, filled top to bottom and then on to the right.
  lstLots->setFlow(QListView::TopToBottom);
  lstLots->setWrapping(true);
  lstLots->setResizeMode(QListView::Adjust);
  lstLots->setUniformItemSizes(true);
  // Cell width is the list width less 8 pixels, split into kLotColumns; a 592-pixel list gives
  // (592 - 8) / 8 = 73 pixels. The height is one text line plus 2.
  lstLots->setGridSize(QSize(std::max(1, (lstLots->width() - 8) / kLotColumns), lstLots->fontMetrics().height() + 2));

  QFont bold = lblLotTemplate->font();
  bold.setBold(true);
  for (int k = 1; k <= settings::kShownTypes; ++k) {
    auto* caption = new QLabel(fraLot);
    caption->setObjectName(QStringLiteral("lblLot%1").arg(k));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(bold);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption->hide();
    captionPool_.push_back(caption);
    auto* picture = new windowkit::PictureBox(fraLot);
    picture->setObjectName(QStringLiteral("picLot%1").arg(k));
    // Each pooled picture sends its clicks to eventFilter, which maps them to a thumbnail number.
    picture->installEventFilter(this);
    picture->hide();
    picturePool_.push_back(picture);
  }

  cmdOK = new QPushButton(this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 120, 7980, 8760, 375);
  cmdAdd = new QPushButton("Add a new lot type", this);
  cmdAdd->setObjectName("cmdAdd");
  PlaceTwips(cmdAdd, 120, 7500, 2600, 375);
  cmdModify = new QPushButton("Modify selected lot type", this);
  cmdModify->setObjectName("cmdModify");
  PlaceTwips(cmdModify, 2840, 7500, 2900, 375);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  // Tab goes from the list of types to what is done with the one chosen,
  // then to the lots that use it; the order of making would put Cancel and
  // Help first.
  QWidget* before = lstTypes;
  for (QWidget* next : {static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdAdd), static_cast<QWidget*>(cmdModify),
                        static_cast<QWidget*>(cmdCancel), static_cast<QWidget*>(cmdHelp),
                        static_cast<QWidget*>(lstLots)}) {
    setTabOrder(before, next);
    before = next;
  }

  // A change of the current row redraws; ListLotTypes blocks this signal while it refills the
  // list.
  connect(lstTypes, &QListWidget::currentRowChanged, this, [this] { lstTypes_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(cmdModify, &QPushButton::clicked, this, [this] { cmdModify_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmSelLType::Form_Load() {
  SetFormColors(this);
  platform::SetBackColor(fraLot, kYellow);
  // The labels on the frame take its yellow, not the form's colour.
  platform::SetBackColor(lblLotFrame, kYellow);
  for (QLabel* caption : captionPool_) platform::SetBackColor(caption, kYellow);
  // Template keeps the template's first measures; later resizes of picLotTemplate in ListLotTypes
  // do not change it.
  Template.W0 = platform::PxToTwipsX(picLotTemplate->width());
  Template.H0 = platform::PxToTwipsY(picLotTemplate->height());
  Template.L0 = platform::PxToTwipsX(picLotTemplate->x());
  Template.captionTop = platform::PxToTwipsY(lblLotTemplate->y());
  Template.captionHeight = platform::PxToTwipsY(lblLotTemplate->height());
  Template.frameWidth = platform::PxToTwipsX(fraLot->width());
  Template.frameHeight = platform::PxToTwipsY(fraLot->height());
  platform::CenterOnWorkArea(this);
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Select Lot Type"));
  // The frame caption spans the whole frame width so its centred text is centred on the frame.
  lblLotFrame->setGeometry(0, lblLotFrame->y(), fraLot->width(), lblLotFrame->height());
  lblLotTemplate->hide();
  picLotTemplate->hide();
  const auto& s = core::StructureModel();
  // Without a current lot there is nothing to give a type: OK names none.
  cmdOK->setText(CellOf(s.StrucTypes, s.CurLot) == "LOT"
                     ? platform::FromCp1252("Change lot type for lot " + CellOf(s.StrucIds, s.CurLot) +
                                            " to the selected type")
                     : QStringLiteral("No current lot"));
}

void frmSelLType::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // TypesShown makes the first drawing run once per showing; Form_Unload clears it.
  if (!TypesShown) {
    TypesShown = true;
    Form_Activate();
  }
}

// Starts with the current lot's type selected, or with an empty id when there is no current lot.
void frmSelLType::Form_Activate() { DrawLotTypes(CurrentLotTypeId()); }

void frmSelLType::RemoveDrawings() {
  // The 16 captions and drawings are made once and hidden between drawings:
  // making them anew at every click cost more than drawing the types.
  for (QLabel* l : lblLot) l->hide();
  // picLot holds null for types that got a caption but no drawing.
  for (windowkit::PictureBox* p : picLot)
    if (p) p->hide();
  // Emptying both vectors lets the next drawing's k-th thumbnail use pool slot k again.
  lblLot.clear();
  picLot.clear();
}

void frmSelLType::ListLotTypes(const std::string& id) {
  // Filling the lists runs none of their click handlers.
  const QSignalBlocker typesBlocked(lstTypes);
  RemoveDrawings();
  lstTypes->clear();
  // Lists is replaced as a whole; FirstShown and the thumbnails are read from it afterwards.
  Lists = settings::ListLotTypes(id);
  QStringList types, lots;
  types.reserve(qsizetype(Lists.types.size()));
  lots.reserve(qsizetype(Lists.lots.size()));
  for (const settings::LotTypeEntry& t : Lists.types) types << platform::FromCp1252(t.id);
  for (const std::string& lot : Lists.lots) lots << platform::FromCp1252(lot);
  // One insertion each: a type of the whole cemetery lists thousands of lots.
  lstTypes->addItems(types);
  lstLotsModel->setStringList(lots);
  // Setting the row under the blocker avoids a redraw from inside the redraw.
  lstTypes->setCurrentRow(Lists.selected);
  lblLotFrame->setText(QString::fromStdString(Lists.frameCaption));
  const double h = settings::TemplateDrawingHeight(Lists, Template);
  // Width keeps the template's proportions, h * W0 / H0: with W0 1650, H0 1000 and h 600 it is 990
  // twips. An H0 of 0 gives a width of 0.
  picLotTemplate->resize(platform::TwipsToPxX(Template.H0 > 0 ? h * Template.W0 / Template.H0 : 0),
                         platform::TwipsToPxY(h));
  lblUsedOn->setText(platform::FromCp1252(Lists.usedOnCaption));
}

void frmSelLType::DrawLotTypes(const std::string& id) {
  ListLotTypes(id);
  // FirstShown is the list row of the first thumbnail, which picLot_Click uses to map a click back
  // to a row.
  FirstShown = settings::FirstShownType(Lists.selected, int32_t(Lists.types.size()));
  for (const settings::TypeThumb& th : settings::LayOutTypeThumbs(Lists, Template, FirstShown)) {
    const settings::LotTypeEntry& type = Lists.types[size_t(th.type)];
    // k counts the thumbnails placed so far, so each thumbnail takes the next caption and picture
    // from the pools.
    const size_t k = lblLot.size();
    QLabel* caption = captionPool_[k];
    caption->setText(platform::FromCp1252(type.id));
    PlaceTwips(caption, th.caption.left, th.caption.top, th.caption.width, th.caption.height);
    caption->show();
    lblLot.push_back(caption);
    windowkit::PictureBox* picture = nullptr;
    if (th.drawn) {
      picture = picturePool_[k];
      PlaceTwips(picture, th.drawing.left, th.drawing.top, th.drawing.width, th.drawing.height);
      const int w = std::max(1, picture->width()), h = std::max(1, picture->height());
      // A type's drawing stays good while the structure is the same: a click
      // that only moves the selection draws nothing again.
      const uint64_t generation = core::StructureModel().Generation;
      // Drawings are cached per type row and hold the generation they were drawn at.
      Thumb& kept = thumbs_[type.row];
      if (kept.generation != generation || kept.pixmap.size() != QSize(w, h)) {
        platform::ImageSurface surface(w, h, platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
        render::DrawRequest request;
        request.Surface = &surface;
        request.Level = render::DetailLevel::GraveIds;
        // One pixel's worth each side, so the right and bottom edges show.
        const float mx = type.size.width / float(w), my = type.size.height / float(h);
        // Draws the type's area widened by mx and my on every side; type.row tells DrawMap which
        // type to draw.
        render::DrawMap(request, -mx, -my, type.size.width + mx, type.size.height + my, type.row);
        kept.pixmap = QPixmap::fromImage(surface.Image());
        kept.generation = generation;
      }
      picture->setPixmap(kept.pixmap);
      picture->show();
    }
    // A null entry is pushed for an undrawn type so picLot stays aligned with lblLot.
    picLot.push_back(picture);
  }
}

bool frmSelLType::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (size_t i = 0; i < picLot.size(); ++i)
      if (picLot[i] && o == picLot[i]) {
        // Thumbnails are numbered from 1, as picLot_Click expects.
        picLot_Click(int(i + 1));
        return true;
      }
  }
  return QDialog::eventFilter(o, e);
}

void frmSelLType::lstTypes_Click() {
  QListWidgetItem* item = lstTypes->currentItem();
  if (!item) return;
  DrawLotTypes(platform::ToCp1252(item->text()));
}

void frmSelLType::picLot_Click(int k) {
  // Maps a thumbnail to its list row: with FirstShown 4, the third thumbnail (k = 3) is row 6.
  const int row = FirstShown + k - 1;
  if (row < 0 || row >= lstTypes->count()) return;
  lstTypes->setCurrentRow(row);  // runs the list's click when it changes the selection
}

void frmSelLType::EditLotType(const std::string& mode) {
  auto& hand = settings::LotTypeHandOver();
  QListWidgetItem* item = lstTypes->currentItem();
  hand.LtypeSelName = item ? platform::ToCp1252(item->text()) : std::string();
  // Nothing selected names no type to modify (an empty name would find the
  // first type, unchecked against its lots).
  if (mode == "Modify" && hand.LtypeSelName.empty()) {
    platform::MsgBox("Select the lot type to modify first.");
    return;
  }
  hand.LtypeMode = mode;
  // Preset so that a dialog closed without writing a result reads as cancelled.
  hand.LtypeResult = "Cancel";
  {
    // The dialog lives in its own block, so it is destroyed before the redraw.
    frmLtypeChg dialog(this);
    dialog.exec();
  }
  // Redraws with the type named in LtypeSelName after the dialog selected.
  if (hand.LtypeResult != "Cancel") DrawLotTypes(hand.LtypeSelName);
}

void frmSelLType::cmdAdd_Click() { EditLotType("Add"); }
void frmSelLType::cmdModify_Click() { EditLotType("Modify"); }

void frmSelLType::cmdOK_Click() {
  QListWidgetItem* item = lstTypes->currentItem();
  // With nothing selected an empty name is passed; the window stays open when the change is
  // refused.
  if (settings::ChangeCurrentLotType(item ? platform::ToCp1252(item->text()) : std::string())) accept();
}

void frmSelLType::cmdCancel_Click() { QDialog::reject(); }
// Escape and the close box go through Cancel.
void frmSelLType::reject() { cmdCancel_Click(); }

void frmSelLType::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, settings::kLotTypeWindowHelp); }

void frmSelLType::Form_Unload() {
  platform::CloseHelp();
  // Clearing TypesShown lets a later showing draw the types again.
  TypesShown = false;
}

namespace settings {

// The window lives on the stack, so each call builds new controls and starts with an empty drawing
// cache.
void ShowLotTypeWindow(QWidget* parent) {
  frmSelLType window(parent);
  window.exec();
}

}  // namespace settings
