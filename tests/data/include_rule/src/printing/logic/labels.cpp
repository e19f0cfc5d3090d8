#include "printing/logic/printrun_state.h"
