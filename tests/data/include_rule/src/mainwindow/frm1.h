#pragma once
#include "mainwindow/logic/stats.h"
