#include "render/drawmap.h"
