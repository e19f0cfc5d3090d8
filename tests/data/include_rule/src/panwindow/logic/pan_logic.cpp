#include "panwindow/logic/pan_logic.h"
