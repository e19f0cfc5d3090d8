/*
 * A non-modal colour test window that deletes itself when closed. A click on the form's
 * background, its button, its text box or its list goes to Paint, which asks the colour prompt for
 * a colour, sets it as that widget's background and stores it in the widget's "plotwardBackColor"
 * property, where ColorOf reads it back. Clicks on the form arrive through mousePressEvent. Clicks
 * on the text box and the list arrive as mouse releases through the event filter. Closing runs
 * Form_Unload, which closes the help window.
 */
#include "mainwindow/frmoptions.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "windowkit/notices.h"

frmOptions::frmOptions(QWidget* parent) : QDialog(parent, Qt::Window) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, true);
  resize(platform::TwipsToPxX(4800), platform::TwipsToPxY(3600));
  cmdButton = new QPushButton("OK", this);
  cmdButton->setObjectName("cmdButton");
  platform::PlaceTwips(cmdButton, 240, 240, 1215, 375);
  txtOption = new QLineEdit(" TextBox", this);
  txtOption->setObjectName("txtOption");
  platform::PlaceTwips(txtOption, 240, 840, 2400, 375);
  lstOptions = new QListWidget(this);
  lstOptions->setObjectName("lstOptions");
  platform::PlaceTwips(lstOptions, 240, 1440, 2400, 1500);
  connect(cmdButton, &QPushButton::clicked, this, [this] { cmdButton_Click(); });
  txtOption->installEventFilter(this);
  // The filter goes on the list's viewport, because that is where a Qt list receives the mouse
  // clicks on its items.
  lstOptions->viewport()->installEventFilter(this);
  Form_Load();
}

void frmOptions::Form_Load() {
  SetFormColors(this);
  lstOptions->addItem("ListBox");
}

unsigned frmOptions::PickColor() {
  // An empty answer leaves dialogColor_ as it was, so the last colour is painted again, or 0 if
  // none was ever chosen.
  if (const std::optional<unsigned> c = platform::Prompts().Color(dialogColor_)) dialogColor_ = *c;
  return dialogColor_;
}

void frmOptions::Paint(QWidget* w) {
  const unsigned color = PickColor();
  platform::SetBackColor(w, color);
  w->setProperty("plotwardBackColor", color);
}

unsigned frmOptions::ColorOf(const QWidget* w) const {
  const QVariant v = w->property("plotwardBackColor");
  // 0xFFFFFFFF stands for a widget that was never painted; a chosen colour cannot take that value,
  // because its top byte is zero.
  return v.isValid() ? v.toUInt() : 0xFFFFFFFFu;
}

void frmOptions::Form_Click() { Paint(this); }
void frmOptions::cmdButton_Click() { Paint(cmdButton); }
void frmOptions::txtOption_Click() { Paint(txtOption); }
void frmOptions::lstOptions_Click() { Paint(lstOptions); }

void frmOptions::Form_Unload() { platform::CloseHelp(); }

bool frmOptions::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == txtOption) txtOption_Click();
    if (watched == lstOptions->viewport()) lstOptions_Click();
  }
  // The release is not consumed, so the text box and the list still handle it themselves.
  return QDialog::eventFilter(watched, e);
}

void frmOptions::mousePressEvent(QMouseEvent* e) {
  // The base handler runs first; Form_Click then opens the colour prompt.
  QDialog::mousePressEvent(e);
  Form_Click();
}

void frmOptions::closeEvent(QCloseEvent* e) {
  Form_Unload();
  QDialog::closeEvent(e);
}

frmOptions* ShowDeveloperOptions(QWidget* parent) {
  auto* form = new frmOptions(parent);
  form->show();
  return form;
}
