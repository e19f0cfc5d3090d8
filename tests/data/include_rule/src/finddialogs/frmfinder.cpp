#include "finddialogs/frmfinder.h"
