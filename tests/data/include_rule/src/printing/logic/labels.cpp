#include "printing/logic/printrun_state.h"
// Called by a declaration alone from a library that does not link this one.
namespace printing {
int PrintRunCount() { return 0; }
}  // namespace printing
