#include "page_canvas.h"
