#include "windowkit/notices.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHideEvent>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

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
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kNoticeMs);
  connect(timer_, &QTimer::timeout, this, [this] { CMDok_Click(); });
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
  StandAside();
  timer_->start();
  qApp->installEventFilter(this);
}

void frmSavewarn::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  timer_->stop();
  QDialog::hideEvent(e);
}

bool frmSavewarn::eventFilter(QObject* watched, QEvent* e) {
  bool away = false;
  switch (e->type()) {
    case QEvent::KeyPress:
      away = true;
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // A click on the notice is its own (OK, Help); one elsewhere turns
      // away from it.
      away = !(watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) &&
             !(watched->isWindowType() && watched == windowHandle());
      break;
    case QEvent::Show:
      // Another window comes up: the notice never stands over it.
      away = watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
             !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_ShowWithoutActivating);
      break;
    default:
      break;
  }
  // Closed once the event has gone on to its receiver.
  if (away) QTimer::singleShot(0, this, [this] { CMDok_Click(); });
  return false;
}

void frmSavewarn::StandAside() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  std::vector<QRect> others;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && !w->testAttribute(Qt::WA_ShowWithoutActivating))
      others.push_back(w->frameGeometry());
  const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
  const QRect by = over ? over->frameGeometry() : area;
  // Beside the window it reports for (below, above, right, left), then the
  // corners of the work area; the first that covers the least wins.
  const QPoint places[] = {
      {by.center().x() - size.width() / 2, by.bottom() + 1},
      {by.center().x() - size.width() / 2, by.top() - size.height()},
      {by.right() + 1, by.center().y() - size.height() / 2},
      {by.left() - size.width(), by.center().y() - size.height() / 2},
      {area.right() + 1 - size.width(), area.bottom() + 1 - size.height()},
      {area.left(), area.bottom() + 1 - size.height()},
      {area.right() + 1 - size.width(), area.top()},
      {area.left(), area.top()},
  };
  QPoint best = pos();
  qint64 least = -1;
  for (QPoint p : places) {
    // Kept inside the work area.
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    const QRect at(p, size);
    qint64 covered = 0;
    for (const QRect& o : others) {
      const QRect both = at.intersected(o);
      if (!both.isEmpty()) covered += qint64(both.width()) * both.height();
    }
    if (least < 0 || covered < least) {
      least = covered;
      best = p;
    }
  }
  move(best + (pos() - frameGeometry().topLeft()));
}

void frmSavewarn::CMDok_Click() { accept(); }
void frmSavewarn::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, 5124); }
void frmSavewarn::Form_Unload() { platform::CloseHelp(); }
void frmSavewarn::done(int r) {
  Form_Unload();
  QDialog::done(r);
}
