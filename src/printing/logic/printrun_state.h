#pragma once
// Program-wide state of a running print or preview build.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printjob.h"

namespace printing {

struct PrintRunState {
  // -1 once the user cancelled a running preview build or print; the
  // printing code sets 0 when a build starts and polls it between steps.
  int PrintCancelled = 0;
  // The print job running now, program-wide: a window printed as part of
  // another one's run (the pan window on the lot run's page) draws on its page.
  std::unique_ptr<platform::PrintJob> Job;

  // Lot sheets. True while a lot's sheet (or the pan window's page) is
  // composed: layouts and loads follow their print rules meanwhile.
  bool PrintInProgress = false;
  // True while the pan window is shown only to print the locator page of a
  // lot run; the pan window clears it when it has printed.
  bool PanAutoPrint = false;
  // The lot print options: the sheet, the extra locator map page, and
  // whether the options dialog was left without its OK.
  bool PrtLotInfo = true;
  bool PrtLocatorPage = false;
  bool PrtOptsCancelled = false;
  // Set by the comment wrap when the comments did not fit their box.
  bool CommentsOverflow = false;
  // The lots chosen for "Multi" printing, ids separated by ",".
  std::string MultiLotList;
  // The PDF file a lot run writes to when printing goes to PDF (passed to
  // core::StartPrintJob); empty: the run asks. Blank form copies ask once
  // and number the files of the further copies.
  std::string LotRunPdfPath;
  // Blank lot forms: lines of the owner grid and the comments, sheets.
  struct BlankLines {
    int32_t OwnerLines = 10;
    int32_t CommentLines = 7;
    int32_t Copies = 1;
    bool Cancelled = false;
  } BlankLotLines;
  void reset() { *this = PrintRunState(); }
};

PrintRunState& PrintRun();

}  // namespace printing
