#include "lots/logic/lot_rows.h"
