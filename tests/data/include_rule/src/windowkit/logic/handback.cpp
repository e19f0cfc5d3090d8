#include "windowkit/logic/handback.h"
