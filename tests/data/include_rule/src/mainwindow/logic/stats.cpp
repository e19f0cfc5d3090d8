#include "mainwindow/logic/stats.h"
