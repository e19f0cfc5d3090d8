/*
 * Runs the label printing window, the ticket window that shares its code, and the modal template
 * editor. The page format boxes and LabelLayout become a run request, and printing::RunLabels
 * draws it either into an image shown as the sample or into a recording canvas whose sheets are
 * replayed into a print job. Editing a box hides the sample behind a Show Report button until the
 * next run. Closing offers to save the format into the LabelOpts option and config value, and
 * brings the main window back. OpenLabels and OpenTicketLabels call Form_Load after construction,
 * which is what shows the window.
 */
#include "printing/frmlabels.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "core/options.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/print_progress.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/text.h"
#include "printing/logic/page_canvas.h"
#include "windowkit/navigation.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::FromCp1252;
using platform::PlaceTwips;
using platform::ToCp1252;

namespace {

constexpr int kLabelsHelp = 5137;
constexpr int kTemplateHelp = 5138;
// The sample on the screen: 2.6 inches of the page's top.
constexpr double kSampleHeight = 3744;
// Leaves room above the sample for the Sample Report caption, which Form_Load places at 120.
constexpr double kSampleTop = 480;

QLineEdit* Box(QWidget* parent, const char* name, const char* text) {
  auto* b = new QLineEdit(text, parent);
  b->setObjectName(name);
  return b;
}

// Captions share one height of 285 twips; unlike the other helpers, they get no object name.
QLabel* BoxCaption(QWidget* parent, const char* text, double left, double top, double width) {
  auto* l = new QLabel(text, parent);
  PlaceTwips(l, left, top, width, 285);
  return l;
}

// Buttons are 435 twips tall, and the width defaults to 1815; Form_Load centres cmdShowInfo with
// that same size.
QPushButton* Button(QWidget* parent, const char* name, const char* text, double left, double top,
                    double width = 1815) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  PlaceTwips(b, left, top, width, 435);
  return b;
}

}  // namespace

frmLabels::frmLabels(QWidget* parent) : frmLabels(false, parent) {}

frmLabels::frmLabels(bool tickets, QWidget* parent) : QWidget(parent, Qt::Window), tickets_(tickets) {
  setObjectName(tickets ? "frmFarDale" : "frmLabels");
  // The window deletes itself on close, so the pointer OpenLabels returns dangles once the window
  // is closed.
  setAttribute(Qt::WA_DeleteOnClose);
  // Tickets start with kTicketColumnGap between columns instead of the layout's default gap.
  if (tickets_) LabelLayout.ColumnGap = printing::kTicketColumnGap;
  Build();
  // Esc closes the window as it does the others, whichever box has the focus.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  // close() runs closeEvent, and so Form_Unload's save question, just as the Exit button does.
  connect(esc, &QShortcut::activated, this, &QWidget::close);
}

frmLabels::~frmLabels() = default;

void frmLabels::Build() {
  lblSample = new QLabel("Sample Report", this);
  lblSample->setObjectName("lblSample");
  lblSample->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  picReport = new QLabel(this);
  picReport->setObjectName("picReport");
  picReport->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picReport->setAutoFillBackground(true);
  picReport->setTextFormat(Qt::PlainText);
  cmdShowInfo = Button(this, "cmdShowInfo", "Show Report", 0, 0);
  // Hidden until an edit makes the sample stale; MarkLabelsChanged then shows it in place of
  // picReport.
  cmdShowInfo->hide();

  // Everything below the sample is laid out from this top: buttons 555 twips apart in the left
  // column, the multiples controls at 2400 and the page format group at 7080.
  const double buttonsTop = kSampleTop + kSampleHeight + 360;
  cmtPrintTP = Button(this, "cmtPrintTP", "Print Test Page", 240, buttonsTop);
  cmdPrint = Button(this, "cmdPrint", "&Print All", 240, buttonsTop + 555);
  cmdPrint->setDefault(true);
  cmdPSetup = Button(this, "cmdPSetup", "Printer Set&up", 240, buttonsTop + 1110);
  cmdHelp = Button(this, "cmdHelp", "Help", 240, buttonsTop + 1665);
  cmdExit = Button(this, "cmdExit", "Exit", 240, buttonsTop + 2220);

  chkMulti = new QCheckBox("Check to print Multiples of first label", this);
  chkMulti->setObjectName("chkMulti");
  PlaceTwips(chkMulti, 2400, buttonsTop, 4200, 375);
  Label8 = BoxCaption(this, "How Many?", 2400, buttonsTop + 555, 1095);
  Label8->setObjectName("Label8");
  txtHowMany = Box(this, "txtHowMany", "1");
  PlaceTwips(txtHowMany, 3600, buttonsTop + 510, 855, 345);
  // Enabled only while multiples are ticked (chkMulti_Click).
  txtHowMany->setEnabled(false);
  cmdChgFmt = Button(this, "cmdChgFmt", "Change lLabel Format", 2400, buttonsTop + 1110, 2535);

  frmPageStuff = new QGroupBox("Page Format", this);
  frmPageStuff->setObjectName("frmPageStuff");
  PlaceTwips(frmPageStuff, 7080, buttonsTop - 120, 4335, 3015);
  struct Row {
    QLineEdit** box;
    const char* name;
    const char* caption;
    const char* text;
  };
  const Row rows[] = {{&txtRowsPP, "txtRowsPP", "Rows per Page", "10"},
                      {&txtColsPP, "txtColsPP", "Columns per page", "3"},
                      {&txtLeftMarg, "txtLeftMarg", "Left Margin ", ".1"},
                      {&txtTopMarg, "txtTopMarg", "Top Margin", ".4"},
                      {&txtLblWid, "txtLblWid", "Label Width", "2.8"},
                      {&txtLblHt, "txtLblHt", "Label Height", "1.0"}};
  // Rows start 360 twips into the group, clear of its title, and step down by 375; each caption
  // sits 30 lower than its box.
  double top = 360;
  for (const Row& r : rows) {
    BoxCaption(frmPageStuff, r.caption, 120, top + 30, 2055);
    *r.box = Box(frmPageStuff, r.name, r.text);
    PlaceTwips(*r.box, 2280, top, 855, 315);
    top += 375;
  }
  // Placed 60 twips below the last row, using the top the loop left behind.
  cmdFontChange = Button(frmPageStuff, "cmdFontChange", "Change Font", 1200, top + 60);

  connect(cmdShowInfo, &QPushButton::clicked, this, [this] { cmdShowInfo_Click(); });
  connect(cmtPrintTP, &QPushButton::clicked, this, [this] { cmtPrintTP_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdPSetup, &QPushButton::clicked, this, [this] { cmdPSetup_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  connect(chkMulti, &QCheckBox::clicked, this, [this] { chkMulti_Click(); });
  connect(cmdChgFmt, &QPushButton::clicked, this, [this] { cmdChgFmt_Click(); });
  connect(cmdFontChange, &QPushButton::clicked, this, [this] { cmdFontChange_Click(); });
  // Every change to these boxes, typed or set by code, goes through MarkLabelsChanged;
  // LoadingLabels silences it during loading and unloading.
  for (QLineEdit* b : {txtHowMany, txtRowsPP, txtColsPP, txtLeftMarg, txtTopMarg, txtLblWid, txtLblHt}) {
    connect(b, &QLineEdit::textChanged, this, [this] { MarkLabelsChanged(); });
    windowkit::SelectAllOnFocus(b);
  }
}

std::string frmLabels::Caption() const { return core::Options().CemeteryName + " Print Labels"; }

void frmLabels::Form_Load() {
  SetFormColors(this);
  LoadingLabels = true;
  // The window's own font seeds LabelLayout before the saved options are parsed, and the parser is
  // given this font name as well.
  LabelLayout.FontName = ToCp1252(font().family());
  LabelLayout.FontItalic = font().italic();
  LabelLayout.FontBold = font().bold();
  // A font sized in pixels reports a point size of -1, in which case the layout's size is kept.
  if (font().pointSizeF() > 0) LabelLayout.FontSize = font().pointSizeF();

  // The width the window takes on the work area decides the caption width and how much of the page
  // the sample shows, so it is read only after filling.
  platform::FillWorkArea(this);
  const double formWidth = platform::PxToTwipsX(width());
  PlaceTwips(lblSample, 0, 120, formWidth, 285);
  // The sample shows the page at full size from its top-left corner, cut
  // at the window's right edge.
  const double pageWidth = core::GetPrinterWidth();
  SampleHeight = kSampleHeight;
  // Example: for a page 12240 twips wide in a window 11000 wide, the sample gets min(12240, 11000
  // - 240) = 10760 twips.
  PlaceTwips(picReport, 120, kSampleTop, std::min(pageWidth, formWidth - 240), SampleHeight);
  // Centred over the sample area: horizontally in the window, and vertically at 480 + (3744 - 435)
  // / 2 = 2134.5 twips.
  PlaceTwips(cmdShowInfo, (formWidth - 1815) / 2, kSampleTop + (kSampleHeight - 435) / 2, 1815, 435);
  // Plain text: a database name is never read as markup.
  setWindowTitle(FromCp1252(Caption()));
  show();

  windowkit::Navigator().HideMain();
  // Cleared before the boxes are filled; LoadingLabels is still true, so the fill cannot set it
  // again.
  FormatChanged = false;

  printing::LabelBoxes boxes;
  std::string& opts = core::Options().LabelOpts;
  // The saved options string fills both the box texts and the layout.
  printing::ParseLabelOpts(opts, LabelLayout.FontName, boxes, LabelLayout);
  SetBoxes(boxes);
  // The first preview also runs with LoadingLabels set, so the boxes it rewrites do not mark the
  // format changed.
  PreviewLabels();
  LoadingLabels = false;
}

// The raw box texts in cp1252, unchecked; ApplyLabelLayout is what interprets them.
printing::LabelBoxes frmLabels::Boxes() const {
  printing::LabelBoxes b;
  b.RowsPP = ToCp1252(txtRowsPP->text());
  b.ColsPP = ToCp1252(txtColsPP->text());
  b.LeftMarg = ToCp1252(txtLeftMarg->text());
  b.TopMarg = ToCp1252(txtTopMarg->text());
  b.LblWid = ToCp1252(txtLblWid->text());
  b.LblHt = ToCp1252(txtLblHt->text());
  return b;
}

// A rewritten box fires its change event like a typed one.
void frmLabels::SetBoxes(const printing::LabelBoxes& b) {
  auto set = [](QLineEdit* box, const std::string& text) {
    // Only a box whose text differs is rewritten, so a run that leaves the values alone fires no
    // change events and does not hide the sample.
    if (ToCp1252(box->text()) != text) box->setText(FromCp1252(text));
  };
  set(txtRowsPP, b.RowsPP);
  set(txtColsPP, b.ColsPP);
  set(txtLeftMarg, b.LeftMarg);
  set(txtTopMarg, b.TopMarg);
  set(txtLblWid, b.LblWid);
  set(txtLblHt, b.LblHt);
}

void frmLabels::MarkLabelsChanged() {
  // Loading and the save on unload rewrite boxes by code, and those writes must not count as
  // edits.
  if (LoadingLabels) return;
  // A stale sample is hidden rather than redrawn on every keystroke; Show Report or any print
  // draws it again.
  picReport->hide();
  cmdShowInfo->show();
  FormatChanged = true;
}

void frmLabels::PreviewLabels() { PrintLabels(printing::LabelMode::Preview); }

// The sample box keeps its screen height (SampleHeight) whatever the canvas
// behind it, so there is nothing to give back before the message.
void frmLabels::ShowTemplateError(const std::string& error) {
  platform::MsgBox(printing::TemplateErrorText(error));
}

// Loaded on the first run that needs them and kept for the window's life. A file that is missing
// gives one message then, and its image stays null for later runs. The plain labels window always
// gets nullptr.
const printing::TicketPictures* frmLabels::TicketPicturesOnce() {
  if (!tickets_) return nullptr;
  if (!ticketPictures_) {
    ticketPictures_.emplace();
    auto load = [](const char* name, QImage& into) {
      const std::string path = printing::FindTicketPicture(name);
      if (!path.empty()) into.load(platform::files::QtPath(path));
      if (into.isNull()) platform::MsgBox(std::string("Ticket picture ") + name + " not found.");
    };
    load(printing::kTicketBackgroundFile, ticketPictures_->Background);
    load(printing::kTicketPictureFile, ticketPictures_->Ticket);
  }
  return &*ticketPictures_;
}

void frmLabels::PrintLabels(printing::LabelMode mode) {
  const bool print = mode == printing::LabelMode::Print;
  // The box texts go with LabelLayout through ApplyLabelLayout, and whatever texts it returns are
  // written back before the run. The sample is shown only after this, because a rewritten box
  // hides it through MarkLabelsChanged.
  SetBoxes(printing::ApplyLabelLayout(Boxes(), LabelLayout));
  picReport->show();
  cmdShowInfo->hide();
  // Without a usable printer a print stops here, after the boxes were refreshed.
  if (print && !core::CheckPrinter()) return;

  const double pageWidth = core::GetPrinterWidth();
  const double pageHeight = core::GetPrinterHeight();
  // Ticket canvases are kTicketExtraHeight taller than the page.
  const double canvasHeight = pageHeight + (tickets_ ? printing::kTicketExtraHeight : 0);
  if (print) {
    // Only printing asks about labels that fall off the page; the question sets the count off
    // against rows times columns, and a No stops the run.
    const int32_t off = printing::CountLabelsOffPage(LabelLayout, pageWidth, pageHeight);
    if (off > 0 && !printing::AskPrintLabelsOffPage(off, LabelLayout.RowsPerPage * LabelLayout.ColsPerPage))
      return;
  }

  printing::LabelRunRequest request;
  request.Mode = mode;
  request.TestPageOnly = TestPageOnly;
  request.Multiples = chkMulti->isChecked();
  request.HowMany = ToCp1252(txtHowMany->text());
  request.Tickets = TicketPicturesOnce();
  // Tickets always use the built-in ticket template; labels use the template that frmLblFormat
  // edits.
  const std::string tmpl = tickets_ ? printing::kTicketTemplate : core::StartUpValues().LabelTemplate;
  const core::TableGrid& grid = core::SelectTable().ReportGrid;

  printing::LabelRunResult result;
  if (print) {
    auto canvas = printing::PageCanvas<platform::RecordingSurface>(pageWidth, canvasHeight);
    result = RunLabelsToPrinter(request, tmpl, grid, *canvas);
  } else {
    // The preview canvas is kept in sample_ until the next preview replaces it.
    sample_ = printing::PageCanvas<platform::ImageSurface>(pageWidth, canvasHeight);
    result = printing::RunLabels(request, LabelLayout, tmpl, grid, *sample_, nullptr);
    picReport->setPixmap(QPixmap::fromImage(sample_->Image()));
  }
  // In multiples mode the run may settle the How Many value; it is written back only when it
  // differs.
  if (request.Multiples && result.HowMany != request.HowMany) txtHowMany->setText(FromCp1252(result.HowMany));
  // Template errors are reported after the run ends and after the sample pixmap is set.
  if (!result.Error.empty()) ShowTemplateError(result.Error);
}

void frmLabels::cmdShowInfo_Click() { PreviewLabels(); }

void frmLabels::cmtPrintTP_Click() {
  // TestPageOnly is a member that PrintLabels reads, so each print button sets it before the run.
  TestPageOnly = true;
  PrintLabels(printing::LabelMode::Print);
  // The print drew only into the recording canvas, so the sample is redrawn as a preview
  // afterwards.
  PreviewLabels();
}

void frmLabels::cmdPrint_Click() {
  TestPageOnly = false;
  PrintLabels(printing::LabelMode::Print);
  PreviewLabels();
}

void frmLabels::cmdPSetup_Click() {
  if (!core::CheckPrinter()) return;
  platform::Prompts().PrinterSetup();
  // The dialog's orientation counts also when the user cancelled.
  core::SetPrinterOrientation(platform::PrinterSetupState().orientation);
  // Redrawn with the orientation now in force.
  PreviewLabels();
}

void frmLabels::cmdHelp_Click() {
  platform::ShowHelp(kLabelsHelp);
  // Recorded so that closing the window closes the help window only when it was opened from here.
  helpOpened_ = true;
}

void frmLabels::cmdExit_Click() { close(); }

void frmLabels::chkMulti_Click() {
  txtHowMany->setEnabled(chkMulti->isChecked());
  if (chkMulti->isChecked()) txtHowMany->setFocus();
  // Ticking or clearing multiples changes what a run draws, so the sample goes stale.
  MarkLabelsChanged();
}

void frmLabels::cmdChgFmt_Click() {
  frmLblFormat editor(this);
  // The editor stores StartUpValues().LabelTemplate itself, on OK or on a confirmed save; the
  // preview that follows picks up whichever template is then in place.
  editor.exec();
  PreviewLabels();
}

void frmLabels::cmdFontChange_Click() {
  platform::FontChoice current;
  // The chooser starts from the options' map font name and the layout's size, not from
  // LabelLayout.FontName.
  current.name = core::Options().MapFont;
  current.size = LabelLayout.FontSize;
  const std::optional<platform::FontChoice> chosen = platform::Prompts().Font(current);
  // A cancelled chooser or a blank name leaves LabelLayout untouched.
  if (!chosen || platform::Trim(chosen->name).empty()) {
    platform::MsgBox("No Font selected - Font will not be changed.");
    return;
  }
  LabelLayout.FontName = chosen->name;
  LabelLayout.FontBold = chosen->bold;
  LabelLayout.FontItalic = chosen->italic;
  // A size of zero or less keeps the previous size.
  if (chosen->size > 0) LabelLayout.FontSize = chosen->size;
  // Set directly, because a font change touches no box and so would never reach MarkLabelsChanged.
  FormatChanged = true;
  PreviewLabels();
}

void frmLabels::Form_Unload() {
  if (FormatChanged &&
      platform::MsgBox("do you want to save changes you made?", platform::MsgButtons::YesNo) ==
          platform::MsgResult::Yes) {
    // BuildLabelOpts is given this local copy, and the copy is written back to the boxes below, so
    // any text it changes shows in the boxes.
    printing::LabelBoxes boxes = Boxes();
    const std::string opts = printing::BuildLabelOpts(boxes, LabelLayout);
    LoadingLabels = true;  // the window is going: a rewritten box is no edit
    SetBoxes(boxes);
    // Saved both to the options in memory and to the configuration.
    core::Options().LabelOpts = opts;
    core::SetConfigValue("LabelOpts", opts);
  }
  // Runs on every close, saved or not, so the main window hidden in Form_Load comes back.
  windowkit::Navigator().ShowMain();
  if (helpOpened_) platform::CloseHelp();
}

void frmLabels::closeEvent(QCloseEvent* e) {
  // Form_Unload runs before the base handler accepts the close; WA_DeleteOnClose then deletes the
  // window.
  Form_Unload();
  QWidget::closeEvent(e);
}

// --- the ticket window ------------------------------------------------------

frmFarDale::frmFarDale(QWidget* parent) : frmLabels(true, parent) {}

void frmFarDale::BuildFarDalePIK(platform::Surface& Mpik, double xpos, double ypos, double pwidth, double pheight,
                                 const QImage& picture) {
  printing::BuildFarDalePIK(Mpik, xpos, ypos, pwidth, pheight, picture);
}

namespace printing {

// Looks in the database's folder first, then in the program's folder; an empty DataBasePath skips
// the first. A name found in neither gives an empty path, which TicketPicturesOnce reports.
std::string FindTicketPicture(const std::string& name) {
  namespace pf = platform::files;
  const std::string& db = core::StartUpValues().DataBasePath;
  if (!db.empty()) {
    const std::string inDb = pf::Resolve(pf::JoinPath(pf::ParentDir(db), name));
    if (pf::IsFile(inDb)) return inDb;
  }
  const std::string inProgram = pf::Resolve(pf::JoinPath(platform::ProgramDir(), name));
  if (pf::IsFile(inProgram)) return inProgram;
  return "";
}

frmLabels* OpenLabels() {
  auto* w = new frmLabels();
  // Form_Load runs after construction rather than from the constructor, and it is what shows the
  // window.
  w->Form_Load();
  return w;
}

frmFarDale* OpenTicketLabels() {
  auto* w = new frmFarDale();
  w->Form_Load();
  return w;
}

frmLabels* OpenLabelsWindow() {
  // Only an exact match of the cemetery name, case included, opens the ticket window.
  if (core::Options().CemeteryName == "FARDALE") return OpenTicketLabels();
  return OpenLabels();
}

}  // namespace printing

// --- the template editor -----------------------------------------------------

frmLblFormat::frmLblFormat(QWidget* parent) : QDialog(parent) {
  setObjectName("frmLblFormat");
  setWindowTitle("Label Format");
  setModal(true);
  // Uses resize rather than setFixedSize, so the editor stays resizable.
  resize(platform::TwipsToPxX(9075), platform::TwipsToPxY(3450));
  lblInstr = new QLabel(this);
  lblInstr->setObjectName("lblInstr");
  lblInstr->setTextFormat(Qt::PlainText);
  PlaceTwips(lblInstr, 120, 120, 8775, 855);
  txtLblFmt = new QLineEdit(this);
  txtLblFmt->setObjectName("txtLblFmt");
  PlaceTwips(txtLblFmt, 120, 1080, 8775, 345);
  cmdOK = Button(this, "cmdOK", "OK", 120, 1680, 1455);
  cmdDefault = Button(this, "cmdDefault", "Default Format", 1800, 1680, 1935);
  cmdHelp = Button(this, "cmdHelp", "Help", 3960, 1680, 1455);
  cmdCancel = Button(this, "cmdCancel", "Cancel", 5640, 1680, 1455);
  // Every change counts, whether typed or made by the Default button; done asks to save while this
  // is set.
  connect(txtLblFmt, &QLineEdit::textChanged, this, [this] { TemplateChanged = true; });
  connect(cmdOK, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  Form_Load();
}

void frmLblFormat::Form_Load() {
  SetFormColors(this);
  setWindowTitle(FromCp1252(core::Options().CemeteryName + " Label Format"));
  {
    // Filling the box is no edit.
    const QSignalBlocker quiet(txtLblFmt);
    txtLblFmt->setText(FromCp1252(core::StartUpValues().LabelTemplate));
  }
  lblInstr->setText(
      "Enter label format anfd hit OK.\nSee Help for formatting instructions.\nHit Default button to restore "
      "original format.");
  // Cleared after the fill as well, whatever the blocker let through.
  TemplateChanged = false;
}

void frmLblFormat::CMDok_Click() {
  // Cleared before accept, whose done would otherwise ask to save what OK stores here anyway.
  TemplateChanged = false;
  core::StartUpValues().LabelTemplate = ToCp1252(txtLblFmt->text());
  accept();
}

// Goes through setText, so leaving by Cancel or the close box afterwards asks whether to save the
// default.
void frmLblFormat::cmdDefault_Click() { txtLblFmt->setText(core::kDefaultLabelTemplate); }

void frmLblFormat::cmdHelp_Click() {
  platform::ShowHelp(kTemplateHelp);
  helpOpened_ = true;
}

// reject ends in done, which asks about unsaved changes.
void frmLblFormat::cmdCancel_Click() { reject(); }

// Every way out passes here: OK, Cancel, Escape and the close box. Only an unsaved change raises
// the question.
void frmLblFormat::done(int r) {
  if (TemplateChanged &&
      platform::MsgBox("Do you want to save changes you made?", platform::MsgButtons::YesNo) ==
          platform::MsgResult::Yes) {
    core::StartUpValues().LabelTemplate = ToCp1252(txtLblFmt->text());
  }
  TemplateChanged = false;
  // The help window is closed only when this editor opened it.
  if (helpOpened_) platform::CloseHelp();
  QDialog::done(r);
}

printing::LabelRunResult frmLabels::RunLabelsToPrinter(const printing::LabelRunRequest& request,
                                                       const std::string& tmpl, const core::TableGrid& grid,
                                                       platform::RecordingSurface& canvas) {
  // The job begins with the first sheet it is given, so a run that stops at
  // a template error, or has no shown rows, opens no job and asks nothing.
  // The file question comes between the first sheet and its printing; from
  // then on the progress box counts the sheets and hears its Cancel.
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob(tickets_ ? "Tickets" : "Labels");
  // The progress box lives for the whole run, but Begin is called only when the first sheet
  // arrives.
  platform::PrintProgress progress(this);
  // The sheet total is counted beforehand; stop copes with a total of 0 by counting on without a
  // cap.
  const int32_t total = printing::LabelSheetCount(request, LabelLayout, grid);
  int32_t sheets = 0;
  auto sink = [&](platform::Surface& sheet) {
    auto& recorded = static_cast<platform::RecordingSurface&>(sheet);
    // The first sheet starts the progress box against the job; if Begin answers false, no page is
    // counted for that sheet.
    if (sheets == 0 && progress.Begin(*job)) progress.Page(1, total);
    if (!job->Cancelled() && !progress.Cancelled()) {
      // A new page is started only before the second and later sheets, since the job begins on its
      // first page.
      if (sheets > 0) job->NewPage();
      platform::Replay(recorded, job->Page());
    }
    // The calls are cleared even for a sheet that was not sent, so each sheet's recording holds
    // only its own drawing.
    recorded.ClearCalls();
    ++sheets;
  };
  auto stop = [&] {
    if (job->Cancelled() || progress.Cancelled()) return true;
    // Example: with a total of 5, after 5 sheets next stays 5; with no total, after 3 sheets next
    // is 4.
    const int32_t next = total > 0 ? std::min(sheets + 1, total) : sheets + 1;
    // BetweenSheets, when set, gets the progress box and the coming sheet number before the box is
    // updated.
    if (BetweenSheets) BetweenSheets(progress, next);
    // A false answer from Page stops the run.
    return !progress.Page(next, total);
  };
  const printing::LabelRunResult result = printing::RunLabels(request, LabelLayout, tmpl, grid, canvas, sink, stop);
  if (!result.Error.empty()) {
    // A template error aborts the job without the cancel message; the caller reports the error
    // after this returns.
    job->Abort();
  } else if (progress.Cancelled()) {
    // Nothing is delivered: no sheets sent, no file under the chosen name.
    job->Abort();
    platform::MsgBox("!!! PRINT JOB CANCELED !!!");
  } else {
    core::FinishPrintJob(*job);
  }
  return result;
}
