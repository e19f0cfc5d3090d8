/*
 * A modal dialog in which the user names a backup folder; OK copies the database and pictures
 * there through settings::RunBackup. For styles other than Old, a completed backup switches the
 * dialog into zip mode, and the next OK packs the backup into an archive instead. While either
 * step runs, SetBusy disables the inputs and the progress callbacks update lblProgress and yield.
 * In zip mode, Cancel only sets cancelRequested_, which the zip polls. result_ carries the
 * backup's layout from the first step to the zip step.
 */
#include "settings/frmbackup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "settings/backup_yield.h"
#include "settings/logic/backup_state.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::PlaceTwips;
namespace pf = platform::files;

namespace {

// kBackupHelp is the help context id passed to ShowHelp; the form size is in twips and is
// converted to pixels for setFixedSize.
constexpr int kBackupHelp = 5140;
constexpr double kFormWidth = 6600, kFormHeight = 3600;

std::string Instructions() {
  return platform::CrLines({"            --- SPECIFY BACKUP FOLDER ---", "",
                            "If your desired folder is not the one shown then change it in",
                            "the text box below (or hit Browse...)", "and hit the OK button."});
}

// A label breaks its lines at line feeds; the texts join them with CR.
QString LabelText(const std::string& text) {
  // CRLF pairs are replaced before lone CRs: "a\r\nb" becomes "a\nb", while the reverse order
  // would give "a\n\nb".
  QString s = platform::FromCp1252(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

}  // namespace

frmBackup::frmBackup(settings::BackupStyle style, const std::string& database, QWidget* parent)
    : platform::UnloadOnceDialog(parent), style_(style), database_(database) {
  setObjectName("frmBackup");
  setWindowTitle("BackUp");
  setModal(true);
  lblSelDrive = new QLabel(this);
  lblSelDrive->setObjectName("lblSelDrive");
  lblSelDrive->setTextFormat(Qt::PlainText);
  PlaceTwips(lblSelDrive, 240, 120, 6120, 1320);
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  lblProgress->setTextFormat(Qt::PlainText);
  PlaceTwips(lblProgress, 240, 1500, 6120, 300);
  Label1 = new QLabel(" Folder", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PlaceTwips(Label1, 120, 1980, 840, 315);
  txtDrive = new QLineEdit(this);
  txtDrive->setObjectName("txtDrive");
  PlaceTwips(txtDrive, 1020, 1980, 4080, 315);
  windowkit::SelectAllOnFocus(txtDrive);
  cmdBrowse = new QPushButton("Browse...", this);
  cmdBrowse->setObjectName("cmdBrowse");
  PlaceTwips(cmdBrowse, 5160, 1960, 1200, 360);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  PlaceTwips(OKButton, 600, 2760, 1215, 375);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  PlaceTwips(CancelButton, 2640, 2760, 1215, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 4680, 2760, 1215, 375);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  // Form_Load runs last, once every widget exists, because it colours and centres the whole form.
  Form_Load();
}

void frmBackup::Form_Load() {
  SetFormColors(this);
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Backup"));
  platform::CenterOnWorkArea(this);
}

void frmBackup::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Once per showing: a return from a message box would put the folder and
  // the instructions back over the zip offer.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmBackup::Form_Activate() {
  // Refills the folder from settings::StartFolder and clears any progress text left from earlier.
  txtDrive->setText(platform::FromCp1252(settings::StartFolder()));
  lblProgress->clear();
  lblSelDrive->setText(LabelText(Instructions()));
  txtDrive->setFocus();
  txtDrive->selectAll();
}

void frmBackup::SetBusy(bool busy) {
  busy_ = busy;
  // Cancel stays enabled while busy only in zip mode, since only the zip reads cancelRequested_.
  for (QWidget* w : std::initializer_list<QWidget*>{txtDrive, cmdBrowse, OKButton, cmdHelp}) w->setEnabled(!busy);
  // Only the zip can be stopped half-way.
  CancelButton->setEnabled(!busy || zipMode_);
}

void frmBackup::OKButton_Click() {
  // A click that arrives while a step is running does nothing.
  if (busy_) return;
  if (zipMode_)
    RunZipStep();
  else
    RunBackupStep();
}

void frmBackup::RunBackupStep() {
  const std::string typed = platform::Trim(platform::ToCp1252(txtDrive->text()));
  if (typed.empty()) {
    platform::MsgBox(" !!! NO BACKUP FOLDER SPECIFIED !!!");
    return;
  }
  // The typed text is made absolute before checking; CheckBackupFolder returns an empty string
  // when the folder is acceptable, otherwise the message to show.
  const std::string folder = pf::AbsolutePath(typed);
  if (const std::string refusal = settings::CheckBackupFolder(folder); !refusal.empty()) {
    platform::MsgBox(refusal);
    return;
  }
  // The folder is handed over before the run starts, so it is recorded even if the backup later
  // fails.
  settings::BackupHandOver().LastFolder = folder;
  settings::BackupJob job;
  job.style = style_;
  job.folder = folder;
  job.dataBaseName = core::DatabaseFile().DataBaseName;
  job.database = database_;
  job.picDir = core::Options().PicDir;
  settings::BackupHooks hooks;
  settings::BackupYield yield;
  // Each progress report shows the text for item i of n and then yields.
  hooks.progress = [this, &yield](std::int32_t i, std::int32_t n) {
    lblProgress->setText(platform::FromCp1252(settings::ProgressText(i, n)));
    yield();
  };
  hooks.working = [&yield] { yield(); };
  // Returns true only when the user picks Retry in the message box; Cancel gives false.
  hooks.retryDatabaseCopy = [](int error, const std::string& reason) {
    return platform::MsgBox(settings::DatabaseCopyRetryText(error, reason), platform::MsgButtons::RetryCancel) ==
           platform::MsgResult::Retry;
  };
  SetBusy(true);
  // result_ is a member, not a local, because RunZipStep later reads its layout.
  result_ = settings::RunBackup(job, hooks);
  SetBusy(false);
  // An incomplete backup is reported and the dialog still closes as accepted, with no zip offer.
  if (!result_.complete) {
    platform::MsgBox(settings::BackupNotCompleteText(result_));
    accept();
    return;
  }
  platform::MsgBox(settings::BackupCompleteText(result_, style_));
  // The Old style ends here; only the other styles go on to offer the zip.
  if (style_ == settings::BackupStyle::Old) {
    accept();
    return;
  }
  // From now on OKButton_Click sends clicks to RunZipStep.
  zipMode_ = true;
  OKButton->setText("ZIP");
  platform::DoEvents();
  lblSelDrive->setText(
      LabelText("            --- ZIP ALERT ---\r\rIf you want to zip the backup folder hit the ZIP button"));
  platform::MsgBox("If you want to zip the folder into a zip file, hit the ZIP button\r\nafter you ok this message");
}

void frmBackup::RunZipStep() {
  std::string source = result_.layout.pictureFolder;
  std::string archive = result_.layout.archive;
  platform::zip::ZipWatch watch;
  settings::BackupYield yield;
  watch.progress = [this, &yield](double fraction) {
    lblProgress->setText(QString("Zipping: %1 %").arg(int(fraction * 100)));
    yield();
  };
  // The zip polls this flag; it is cleared just before starting, so a Cancel from an earlier run
  // cannot stop this one.
  watch.cancelled = [this] { return cancelRequested_; };
  cancelRequested_ = false;
  SetBusy(true);
  const platform::zip::ZipOutcome o = platform::zip::ZipUnzip("ZIPFOLDER", source, archive, watch);
  SetBusy(false);
  lblProgress->clear();
  // A failure has said so already.
  if (o.ok())
    platform::MsgBox(settings::ZipCompleteText(archive, o.entries, o.links, o.leftovers, o.kept));
  else if (o.status == platform::zip::ZipStatus::Cancelled)
    platform::MsgBox("Zip cancelled. No zip file was written; an older one is as it was.");
  // The dialog closes after every zip outcome, including failure and cancel.
  accept();
}

void frmBackup::cmdBrowse_Click() {
  const std::string start = platform::Trim(platform::ToCp1252(txtDrive->text()));
  // Browsing starts at the typed folder, or at StartFolder when the box is blank; if no folder is
  // chosen, the box keeps its text.
  if (const std::optional<std::string> chosen =
          platform::Prompts().Folder("Backup folder", start.empty() ? settings::StartFolder() : start))
    txtDrive->setText(platform::FromCp1252(*chosen));
}

void frmBackup::CancelButton_Click() {
  // While work runs, Cancel only requests a stop and leaves the dialog open.
  if (busy_) {
    cancelRequested_ = true;
    return;
  }
  QDialog::reject();
}

// Escape and the close box go through the same busy check as the Cancel button.
void frmBackup::reject() { CancelButton_Click(); }

void frmBackup::closeEvent(QCloseEvent* e) {
  if (busy_) {
    // The window cannot be closed while a step is running.
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmBackup::cmdHelp_Click() {
  platform::ShowHelp(core::StartUpValues().HelpFile, kBackupHelp);
}
// Closes any help window opened from this dialog.
void frmBackup::Form_Unload() { platform::CloseHelp(); }
