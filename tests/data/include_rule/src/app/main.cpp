/*
 * Includes the shared build header and the main window header, then returns 0.
 */
#include "app/build_share.h"
#include "mainwindow/frm1.h"
int main() { return 0; }
