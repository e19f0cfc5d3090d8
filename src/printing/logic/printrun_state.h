#pragma once
// Program-wide state of a running print or preview build.
#include <memory>

#include "platform/printjob.h"

namespace printing {

struct PrintRunState {
  // -1 once the user cancelled a running preview build or print; the
  // printing code sets 0 when a build starts and polls it between steps.
  int PrintCancelled = 0;
  // The print job running now, program-wide: a window printed as part of
  // another one's run (the pan window on the lot run's page) draws on its page.
  std::unique_ptr<platform::PrintJob> Job;
  void reset() { *this = PrintRunState(); }
};

PrintRunState& PrintRun();

}  // namespace printing
