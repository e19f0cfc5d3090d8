#include "printing/lotprint.h"

#include "mainwindow/frm1.h"

namespace printing {

void PrintBlankFormCommand(QWidget*) { frm1::NotAvailableYet("Print &Blank Form..."); }
void PrintMultipleLotsCommand(QWidget*) { frm1::NotAvailableYet("Print &Multiple Lots"); }

}  // namespace printing
