/*
 * Converts design units (twips, 0x00BBGGRR colours) into widget geometry and palettes, and keeps
 * self-placing windows, frame counted, on their screen's work area. Placement computes a
 * frame-aware rectangle with the screen_fit helpers and sets it at once. A FrameWatch child then
 * repeats that placement when the window system reports a different frame on Show, Move or Resize.
 * LastFrameSeen, shared by all windows, supplies the frame before a window has its own.
 * RaiseInTurn, ApplyColorScheme and AddMenuItem are independent helpers over ordinary widgets.
 */
#include "forms.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <cmath>

#include "platform/screen_fit.h"
#include "system.h"
#include "text.h"

namespace platform {

// Rounds to the nearest pixel: at 15 twips a pixel, 1440 twips gives 96 and 1447 gives 96 too.
int TwipsToPxX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPxY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
double PxToTwipsX(int px) { return px * TwipsPerPixelX(); }
double PxToTwipsY(int px) { return px * TwipsPerPixelY(); }

void PlaceTwips(QWidget* w, double left, double top, double width, double height) {
  // Only the size is clamped, so a negative design width or height gives an empty widget; the
  // position may be negative.
  w->setGeometry(TwipsToPxX(left), TwipsToPxY(top), std::max(0, TwipsToPxX(width)),
                 std::max(0, TwipsToPxY(height)));
}

namespace {
constexpr const char* kProgressMark = "plotwardProgressWindow";
}  // namespace

void MarkAsProgressWindow(QWidget* w) {
  if (w) w->setProperty(kProgressMark, true);
}

bool IsProgressWindow(const QWidget* w) { return w && w->property(kProgressMark).toBool(); }

void SetBackColor(QWidget* w, unsigned bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ToQColor(bgr));
  p.setColor(QPalette::Button, ToQColor(bgr));
  w->setPalette(p);
  // Without auto-fill the palette's Window colour would not be painted behind the widget.
  w->setAutoFillBackground(true);
}

void RaiseInTurn(const std::vector<QWidget*>& widgets) {
  QWidget* parent = nullptr;
  bool inPlace = true;
  for (QWidget* w : widgets) {
    if (!w) continue;
    // A window, or a widget not made yet (raise makes it), takes the raises.
    if (w->isWindow() || !w->testAttribute(Qt::WA_WState_Created) || (parent && w->parentWidget() != parent)) {
      inPlace = false;
      break;
    }
    parent = w->parentWidget();
  }
  if (inPlace && parent) {
    // The stacking the raises would leave, against the present one.
    QObjectList order = parent->children();
    for (QWidget* w : widgets)
      if (w) {
        order.removeOne(w);
        order.append(w);
      }
    inPlace = order == parent->children();
  }
  if (inPlace) return;
  for (QWidget* w : widgets)
    if (w) w->raise();
}

void ApplyColorScheme(QWidget* form, unsigned formColor, unsigned buttonColor) {
  SetBackColor(form, formColor);
  // findChildren is recursive, so controls inside frames and group boxes are coloured too.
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

namespace {

enum class Placement { Center, Fill, Keep };

QMargins& LastFrameSeen() {
  // One frame for the whole program, updated only by WindowFrame when it reads a non-null frame.
  static QMargins frame;
  return frame;
}

QScreen* ScreenOf(const QWidget* w) {
  QScreen* s = w->screen();
  return s ? s : QGuiApplication::primaryScreen();
}

void Place(QWidget* w, Placement how, const QMargins& frame) {
  QScreen* s = ScreenOf(w);
  if (!s) return;
  const QRect area = s->availableGeometry();
  QRect inner;
  switch (how) {
    case Placement::Center: inner = CenterFrameInside(w->size(), frame, area); break;
    case Placement::Fill: inner = FillFrameInside(frame, area); break;
    case Placement::Keep: inner = FitFrameInside(w->geometry(), frame, area); break;
  }
  // Setting an unchanged geometry is skipped, so a repeated placement does not resize the window.
  if (inner != w->geometry()) w->setGeometry(inner);
}

// Watches a placed window until the window system has put its frame
// around it, then places it once more with that frame.
class FrameWatch : public QObject {
 public:
  // Parented to the window, the watch is deleted along with it.
  FrameWatch(QWidget* w, Placement how, const QMargins& used) : QObject(w), how_(how), used_(used) {
    setObjectName(kName);
    w->installEventFilter(this);
  }
  static constexpr const char* kName = "platform_frame_watch";
  // A watch still watching takes a newer placement in place of its own.
  bool Retake(Placement how, const QMargins& used) {
    if (done_) return false;
    how_ = how;
    used_ = used;
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != parent()) return false;
    const QEvent::Type t = e->type();
    if (t != QEvent::Show && t != QEvent::Move && t != QEvent::Resize) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isVisible()) return false;
    const QMargins frame = WindowFrame(w);
    // Only a frame different from the one last placed with triggers a new placement, so the
    // setGeometry in Place cannot loop.
    if (frame == used_) return false;
    used_ = frame;
    Place(w, how_, frame);
    // A still-null frame keeps the watch alive for a later event that brings the real frame.
    if (!frame.isNull()) {  // the frame is known: done
      done_ = true;
      deleteLater();
    }
    return false;
  }

 private:
  Placement how_;
  QMargins used_;
  bool done_ = false;
};

void PlaceOnWorkArea(QWidget* w, Placement how) {
  if (!w) return;
  const QMargins frame = WindowFrame(w);
  Place(w, how, frame);
  // One watch per window: the newest placement is the one to repeat. A
  // window placed at every showing keeps its watch rather than making one
  // anew each time.
  if (QObject* old = w->findChild<QObject*>(FrameWatch::kName, Qt::FindDirectChildrenOnly)) {
    auto* watch = dynamic_cast<FrameWatch*>(old);
    if (watch && watch->Retake(how, frame)) return;
    delete old;
  }
  new FrameWatch(w, how, frame);
}

}  // namespace

QMargins WindowFrame(const QWidget* w) {
  if (w && w->isVisible() && w->windowHandle()) {
    const QMargins frame = w->windowHandle()->frameMargins();
    if (!frame.isNull()) LastFrameSeen() = frame;
    return frame;
  }
  return LastFrameSeen();
}

QRect WorkAreaRoom(const QWidget* w) {
  QScreen* s = w ? ScreenOf(w) : QGuiApplication::primaryScreen();
  // With no screen at all, a 1024x768 area stands in.
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return FillFrameInside(w ? WindowFrame(w) : LastFrameSeen(), area);
}

void CenterOnWorkArea(QWidget* w) { PlaceOnWorkArea(w, Placement::Center); }
void FillWorkArea(QWidget* w) { PlaceOnWorkArea(w, Placement::Fill); }
void KeepOnWorkArea(QWidget* w) { PlaceOnWorkArea(w, Placement::Keep); }

QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
  QAction* a = menu->addAction(FromCp1252(caption));
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

}  // namespace platform
