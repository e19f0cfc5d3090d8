/*
 * Builds and runs the advanced options dialog. The constructor places every control in twips and
 * ends by calling Form_Load, which titles the window and draws the map-font sample. showEvent
 * calls Form_Activate, which fills the controls from settings::CurrentAdvancedOptions only on the
 * first showing; the OptionsShown flag guards this, and Form_Unload clears it. The sample's family
 * is kept in sampleFont_, which only a click on the sample can change, and it is the map font that
 * OK stores. cmdOK_Click gathers every control into one AdvancedOptions value, refuses it while
 * CheckHeights names a bad box, and otherwise stores it and accepts.
 */
#include "settings/frmoptadv.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <optional>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/request.h"
#include "render/rotation.h"
#include "settings/logic/advanced_options.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::PlaceTwips;

namespace {

// Help context number handed to platform::ShowHelp by cmdHelp_Click.
constexpr int kOptAdvHelp = 7950;
// Form size in twips, turned into pixels for setFixedSize; the heading's width comes from it, 8160
// - 240 = 7920, leaving 120 twips on each side.
constexpr double kFormWidth = 8160, kFormHeight = 7200;

// Puts a right-aligned caption at left 120 and the entry box at left 2400 on the same top, so the
// four height rows line up. The box selects all its text on focus, so typing replaces the old
// height. Only the box is returned; the label belongs to the form.
QLineEdit* HeightBox(QWidget* form, const char* name, const char* caption, double top) {
  auto* label = new QLabel(caption, form);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PlaceTwips(label, 120, top, 2160, 315);
  auto* box = new QLineEdit(form);
  box->setObjectName(name);
  PlaceTwips(box, 2400, top, 960, 315);
  windowkit::SelectAllOnFocus(box);
  return box;
}

// Makes a radio button or check box 285 twips high, with its caption converted from code page
// 1252. Radio buttons exclude each other only among siblings, so the parent passed in decides
// which choices form one group.
template <class Button>
Button* Choice(QWidget* parent, const char* name, const char* caption, double left, double top, double width) {
  auto* b = new Button(platform::FromCp1252(caption), parent);
  b->setObjectName(name);
  PlaceTwips(b, left, top, width, 285);
  return b;
}

// A family whose fonts cannot write Western European text would draw the
// map's names (code page 1252) with missing letters.
bool WritesLatin(const std::string& family) {
  const QString f = platform::FromCp1252(family);
  if (!QFontDatabase::families().contains(f)) return true;  // the load's font check decides
  // A family the font database knows is accepted only when Latin is among its writing systems.
  return QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin);
}

}  // namespace

// Only creates, places and wires the controls; their values come later from Form_Activate. The
// only value Form_Load shows is the font sample.
frmOptAdv::frmOptAdv(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmOptAdv");
  setModal(true);
  lblHeading = new QLabel("ADVANCED CEMETERY OPTIONS", this);
  lblHeading->setObjectName("lblHeading");
  lblHeading->setAlignment(Qt::AlignCenter);
  QFont bold = lblHeading->font();
  bold.setBold(true);
  lblHeading->setFont(bold);
  PlaceTwips(lblHeading, 120, 120, kFormWidth - 240, 360);
  txtSecIDHeight = HeightBox(this, "txtSecIDHeight", "Max Section ID Height", 600);
  txtBlkIDHeight = HeightBox(this, "txtBlkIDHeight", "Max Block ID Height", 1000);
  txtLotIdHeight = HeightBox(this, "txtLotIdHeight", "Max Lot ID Height", 1400);
  txtNameHeight = HeightBox(this, "txtNameHeight", "Max Name Height", 1800);
  picFont = new QLabel(this);
  picFont->setObjectName("picFont");
  picFont->setFrameShape(QFrame::Box);
  picFont->setCursor(Qt::PointingHandCursor);
  PlaceTwips(picFont, 120, 2280, 7920, 900);
  // A QLabel has no click signal, so the filter turns a mouse release on the sample into
  // picFont_MouseUp.
  picFont->installEventFilter(this);

  fraOpening = new QGroupBox("Opening Form", this);
  fraOpening->setObjectName("fraOpening");
  PlaceTwips(fraOpening, 120, 3360, 2400, 1380);
  optOpenToPic = Choice<QRadioButton>(fraOpening, "optOpenToPic", "Picture", 240, 300, 1900);
  optOpenToRep = Choice<QRadioButton>(fraOpening, "optOpenToRep", "Report", 240, 630, 1900);
  optOpenToLot = Choice<QRadioButton>(fraOpening, "optOpenToLot", "Lot", 240, 960, 1900);

  fraDimFmt = new QGroupBox("Map Dimension Format", this);
  fraDimFmt->setObjectName("fraDimFmt");
  PlaceTwips(fraDimFmt, 2640, 3360, 5400, 1050);
  optDimFmt0 = Choice<QRadioButton>(fraDimFmt, "optDimFmt0", "Format 0 - Inches only (ie 28)", 240, 300, 4900);
  // "&&" shows one ampersand; a single "&" would mark a keyboard mnemonic instead.
  optDimFmt1 =
      Choice<QRadioButton>(fraDimFmt, "optDimFmt1", "Format 1 - Feet && inches (ie 2' 4\")", 240, 630, 4900);

  chkYrInLot = Choice<QCheckBox>(this, "chkYrInLot", "Put Year in Lot Pictures", 3720, 700, 4300);
  chkGrvNamBold = Choice<QCheckBox>(this, "chkGrvNamBold", "Print  map grave names in bold", 3720, 1100, 4300);

  fraHideCols = new QGroupBox("Hide Columns", this);
  fraHideCols->setObjectName("fraHideCols");
  PlaceTwips(fraHideCols, 120, 4860, 7920, 1380);
  chkHideAge = Choice<QCheckBox>(fraHideCols, "chkHideAge", "Age", 240, 300, 1700);
  chkHideMemo = Choice<QCheckBox>(fraHideCols, "chkHideMemo", "Memo ", 2040, 300, 1700);
  chkHideFunlDir = Choice<QCheckBox>(fraHideCols, "chkHideFunlDir", "Funeral Dir", 3840, 300, 1700);
  chkHideBlId = Choice<QCheckBox>(fraHideCols, "chkHideBlId", "Burial Id", 5640, 300, 1900);
  chkHideBlDate = Choice<QCheckBox>(fraHideCols, "chkHideBlDate", "Burial Date", 240, 780, 1700);
  chkHidePurchDate = Choice<QCheckBox>(fraHideCols, "chkHidePurchDate", "Purch Date", 2040, 780, 1700);
  chkHidePurchPrice = Choice<QCheckBox>(fraHideCols, "chkHidePurchPrice", "Purch Price", 3840, 780, 1700);

  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 840, 6540, 1455, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setAutoDefault(false);
  PlaceTwips(cmdCancel, 3352, 6540, 1455, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  cmdHelp->setAutoDefault(false);
  PlaceTwips(cmdHelp, 5865, 6540, 1455, 375);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmOptAdv::Form_Load() {
  SetFormColors(this);
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Advaced Options"));
  platform::CenterOnWorkArea(this);
  // Drawing the stored map font also sets sampleFont_, so OK keeps that font unless the user picks
  // another.
  ShowMapFontSample(core::Options().MapFont);
}

void frmOptAdv::showEvent(QShowEvent* e) {
  // The base class runs first, so the window is shown before its controls are filled.
  QDialog::showEvent(e);
  Form_Activate();
}

void frmOptAdv::Form_Activate() {
  // Once per showing: the return from the font message must not put the
  // variables back over the user's edits.
  if (OptionsShown) return;
  OptionsShown = true;
  const settings::AdvancedOptions o = settings::CurrentAdvancedOptions();
  QLineEdit* heights[] = {txtSecIDHeight, txtBlkIDHeight, txtLotIdHeight, txtNameHeight};
  for (size_t i = 0; i < 4; ++i) heights[i]->setText(platform::FromCp1252(o.Heights[i]));
  // Picture is checked first as the default, so a StartingForm other than 'R' or 'L' leaves
  // Picture chosen; checking Report or Lot unchecks it because the three share one group box.
  optOpenToPic->setChecked(true);
  if (o.StartingForm == 'R') optOpenToRep->setChecked(true);
  if (o.StartingForm == 'L') optOpenToLot->setChecked(true);
  (o.DimensionFormat != 0 ? optDimFmt1 : optDimFmt0)->setChecked(true);
  chkYrInLot->setChecked(o.YearInLot);
  chkGrvNamBold->setChecked(o.GraveNameBold);
  QCheckBox* hide[] = {chkHideAge, chkHideMemo, chkHideFunlDir, chkHideBlId, chkHideBlDate, chkHidePurchDate,
                       chkHidePurchPrice};
  // hide[] follows the same order as cmdOK_Click's array, from Age at 0 to Purch Price at 6, so
  // each box reads and writes the same o.Hide slot.
  for (size_t i = 0; i < 7; ++i) hide[i]->setChecked(o.Hide[i]);
  // The purchase-price caption is set by settings each showing instead of staying fixed.
  chkHidePurchPrice->setText(platform::FromCp1252(settings::PurchPriceCaption()));
  txtSecIDHeight->setFocus();
}

void frmOptAdv::ShowMapFontSample(const std::string& family) {
  sampleFont_ = family;
  // contentsRect excludes the frame; the floor of 1 keeps the surface valid before the label has a
  // size.
  const int w = std::max(1, picFont->contentsRect().width()), h = std::max(1, picFont->contentsRect().height());
  platform::ImageSurface sample(w, h);
  sample.SetBackColor(0xFFFFFF);
  sample.SetForeColor(0);
  sample.SetFontName(family);
  {
    // A window drawing texts on a surface of its own draws inside a request.
    render::DrawRequest request(sample, "", "");
    render::RequestScope scope(request);
    // The text is made 0.6 of the sample's height, leaving room above and below.
    render::SetTextHeight(float(0.6 * sample.ScaleHeight()));
    const std::string text = settings::kMapFontSampleText;
    // Centres the text: x = (width - text width) / 2, so a 500-wide sample with 300-wide text
    // starts at 100.
    sample.SetCurrentX((sample.ScaleWidth() - sample.TextWidth(text)) / 2);
    sample.SetCurrentY((sample.ScaleHeight() - sample.TextHeight(text)) / 2);
    sample.Print(text);
    // The rotated font is released while the request scope is still open.
    render::ReleaseRotatedFont();
  }
  picFont->setPixmap(QPixmap::fromImage(sample.Image()));
}

bool frmOptAdv::eventFilter(QObject* watched, QEvent* e) {
  if (watched == picFont && e->type() == QEvent::MouseButtonRelease) {
    picFont_MouseUp();
    // Returning true consumes the release so the label does no more with it.
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void frmOptAdv::picFont_MouseUp() {
  platform::FontChoice current;
  current.name = sampleFont_;
  // The size only seeds the font prompt; only the chosen name is used.
  current.size = 12;
  const std::optional<platform::FontChoice> chosen = platform::Prompts().Font(current);
  // A cancelled prompt, a font settings refuses and a family without Latin all give the same
  // message, leaving the sample and sampleFont_ as they were.
  if (!chosen || !settings::AcceptableMapFont(chosen->name) || !WritesLatin(chosen->name)) {
    platform::MsgBox(settings::kNoFontSelected);
    return;
  }
  // The trimmed name is what the sample keeps and what OK later stores.
  ShowMapFontSample(platform::Trim(chosen->name));
}

void frmOptAdv::cmdOK_Click() {
  settings::AdvancedOptions o;
  QLineEdit* heights[] = {txtSecIDHeight, txtBlkIDHeight, txtLotIdHeight, txtNameHeight};
  for (size_t i = 0; i < 4; ++i) o.Heights[i] = platform::ToCp1252(heights[i]->text());
  o.MapFont = sampleFont_;
  // Report is tested before Lot; if neither is checked the choice is 'P'.
  o.StartingForm = optOpenToRep->isChecked() ? 'R' : optOpenToLot->isChecked() ? 'L' : 'P';
  o.DimensionFormat = optDimFmt0->isChecked() ? 0 : 1;
  o.YearInLot = chkYrInLot->isChecked();
  o.GraveNameBold = chkGrvNamBold->isChecked();
  QCheckBox* hide[] = {chkHideAge, chkHideMemo, chkHideFunlDir, chkHideBlId, chkHideBlDate, chkHidePurchDate,
                       chkHidePurchPrice};
  for (size_t i = 0; i < 7; ++i) o.Hide[i] = hide[i]->isChecked();
  // A height that is no number in range is refused, and the window stays
  // open on it: nothing is stored until all four are heights.
  const settings::HeightCheck heightCheck = settings::CheckHeights(o);
  // box is the index into heights[] of the refused box, so focus returns to that box with its text
  // selected, ready to be retyped.
  if (heightCheck.box >= 0) {
    platform::MsgBox(heightCheck.message);
    QLineEdit* box = heights[heightCheck.box];
    box->setFocus();
    box->selectAll();
    return;
  }
  // Reached only once all four heights pass, so nothing is stored from a refused form.
  settings::StoreAdvancedOptions(o);
  accept();
}

// Nothing is stored; whatever the controls hold is dropped with the window.
void frmOptAdv::cmdCancel_Click() { reject(); }

void frmOptAdv::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kOptAdvHelp); }

void frmOptAdv::Form_Unload() {
  // Clearing the flag lets the next showing fill the controls from the stored options again.
  OptionsShown = false;
  platform::CloseHelp();
}

namespace settings {

// The dialog lives on the stack and is destroyed when exec returns, so each call starts with new
// controls.
void ShowAdvancedOptions(QWidget* parent) {
  frmOptAdv form(parent);
  form.exec();
}

}  // namespace settings
