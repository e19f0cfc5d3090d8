#include "windowkit/notices.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"

using platform::FromCp1252;
using platform::PlaceTwips;

void SetFormColors(QWidget* form) {
  platform::ApplyColorScheme(form, core::StartUpValues().FormBackColor, core::StartUpValues().ButtonBackColor);
}

dlgIntlzng::dlgIntlzng(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool) {
  setObjectName("dlgIntlzng");
  setWindowTitle("Initializing....");
  setModal(false);
  resize(platform::TwipsToPxX(3135), platform::TwipsToPxY(915));
  lblIntlzng = new QLabel(this);
  lblIntlzng->setObjectName("lblIntlzng");
  PlaceTwips(lblIntlzng, 120, 240, 2655, 375);
  lblIntlzng->setAlignment(Qt::AlignCenter);
  QFont f("Sans Serif");
  f.setPointSizeF(13.5);
  f.setBold(true);
  lblIntlzng->setFont(f);
  Form_Load();
}

void dlgIntlzng::Form_Load() {
  // centred on the whole screen, not the work area
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->geometry();
    move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
  }
  SetFormColors(this);
}

frmSavewarn::frmSavewarn(const std::string& cemeteryName, const std::string& dataBaseName,
                         QWidget* parent)
    : QDialog(parent, Qt::ToolTip), cemeteryName_(cemeteryName), dataBaseName_(dataBaseName) {
  setObjectName("frmSavewarn");
  setWindowTitle("Data Base Saved");
  // The notice answers nothing the user asked: it never takes the keyboard
  // (a window of the tool tip kind is never activated), so the keys typed
  // after a save go on into the box they were typed in. Its buttons take
  // clicks only.
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(platform::TwipsToPxX(4875), platform::TwipsToPxY(1860));
  lblSave = new QLabel(this);
  lblSave->setObjectName("lblSave");
  PlaceTwips(lblSave, 240, 360, 4335, 495);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  PlaceTwips(cmdOK, 720, 1080, 1212, 372);
  cmdOK->setDefault(true);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 2520, 1080, 1092, 372);
  for (QPushButton* b : {cmdOK, cmdHelp}) b->setFocusPolicy(Qt::NoFocus);
  connect(cmdOK, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  Form_Load();
}

void frmSavewarn::Form_Load() {
  SetFormColors(this);
  setWindowTitle(FromCp1252(cemeteryName_ + " Data Base Saved"));
  platform::CenterOnWorkArea(this);
}

void frmSavewarn::Form_Activate() {
  lblSave->setText(
      FromCp1252("     ---DATABASE " + platform::UpperCase(dataBaseName_) + " HAS BEEN SAVED---"));
}

void frmSavewarn::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmSavewarn::CMDok_Click() { accept(); }
void frmSavewarn::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, 5124); }
void frmSavewarn::Form_Unload() { platform::CloseHelp(); }
void frmSavewarn::done(int r) {
  Form_Unload();
  QDialog::done(r);
}
