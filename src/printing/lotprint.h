#pragma once
// Lot sheet printing: the lot window's print commands and the run that
// prints one lot or several into one print job.
#include <string>

class QWidget;

namespace printing {

// "&Print Lot": the lot print options, then PrintLots("Single").
void PrintLotCommand(QWidget* lotWindow);
// "Print &Blank Form...": the blank form dialog, then one run per copy.
void PrintBlankFormCommand(QWidget* lotWindow);
// "Print &Multiple Lots": the lot choice, the options, then PrintLots("Multi").
void PrintMultipleLotsCommand(QWidget* lotWindow);

// frmLotPrtOpts, modal: false when it was left without its OK.
bool ShowLotPrintOptions(QWidget* parent);

// "Single" prints the current lot; any other mode the lots of
// PrintRun().MultiLotList, all in one job. The current lot is current again
// afterwards and the lot window shows it as before.
void PrintLots(const std::string& mode);

}  // namespace printing
