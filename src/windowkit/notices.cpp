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
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/text.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace windowkit {

void FitLabelToText(QWidget* window, QLabel* label) {
  if (!window || !label) return;
  const QString text = label->text();
  const QFontMetrics metrics(label->font());
  // A pixel to spare against rounding between the measure and the paint.
  const int need = int(std::ceil(metrics.horizontalAdvance(text))) + 2;
  const int lack = need - label->contentsRect().width();
  if (lack <= 0 && !label->wordWrap()) return;
  // Wider, as far as the work area lets the window grow.
  const int room = platform::WorkAreaRoom(window).width();
  const int wider = std::clamp(lack, 0, std::max(0, room - window->width()));
  const QRect before = label->geometry();
  if (wider > 0) {
    window->resize(window->width() + wider, window->height());
    label->resize(label->width() + wider, label->height());
    // The rest of the window stays centred under the text.
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != label) w->move(w->x() + wider / 2, w->y());
  }
  if (lack <= wider) return;
  // Still too narrow: the text wraps, and the label and the window grow down;
  // a word wider than the label on its own (a long name without a space)
  // is set in a smaller font, as far as one stays readable.
  label->setWordWrap(true);
  QFont font = label->font();
  auto widestWord = [&] {
    int widest = 0;
    for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
      widest = std::max(widest, int(std::ceil(QFontMetrics(font).horizontalAdvance(word))) + 2);
    return widest;
  };
  while (widestWord() > label->contentsRect().width() && font.pointSizeF() > 6)
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
  label->setFont(font);
  if (widestWord() > label->contentsRect().width()) {
    // Wider still than the whole screen: the word may break anywhere (a
    // zero-width space after each of its letters), rather than lose its end.
    QStringList words = label->text().split(' ');
    for (QString& word : words) {
      if (int(std::ceil(QFontMetrics(font).horizontalAdvance(word))) + 2 <= label->contentsRect().width()) continue;
      QString broken;
      for (const QChar c : word) broken += QString(c) + QChar(0x200B);
      word = broken;
    }
    label->setText(words.join(' '));
  }
  const int high = label->heightForWidth(label->width());
  const int lower = std::max(0, high - label->height());
  if (lower == 0) return;
  label->resize(label->width(), label->height() + lower);
  window->resize(window->width(), window->height() + lower);
  for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != label && w->y() >= before.bottom()) w->move(w->x(), w->y() + lower);
}

}  // namespace windowkit

void SetFormColors(QWidget* form) {
  platform::ApplyColorScheme(form, core::StartUpValues().FormBackColor, core::StartUpValues().ButtonBackColor);
}

dlgIntlzng::dlgIntlzng(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool) {
  setObjectName("dlgIntlzng");
  platform::MarkAsProgressWindow(this);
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

void dlgIntlzng::showEvent(QShowEvent* e) {
  // The caption is set after the box is made (a load's step, "Sorting....."):
  // the box takes its width when it comes up, centred again at that width.
  windowkit::FitLabelToText(this, lblIntlzng);
  Form_Load();
  QDialog::showEvent(e);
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
  // A long database name widens the notice rather than lose its end.
  windowkit::FitLabelToText(this, lblSave);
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
    case QEvent::Show: {
      // Another window the clerk opened comes up: the notice never stands
      // over it. The program's own progress boxes (the reload after "Save in
      // Sorted order", a print run) come and go without the clerk turning
      // away, and leave it its time.
      const QWidget* w = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
      away = w && w != this && w->isWindow() && !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
             !platform::IsProgressWindow(w);
      break;
    }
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
