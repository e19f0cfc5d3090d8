/*
 * Makes a line edit select all its text each time it gains focus, through an event filter parented
 * to the box.
 */
#include "mainwindow/textboxes.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace mainwindow {
namespace {

class SelectAllFilter final : public QObject {
 public:
  explicit SelectAllFilter(QLineEdit* box) : QObject(box), box_(box) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == box_ && e->type() == QEvent::FocusIn)
      QTimer::singleShot(0, box_, [box = box_] { box->selectAll(); });
    // False lets the box still process the event.
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (box) box->installEventFilter(new SelectAllFilter(box));
}

}  // namespace mainwindow
