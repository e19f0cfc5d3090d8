/*
 * Builds three modal dialogs: an about box listing revision levels, paths and machine facts in a
 * white, selectable label; a second about box with the title, revision and a description; and a
 * system information box that the second one opens from its "System Info..." button. Each
 * constructor places its controls in twips and then fills them, either through Form_Load or
 * directly. The two about boxes send every close through done, which first closes help. ShowAbout
 * and ShowAboutSystem each build one dialog on the stack and run it until it closes.
 */
#include "mainwindow/frmabout.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "windowkit/notices.h"

using platform::FromCp1252;
using platform::PlaceTwips;

namespace {
// Help topic number the about box's Help button passes to platform::ShowHelp.
constexpr int kAboutHelp = 6500;

// Puts "\n" between lines but not after the last one, then converts the Cp1252 text to a QString.
// An empty vector gives an empty string, and {"", "A"} gives "\nA".
QString Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return FromCp1252(text);
}
}  // namespace

// --- frmAbout ------------------------------------------------------------------

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About PLOTWARD");
  setModal(true);
  resize(platform::TwipsToPxX(9000), platform::TwipsToPxY(4500));
  picAbout = new QLabel(this);
  picAbout->setObjectName("picAbout");
  picAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picAbout->setTextInteractionFlags(Qt::TextSelectableByMouse);
  picAbout->setAutoFillBackground(true);
  // The label covers the dialog above the two buttons, which sit at 3840 twips down.
  PlaceTwips(picAbout, 120, 120, 8760, 3480);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 2520, 3840, 1215, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 5040, 3840, 1215, 375);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  // Runs last because it writes into picAbout, which must already exist.
  Form_Load();
}

// Lines in order: a blank line, program and database revision levels, the cemetery file, work and
// picture directories, another blank line, then computer name and platform. The user data folder
// line is added only when start-up's DevMode is not zero.
std::vector<std::string> frmAbout::StatusLines() {
  const core::StartUpState& s = core::StartUpValues();
  const std::string revision = kProgramRevision;
  std::vector<std::string> lines;
  lines.emplace_back();
  lines.push_back("Program Revision Level: " + revision);
  lines.push_back("Data base revision level: " + std::to_string(core::DatabaseFile().DbRevision));
  lines.push_back("Current cemetery file: " + s.DataBasePath);
  lines.push_back("Current work file directory: " + s.WorkDir);
  lines.push_back("Picture directory: " + core::Options().PicDir);
  lines.emplace_back();
  // As start-up took it: upper-cased.
  lines.push_back("Computer name: " +
                  (s.ComputerName.empty() ? platform::UpperCase(platform::ComputerName()) : s.ComputerName));
  lines.push_back("OS Platform: " + platform::PlatformName());
  // Where a developer finds the program's own files.
  if (s.DevMode != 0) lines.push_back("User data folder: " + platform::UserDataDir());
  return lines;
}

void frmAbout::Form_Load() {
  SetFormColors(this);
  // Applied after SetFormColors, so white is the last back colour set on the pane.
  platform::SetBackColor(picAbout, 0x00FFFFFF);
  picAbout->setText(Lines(StatusLines()));
}

void frmAbout::cmdOK_Click() { accept(); }
void frmAbout::cmdHelp_Click() { platform::ShowHelp(kAboutHelp); }
void frmAbout::Form_Unload() { platform::CloseHelp(); }

// Accept, reject, Escape and the close button all end in done, so each of them passes through
// Form_Unload and closes any help opened from the Help button.
void frmAbout::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

// --- frmAboutPWard ----------------------------------------------------------------

frmAboutPWard::frmAboutPWard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmAboutPWard");
  setModal(true);
  setFixedSize(platform::TwipsToPxX(5730), platform::TwipsToPxY(3570));
  picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  // Shows the application's window icon at 32x32 pixels. When no window icon is set, its pixmap is
  // null and the style's standard information icon is used instead.
  picIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32).isNull()
                         ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                         : QApplication::windowIcon().pixmap(32, 32));
  PlaceTwips(picIcon, 240, 240, 540, 540);
  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  PlaceTwips(lblTitle, 1050, 240, 3885, 480);
  QFont big = lblTitle->font();
  // The title font is the label's own font, enlarged by half and made bold.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  lblTitle->setFont(big);
  lblVersion = new QLabel(this);
  lblVersion->setObjectName("lblVersion");
  PlaceTwips(lblVersion, 1050, 780, 3885, 225);
  lblDescription = new QLabel(this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);
  lblDescription->setText(
      "App Description:    This program is used to design and maintain wall charts of cemeteries.   Ii also "
      "maintains the information about grave owners and residents");
  PlaceTwips(lblDescription, 1050, 1125, 4485, 1170);
  lblDisclaimer = new QLabel("Warnings: .......   None", this);
  lblDisclaimer->setObjectName("lblDisclaimer");
  PlaceTwips(lblDisclaimer, 255, 2625, 3870, 825);
  // Two 15-twip-high lines, one directly below the other, white over grey, which together draw an
  // etched separator above the buttons.
  for (int i = 0; i < 2; ++i) {
    Line1[i] = new QFrame(this);
    Line1[i]->setObjectName(QString("Line1_%1").arg(i));
    Line1[i]->setFrameShape(QFrame::HLine);
    platform::SetBackColor(Line1[i], i == 0 ? 0x00FFFFFF : 0x00808080);
    PlaceTwips(Line1[i], 105, 2430 + 15 * i, 5410, 15);
  }
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 4245, 2625, 1260, 345);
  cmdSysInfo = new QPushButton("&System Info...", this);
  cmdSysInfo->setObjectName("cmdSysInfo");
  PlaceTwips(cmdSysInfo, 4260, 3075, 1245, 345);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
  Form_Load();
}

void frmAboutPWard::Form_Load() {
  SetFormColors(this);
  setWindowTitle(QString("About ") + platform::kAppTitle);
  lblTitle->setText(platform::kAppTitle);
  lblVersion->setText(QString("Revision ") + kProgramRevision);
}

void frmAboutPWard::cmdOK_Click() { accept(); }
void frmAboutPWard::cmdSysInfo_Click() { StartSysInfo(); }
void frmAboutPWard::Form_Unload() { platform::CloseHelp(); }

// Runs the system information box modally with this dialog as its parent and returns once it
// closes.
void frmAboutPWard::StartSysInfo() {
  dlgSysInfo info(this);
  info.exec();
}

// As in frmAbout, every close passes through Form_Unload before the dialog ends.
void frmAboutPWard::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

// --- dlgSysInfo -------------------------------------------------------------------

dlgSysInfo::dlgSysInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("dlgSysInfo");
  setWindowTitle("System Information");
  setModal(true);
  resize(platform::TwipsToPxX(7200), platform::TwipsToPxY(4800));
  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName("txtInfo");
  txtInfo->setReadOnly(true);
  PlaceTwips(txtInfo, 120, 120, 6960, 3960);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 3000, 4260, 1215, 375);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  SetFormColors(this);
  // The text is filled once at construction and is not refreshed while the box is open.
  txtInfo->setPlainText(Lines(InfoLines()));
}

// Collects the operating system, kernel, CPU architecture, computer name and Qt version. It then
// adds one line per screen and, where /proc/meminfo can be read, the memory lines.
std::vector<std::string> dlgSysInfo::InfoLines() {
  auto s = [](const QString& q) { return platform::ToCp1252(q); };
  std::vector<std::string> lines = {
      "Operating system: " + s(QSysInfo::prettyProductName()),
      "Kernel: " + s(QSysInfo::kernelType() + " " + QSysInfo::kernelVersion()),
      "Processor: " + s(QSysInfo::currentCpuArchitecture()),
      "Computer name: " + platform::ComputerName(),
      "Qt version: " + std::string(qVersion())};
  int n = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    // Screens are numbered from 1. The dpi is rounded to the nearest whole number by adding 0.5
    // before truncating, so 95.6 becomes 96.
    lines.push_back("Screen " + std::to_string(++n) + ": " + std::to_string(g.width()) + " x " +
                    std::to_string(g.height()) + " pixels, " +
                    std::to_string(static_cast<int>(screen->logicalDotsPerInch() + 0.5)) + " dpi");
  }
  QFile meminfo("/proc/meminfo");
  // Where the file cannot be opened, no memory lines are added.
  if (meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
    // Reads at most 64 lines and keeps only MemTotal and MemAvailable. simplified collapses runs
    // of spaces, so "MemTotal:     16000 kB" becomes "Memory MemTotal: 16000 kB".
    for (int i = 0; i < 64 && !meminfo.atEnd(); ++i) {
      const QString line = QString::fromLatin1(meminfo.readLine()).trimmed();
      if (line.startsWith("MemTotal:") || line.startsWith("MemAvailable:"))
        lines.push_back("Memory " + s(line.simplified()));
    }
  }
  return lines;
}

// Blocks until the dialog closes; the dialog is destroyed when the function returns.
void ShowAbout(QWidget* parent) {
  frmAbout about(parent);
  about.exec();
}

void ShowAboutSystem(QWidget* parent) {
  frmAboutPWard about(parent);
  about.exec();
}
