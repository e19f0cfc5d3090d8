/*
 * Runs the restore dialog for one RestoreMode over one folder. The caller builds it, calls
 * ListEntries, which fills the list or returns false, and then shows it. OK or a double-click asks
 * settings::PlanRestore about the chosen entry and either unzips the archive or restores it. The
 * result goes back through settings::BackupHandOver().RestoreName: it holds the chosen entry
 * during the work and is cleared on every path that leaves nothing to load, unzip included. busy_
 * makes OK, Cancel and the close box do nothing while the work yields to the event loop.
 */
#include "settings/frmrestore.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "settings/backup_yield.h"
#include "settings/logic/backup.h"
#include "settings/logic/backup_record.h"
#include "settings/logic/backup_state.h"
#include "windowkit/notices.h"

using platform::PlaceTwips;
namespace pf = platform::files;

namespace {
// Help context number handed to platform::ShowHelp by cmdHelp_Click.
constexpr int kRestoreHelp = 5140;
constexpr double kFormWidth = 5400, kFormHeight = 4200;
}  // namespace

// mode_ is fixed for the window's life; folder_ may be replaced by the folder the listing reports.
frmRestore::frmRestore(settings::RestoreMode mode, const std::string& folder, QWidget* parent)
    : platform::UnloadOnceDialog(parent), mode_(mode), folder_(folder) {
  setObjectName("frmRestore");
  setModal(true);
  lblSelect = new QLabel("Select file and hit OK", this);
  lblSelect->setObjectName("lblSelect");
  PlaceTwips(lblSelect, 240, 120, 4920, 315);
  lstFiles = new QListWidget(this);
  lstFiles->setObjectName("lstFiles");
  PlaceTwips(lstFiles, 240, 480, 3360, 2760);
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  PlaceTwips(cmdOK, 3840, 480, 1215, 375);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  PlaceTwips(cmdCancel, 3840, 1000, 1215, 375);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  PlaceTwips(cmdHelp, 3840, 1520, 1215, 375);
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  // Plain text, so a progress line containing markup characters is shown as written.
  lblProgress->setTextFormat(Qt::PlainText);
  PlaceTwips(lblProgress, 240, 3360, 4920, 315);
  setFixedSize(platform::TwipsToPxX(kFormWidth), platform::TwipsToPxY(kFormHeight));
  connect(cmdOK, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  // A double-click on an entry acts as OK.
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { CMDok_Click(); });
  Form_Load();
}

void frmRestore::Form_Load() {
  SetFormColors(this);
  const std::string& name = core::Options().CemeteryName;
  setWindowTitle(platform::FromCp1252(name + (mode_ == settings::RestoreMode::Unzip ? " Unzip" : " Restore")));
  platform::CenterOnWorkArea(this);
}

bool frmRestore::ListEntries() {
  settings::BackupHandOverState& h = settings::BackupHandOver();
  lblSelect->setText(platform::FromCp1252(settings::SelectLabel(mode_)));
  lblProgress->clear();
  // RestoreName holds "Retry" while listing; it is cleared on failure and replaced by the first
  // entry on success.
  h.RestoreName = "Retry";
  for (;;) {
    // The backups are listed again on every Retry, so a folder that becomes readable in the
    // meantime is picked up.
    const settings::BackupListing l = settings::ListBackups(mode_, folder_, core::DatabaseFile().DataBaseName);
    if (l.error) {
      if (platform::MsgBox(settings::AccessErrorText(l.error, l.reason), platform::MsgButtons::RetryCancel) ==
          platform::MsgResult::Retry)
        continue;
      h.RestoreName.clear();
      return false;
    }
    // What a backup that did not finish left is named before the list (and
    // before the box that says no backup is there): never hidden.
    if (const std::string left = settings::UnfinishedBackupsText(l); !left.empty()) platform::MsgBox(left);
    if (l.entries.empty()) {
      platform::MsgBox("!!! NO BACKUP FILE PRESENT ON DRIVE !!!");
      h.RestoreName.clear();
      return false;
    }
    // The chosen folder may be a backup folder itself: its entry stands in its parent.
    folder_ = l.folder;
    lstFiles->clear();
    for (const std::string& e : l.entries) lstFiles->addItem(platform::FromCp1252(e));
    // The row selected is the one the listing chose, which need not be the first entry.
    lstFiles->setCurrentRow(l.selected);
    // RestoreName holds the first entry until OK replaces it with the chosen one.
    h.RestoreName = l.entries.front();
    lstFiles->setFocus();
    return true;
  }
}

void frmRestore::SetBusy(bool busy) {
  busy_ = busy;
  // Disabling the whole window keeps clicks and keys out while the yield callbacks run the event
  // loop.
  setEnabled(!busy);
}

void frmRestore::CMDok_Click() {
  // Stops a second OK, such as a double-click, while work runs, and does nothing when no entry is
  // selected.
  if (busy_ || !lstFiles->currentItem()) return;
  settings::BackupHandOverState& h = settings::BackupHandOver();
  const std::string entry = platform::ToCp1252(lstFiles->currentItem()->text());
  h.RestoreName = entry;
  const settings::RestorePlan plan = settings::PlanRestore(mode_, folder_, entry);
  if (!plan.problem.empty()) {
    platform::MsgBox(plan.problem);
    h.RestoreName.clear();
    // The base reject is called directly because the override goes through cmdCancel_Click;
    // RestoreName has already been cleared.
    QDialog::reject();
    return;
  }
  if (mode_ == settings::RestoreMode::Unzip)
    Unzip(plan);
  else
    Restore(entry, plan);
}

void frmRestore::Unzip(const settings::RestorePlan& plan) {
  std::string archive = plan.archive;
  std::string folder = plan.unzipFolder;
  platform::zip::ZipWatch watch;
  settings::BackupYield yield;
  // The fraction from 0 to 1 is shown as a whole percent, truncated, so 0.375 shows "37 %".
  watch.progress = [this, &yield](double fraction) {
    lblProgress->setText(QString("Unzipping: %1 %").arg(int(fraction * 100)));
    yield();
  };
  SetBusy(true);
  // A backup folder unzipped over takes with it what its record proves a
  // backup wrote; the clerk's files in it stay, and are named.
  watch.written = settings::BackupRecordProof([&yield] { yield(); });
  const platform::zip::ZipOutcome o = platform::zip::ZipUnzip("UNZIP", archive, folder, watch);
  SetBusy(false);
  // A failure has said so, and the folder is as it was.
  if (o.ok())
    platform::MsgBox(settings::UnzipCompleteText(o.entries, o.jpgs, o.replaced) +
                     (o.leftovers > 0 ? "\r\n\r\n" + settings::UnfinishedLine("unzip into this folder") : "") +
                     settings::KeptFoldersText(o.kept));
  settings::BackupHandOver().RestoreName.clear();  // nothing to load
  accept();
}

void frmRestore::Restore(const std::string& entry, const settings::RestorePlan& plan) {
  settings::BackupHandOverState& h = settings::BackupHandOver();
  const core::StartUpState& s = core::StartUpValues();
  settings::RestoreJob job;
  job.plan = plan;
  // Beside the open database, as a new database goes.
  job.databaseFolder = s.DataBasePath.empty() ? pf::AbsolutePath(".") : pf::ParentDir(s.DataBasePath);
  job.picsRoot = s.PicsRoot;
  // Asks only when the entry does not match the open database's name under this mode.
  if (settings::NameDiffers(mode_, entry, core::DatabaseFile().DataBaseName)) {
    // Another database's backup: the program switches to it, so the
    // question names the file written and the one open now.
    const std::string target = settings::RestoreTarget(plan, job.databaseFolder);
    // The second argument tells the warning whether the target file already exists.
    if (platform::MsgBox(settings::NameWarningText(target, pf::KindAt(target) != pf::EntryKind::None, s.DataBasePath),
                         platform::MsgButtons::OKCancel) == platform::MsgResult::Cancel) {
      h.RestoreName.clear();
      QDialog::reject();
      return;
    }
  }
  // The hook from SetBeforeRestore; it may be empty.
  job.beforeChange = beforeRestore_;
  settings::BackupYield yield;
  SetBusy(true);
  // The first callback shows progress as step i of n and yields; the second only yields.
  const settings::RestoreResult r = settings::RunRestore(job, [this, &yield](std::int32_t i, std::int32_t n) {
    lblProgress->setText(platform::FromCp1252(settings::ProgressText(i, n)));
    yield();
  }, [&yield] { yield(); });
  SetBusy(false);
  if (!r.complete) {
    // A stopped restore shows no failure text here; both kinds of failure clear RestoreName and
    // close as cancelled.
    if (!r.stopped) platform::MsgBox(settings::RestoreFailedText(r));
    h.RestoreName.clear();
    QDialog::reject();
    return;
  }
  // RestoreName still holds the chosen entry, which tells the caller a database was restored.
  platform::MsgBox(settings::RestoreCompleteText(r));
  accept();
}

void frmRestore::cmdCancel_Click() {
  // Ignored while busy, so Escape cannot close the window in the middle of the work.
  if (busy_) return;
  settings::BackupHandOver().RestoreName.clear();
  QDialog::reject();
}

// Escape and the close box come here, so they honour busy_ and clear RestoreName too.
void frmRestore::reject() { cmdCancel_Click(); }

void frmRestore::closeEvent(QCloseEvent* e) {
  if (busy_) {
    // Ignoring the event keeps the window open until the work ends.
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmRestore::cmdHelp_Click() {
  platform::ShowHelp(core::StartUpValues().HelpFile, kRestoreHelp);
}

void frmRestore::Form_Unload() { platform::CloseHelp(); }
