/*
 * Shows a non-modal progress window, runs the map bitmap export once after the window appears,
 * then closes the window. BitmapStarted is 0 before the export and 1 after it starts, so a
 * repeated show or activation cannot start a second export.
 */
#include "printing/frmmakebmp.h"

#include <QFont>
#include <QTimer>

#include "platform/forms.h"

frmMakeBmp::frmMakeBmp(printing::MapBitmapJob job, QWidget* parent)
    : QWidget(parent, Qt::Window), job_(std::move(job)) {
  setObjectName("frmMakeBmp");
  setWindowTitle("Make Bit Map");
  resize(platform::TwipsToPxX(6360), platform::TwipsToPxY(1800));
  Label1 = new QLabel("Building Bit Map File", this);
  Label1->setObjectName("Label1");
  platform::PlaceTwips(Label1, 240, 480, 5880, 720);
  Label1->setAlignment(Qt::AlignCenter);
  QFont f = Label1->font();
  f.setPointSizeF(24);
  Label1->setFont(f);
  Form_Load();
}

frmMakeBmp* frmMakeBmp::ShowMakeBmp(const printing::MapBitmapJob& job, QWidget* parent) {
  auto* w = new frmMakeBmp(job, parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

// The window keeps its design colours.
void frmMakeBmp::Form_Load() {
  platform::CenterOnWorkArea(this);
  BitmapStarted = 0;
}

void frmMakeBmp::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // After the window is on screen, so that its caption shows while the
  // export runs.
  if (BitmapStarted == 0) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmMakeBmp::Form_Activate() {
  if (BitmapStarted == 1) return;
  // This is set before the export runs, so activations that arrive while its message boxes are
  // open return at the guard above.
  BitmapStarted = 1;
  printing::ExportMapBitmap(job_);
  // ShowMakeBmp sets WA_DeleteOnClose, so this deletes the window, and nothing may touch job_
  // afterwards.
  close();
}
