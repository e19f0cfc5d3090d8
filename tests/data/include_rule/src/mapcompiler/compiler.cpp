#include "core/tables_state.h"
