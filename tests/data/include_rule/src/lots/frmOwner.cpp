#include "lots/frmOwner.h"
#include "lots/lot_hooks.h"
