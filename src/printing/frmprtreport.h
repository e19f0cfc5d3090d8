#pragma once
// The select-table report window: the top of the first page at actual size,
// the page count, the header text, the font size, four framing options, the
// printer set-up and the print. The composition of the pages is
// printing/logic/report.h; every page is drawn on a recording canvas of the
// printer page, replayed into the preview picture or onto the print job's
// page, one page in memory at a time.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "printing/logic/report.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenuBar;

namespace platform {
class ImageSurface;
class PrintProgress;
}

class frmPrtReport : public QWidget {
  Q_OBJECT
 public:
  explicit frmPrtReport(QWidget* parent = nullptr);
  ~frmPrtReport() override;

  // Shows the window, hides the main window, hides the memo column, checks
  // the order of the grave rows, draws the preview and, when the rows are
  // out of order, asks once whether to go on.
  void Form_Load();
  void Form_Activate();
  // Gives the memo column its width back, shows the main window again and
  // closes the help window this window opened.
  void Form_Unload();

  void PreviewSelectTable();
  // "PVU" draws the preview; "PRT" prints every page.
  void RenderSelectTable(const std::string& mode);

  void cmdPreview_Click();
  void cmdChgFont_Click();
  void cmdPrint_Click();
  void cmdPSetup_Click();
  void chkHdrBox_Click();
  void chkPageBox_Click();
  void chkUnderLine_Click();
  void chkColLines_Click();
  void mnuHelp_Click();
  void mnuExit_Click();
  // Esc: the window closes as by "E&xit".
  void reject();

  // The options the boxes give.
  printing::ReportOptions Options() const;

  // Controls.
  QMenuBar* menuBar;
  QAction* mnuHelp;
  QAction* mnuExit;
  QLabel* picReport;  // the preview: the page's top at actual size, cut at the window's edge
  QLabel* lblSample;
  QLineEdit* txtHeader;
  QLabel* lblHeader;
  QPushButton* cmdPreview;
  QPushButton* cmdChgFont;
  QLabel* lblEstPages;
  QPushButton* cmdPrint;
  QPushButton* cmdPSetup;
  QGroupBox* frmFrameOpts;
  QCheckBox* chkHdrBox;
  QCheckBox* chkPageBox;
  QCheckBox* chkUnderLine;
  QCheckBox* chkColLines;

  // Values kept by the window.
  int32_t ReportPrintFontSize = printing::kReportFontDefault;
  int ReportSorted = -1;  // 0 when the grave rows were found out of order
  int32_t MemoColWidth = 0;
  double PreviewAreaHeight = 0;  // twips
  // The figures of the last preview and of the last print; LastLandscape:
  // the last preview was laid out on a page turned to landscape.
  printing::ReportRunResult LastRun;
  printing::ReportRunResult LastPrint;
  bool LastLandscape = false;
  bool LastPrintCancelled = false;
  // Called between the pages of a print, before the progress box shows
  // `page` (the next to be made): tests press Cancel here.
  std::function<void(platform::PrintProgress& progress, int32_t page)> BetweenPages;
  // The preview picture: the page's width, PreviewAreaHeight high.
  platform::ImageSurface* PreviewSurface() const { return preview_.get(); }
  // Whether the memo column was hidden while the window is open.
  bool MemoHidden() const { return memoHidden_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Build();
  void PrintReport();
  // A row wider than a portrait page turns the printer to landscape for
  // the preview or print; true when it did, and TurnBack gives the printer
  // its portrait orientation again.
  bool TurnForWideRow();
  static void TurnBack(bool turned);

  bool memoHidden_ = false;
  bool helpOpened_ = false;
  bool unloaded_ = false;
  std::unique_ptr<platform::ImageSurface> preview_;
};

namespace printing {

// "&Print Select Table...": opens the report window over the select table;
// it deletes itself when it closes. Null when it closed while it opened
// (Cancel at the order alert).
frmPrtReport* OpenReportPrintWindow();

}  // namespace printing
