#pragma once
// Long backup, restore and zip work yields to the window system at most
// every 30 ms: the progress label redraws and Cancel is read, without the
// yields costing the work its speed.
#include <QElapsedTimer>

#include "platform/events.h"

namespace settings {

class BackupYield {
 public:
  BackupYield() { clock_.start(); }
  void operator()() {
    if (clock_.elapsed() >= 30) {
      platform::DoEvents();
      clock_.restart();
    }
  }

 private:
  QElapsedTimer clock_;
};

}  // namespace settings
