#include "pictures/logic/convert.h"
