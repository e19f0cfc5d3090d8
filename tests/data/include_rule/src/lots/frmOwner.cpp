#include "lots/frmOwner.h"
