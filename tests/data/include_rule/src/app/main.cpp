#include "mainwindow/frm1.h"
int main() { return 0; }
