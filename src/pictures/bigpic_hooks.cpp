#include "pictures/bigpic_hooks.h"

#include <QApplication>

#include "pictures/frmbigpic.h"
#include "windowkit/typeahead.h"

namespace {

class BigPictureHooks : public core::CoreWindows {
 public:
  void ShowBigPicture() override {
    // Over the window that asked (the record form is modal itself).
    QWidget* over = windowkit::ActiveModalWindow();
    pictures::OpenBigPicture(over ? over : QApplication::activeWindow());
  }
};

}  // namespace

std::unique_ptr<core::CoreWindows> NewBigPictureHooks() { return std::make_unique<BigPictureHooks>(); }
