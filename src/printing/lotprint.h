#pragma once
// Lot sheet printing: the lot window's print commands and the run that
// prints one lot or several into one print job, and what printing asks of
// the lot window.
#include <functional>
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

// The open lot window as printing sees it; the main window puts this in
// when it is made. A run holds the window still while it prints and then shows
// its lot again as on screen; without a lot window a run prints alone.
struct LotWindowAccess {
  std::function<QWidget*()> Window;    // the open lot window, or nullptr
  std::function<void()> ShowLotAgain;  // the window's lot loaded again as the screen shows it
};
void SetLotWindowAccess(LotWindowAccess access);

// The window a caller key stands for ("OWN": the lot window), shown again
// when the map preview closes; "SEL" is the main window unless set.
void SetPreviewCaller(const std::string& key, std::function<QWidget*()> window);

}  // namespace printing
