#include "web/frmbldcemhtms.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/database_state.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "web/frmbldjoomlapics.h"
#include "web/frmgetdir.h"
#include "web/logic/web_dates.h"
#include "web/logic/web_settings.h"
#include "web/upload_window.h"

using platform::PlaceTwips;
namespace pf = platform::files;

namespace {

constexpr int kWebHelp = 222;
constexpr double kFormWidth = 11000;   // twips: the right edge of the upload log and a margin
constexpr double kFormHeight = 7500;   // without the advanced options
constexpr double kAdvancedHeight = 2100;

QString Text(const std::string& cp1252) { return platform::FromCp1252(cp1252); }
std::string Cp(const QString& s) { return platform::ToCp1252(s); }

// Text boxes show line breaks as line feeds; the texts join them with CR LF.
QString BoxText(const std::string& text) {
  QString s = Text(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

QLabel* Caption(QWidget* parent, const char* text, double left, double top, double width) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  PlaceTwips(l, left, top, width, 300);
  return l;
}

QLineEdit* Box(QWidget* parent, const char* name, double left, double top, double width) {
  auto* t = new QLineEdit(parent);
  t->setObjectName(name);
  PlaceTwips(t, left, top, width, 315);
  return t;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, double left, double top, double width) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  PlaceTwips(c, left, top, width, 315);
  return c;
}

QPlainTextEdit* Pane(QWidget* parent, const char* name, double left, double top, double width, double height) {
  auto* p = new QPlainTextEdit(parent);
  p->setObjectName(name);
  p->setReadOnly(true);
  PlaceTwips(p, left, top, width, height);
  return p;
}

// The question before a build of a lot range.
std::string RangeBuildNotice(const web::BuildSettings& s) {
  const std::string range = platform::UpperCase(platform::Trim(s.firstLot)) + " thru " +
                            platform::UpperCase(platform::Trim(s.lastLot));
  return "This build makes the lot pages of the lots " + range + " only." "\r\n"
         "The name pages, the lot index and the cemetery map it makes link every other lot to the notice page "
         "(\"Lot detail will only be shown for lots: " + range + "\"), also a lot whose page is on the web "
         "server already: once this build is uploaded, visitors no longer reach those pages." "\r\n"
         "OK builds the range; Cancel builds nothing.";
}

// Why the first name page of the site is not in the build folder.
std::string NoPreviewText(const std::optional<web::SiteMarker>& marker, const std::string& page) {
  if (!marker) return "There is no page to preview yet: " + page + " has not been built.";
  if (marker->state != "complete")
    return "The last build did not end: " + page + " was not written. Build the site again to preview it.";
  // The stage holds only what is still to be sent.
  return "There is no copy of the site in the build folder to preview: " + page +
         " went to the web server, and an upload removes each file from the build folder once it is sent "
         "(a build that is not total stages only the pages changed since)." "\r\n"
         "Build again with \"Build Total Web\" ticked to preview the whole site here.";
}

}  // namespace

frmBldCemHtMs::frmBldCemHtMs(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBldCemHtMs");
  setWindowFlag(Qt::Window);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  auto* content = new QWidget(this);
  layout->addWidget(content);

  mnuFile = menuBar->addMenu("File");
  mnuPreview = platform::AddMenuItem(this, mnuFile, "mnuPreview", "Preview in Browser", &frmBldCemHtMs::mnuPreview_Click);
  mnuChangeBrowser =
      platform::AddMenuItem(this, mnuFile, "mnuChangeBrowser", "Change Browser", &frmBldCemHtMs::mnuChangeBrowser_Click);
  mnuViewUpdLog =
      platform::AddMenuItem(this, mnuFile, "mnuViewUpdLog", "View Web Upload Log", &frmBldCemHtMs::mnuViewUpdLog_Click);
  mnuChangeLastUpdate = platform::AddMenuItem(this, mnuFile, "mnuChangeLastUpdate", "Change Last Update Date",
                                              &frmBldCemHtMs::mnuChangeLastUpdate_Click);
  mnuGalleryConversion = platform::AddMenuItem(this, mnuFile, "mnuGalleryConversion", "Gallery Picture Conversion",
                                               &frmBldCemHtMs::mnuGalleryConversion_Click);
  // "Help" has no items: choosing it opens the help.
  mnuHelp = menuBar->addAction("Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelpMenu = nullptr;
  connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });

  Caption(content, "Build Directory", 120, 150, 1800);
  txtBuildDir = Box(content, "txtBuildDir", 1980, 120, 6000);
  txtBuildDir->setReadOnly(true);
  cmdBldDirUpdate = new QPushButton("Browse", content);
  cmdBldDirUpdate->setObjectName("cmdBldDirUpdate");
  PlaceTwips(cmdBldDirUpdate, 8100, 100, 1200, 360);
  Caption(content, "Last Upload time", 120, 570, 1800);
  txtWebLastUpdate = Box(content, "txtWebLastUpdate", 1980, 540, 3000);
  txtWebLastUpdate->setReadOnly(true);

  chkBuildTotal = Check(content, "chkBuildTotal", "Build Total Web", 120, 960, 2600);
  chkDoLotPics = Check(content, "chkDoLotPics", "Build Lot Pictures", 2800, 960, 2600);
  chkFunlDir = Check(content, "chkFunlDir", "Include Funl Ditrector", 5500, 960, 2800);
  chkMemo = Check(content, "chkMemo", "Include Memo", 8400, 960, 2200);

  Caption(content, "Cemetery Width", 120, 1410, 1800);
  txtCemwidth = Box(content, "txtCemwidth", 1980, 1380, 1000);
  Caption(content, "File compression %", 3200, 1410, 2000);
  txtCompression = Box(content, "txtCompression", 5250, 1380, 800);

  Caption(content, "Host", 120, 1830, 1800);
  txtDomain = Box(content, "txtDomain", 1980, 1800, 3000);
  Caption(content, "User Id", 5100, 1830, 1000);
  txtUserId = Box(content, "txtUserId", 6150, 1800, 2400);
  Caption(content, "Password", 120, 2250, 1800);
  txtPassword = Box(content, "txtPassword", 1980, 2220, 2400);
  txtPassword->setEchoMode(QLineEdit::Password);
  Check1 = Check(content, "Check1", "Show Password", 4500, 2220, 2000);
  chkPasv = Check(content, "chkPasv", "Do passive transfers", 6600, 2220, 2800);

  cmdDoLots = new QPushButton("Build Web Directory", content);
  cmdDoLots->setObjectName("cmdDoLots");
  PlaceTwips(cmdDoLots, 120, 2700, 2600, 420);
  cmdUpload = new QPushButton("Start Web Upload", content);
  cmdUpload->setObjectName("cmdUpload");
  PlaceTwips(cmdUpload, 2900, 2700, 2600, 420);
  cmdUpload->hide();

  lblBuildProg = Caption(content, "Build Progress", 120, 3300, 3000);
  lblBuildProg->setObjectName("lblBuildProg");
  txtProgress = Pane(content, "txtProgress", 120, 3600, 5300, 3700);
  lblBuildProg->hide();
  txtProgress->hide();
  lblUploadProg = Caption(content, "Upload Progress", 5600, 3300, 3000);
  lblUploadProg->setObjectName("lblUploadProg");
  txtUploadProgress = Pane(content, "txtUploadProgress", 5600, 3600, 5200, 1600);
  lblUploadLog = Caption(content, "Upload Log", 5600, 5400, 3000);
  lblUploadLog->setObjectName("lblUploadLog");
  txtLog = Pane(content, "txtLog", 5600, 5700, 5200, 1600);

  frmAdvanced = new QGroupBox("Advanced options", content);
  frmAdvanced->setObjectName("frmAdvanced");
  PlaceTwips(frmAdvanced, 120, 7400, 10700, 1900);
  Caption(frmAdvanced, "First Lot Id or (All)", 120, 330, 2200);
  txtFstLot = Box(frmAdvanced, "txtFstLot", 2400, 300, 1200);
  Caption(frmAdvanced, "Last Lot Id", 3800, 330, 1400);
  txtLstLot = Box(frmAdvanced, "txtLstLot", 5250, 300, 1200);
  chkBldHomePage = Check(frmAdvanced, "chkBldHomePage", "Build Home Page", 6700, 300, 2600);
  lblStatus = Caption(frmAdvanced, "Upload Status", 120, 800, 6300);
  lblStatus->setObjectName("lblStatus");
  Caption(frmAdvanced, "Remote Directory", 120, 1230, 2200);
  // The folder is the server's to say: a label, not a box that would take
  // typing the upload never reads. Two lines tall, so a long path wraps
  // (after its slashes) rather than lose its end.
  lblWorkingDir = Caption(frmAdvanced, "", 2400, 1200, 4000);
  lblWorkingDir->setObjectName("lblWorkingDir");
  PlaceTwips(lblWorkingDir, 2400, 1200, 4000, 600);
  lblWorkingDir->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblWorkingDir->setWordWrap(true);
  lblWorkingDir->setFrameShape(QFrame::Panel);
  lblWorkingDir->setFrameShadow(QFrame::Sunken);
  lblWorkingDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblWorkingDir->setFocusPolicy(Qt::NoFocus);
  Caption(frmAdvanced, "Remote directory files", 6700, 700, 3000);
  lstRemote = new QListWidget(frmAdvanced);
  lstRemote->setObjectName("lstRemote");
  PlaceTwips(lstRemote, 6700, 1000, 3800, 800);

  for (QLineEdit* box : {txtCemwidth, txtCompression, txtFstLot, txtLstLot, txtPassword, txtUserId, txtDomain})
    windowkit::SelectAllOnFocus(box);
  // Enter in a box must not press a button (a dialog's first button would
  // take it as its default and open the folder picker): in the Host and
  // User Id boxes it moves on to the next box.
  for (QPushButton* b : {cmdBldDirUpdate, cmdDoLots, cmdUpload}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  for (QLineEdit* box : {txtDomain, txtUserId})
    connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  connect(cmdDoLots, &QPushButton::clicked, this, [this] { cmdDoLots_Click(); });
  connect(cmdBldDirUpdate, &QPushButton::clicked, this, [this] { cmdBldDirUpdate_Click(); });
  connect(cmdUpload, &QPushButton::clicked, this, [this] { cmdUpload_Click(); });
  connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
  connect(txtDomain, &QLineEdit::textEdited, this, [this] { hostChanged_ = true; });
  connect(txtUserId, &QLineEdit::textEdited, this, [this] { userChanged_ = true; });
  connect(txtDomain, &QLineEdit::editingFinished, this, [this] { HostOrUserDone(txtDomain, hostChanged_); });
  connect(txtUserId, &QLineEdit::editingFinished, this, [this] { HostOrUserDone(txtUserId, userChanged_); });
  Form_Load();
}

frmBldCemHtMs::~frmBldCemHtMs() = default;

void frmBldCemHtMs::Form_Load() {
  const core::OptionsState& o = core::Options();
  const bool dev = core::StartUpValues().DevMode != 0;
  SetFormColors(this);
  setWindowTitle(Text(platform::UpperCase(o.CemeteryName) + " Web Build"));
  mnuPreview->setText(Text(web::PreviewCaption(web::UserBrowser())));

  pubDir_ = web::PubDirOf(o.WebPubDir);
  txtBuildDir->setText(Text(pubDir_));
  txtDomain->setText(Text(o.WebHome));
  txtUserId->setText(Text(o.WebUserId));
  hostChanged_ = userChanged_ = false;
  txtPassword->clear();
  ShowLastUpdate();
  chkBuildTotal->setChecked(true);
  txtFstLot->setText("ALL");
  txtCemwidth->setText("960");
  txtCompression->setText("0");
  frmAdvanced->setVisible(dev);
  mnuGalleryConversion->setVisible(dev);
  web::SortSelectTableByName();
  ShowUploadOfStagedRest();

  const QRect room = platform::WorkAreaRoom(this);
  const int width = dev ? room.width() : platform::TwipsToPxX(kFormWidth);
  const int height = platform::TwipsToPxY(kFormHeight + (dev ? kAdvancedHeight : 0)) + menuBar->sizeHint().height();
  // The inner geometry, frame outside it: a move() of a window not yet
  // shown places its frame, which would put the window a title bar lower
  // whenever the room already allowed for one.
  setGeometry(QRect(room.topLeft(), QSize(std::min(width, room.width()), std::min(height, room.height()))));
  platform::KeepOnWorkArea(this);
}

void frmBldCemHtMs::ShowUploadOfStagedRest() {
  // A finished build whose files were not all sent (an earlier window, or
  // a build the user cancelled to keep them) offers the rest.
  const std::string caption =
      web::UploadCaptionAtOpen(web::SetWebPaths(pubDir_, core::DatabaseFile().DataBaseName).rootDir);
  if (caption.empty()) return;
  cmdUpload->setText(Text(caption));
  cmdUpload->show();
  cmdUpload->setEnabled(true);
}

void frmBldCemHtMs::ShowLastUpdate() {
  const std::string& stored = core::Options().WebLastUpdate;
  txtWebLastUpdate->setText(Text(web::ParseWebDate(stored) ? stored : std::string(web::kNoUpdateDate)));
}

web::BuildSettings frmBldCemHtMs::Snapshot() const {
  web::BuildSettings s;
  s.total = chkBuildTotal->isChecked();
  s.doLotPics = chkDoLotPics->isChecked();
  s.funeralDirector = chkFunlDir->isChecked();
  s.memo = chkMemo->isChecked();
  // The advanced options count only where they can be seen.
  const bool dev = core::StartUpValues().DevMode != 0;
  s.homePage = dev && chkBldHomePage->isChecked();
  s.firstLot = dev ? Cp(txtFstLot->text()) : "ALL";
  s.lastLot = dev ? Cp(txtLstLot->text()) : "";
  s.cemeteryWidth = Cp(txtCemwidth->text());
  s.compression = Cp(txtCompression->text());
  return s;
}

void frmBldCemHtMs::SetBuilding(bool on) {
  building_ = on;
  mnuFile->setEnabled(!on);
  cmdBldDirUpdate->setEnabled(!on);
  cmdDoLots->setEnabled(!on);
  if (on) cmdUpload->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{chkBuildTotal, chkDoLotPics, chkFunlDir, chkMemo, txtCemwidth,
                                                    txtCompression, frmAdvanced})
    w->setEnabled(!on);
}

void frmBldCemHtMs::SetUploading(bool on) {
  uploading_ = on;
  // The boxes the upload read stay as it read them; the build, the folder
  // and the menus wait for its end.
  menuBar->setEnabled(!on);
  for (QWidget* w : std::initializer_list<QWidget*>{cmdBldDirUpdate, cmdDoLots, chkBuildTotal, chkPasv, txtDomain,
                                                    txtUserId, txtPassword, Check1, frmAdvanced})
    w->setEnabled(!on);
  // While it runs the upload button is its Abort.
  if (on) {
    cmdUpload->setText("Abort The Upload");
    cmdUpload->setEnabled(true);
  }
}

void frmBldCemHtMs::cmdDoLots_Click() {
  if (building_ || uploading_) return;
  const web::BuildSettings settings = Snapshot();
  // A range build makes the lot pages of its lots only, but the pages that
  // list every lot anew: say what that does to the lots already published
  // before anything is built. A range that cannot be built is refused by
  // the build itself.
  if (web::CheckLotRange(settings).empty() && platform::UpperCase(platform::Trim(settings.firstLot)) != "ALL" &&
      platform::MsgBox(RangeBuildNotice(settings), platform::MsgButtons::OKCancel) != platform::MsgResult::OK)
    return;
  // Every page of the build from the records as they are now.
  web::TakeGraveTableForBuild();
  web::SiteBuild build = web::PrepareBuild(settings, pubDir_);
  build.writers = pageWriters;
  // A build that is refused or cancelled before it starts leaves the box
  // telling the build that is still staged.
  const QString progressBefore = txtProgress->toPlainText();
  const bool progressShown = txtProgress->isVisibleTo(this);
  lblBuildProg->show();
  txtProgress->show();
  txtProgress->clear();
  QElapsedTimer shown, yielded;
  shown.start();
  yielded.start();
  build.progress = [this, &shown, &yielded](const std::string& text) {
    // The box is renewed and the window system served a few times a
    // second: often enough to stay live, rarely enough to cost the build
    // nothing.
    if (shown.elapsed() >= 150) {
      txtProgress->setPlainText(BoxText(text));
      shown.restart();
    }
    if (yielded.elapsed() >= 30 && !platform::DrawingInProgress()) {
      platform::DoEvents();
      yielded.restart();
    }
    return stopRequested_;
  };
  stopRequested_ = false;
  const QString uploadCaption = cmdUpload->text();
  const bool uploadEnabled = cmdUpload->isEnabled();
  SetBuilding(true);
  const web::BuildOutcome outcome = web::BuildWebSite(build);
  SetBuilding(false);
  if (outcome == web::BuildOutcome::Refused || outcome == web::BuildOutcome::Cancelled) {
    // Nothing was built: the upload button is as it was, and offers the
    // files a cancelled build kept for it.
    cmdUpload->setText(uploadCaption);
    cmdUpload->setEnabled(uploadEnabled);
    if (!uploadEnabled || !cmdUpload->isVisibleTo(this)) ShowUploadOfStagedRest();
    txtProgress->setPlainText(progressBefore);
    lblBuildProg->setVisible(progressShown);
    txtProgress->setVisible(progressShown);
  }
  build.progress = nullptr;
  if (outcome == web::BuildOutcome::Done || outcome == web::BuildOutcome::Stopped) {
    txtProgress->setPlainText(BoxText(web::BuildProgressText(build)));
    cmdUpload->setText("Start the upload");
    cmdUpload->show();
    cmdUpload->setEnabled(true);
    lastBuild_ = std::move(build);
    web::ResetForBuild(upload_);
    // Nothing of this build is sent yet: the last upload's counts are not
    // its own.
    txtUploadProgress->clear();
  }
  if (closeAfterBuild_) {
    close();
    return;
  }
  if (outcome == web::BuildOutcome::Done) platform::MsgBox(web::BuildEndText(*lastBuild_));
}

void frmBldCemHtMs::cmdBldDirUpdate_Click() {
  const std::string noted = pubDir_;
  const std::optional<std::string> chosen = web::GetDir(pubDir_);
  if (!chosen) return;  // Cancel keeps the folder in use
  std::string folder = pf::AbsolutePath(platform::Trim(*chosen));
  if (const std::string refusal = web::CheckBuildFolder(folder); !refusal.empty()) {
    platform::MsgBox(refusal);
    return;
  }
  pubDir_ = folder;
  if (pubDir_ != noted) cmdUpload->setEnabled(false);  // the new folder holds no build yet
  txtBuildDir->setText(Text(pubDir_));
  core::Options().WebPubDir = pubDir_;
  // The table files read "_" back as "," and a line break as the row's
  // end: such a folder serves this session only, and the one stored stays
  // as it was.
  if (pubDir_.find_first_of("_\r\n") == std::string::npos)
    core::SetConfigValue("WebPubDir", pubDir_);
  else
    platform::MsgBox("The folder " + pubDir_ + " is used until the database is closed: a folder name with \"_\" "
                     "or a line break can not be stored in the database.");
}

void frmBldCemHtMs::cmdUpload_Click() {
  if (uploading_) {
    // "Abort The Upload": the send in flight ends now, the upload unwinds.
    web::AbortSiteUpload(/*byUser=*/true, /*closeRequested=*/false);
    return;
  }
  if (building_ || web::SiteUploadRunning()) return;
  const QString caption = cmdUpload->text();
  const web::WebPaths paths = web::SetWebPaths(pubDir_, core::DatabaseFile().DataBaseName);
  const web::UploadSettings settings = web::SiteUploadSettings(
      platform::Trim(Cp(txtDomain->text())), platform::Trim(Cp(txtUserId->text())), Cp(txtPassword->text()),
      chkPasv->isChecked(), chkBuildTotal->isChecked(), paths.rootDir, paths.rootName);
  lblUploadProg->show();
  txtUploadProgress->show();
  lblUploadLog->show();
  txtLog->show();
  SetUploading(true);
  const web::UploadOutcome outcome = web::RunSiteUpload(upload_, settings, {txtUploadProgress, txtLog, lblStatus, lblWorkingDir});
  SetUploading(false);
  if (!outcome.started) {
    cmdUpload->setText(caption);  // refused before connecting: nothing changed
  } else if (outcome.complete) {
    // Everything is on the server: nothing to send until the next build.
    cmdUpload->setText("Start the upload");
    cmdUpload->setEnabled(false);
  } else {
    cmdUpload->setText("Upload files not sent");
  }
  if (outcome.complete) ShowLastUpdate();
  // The end message comes once the window shows the upload's end: the
  // button no longer reads "Abort The Upload" and the controls are back.
  if (!outcome.message.empty()) platform::MsgBox(outcome.message);
  if (!outcome.started && outcome.field >= 0 && outcome.field < 3) {
    QLineEdit* const boxes[] = {txtDomain, txtUserId, txtPassword};
    boxes[outcome.field]->setFocus();
  }
  // A close asked for during the upload waited for its end message.
  if (upload_.UploadCloseRequested) {
    upload_.UploadCloseRequested = false;
    close();
  }
}

void frmBldCemHtMs::Check1_Click() {
  txtPassword->setEchoMode(Check1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void frmBldCemHtMs::mnuPreview_Click() {
  const std::string rootDir = web::SetWebPaths(pubDir_, core::DatabaseFile().DataBaseName).rootDir;
  const std::string page = pf::JoinPath(rootDir, "index.htm");
  if (!pf::IsFile(page)) {
    platform::MsgBox(NoPreviewText(web::ReadSiteMarker(rootDir), page));
    return;
  }
  if (!platform::OpenInBrowser({page, web::UserBrowser()}))
    platform::MsgBox("The browser could not be started for " + page + ".");
}

void frmBldCemHtMs::mnuChangeBrowser_Click() {
  platform::FileRequest r;
  r.title = "Select Browser";
  r.initialDir = "/usr/bin";
  const std::optional<std::string> chosen = platform::Prompts().OpenFile(r);
  const std::string program = chosen ? pf::AbsolutePath(*chosen) : std::string();
  if (const int err = web::SetUserBrowser(program))
    platform::MsgBox("The browser choice could not be stored: error " + std::to_string(err) + " - " +
                     pf::ErrorText(err));
  mnuPreview->setText(Text(web::PreviewCaption(web::UserBrowser())));
}

void frmBldCemHtMs::mnuViewUpdLog_Click() {
  const std::string log = web::UploadLogPath();
  if (!pf::IsFile(log)) {
    platform::MsgBox("There is no web upload log yet.");
    return;
  }
  web::ShowFtpLogFile(this, log);
}

void frmBldCemHtMs::mnuChangeLastUpdate_Click() {
  core::OptionsState& o = core::Options();
  const std::optional<std::string> answer =
      platform::Prompts().Input(web::LastUpdatePrompt(), platform::DefaultCaption(), o.WebLastUpdate);
  const web::LastUpdateAnswer a = web::ReadLastUpdateAnswer(answer, platform::GetClock().Now());
  if (!a.message.empty()) platform::MsgBox(a.message);
  if (!a.stored) return;
  o.WebLastUpdate = *a.stored;
  core::SetConfigValue("WebLastUpdate", *a.stored);
  ShowLastUpdate();
}

void frmBldCemHtMs::mnuGalleryConversion_Click() {
  if (core::StartUpValues().DevMode == 0) return;  // a developer tool only
  web::RunGalleryConversion(this);
}

void frmBldCemHtMs::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kWebHelp); }

void frmBldCemHtMs::HostOrUserDone(QLineEdit* box, bool& changed) {
  // A message box taking the focus ends the editing once more: the mark
  // goes first, so the box is read once.
  if (!changed) return;
  changed = false;
  const std::string value = platform::Trim(Cp(box->text()));
  const bool host = box == txtDomain;
  core::OptionsState& o = core::Options();
  (host ? o.WebHome : o.WebUserId) = value;
  if (value.empty()) {
    platform::MsgBox(host ? "Nothing entered in host name field - Please fix."
                          : "Nothing entered in user id field - Please fix.");
    return;
  }
  core::SetConfigValue(host ? "WebHome" : "WebUserId", value);
}

void frmBldCemHtMs::closeEvent(QCloseEvent* e) {
  if (uploading_) {
    // The upload stops at once and says so; the window closes after that.
    e->ignore();
    web::AbortSiteUpload(/*byUser=*/false, /*closeRequested=*/true);
    return;
  }
  if (building_) {
    e->ignore();
    if (closeAfterBuild_) return;
    if (platform::MsgBox("Stop the build?", platform::MsgButtons::YesNo) == platform::MsgResult::Yes) {
      stopRequested_ = true;
      closeAfterBuild_ = true;
    }
    return;
  }
  platform::CloseHelp();
  QDialog::closeEvent(e);
}

void frmBldCemHtMs::reject() {
  // Escape during an upload is its Abort: the upload stops, the window
  // stays.
  if (uploading_) {
    web::AbortSiteUpload(/*byUser=*/true, /*closeRequested=*/false);
    return;
  }
  // Escape while building asks, as the close box does.
  if (building_) {
    close();
    return;
  }
  QDialog::reject();
}

void frmBldCemHtMs::keyPressEvent(QKeyEvent* e) {
  // Escape pressed by mistake must not shut the idle window on a build
  // whose files are still to be sent: it asks first. (The close box is
  // chosen on purpose, and closing for another database must not wait.)
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !building_ && !uploading_) {
    const std::string rootDir = web::SetWebPaths(pubDir_, core::DatabaseFile().DataBaseName).rootDir;
    const std::optional<web::SiteMarker> marker = web::ReadSiteMarker(rootDir);
    const std::int64_t staged = marker && marker->state == "complete" ? web::StagedFileCount(rootDir) : 0;
    if (staged > 0 &&
        platform::MsgBox(std::to_string(staged) + (staged == 1 ? " file" : " files") + " of the last build " +
                             (staged == 1 ? "is" : "are") + " not uploaded yet. Close the web build window?" "\r\n"
                             "They stay in the build folder: 'Upload files not sent' offers them when the window "
                             "opens again.",
                         platform::MsgButtons::YesNo) != platform::MsgResult::Yes) {
      e->accept();
      return;
    }
  }
  QDialog::keyPressEvent(e);
}
