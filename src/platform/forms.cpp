#include "forms.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

#include "text.h"

#include "system.h"

namespace platform {

int TwipsToPxX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPxY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
double PxToTwipsX(int px) { return px * TwipsPerPixelX(); }
double PxToTwipsY(int px) { return px * TwipsPerPixelY(); }

void PlaceTwips(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(TwipsToPxX(left), TwipsToPxY(top), std::max(0, TwipsToPxX(width)),
                 std::max(0, TwipsToPxY(height)));
}

void SetBackColor(QWidget* w, unsigned bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ToQColor(bgr));
  p.setColor(QPalette::Button, ToQColor(bgr));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void ApplyColorScheme(QWidget* form, unsigned formColor, unsigned buttonColor) {
  SetBackColor(form, formColor);
  for (QWidget* c : form->findChildren<QWidget*>()) {
    if (qobject_cast<QPushButton*>(c)) {
      SetBackColor(c, buttonColor);
    } else if (qobject_cast<QLabel*>(c) || qobject_cast<QGroupBox*>(c) ||
               qobject_cast<QRadioButton*>(c) || qobject_cast<QCheckBox*>(c) ||
               (c->inherits("QFrame") && !c->inherits("QAbstractScrollArea"))) {
      // a label holding a picture keeps its look
      auto* lbl = qobject_cast<QLabel*>(c);
      if (lbl && !lbl->pixmap().isNull()) continue;
      SetBackColor(c, formColor);
    }
  }
}

void CenterOnWorkArea(QWidget* w) {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect a = s->availableGeometry();
  w->move(a.left() + (a.width() - w->width()) / 2, a.top() + (a.height() - w->height()) / 2);
}

QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
  QAction* a = menu->addAction(FromCp1252(caption));
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

}  // namespace platform
