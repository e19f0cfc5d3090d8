#include "printing/lotprint.h"

#include "mainwindow/frm1.h"

namespace printing {

void PrintLotCommand(QWidget*) { frm1::NotAvailableYet("&Print Lot"); }

bool ShowLotPrintOptions(QWidget*) {
  frm1::NotAvailableYet("Lot print options");
  return false;
}

void PrintLots(const std::string&) { frm1::NotAvailableYet("&Print Lot"); }

}  // namespace printing
