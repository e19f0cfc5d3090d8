#include "frmlabels.h"
