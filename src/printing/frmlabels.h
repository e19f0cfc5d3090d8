#pragma once
// The labels window: a sample of the first labels, the page format and font,
// the printer, the template editor, a test sheet or all labels, multiples of
// the first label. The ticket window of the "FARDALE" database is the same
// window drawing tickets. The drawing itself is printing/logic/labels.h.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "printing/logic/labels.h"

namespace core {
class TableGrid;
}
namespace platform {
class ImageSurface;
class PrintProgress;
class RecordingSurface;
class Surface;
}

class frmLabels : public QWidget {
  Q_OBJECT
 public:
  explicit frmLabels(QWidget* parent = nullptr);
  ~frmLabels() override;

  void Form_Load();
  // Asks whether to save a changed format, shows the main window again and
  // closes the help window this window opened.
  void Form_Unload();

  void cmdShowInfo_Click();
  void cmtPrintTP_Click();
  void cmdPrint_Click();
  void cmdPSetup_Click();
  void cmdHelp_Click();
  void cmdExit_Click();
  void chkMulti_Click();
  void cmdChgFmt_Click();
  void cmdFontChange_Click();

  // Any edit: hides the sample until it is asked for again.
  void MarkLabelsChanged();
  void PreviewLabels();
  void PrintLabels(printing::LabelMode mode);
  void ShowTemplateError(const std::string& error);

  // The six page-format boxes as text, and written back.
  printing::LabelBoxes Boxes() const;
  void SetBoxes(const printing::LabelBoxes& boxes);

  // Controls.
  QLabel* lblSample;
  QLabel* picReport;  // shows the top of the sample canvas
  QPushButton* cmdShowInfo;
  QPushButton* cmtPrintTP;
  QPushButton* cmdPrint;
  QPushButton* cmdPSetup;
  QPushButton* cmdHelp;
  QPushButton* cmdExit;
  QCheckBox* chkMulti;
  QLabel* Label8;
  QLineEdit* txtHowMany;
  QPushButton* cmdChgFmt;
  QGroupBox* frmPageStuff;
  QLineEdit* txtRowsPP;
  QLineEdit* txtColsPP;
  QLineEdit* txtLeftMarg;
  QLineEdit* txtTopMarg;
  QLineEdit* txtLblWid;
  QLineEdit* txtLblHt;
  QPushButton* cmdFontChange;

  // State.
  printing::LabelLayout LabelLayout;
  bool LoadingLabels = false;
  bool FormatChanged = false;
  bool TestPageOnly = false;
  double SampleHeight = 0;  // twips
  // The sample canvas: the page width at screen resolution.
  platform::ImageSurface* SampleSurface() const { return sample_.get(); }
  // Called between the sheets of a print, before the progress box shows
  // `sheet` (the next to be made): tests press Cancel here.
  std::function<void(platform::PrintProgress& progress, int32_t sheet)> BetweenSheets;

 protected:
  // The ticket window: a gap between columns, a taller canvas and the "T" tag.
  explicit frmLabels(bool tickets, QWidget* parent);
  void closeEvent(QCloseEvent* e) override;
  std::string Caption() const;

 private:
  void Build();
  // The pictures of the tickets, found and decoded once per window; null
  // for labels.
  const printing::TicketPictures* TicketPicturesOnce();
  // A print run: each sheet recorded on the canvas becomes one page of the
  // print job, which begins with the first sheet that holds a label.
  printing::LabelRunResult RunLabelsToPrinter(const printing::LabelRunRequest& request, const std::string& tmpl,
                                              const core::TableGrid& grid, platform::RecordingSurface& canvas);

  bool tickets_ = false;
  bool helpOpened_ = false;
  std::unique_ptr<platform::ImageSurface> sample_;
  std::optional<printing::TicketPictures> ticketPictures_;
};

// The ticket labels of the one database named "FARDALE".
class frmFarDale : public frmLabels {
  Q_OBJECT
 public:
  explicit frmFarDale(QWidget* parent = nullptr);
  // Paints the picture stretched over the rectangle of the surface.
  void BuildFarDalePIK(platform::Surface& Mpik, double xpos, double ypos, double pwidth, double pheight,
                       const QImage& picture);
};

namespace printing {

// A ticket picture: in the database's folder (any case), else in the
// program folder; "" when in neither.
std::string FindTicketPicture(const std::string& name);

// Open the labels window or the ticket window: each hides the main window,
// deletes itself when it closes and shows the main window again.
frmLabels* OpenLabels();
frmFarDale* OpenTicketLabels();
// "Print &Labels": the ticket window when the database is named exactly
// "FARDALE" (case counting), else the labels window.
frmLabels* OpenLabelsWindow();

}  // namespace printing

// The template editor, modal over a label window; its result is
// LabelTemplate.
class frmLblFormat : public QDialog {
  Q_OBJECT
 public:
  explicit frmLblFormat(QWidget* parent = nullptr);
  void Form_Load();
  void CMDok_Click();
  void cmdDefault_Click();
  void cmdHelp_Click();
  void cmdCancel_Click();

  QLabel* lblInstr;
  QLineEdit* txtLblFmt;
  QPushButton* cmdOK;
  QPushButton* cmdDefault;
  QPushButton* cmdHelp;
  QPushButton* cmdCancel;
  bool TemplateChanged = false;

 protected:
  // OK, Cancel, Esc and the close box all end here.
  void done(int r) override;

 private:
  bool helpOpened_ = false;
};
