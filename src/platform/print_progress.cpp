/*
 * Shows an application-modal progress box for a print run and reports whether the user has
 * cancelled. Begin asks the job's target question first; Page builds the page text and hands it to
 * Step, which creates the box on its first call, updates the label at most every kRefreshMs by the
 * injected clock, and runs pending events on every call. The Cancel button, Esc and the close box
 * all only set cancelled_, which every later Step returns as false.
 */
#include "platform/print_progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/events.h"
#include "platform/forms.h"
#include "platform/printjob.h"

namespace platform {
namespace {

constexpr int64_t kRefreshMs = 100;

// Esc and the close box are the Cancel button; the box stays until the run
// that owns it has stopped.
class ProgressBox : public QDialog {
 public:
  ProgressBox(QWidget* owner, std::function<void()> onCancel)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), onCancel_(std::move(onCancel)) {}
  // QDialog::reject is not called, so the box stays open; only the cancel flag is set through
  // onCancel_.
  void reject() override { onCancel_(); }

 private:
  std::function<void()> onCancel_;
};

// The static timer starts on the first call, so the result is milliseconds since first use.
int64_t SteadyMs() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer.elapsed();
}

}  // namespace

PrintProgress::PrintProgress(QWidget* owner, std::function<int64_t()> nowMs)
    : owner_(owner), now_(nowMs ? std::move(nowMs) : std::function<int64_t()>(SteadyMs)) {}

PrintProgress::~PrintProgress() { delete box_; }

bool PrintProgress::Begin(PrintJob& job) {
  // A refused question sets cancelled_, so every later Step returns false without ever showing the
  // box.
  if (!job.ChooseTarget()) cancelled_ = true;
  // The question's dialog has closed; what it covered paints again.
  DoEvents();
  return !cancelled_;
}

bool PrintProgress::Page(int n, int total) {
  std::string text = "Printing page " + std::to_string(n);
  if (total > 0) text += " of " + std::to_string(total);
  return Step(text);
}

bool PrintProgress::Step(const std::string& text) {
  if (cancelled_) return false;
  const int64_t now = now_();
  // Updates at time 0, skips steps at 40 and 90, and updates again at 100; text passed to a
  // skipped step is never shown.
  if (!shownOnce_ || now - lastShown_ >= kRefreshMs) {
    Show();
    label_->setText(QString::fromStdString(text));
    shownOnce_ = true;
    lastShown_ = now;
  }
  // Events run on every step, even an unpainted one, so a Cancel click is still heard between
  // refreshes.
  DoEvents();
  return !cancelled_;
}

void PrintProgress::Show() {
  if (box_) return;
  auto* box = new ProgressBox(owner_, [this] { cancelled_ = true; });
  box->setObjectName("PrintProgress");
  MarkAsProgressWindow(box);
  box->setWindowTitle("Printing.....");
  // Nothing else takes a click while the run goes on; the run itself goes
  // on between its pages.
  box->setWindowModality(Qt::ApplicationModal);
  label_ = new QLabel(box);
  label_->setObjectName("lblProgress");
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  label_->setMinimumWidth(TwipsToPxX(3000));
  cancel_ = new QPushButton("Cancel", box);
  cancel_->setObjectName("CancelButton");
  cancel_->setDefault(true);
  // The box is the connection's context, so the connection ends when the destructor deletes the
  // box.
  QObject::connect(cancel_, &QPushButton::clicked, box, [this] { cancelled_ = true; });
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(label_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  box_ = box;
  // Sized to its layout before centring, so CenterOnWorkArea works with its final size.
  box_->adjustSize();
  CenterOnWorkArea(box_);
  box_->show();
  cancel_->setFocus();
}

std::string PrintProgress::Text() const { return label_ ? label_->text().toStdString() : std::string(); }
QDialog* PrintProgress::Box() const { return box_; }

}  // namespace platform
