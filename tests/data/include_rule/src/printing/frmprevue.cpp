#include "printing/dlgprintinfo.h"
