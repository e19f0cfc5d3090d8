#include "settings/frmoptadv.h"
