#include "printing/dlgprintinfo.h"
#include "printing/lotprint.h"
