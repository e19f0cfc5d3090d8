/*
 * Lets the user choose the paper orientation and the printed width and height, in inches, of the
 * picture shown in the big picture window. Typing in one size box rewrites the other in the
 * picture's proportions. Form_Load runs from the constructor: it sets PicPrintWidth to 0, marks
 * the printer's present orientation without firing its handler, and fills both boxes with a best
 * fit. Choosing an orientation sets it on the printer and refits the sizes. OK checks the typed
 * sizes against the page with pictures::CheckPrintSize and stores them in twips in PrintSize()
 * before accepting.
 */
#include "pictures/dlgsetbigprint.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "core/printer.h"
#include "core/startup_state.h"
#include "pictures/logic/picprint.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

namespace {
constexpr int kHelpTopic = 6062;

// Writes a box without its change reaching the other box.
void SetQuietly(QLineEdit* box, const std::string& text) {
  // The box's signals stay blocked only until this function returns.
  const QSignalBlocker block(box);
  // The program keeps texts in Windows-1252; they are converted for the box here.
  box->setText(platform::FromCp1252(text));
}
}  // namespace

dlgSetBigPrint::dlgSetBigPrint(QWidget* parent) : UnloadOnceDialog(parent) {
  setObjectName("dlgSetBigPrint");
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setWindowTitle("Print Options");
  Frame1 = new QGroupBox("Printer Orientation", this);
  Frame1->setObjectName("Frame1");
  platform::PlaceTwips(Frame1, 120, 120, 2400, 1080);
  const char* captions[2] = {"LandScape", "Porteait"};
  for (int i = 0; i < 2; ++i) {
    optOrient[i] = new QRadioButton(captions[i], Frame1);
    optOrient[i]->setObjectName(QString("optOrient(%1)").arg(i));
    // The buttons stack 330 twips apart, their tops at 360 and 690.
    platform::PlaceTwips(optOrient[i], 240, 360 + i * 330, 2000, 300);
    // toggled also fires for the button being switched off; only the one switched on acts, so a
    // click sets the orientation once.
    connect(optOrient[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) optOrient_Click(i);
    });
  }
  lblWidth = new QLabel("Width", this);
  lblWidth->setObjectName("lblWidth");
  platform::PlaceTwips(lblWidth, 120, 1380, 840, 300);
  txtWidth = new QLineEdit(this);
  txtWidth->setObjectName("txtWidth");
  platform::PlaceTwips(txtWidth, 960, 1350, 1200, 330);
  lblHeight = new QLabel("Height", this);
  lblHeight->setObjectName("lblHeight");
  platform::PlaceTwips(lblHeight, 120, 1800, 840, 300);
  txtHeight = new QLineEdit(this);
  txtHeight->setObjectName("txtHeight");
  platform::PlaceTwips(txtHeight, 960, 1770, 1200, 330);
  windowkit::SelectAllOnFocus(txtWidth);
  windowkit::SelectAllOnFocus(txtHeight);
  // Only the user's typing: a box written by the other is no typing, so
  // the two never rewrite each other, nor the box being typed in.
  connect(txtWidth, &QLineEdit::textEdited, this, [this] { txtWidth_Change(); });
  connect(txtHeight, &QLineEdit::textEdited, this, [this] { txtHeight_Change(); });

  OKButton = new QPushButton("Print", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  platform::PlaceTwips(OKButton, 2760, 180, 1200, 375);
  cmdBestFit = new QPushButton("&Best Fit", this);
  cmdBestFit->setObjectName("cmdBestFit");
  platform::PlaceTwips(cmdBestFit, 2760, 660, 1200, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  platform::PlaceTwips(cmdCancel, 2760, 1140, 1200, 375);
  cmdHelp = new QPushButton("&Help", this);
  cmdHelp->setObjectName("cmdHelp");
  platform::PlaceTwips(cmdHelp, 2760, 1620, 1200, 375);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(cmdBestFit, &QPushButton::clicked, this, [this] { cmdBestFit_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  setFixedSize(platform::TwipsToPxX(4200), platform::TwipsToPxY(2340));
  // Form_Load runs before the dialog is shown, so the boxes already hold a best fit when it first
  // appears.
  Form_Load();
}

void dlgSetBigPrint::Form_Load() {
  SetFormColors(this);
  platform::CenterOnWorkArea(this);
  // 0 means nothing to print until OK stores a size, so a cancelled or closed dialog leaves it 0.
  pictures::PrintSize().PicPrintWidth = 0;
  // The printer's own orientation needs no setting: chosen quietly.
  const int index = core::GetPrinterOrientation() == 1 ? 1 : 0;
  {
    const QSignalBlocker block(optOrient[index]);
    optOrient[index]->setChecked(true);
  }
  // The boxes are filled after the orientation is marked, because the fit depends on the page's
  // width and height.
  cmdBestFit_Click();
}

void dlgSetBigPrint::Form_Unload() { platform::CloseHelp(); }

void dlgSetBigPrint::optOrient_Click(int index) {
  // The mapping is reversed: button 0 sets orientation 2 and button 1 sets 1.
  core::SetPrinterOrientation(index == 0 ? 2 : 1);
  // The page's width and height have changed.
  cmdBestFit_Click();
}

void dlgSetBigPrint::cmdBestFit_Click() {
  const pictures::PicPrintSize& size = pictures::PrintSize();
  // The fit is computed from the printer's current page size and the picture's shown size kept in
  // PrintSize().
  const pictures::InchTexts fit = pictures::BestFitTexts(core::GetPrinterWidth(), core::GetPrinterHeight(),
                                                         size.PicShownWidth, size.PicShownHeight);
  SetQuietly(txtWidth, fit.width);
  SetQuietly(txtHeight, fit.height);
}

void dlgSetBigPrint::txtWidth_Change() {
  const pictures::PicPrintSize& size = pictures::PrintSize();
  // The typed width goes to pictures::ProportionalText with the shown height and width, and the
  // result is written quietly into the height box.
  SetQuietly(txtHeight, pictures::ProportionalText(platform::ToCp1252(txtWidth->text()), size.PicShownHeight,
                                                   size.PicShownWidth));
}

void dlgSetBigPrint::txtHeight_Change() {
  const pictures::PicPrintSize& size = pictures::PrintSize();
  // Mirrors txtWidth_Change with the shown width and height swapped.
  SetQuietly(txtWidth, pictures::ProportionalText(platform::ToCp1252(txtHeight->text()), size.PicShownWidth,
                                                  size.PicShownHeight));
}

void dlgSetBigPrint::OKButton_Click() {
  const pictures::PrintSizeCheck c =
      pictures::CheckPrintSize(platform::ToCp1252(txtWidth->text()), platform::ToCp1252(txtHeight->text()),
                               core::GetPrinterWidth(), core::GetPrinterHeight());
  // A size that does not fit shows the matching message and puts both boxes back to the best fit;
  // the dialog stays open and PicPrintWidth stays 0.
  if (c.verdict != pictures::PrintSizeCheck::Print) {
    platform::MsgBox(c.verdict == pictures::PrintSizeCheck::TooWide ? pictures::TooWideMessage()
                                                                     : pictures::TooHighMessage());
    cmdBestFit_Click();
    return;
  }
  pictures::PicPrintSize& size = pictures::PrintSize();
  // The twips that CheckPrintSize worked out are stored, and only then does the dialog accept.
  size.PicPrintWidth = c.widthTwips;
  size.PicPrintHeight = c.heightTwips;
  accept();
}

// Cancel only rejects; PicPrintWidth keeps the 0 that Form_Load set.
void dlgSetBigPrint::cmdCancel_Click() { reject(); }

void dlgSetBigPrint::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kHelpTopic); }
