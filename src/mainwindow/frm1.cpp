#include "frm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "core/database.h"
#include "core/filehelpers.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup.h"
#include "core/startup_state.h"
#include "mainwindow/coreui.h"
#include "mainwindow/layout.h"
#include "mainwindow/notices.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {
frm1*& Instance() {
  static frm1* w = nullptr;
  return w;
}

// The built-in background picture: a quiet green field, darker at the foot.
QPixmap BuiltInBackground() {
  QPixmap pm(640, 480);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, 480);
  g.setColorAt(0, QColor(214, 236, 214));
  g.setColorAt(1, QColor(120, 170, 128));
  p.fillRect(pm.rect(), g);
  return pm;
}

QFrame* BorderLine(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::NoFrame);
  platform::SetBackColor(f, 0x000000);
  f->hide();
  return f;
}
}  // namespace

frm1* MainWindow() { return Instance(); }

frm1::frm1(QWidget* parent) : QMainWindow(parent) {
  Instance() = this;
  // The core reaches these windows through this implementation only.
  core::SetWindows(NewQtCoreWindows());
  setObjectName("frm1");
  setWindowTitle("PLOT WARD ");
  canvas = new QWidget(this);
  canvas->setObjectName("canvas");
  setCentralWidget(canvas);

  imgBgrnd = new QLabel(canvas);
  imgBgrnd->setObjectName("imgBgrnd");
  imgBgrnd->setScaledContents(true);
  imgBgCopy = BuiltInBackground();

  tmrBusy = new QTimer(this);
  tmrBusy->setObjectName("tmrBusy");
  tmrBusy->setInterval(2000);
  connect(tmrBusy, &QTimer::timeout, this, [this] { tmrBusy_Timer(); });

  linTop = BorderLine(canvas, "linTop");
  linBottom = BorderLine(canvas, "linBottom");
  linLeft = BorderLine(canvas, "linLeft");
  linRight = BorderLine(canvas, "linRight");

  lblFontCheck = new QLabel(canvas);
  lblFontCheck->setObjectName("lblFontCheck");
  lblFontCheck->hide();

  HandBack.Register(mainwindow::HandBackTarget::SelectTable, [this] {
    activateWindow();
    RefreshMainWindow();
  });

  for (int i = 0; i < 3; ++i) {
    picCmtry[i] = new QLabel(canvas);
    picCmtry[i]->setObjectName(QString("picCmtry(%1)").arg(i));
    picCmtry[i]->hide();
    platform::SetBackColor(picCmtry[i], 0xFFFFFF);
  }

  msfReport = new platform::FlexGrid(canvas);
  msfReport->setObjectName("msfReport");
  msfReport->hide();
  core::AttachGridControl(core::SelectTable().ReportGrid, msfReport);
  lblreport = new QLabel("SELECT TABLE", canvas);
  lblreport->setObjectName("lblreport");
  lblreport->setAlignment(Qt::AlignCenter);
  QFont bold = lblreport->font();
  bold.setPointSize(12);
  bold.setBold(true);
  lblreport->setFont(bold);
  lblreport->hide();
  {
    mainwindow::MainControls c = LayoutControls();
    mainwindow::CreateLayoutControls(c);
    lblSection = c.lblSection;
    lblCemetery = c.lblCemetery;
    cmdViewCycle = c.cmdViewCycle;
    cmdPlusFont = c.cmdPlusFont;
    cmdMinusFont = c.cmdMinusFont;
    picHorizSep = c.picHorizSep;
  }
}

frm1::~frm1() {
  if (core::GridControlOf(core::SelectTable().ReportGrid) == msfReport) core::DetachGridControl(core::SelectTable().ReportGrid);
  if (Instance() == this) Instance() = nullptr;
}

double frm1::ScaleWidth() const { return platform::PxToTwipsX(canvas->width()); }
double frm1::ScaleHeight() const { return platform::PxToTwipsY(canvas->height()); }

void frm1::Form_Load(const std::vector<std::string>& args) {
  core::StartUpState& g = core::StartUpValues();
  core::InitStartupValues();
  core::ProcessCommandLine(args);  // ends the program on a second copy
  tmrBusy->start();

  // The whole work area of the screen.
  const platform::WorkArea area = platform::ScreenWorkArea();
  move(0, 0);
  resize(platform::TwipsToPxX(area.widthTwips), platform::TwipsToPxY(area.heightTwips));
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  imgBgrnd->setPixmap(imgBgCopy);
  imgBgrnd->lower();
  show();

  g.LabelTemplate = core::kDefaultLabelTemplate;
  platform::DoEvents();

  // With no database yet the dialog opens in the folder the program was
  // started in.
  const std::string startDir = platform::files::AbsolutePath(".");
  while (g.DataBasePath.empty()) {
    g.DataBasePath = core::GetOpenFileName("Select cemetery file", startDir);
    if (g.DataBasePath == "$$CANCEL") platform::EndProgram(0, "no database chosen");
  }
  platform::DoEvents();
  raise();
  activateWindow();

  g.LayoutMargin = 120;
  g.LayoutLineWidth = 60;
  PlaceBorderLines();

  core::LoadDataBase(g.DataBasePath);
  core::FormInitialize("Initializing.");

  // The quick name finder comes with the find windows; the request is used up here.
  g.QuickFindStart = "N";
}

void frm1::PlaceBorderLines() {
  const double w = core::StartUpValues().LayoutLineWidth;
  const int bw = std::max(1, int(std::lround(w / platform::TwipsPerPixelY())));
  const int W = canvas->width();
  const int H = canvas->height();
  const int half = platform::TwipsToPxY(w / 2);
  // each line is centred on its design position, w/2 inside the edge
  linTop->setGeometry(0, half - bw / 2, W, bw);
  linBottom->setGeometry(0, H - half - bw / 2, W, bw);
  linLeft->setGeometry(half - bw / 2, 0, bw, H - half);
  linRight->setGeometry(W - half - bw / 2, 0, bw, H - half);
  for (QFrame* f : {linTop, linBottom, linLeft, linRight}) {
    f->show();
    f->raise();
  }
}

void frm1::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  if (linTop->isVisible()) PlaceBorderLines();
  if (msfReport->isVisible()) RefreshMainWindow();
}

mainwindow::MainControls frm1::LayoutControls() const {
  mainwindow::MainControls c;
  c.form = canvas;
  c.msfReport = msfReport;
  c.lblreport = lblreport;
  c.lblSection = lblSection;
  c.lblCemetery = lblCemetery;
  c.cmdViewCycle = cmdViewCycle;
  c.cmdPlusFont = cmdPlusFont;
  c.cmdMinusFont = cmdMinusFont;
  c.picHorizSep = picHorizSep;
  c.picCmtry = picCmtry;
  return c;
}

void frm1::HideMainMaps() { mainwindow::HideMainMaps(LayoutControls()); }

void frm1::RefreshMainWindow() {
  mainwindow::ArrangeMainWindow(LayoutControls());
  // The border lines stay on top of everything placed inside them.
  if (linTop->isVisible()) PlaceBorderLines();
}

bool frm1::LoadBackground(const std::string& path) {
  QPixmap picture;
  const bool loaded = picture.load(platform::files::QtPath(path)) && !picture.isNull();
  imgBgrnd->setPixmap(loaded ? picture : imgBgCopy);
  imgBgrnd->setGeometry(0, 0, canvas->width(), canvas->height());
  imgBgrnd->lower();
  imgBgrnd->show();
  return loaded;
}

void frm1::tmrBusy_Timer() {
  // A failed stamp is not worth a message every two seconds; the lock on the
  // work folder still keeps a second copy out.
  core::WriteBusyFile();
}

void frm1::Form_QueryUnload(int& cancel, int unloadMode) {
  if (unloadMode != vbFormControlMenu) return;
  const auto answer = platform::MsgBox(
      platform::CrLines({"       !!! PROGRAM TERMINATION CHECK !!!", "",
                         "do you really want to terminate the program?"}),
      platform::MsgButtons::YesNo);
  if (answer != platform::MsgResult::Yes) cancel = -1;
}

void frm1::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  core::SaveIfChanged();
  UnloadPrintInfoBox();
  platform::CloseHelp();
  tmrBusy->stop();
  core::DeleteBusyFile();
  core::ReleaseWorkDirLock();
  platform::EndProgram(0, "program closed");
}

void frm1::mnuExit_Click() {
  int cancel = 0;
  Form_QueryUnload(cancel, vbFormCode);
  if (!cancel) Form_Unload();
}

void frm1::closeEvent(QCloseEvent* e) {
  if (unloaded_) {
    e->accept();
    return;
  }
  int cancel = 0;
  Form_QueryUnload(cancel, e->spontaneous() ? vbFormControlMenu : vbFormCode);
  if (cancel) {
    e->ignore();
    return;
  }
  e->accept();
  Form_Unload();
}

dlgPrintInfo* frm1::PrintInfoBox(bool create) {
  if (!printInfo_ && create) printInfo_ = new dlgPrintInfo(this);
  return printInfo_;
}

void frm1::UnloadPrintInfoBox() {
  delete printInfo_;
  printInfo_ = nullptr;
}
