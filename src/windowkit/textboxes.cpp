#include "windowkit/textboxes.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace windowkit {
namespace {

class SelectAllFilter final : public QObject {
 public:
  explicit SelectAllFilter(QLineEdit* box) : QObject(box), box_(box) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != box_) return false;
    if (e->type() == QEvent::FocusOut) {
      away_ = WindowChange(e);
    } else if (e->type() == QEvent::FocusIn) {
      const bool back = away_ && WindowChange(e);
      away_ = false;
      if (!back) QTimer::singleShot(0, box_, [box = box_] { box->selectAll(); });
    }
    return false;
  }

 private:
  static bool WindowChange(QEvent* e) {
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
  }
  QLineEdit* box_;
  // The window lost the activation (to a message box, say) while the box
  // had the focus: its return gives the caret back where it was.
  bool away_ = false;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (box) box->installEventFilter(new SelectAllFilter(box));
}

}  // namespace windowkit
