#include "mainwindow/frm1.h"
