#include "mainwindow/logic/stats.h"
#include "mainwindow/logic/main_layout.h"
