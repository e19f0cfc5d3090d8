#include "lots/logic/sheet_rows.h"
