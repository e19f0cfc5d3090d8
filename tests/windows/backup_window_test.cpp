// The backup, zip, unzip and restore commands of the main window, driven
// through their windows as a user would.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/recordedits_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/stagefolder.h"
#include "platform/text.h"
#include "sample_window_fixture.h"
#include "support/listing.h"
#include "settings/frmbackup.h"
#include "settings/frmrestore.h"
#include "settings/logic/backup.h"
#include "settings/logic/restore.h"
#include "web/frmbldcemhtms.h"
#include "web/web_commands.h"

namespace window_test {
namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class BackupWindows : public OpenedSampleTest {
 protected:
  template <class D>
  void OnDialog(std::function<void(D&)> work) {
    QTimer::singleShot(0, [work] {
      auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      work(*d);
      if (d->isVisible()) d->close();
    });
  }
  static std::string FirstLastName() {
    core::TablesState& t = core::Tables();
    return t.GrvGrid->Text(core::kFirstRecordRow, t.GrvCols.Last);
  }
  static void SetFirstLastName(const std::string& name) {
    core::TablesState& t = core::Tables();
    t.GrvGrid->SetText(core::kFirstRecordRow, t.GrvCols.Last, name);
  }
  static void Edit(const std::string& name) {
    SetFirstLastName(name);
    core::MarkTableChanged(*core::Tables().GrvGrid);
  }
  // "&BackUp Database" from the main window's menu into folder, its OK
  // pressed presses times (a second OK zips what the first backed up).
  void BackUpFromTheMenu(const std::string& folder, int presses = 1) {
    OnDialog<frmBackup>([folder, presses](frmBackup& w) {
      w.txtDrive->setText(platform::FromCp1252(folder));
      for (int i = 0; i < presses; ++i) w.OKButton->click();
    });
    window->findChild<QAction*>("mnuDataBaseBackUp")->trigger();
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    (void)pf::ReadAll(path, bytes);
    return bytes;
  }
};

TEST_F(BackupWindows, BackupZipUnzipElsewhereAndRestoreFromThereBringTheEditBack) {
  const std::string picDir = core::Options().PicDir;
  ASSERT_EQ(pf::AtomicReplace(picDir + "/LOT1(1).jpg", "picture one"), 0);
  ASSERT_EQ(pf::AtomicReplace(picDir + "/notes.txt", "notes"), 0);
  const std::string drive = root + "/drive", elsewhere = root + "/elsewhere";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  ASSERT_EQ(pf::MakeDir(elsewhere), 0);
  Edit("BACKEDUP");

  prompts->ExpectMessage("---  BACKUP COMPLETE ---\r\rBackup folder is: " + drive + "/hill-bkup\r\n\r\n2 pictures",
                         MsgResult::OK);
  prompts->ExpectMessage("If you want to zip the folder into a zip file", MsgResult::OK);
  prompts->ExpectMessage("--- ZIP COMPLETE ---", MsgResult::OK);
  OnDialog<frmBackup>([&](frmBackup& w) {
    w.txtDrive->setText(platform::FromCp1252(drive));
    w.OKButton->click();
    EXPECT_EQ(w.OKButton->text(), "ZIP");
    EXPECT_NE(w.lblSelDrive->text().indexOf("ZIP ALERT"), -1);
    w.OKButton->click();
  });
  window->findChild<QAction*>("mnuDataBaseBackUp")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Read(drive + "/hill-bkup/hill.cbu"), Read(core::StartUpValues().DataBasePath));
  ASSERT_TRUE(pf::IsFile(drive + "/hill-bkup.zip"));

  ASSERT_EQ(pf::CopyFile(drive + "/hill-bkup.zip", elsewhere + "/hill-bkup.zip"), 0);
  prompts->Expect(PromptKind::Folder, "restore", elsewhere);
  prompts->ExpectMessage("Unzip complete\r\n3 files were unzipped (1 .JPG pictures)", MsgResult::OK);
  OnDialog<frmRestore>([](frmRestore& w) {
    EXPECT_EQ(w.lstFiles->currentItem()->text(), "hill-bkup.zip");
    w.cmdOK->click();
  });
  window->findChild<QAction*>("mnuUnZipBkup")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Read(elsewhere + "/hill-bkup/hill.cbu"), Read(drive + "/hill-bkup/hill.cbu"));

  Edit("LATER");
  const std::string later = FirstLastName();
  prompts->Expect(PromptKind::Folder, "restore", elsewhere);
  prompts->ExpectMessage("--- DATABASE RESTORE COMPLETE ---\r\n\r\n1 pictures were restored", MsgResult::OK);
  ExpectFontNotice(prompts);
  OnDialog<frmRestore>([](frmRestore& w) {
    EXPECT_EQ(w.lstFiles->currentItem()->text(), "hill-bkup");
    w.cmdOK->click();
  });
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(FirstLastName(), "BACKEDUP");
  EXPECT_EQ(Read(core::StartUpValues().DataBasePath), Read(elsewhere + "/hill-bkup/hill.cbu"));
  EXPECT_TRUE(pf::IsFile(core::StartUpValues().DataBasePath + "..kept1"));
  EXPECT_EQ(Read(picDir + "/notes.txt"), "notes");
  EXPECT_EQ(core::RecordEdits().UndoSlot.Action, "");
}

// The clerk's own list in the backup folder is not the previous backup's:
// the next backup carries it into the new folder, and its box says so.
// Copy A restores the database copy B has open, where no lock keeps them
// apart (here both are this process, as copies that could not take one
// would be): B's next save never writes what it loaded over the restored
// file, so the database and its picture folder stay one pair, and B is told.
TEST_F(BackupWindows, ARestoreByOneCopyThenASaveByAnotherLeavesOnePairAndTells) {
  const std::string path = core::StartUpValues().DataBasePath;
  const std::string picDir = core::Options().PicDir;
  ASSERT_EQ(pf::AtomicReplace(picDir + "/L101.jpg", "backed up"), 0);
  Edit("BACKEDUP");
  core::SaveIfChanged();
  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  const settings::BackupResult b = settings::RunBackup({settings::BackupStyle::New, drive, "hill", path, picDir});
  ASSERT_TRUE(b.complete) << b.reason;
  Edit("AFTER THE BACKUP");
  core::SaveIfChanged();
  ASSERT_EQ(pf::AtomicReplace(picDir + "/L101.jpg", "taken after"), 0);

  settings::RestoreJob job;
  job.plan = settings::PlanRestore(settings::RestoreMode::New, drive, "hill-bkup");
  job.databaseFolder = pf::ParentDir(path);
  job.picsRoot = core::StartUpValues().PicsRoot;
  const settings::RestoreResult r = settings::RunRestore(job);
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  const std::string restored = Read(path);
  ASSERT_EQ(Read(picDir + "/L101.jpg"), "backed up");

  // B, which loaded before the restore, goes on and saves.
  Edit("B AFTER THE RESTORE");
  prompts->ExpectMessage("DATABASE NOT SAVED", MsgResult::No);
  core::SaveIfChanged();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(Read(path) == restored);
  EXPECT_EQ(Read(picDir + "/L101.jpg"), "backed up");
  EXPECT_TRUE(core::DatabaseFile().SavePending);
}

TEST_F(BackupWindows, TheClerksFileInTheBackupFolderIsCarriedAndNamed) {
  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  auto backup = [&](const std::string& says) {
    prompts->ExpectMessage(says, MsgResult::OK);
    prompts->ExpectMessage("If you want to zip the folder into a zip file", MsgResult::OK);
    BackUpFromTheMenu(drive);
    ASSERT_TRUE(prompts->AllAnswered());
  };
  backup("---  BACKUP COMPLETE ---");
  ASSERT_EQ(pf::AtomicReplace(drive + "/hill-bkup/my-list.txt", "the clerk's list"), 0);
  backup("were not written by a backup, and were moved into the new one: my-list.txt");
  EXPECT_EQ(Read(drive + "/hill-bkup/my-list.txt"), "the clerk's list");
  EXPECT_EQ(Read(drive + "/hill-bkup/hill.cbu"), Read(core::StartUpValues().DataBasePath));
}

// A zip and an unzip stopped half-way left their hidden stages beside the
// archive and the folder; the next zip and unzip remove them and say so in
// one line of their boxes.
TEST_F(BackupWindows, TheNextZipAndUnzipRemoveWhatStoppedOnesLeftAndSaySo) {
  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  int err = 0;
  const std::string zipStage = pf::MakeOwnStage(drive, "hill-bkup.zip", err);
  ASSERT_FALSE(zipStage.empty()) << err;
  ASSERT_EQ(pf::AtomicReplace(zipStage + "/hill-bkup.zip", "half an archive"), 0);
  // One that was whole when it stopped, the clerk's file put in since: it
  // stays as it is, and the box names it.
  auto keptStage = [&](const std::string& name) {
    const std::string stage = pf::MakeOwnStage(drive, name, err);
    EXPECT_FALSE(stage.empty()) << err;
    EXPECT_EQ(pf::AtomicReplace(stage + "/part", "written"), 0);
    EXPECT_EQ(pf::FlushFolder(stage), 0);
    EXPECT_EQ(pf::AtomicReplace(stage + "/mine.jpg", "the clerk's"), 0);
    return stage;
  };
  const std::string keptZip = keptStage("hill-bkup.zip");
  const std::string keptLine = " was left as it is: it holds files this program did not put there.";

  prompts->ExpectMessage("---  BACKUP COMPLETE ---", MsgResult::OK);
  prompts->ExpectMessage("If you want to zip the folder into a zip file", MsgResult::OK);
  prompts->ExpectMessage("The last zip of this folder did not finish; nothing was changed", MsgResult::OK);
  BackUpFromTheMenu(drive, 2);
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(test_support::Tree(drive).count(pf::FileName(zipStage)), 0u);
  EXPECT_NE(prompts->Transcript().back().text.find(keptZip + keptLine), std::string::npos)
      << prompts->Transcript().back().text;

  const std::string unzipStage = pf::MakeOwnStage(drive, "hill-bkup", err);
  ASSERT_FALSE(unzipStage.empty()) << err;
  ASSERT_EQ(pf::AtomicReplace(unzipStage + "/hill.cbu", "half a copy"), 0);
  const std::string keptUnzip = keptStage("hill-bkup");
  // An unzip leaves the open database as it is, and the windows showing it.
  web::OpenWebBuilder(window.get());
  prompts->Expect(PromptKind::Folder, "restore", drive);
  prompts->ExpectMessage("The last unzip into this folder did not finish; nothing was changed", MsgResult::OK);
  OnDialog<frmRestore>([](frmRestore& w) {
    EXPECT_EQ(w.lstFiles->currentItem()->text(), "hill-bkup.zip");
    w.cmdOK->click();
  });
  window->findChild<QAction*>("mnuUnZipBkup")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(web::WebBuilderWindow() && web::WebBuilderWindow()->isVisible());
  EXPECT_NE(prompts->Transcript().back().text.find(keptUnzip + keptLine), std::string::npos)
      << prompts->Transcript().back().text;
  for (const std::string& kept : {keptZip, keptUnzip})
    EXPECT_EQ(Read(kept + "/mine.jpg"), "the clerk's");
  for (const auto& [path, bytes] : test_support::Tree(drive))
    if (path.rfind(pf::FileName(keptZip), 0) != 0 && path.rfind(pf::FileName(keptUnzip), 0) != 0)
      EXPECT_NE(path[0], '.') << path;
}

TEST_F(BackupWindows, CancelAndTheCloseBoxRestoreNothingAndLoadNothing) {
  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  ASSERT_EQ(pf::MakeDir(drive + "/hill-bkup"), 0);
  ASSERT_EQ(pf::CopyFile(core::StartUpValues().DataBasePath, drive + "/hill-bkup/hill.cbu"), 0);
  Edit("UNSAVED");
  const std::string before = Read(core::StartUpValues().DataBasePath);
  for (bool closeBox : {false, true}) {
    prompts->Expect(PromptKind::Folder, "restore", drive);
    OnDialog<frmRestore>([closeBox](frmRestore& w) {
      if (closeBox)
        w.close();
      else
        w.cmdCancel->click();
    });
    window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(FirstLastName(), "UNSAVED");
    EXPECT_FALSE(pf::Exists(core::StartUpValues().DataBasePath + "..kept1"));
  }
  // The edit was saved before the window opened; nothing else changed.
  EXPECT_NE(Read(core::StartUpValues().DataBasePath), before);
  prompts->Expect(PromptKind::Folder, "restore", std::nullopt);
  prompts->ExpectMessage("!!! NO BACKUP FOLDER ENTERED !!!", MsgResult::OK);
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
}

// The backup folder itself may be chosen. An attempt refused or cancelled
// before the restore closes no window; another database's backup is named
// in the question, and the completion box says which database is open.
TEST_F(BackupWindows, TheBackupFolderItselfRestoresAndARefusedAttemptClosesNothing) {
  const std::string drive = root + "/drive", empty = root + "/empty";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  ASSERT_EQ(pf::MakeDir(empty), 0);
  ASSERT_EQ(pf::MakeDir(drive + "/ash-bkup"), 0);
  ASSERT_EQ(pf::CopyFile(core::StartUpValues().DataBasePath, drive + "/ash-bkup/ash.cbu"), 0);
  const std::string ash = pf::ParentDir(core::StartUpValues().DataBasePath) + "/ash.cmf";
  web::OpenWebBuilder(window.get());
  auto webOpen = [] { return web::WebBuilderWindow() && web::WebBuilderWindow()->isVisible(); };
  ASSERT_TRUE(webOpen());

  prompts->Expect(PromptKind::Folder, "restore", empty);
  prompts->ExpectMessage("!!! NO BACKUP FILE PRESENT ON DRIVE !!!", MsgResult::OK);
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(webOpen());

  // A backup found not usable once chosen and confirmed.
  ASSERT_EQ(pf::MakeDir(drive + "/bad-bkup"), 0);
  ASSERT_EQ(pf::AtomicReplace(drive + "/bad-bkup/bad.cbu", "not a database"), 0);
  prompts->Expect(PromptKind::Folder, "restore", drive + "/bad-bkup");
  prompts->ExpectMessage("RESTORE NAME NOT SAME AS CURRENT DATABASE", MsgResult::OK);
  prompts->ExpectMessage("!!!!!  BACKUP NOT USABLE !!!!!", MsgResult::OK);
  OnDialog<frmRestore>([](frmRestore& w) { w.cmdOK->click(); });
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(webOpen());

  for (const MsgResult answer : {MsgResult::Cancel, MsgResult::OK}) {
    prompts->Expect(PromptKind::Folder, "restore", drive + "/ash-bkup");
    prompts->ExpectMessage("The restore writes the database file: " + ash + "\r\nNo file of that name is there yet.",
                           answer);
    if (answer == MsgResult::OK) {
      prompts->ExpectMessage("Database now open: " + ash, MsgResult::OK);
      ExpectFontNotice(prompts);
    }
    OnDialog<frmRestore>([](frmRestore& w) {
      EXPECT_EQ(w.lstFiles->count(), 1);
      EXPECT_EQ(w.lstFiles->currentItem()->text(), "ash-bkup");
      w.cmdOK->click();
    });
    window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(webOpen(), answer == MsgResult::Cancel);
  }
  EXPECT_EQ(core::StartUpValues().DataBasePath, ash);
  EXPECT_EQ(core::DatabaseFile().DataBaseName, "ash");
}

// A drive whose only backup of the open database is the one a backup
// killed between its two renames set aside: the window names it before
// its list, lists it under its hidden name, and restores it.
TEST_F(BackupWindows, ABackupSetAsideByABackupThatDidNotFinishIsNamedListedAndRestored) {
  const std::string db = core::DatabaseFile().DataBaseName;
  const std::string path = core::StartUpValues().DataBasePath;
  const std::string drive = root + "/drive", entry = "." + db + "-bkup.plotward-replaced";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  ASSERT_EQ(pf::MakeDir(drive + "/" + entry), 0);
  ASSERT_EQ(pf::CopyFile(path, drive + "/" + entry + "/" + db + ".cbu"), 0);
  prompts->Expect(PromptKind::Folder, "restore", drive);
  prompts->ExpectMessage("--- BACKUPS THAT DID NOT FINISH ---", MsgResult::OK);
  prompts->ExpectMessage("Database now open: " + path, MsgResult::OK);
  ExpectFontNotice(prompts);
  OnDialog<frmRestore>([entry](frmRestore& w) {
    ASSERT_EQ(w.lstFiles->count(), 1);
    EXPECT_EQ(platform::ToCp1252(w.lstFiles->currentItem()->text()), entry);
    w.cmdOK->click();
  });
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(pf::IsFile(drive + "/" + entry + "/" + db + ".cbu"));
}

// A clerk's database named with ".." inside, as the clerk has it: opened,
// edited and saved (nothing left out), opened again from the file whose
// background is named after it, backed up through the backup window, and
// restored from that backup through the restore window, which brings the
// saved edit and the picture back.
TEST_F(BackupWindows, ADatabaseNamedWithTwoDotsRoundTripsThroughOpenSaveBackupAndRestore) {
  const std::string path = root + "/Old..Hill.cmf";
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", path), 0);
  core::StartUpValues().DataBasePath = path;
  ExpectFontNotice(prompts);
  OpenSample("");
  const std::string picDir = core::Options().PicDir;
  EXPECT_EQ(picDir, core::StartUpValues().PicsRoot + "/Old..Hill");
  ASSERT_EQ(pf::AtomicReplace(picDir + "/LOT1(1).jpg", "picture one"), 0);
  Edit("BACKEDUP");
  core::SaveIfChanged();
  ExpectFontNotice(prompts);
  OpenSample("");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(FirstLastName(), "BACKEDUP");
  EXPECT_TRUE(pf::IsFile(core::StartUpValues().WorkDir + "/OLD..HILL.JPG"));

  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  prompts->ExpectMessage("---  BACKUP COMPLETE ---\r\rBackup folder is: " + drive + "/Old..Hill-bkup\r\n\r\n1 pictures",
                         MsgResult::OK);
  prompts->ExpectMessage("If you want to zip the folder into a zip file", MsgResult::OK);
  BackUpFromTheMenu(drive);
  ASSERT_TRUE(prompts->AllAnswered());

  Edit("LATER");
  core::SaveIfChanged();
  ASSERT_EQ(pf::AtomicReplace(picDir + "/LOT1(1).jpg", "taken again"), 0);
  prompts->Expect(PromptKind::Folder, "restore", drive);
  prompts->ExpectMessage("--- DATABASE RESTORE COMPLETE ---\r\n\r\n1 pictures were restored", MsgResult::OK);
  ExpectFontNotice(prompts);
  OnDialog<frmRestore>([](frmRestore& w) {
    EXPECT_EQ(w.lstFiles->currentItem()->text(), "Old..Hill-bkup");
    w.cmdOK->click();
  });
  window->findChild<QAction*>("mnuDataBaseRestore")->trigger();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::StartUpValues().DataBasePath, path);
  EXPECT_EQ(FirstLastName(), "BACKEDUP");
  EXPECT_EQ(Read(picDir + "/LOT1(1).jpg"), "picture one");
  EXPECT_TRUE(pf::IsFile(path + "..kept1"));
}

}  // namespace
}  // namespace window_test
