#pragma once
// Program-wide state of a running print or preview build.

namespace printing {

struct PrintRunState {
  // -1 once the user cancelled a running preview build or print; the
  // printing code sets 0 when a build starts and polls it between steps.
  int PrintCancelled = 0;
  void reset() { *this = PrintRunState(); }
};

PrintRunState& PrintRun();

}  // namespace printing
