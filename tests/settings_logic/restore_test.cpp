#include "settings/logic/restore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "backup_fixture.h"
#include "core/restorejournal.h"
#include "platform/stagefolder.h"
#include "settings/logic/backup.h"

namespace backup_test {
namespace {

using settings::RestoreMode;

class Restore : public BackupFixture {
 protected:
  std::string Drive() const { return root + "/drive"; }

  // A new-style backup of hill holding these files beside its ".cbu".
  void NewStyleBackup(const std::map<std::string, std::string>& files, const std::string& text) {
    const std::string folder = Drive() + "/hill-bkup";
    ASSERT_EQ(pf::MakeDir(folder), 0);
    MakePack(folder + "/hill.cbu", text);
    for (const auto& [name, bytes] : files) Write(folder + "/" + name, bytes);
  }

  settings::RestoreResult Run(RestoreMode mode, const std::string& entry) {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(mode, Drive(), entry);
    job.databaseFolder = root + "/db";
    job.picsRoot = root + "/PICS";
    return settings::RunRestore(job);
  }
};

TEST_F(Restore, ListsTheModesBackupsAndPreselectsTheOpenDatabasesWhereverItStands) {
  for (const char* d : {"ash-bkup", "HILL-bkup", "zoo-bkup", ".hill-bkup.a1B2c3", "PLOTWARDPICS"})
    ASSERT_EQ(pf::MakeDir(Drive() + "/" + d), 0);
  for (const char* f : {"ash.cbu", "hill.cbu", "hill-bkup.zip", "notes.txt"}) Write(Drive() + "/" + f, "x");

  const settings::BackupListing folders = settings::ListBackups(RestoreMode::New, Drive(), "hill");
  EXPECT_EQ(folders.entries, (std::vector<std::string>{"ash-bkup", "HILL-bkup", "zoo-bkup"}));
  EXPECT_EQ(folders.selected, 1);
  const settings::BackupListing files = settings::ListBackups(RestoreMode::Old, Drive(), "hill");
  EXPECT_EQ(files.entries, (std::vector<std::string>{"ash.cbu", "hill.cbu"}));
  EXPECT_EQ(files.selected, 1);
  const settings::BackupListing zips = settings::ListBackups(RestoreMode::Unzip, Drive(), "zoo");
  EXPECT_EQ(zips.entries, (std::vector<std::string>{"hill-bkup.zip"}));
  EXPECT_EQ(zips.selected, 0);
  EXPECT_TRUE(settings::NameDiffers(RestoreMode::Unzip, "hill-bkup.zip", "zoo"));
  EXPECT_FALSE(settings::NameDiffers(RestoreMode::New, "HILL-bkup", "hill"));

  const settings::BackupListing missing = settings::ListBackups(RestoreMode::New, root + "/no-drive", "hill");
  EXPECT_NE(missing.error, 0);
  EXPECT_TRUE(missing.entries.empty());
}

TEST_F(Restore, OntoTheOpenDatabaseKeepsTheReplacedFileAndPictureFolder) {
  Picture("old.jpg", "old picture");
  const std::string edited = Read(database);
  NewStyleBackup({{"a.JPG", "A"}, {"b.jpg", "B"}, {"c.png", "C"}, {"n.txt", "N"}}, "grave rows of the backup\r\n");
  const std::string cbu = Drive() + "/hill-bkup/hill.cbu";
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(database), Read(cbu));
  EXPECT_EQ(Read(database + ".bak"), edited);
  EXPECT_EQ(r.keptDatabase, database + ".bak");
  const auto pictures = Contents(picDir);
  EXPECT_EQ(pictures, (std::map<std::string, std::string>{{"a.JPG", "A"}, {"b.jpg", "B"}, {"c.png", "C"}, {"n.txt", "N"}}));
  EXPECT_EQ(Contents(root + "/PICS/hill.bak").at("old.jpg"), "old picture");
  EXPECT_EQ(r.pictures, 2);
  EXPECT_EQ(ModTime(picDir + "/a.JPG"), ModTime(Drive() + "/hill-bkup/a.JPG"));
  EXPECT_EQ(core::StartUpValues().DataBasePath, database);
  EXPECT_EQ(core::Options().PicSourceDir, picDir);
  const std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find("--- DATABASE RESTORE COMPLETE ---\r\n\r\n2 pictures were restored"), std::string::npos);
  EXPECT_NE(text.find(database + ".bak"), std::string::npos);
  // No stage or scratch folder is left.
  EXPECT_EQ(Contents(root + "/PICS").size(), 2u);
  EXPECT_EQ(Contents(root + "/work").size(), 1u);
}

TEST_F(Restore, OldStyleAndAnotherDatabasesBackupGoBesideTheOpenDatabaseUnderTheirOwnName) {
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS"), 0);
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS/ash"), 0);
  Write(Drive() + "/PLOTWARDPICS/ash/t.jpg", "T");
  MakePack(Drive() + "/ash.cbu", "ash rows\r\n");
  Picture("keep.jpg", "hill's own");
  const settings::RestoreResult r = Run(RestoreMode::Old, "ash.cbu");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(r.database, root + "/db/ash.cmf");
  EXPECT_EQ(Read(r.database), Read(Drive() + "/ash.cbu"));
  EXPECT_TRUE(r.keptDatabase.empty());
  EXPECT_EQ(Contents(root + "/PICS/ash").at("t.jpg"), "T");
  EXPECT_EQ(Read(picDir + "/keep.jpg"), "hill's own");
}

TEST_F(Restore, ABackupWithoutJpgPicturesLeavesThePictureFolderAsItIs) {
  Picture("old.jpg", "old");
  NewStyleBackup({{"c.png", "C"}}, "rows\r\n");
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.pictures, 0);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  EXPECT_EQ(settings::RestoreCompleteText(r).find("pictures were restored"), std::string::npos);
}

TEST_F(Restore, ABadOrMissingDatabaseCopyChangesNothing) {
  Picture("old.jpg", "old");
  NewStyleBackup({{"a.jpg", "A"}}, "rows\r\n");
  const std::string cbu = Drive() + "/hill-bkup/hill.cbu";
  const std::string whole = Read(cbu);
  const std::string before = Read(database);
  for (const std::string& bytes : {whole.substr(0, whole.size() / 2), std::string("not a pack at all"), std::string()}) {
    if (bytes.empty())
      ASSERT_EQ(pf::DeleteFile(cbu), 0);
    else
      Write(cbu, bytes);
    const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.badBackup);
    EXPECT_EQ(Read(database), before);
    EXPECT_FALSE(pf::Exists(database + ".bak"));
    EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
    EXPECT_EQ(Contents(root + "/PICS").size(), 1u);
    EXPECT_NE(settings::RestoreFailedText(r).find("Nothing was restored."), std::string::npos);
  }
}

// A pack that lacks a table the load reads would end every start of the
// restored database: it is refused before anything changes.
TEST_F(Restore, ABackupWithoutATableTheLoadReadsIsNotUsable) {
  Picture("old.jpg", "old");
  const std::string before = Read(database);
  for (const char* table : {"grv.txt", "struc.txt", "log.txt"}) {
    const std::string folder = Drive() + "/hill-bkup";
    std::filesystem::remove_all(folder);
    ASSERT_EQ(pf::MakeDir(folder), 0);
    MakePack(folder + "/hill.cbu", "rows\r\n", table);
    Write(folder + "/a.jpg", "A");
    const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.badBackup);
    const std::string text = settings::RestoreFailedText(r);
    EXPECT_NE(text.find("BACKUP NOT USABLE"), std::string::npos) << text;
    EXPECT_NE(text.find(table), std::string::npos) << text;
    EXPECT_EQ(Read(database), before);
    EXPECT_FALSE(pf::Exists(database + ".bak"));
    EXPECT_EQ(Contents(root + "/PICS"), (std::map<std::string, std::string>{{"hill", "<dir>"}}));
    EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  }
}

TEST_F(Restore, NamesThatWouldLeaveTheirFolderAreRefused) {
  for (const auto& [mode, entry] : std::vector<std::pair<RestoreMode, std::string>>{
           {RestoreMode::New, "-bkup"}, {RestoreMode::Old, ".cbu"}, {RestoreMode::New, "a(1)-bkup"},
           {RestoreMode::New, "..-bkup"}})
    EXPECT_FALSE(settings::PlanRestore(mode, Drive(), entry).problem.empty()) << entry;
  EXPECT_TRUE(settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup").problem.empty());
  const settings::RestorePlan zip = settings::PlanRestore(RestoreMode::Unzip, Drive(), "hill-bkup.zip");
  EXPECT_EQ(zip.unzipFolder, Drive() + "/hill-bkup");
}

TEST_F(Restore, ABackupAndTheRestoreRoundTripTheDatabaseAndEveryPicture) {
  Picture("a.JPG", "A");
  Picture("b.jpg", "B");
  Picture("c.png", "C");
  Picture("n.txt", "N");
  settings::BackupJob job{settings::BackupStyle::New, Drive(), "hill", database, picDir};
  ASSERT_TRUE(settings::RunBackup(job).complete);
  const auto pictures = Contents(picDir);
  const std::string saved = Read(database);
  MakePack(database, "an edit after the backup\r\n");
  Picture("d.jpg", "after");
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(database), saved);
  EXPECT_EQ(Contents(picDir), pictures);
  EXPECT_EQ(r.files, 4);
  EXPECT_EQ(r.pictures, 2);
}

// A backup folder or a folder of backups that cannot be listed is no empty
// one: the restore stops with its failure box, and the database file and
// the picture folder stay as they were.
TEST_F(Restore, ABackupFolderThatCannotBeListedChangesNothing) {
  Picture("old.jpg", "old picture");
  NewStyleBackup({{"a.jpg", "A"}}, "grave rows of the backup\r\n");
  const std::string database0 = Read(database);
  const auto pictures0 = Tree(root + "/PICS");
  for (const int err : {EIO, EACCES, ENOMEM}) {
    pf::FailStep(pf::FaultStep::List, 1, err, Drive() + "/hill-bkup");
    const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
    pf::ClearFailures();
    EXPECT_FALSE(r.complete) << err;
    EXPECT_EQ(r.error, pf::ErrorFromErrno(err)) << err;
    EXPECT_EQ(settings::RestoreFailedText(r).rfind("!!!!!  RESTORE NOT COMPLETE !!!!!", 0), 0u) << err;
    EXPECT_EQ(Read(database), database0) << err;
    EXPECT_FALSE(pf::IsFile(database + ".bak")) << err;
    EXPECT_EQ(Tree(root + "/PICS"), pictures0) << err;

    pf::FailStep(pf::FaultStep::List, 1, err, Drive());
    const settings::BackupListing l = settings::ListBackups(RestoreMode::New, Drive(), "hill");
    pf::ClearFailures();
    EXPECT_EQ(l.error, pf::ErrorFromErrno(err)) << err;
    EXPECT_TRUE(l.entries.empty()) << err;
  }
}

// Links in a backup folder are never followed: each is skipped and counted
// in the completion box, and what it points at is not copied.
TEST_F(Restore, LinksInABackupFolderAreSkippedAndCounted) {
  NewStyleBackup({{"a.jpg", "A"}}, "grave rows of the backup\r\n");
  const std::string folder = Drive() + "/hill-bkup";
  Write(root + "/secret.jpg", "outside the backup");
  ASSERT_EQ(pf::MakeDir(root + "/elsewhere"), 0);
  Write(root + "/elsewhere/x.jpg", "X");
  std::filesystem::create_symlink(root + "/secret.jpg", folder + "/secret.jpg");
  std::filesystem::create_symlink(root + "/elsewhere", folder + "/sub");
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Tree(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  EXPECT_EQ(r.pictures, 1);
  EXPECT_EQ(r.links, 2);
  EXPECT_NE(settings::RestoreCompleteText(r).find("2 links in the backup folder were skipped"), std::string::npos);
  EXPECT_EQ(Read(root + "/secret.jpg"), "outside the backup");

  // A database copy that is a link is no backup's own file.
  const std::string other = Drive() + "/ash-bkup";
  ASSERT_EQ(pf::MakeDir(other), 0);
  std::filesystem::create_symlink(folder + "/hill.cbu", other + "/ash.cbu");
  const settings::RestoreResult l = Run(RestoreMode::New, "ash-bkup");
  EXPECT_FALSE(l.complete);
  EXPECT_TRUE(l.badBackup);
  EXPECT_FALSE(pf::IsFile(root + "/db/ash.cmf"));
}

// A clerk who restores the wrong backup and then the right one still has
// the work the first restore replaced: kept copies move a place on.
TEST_F(Restore, TwoRestoresInARowKeepEveryReplacedDatabaseAndPictureFolder) {
  Picture("work.jpg", "the clerk's work");
  const std::string work = Read(database);
  NewStyleBackup({{"a.jpg", "wrong"}}, "the wrong backup\r\n");
  ASSERT_TRUE(Run(RestoreMode::New, "hill-bkup").complete);
  const std::string wrong = Read(database);
  std::filesystem::remove_all(Drive() + "/hill-bkup");
  NewStyleBackup({{"a.jpg", "right"}}, "the right backup\r\n");
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(database), Read(Drive() + "/hill-bkup/hill.cbu"));
  EXPECT_EQ(Read(database + ".bak"), wrong);
  EXPECT_EQ(Read(database + ".bak1"), work);
  EXPECT_EQ(Contents(root + "/PICS/hill.bak"), (std::map<std::string, std::string>{{"a.jpg", "wrong"}}));
  EXPECT_EQ(Contents(root + "/PICS/hill.bak1"), (std::map<std::string, std::string>{{"work.jpg", "the clerk's work"}}));
  const std::string text = settings::RestoreCompleteText(r);
  for (const std::string& name :
       {database + ".bak", database + ".bak1", root + "/PICS/hill.bak", root + "/PICS/hill.bak1"})
    EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
}

// A restore killed at any point, then recovered as the next start does:
// database and picture folder are both old or both restored, and no kept
// copy of an earlier restore is lost. The kills fall where the restore
// yields; the one between its two renames is built by hand below.
TEST_F(Restore, AKillAnywhereLeavesBothOldOrBothRestoredAfterTheNextStart) {
  NewStyleBackup({{"a.jpg", "A"}, {"b.jpg", "B"}}, "rows of the backup\r\n");
  const std::string cbu = Read(Drive() + "/hill-bkup/hill.cbu");
  const std::string old = Read(database);
  const std::string pics = root + "/PICS";
  const std::map<std::string, std::string> oldPictures = {{"old.jpg", "old"}}, newPictures = {{"a.jpg", "A"}, {"b.jpg", "B"}},
                                           olderPictures = {{"older.jpg", "older"}};
  bool completed = false;
  int undone = 0, finished = 0;
  for (int kill = 1; kill < 100 && !completed; ++kill) {
    std::filesystem::remove_all(pics);
    ASSERT_EQ(pf::MakeDir(pics), 0);
    ASSERT_EQ(pf::MakeDir(picDir), 0);
    ASSERT_EQ(pf::MakeDir(pics + "/hill.bak"), 0);
    Write(picDir + "/old.jpg", "old");
    Write(pics + "/hill.bak/older.jpg", "older");
    Write(database, old);
    Write(database + ".bak", "kept by an earlier restore");
    pf::DeleteFile(database + ".bak1");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int calls = 0;
      settings::RestoreJob job;
      job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
      job.databaseFolder = root + "/db";
      job.picsRoot = pics;
      const settings::RestoreResult r = settings::RunRestore(job, {}, [&] {
        if (++calls == kill) ::_exit(0);
      });
      ::_exit(r.complete ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "kill " << kill;
    completed = WEXITSTATUS(status) == 1;

    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, pics);
    EXPECT_TRUE(rec.problems.empty()) << "kill " << kill << ": " << core::RecoveryText(rec);
    // A kill while the pictures were staged leaves a stage, which the next
    // restore removes; nothing else is left over.
    std::map<std::string, std::string> left = Contents(pics);
    for (auto it = left.begin(); it != left.end();)
      it = pf::IsStageOf(it->first, "hill") ? left.erase(it) : std::next(it);
    if (Read(database) == old) {
      ++undone;
      EXPECT_EQ(Contents(picDir), oldPictures) << "kill " << kill;
      EXPECT_EQ(Read(database + ".bak"), "kept by an earlier restore") << "kill " << kill;
      EXPECT_FALSE(pf::Exists(database + ".bak1")) << "kill " << kill;
      EXPECT_EQ(left, (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill.bak", "<dir>"}})) << "kill " << kill;
      EXPECT_EQ(Contents(pics + "/hill.bak"), olderPictures);
    } else {
      ++finished;
      EXPECT_EQ(Read(database), cbu) << "kill " << kill;
      EXPECT_EQ(Contents(picDir), newPictures) << "kill " << kill;
      EXPECT_EQ(Read(database + ".bak"), old) << "kill " << kill;
      EXPECT_EQ(Read(database + ".bak1"), "kept by an earlier restore") << "kill " << kill;
      EXPECT_EQ(Contents(pics + "/hill.bak"), oldPictures) << "kill " << kill;
      EXPECT_EQ(Contents(pics + "/hill.bak1"), olderPictures) << "kill " << kill;
      EXPECT_EQ(left.size(), 3u) << "kill " << kill;
    }
    EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(database)));
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(undone, 1);
  // A flush that waits yields every 10 ms, so where the k-th yield falls
  // moves with the disk's speed: a loaded machine may step over the kill
  // after the database's replacement. The run that got through finishes
  // always; the kill inside the picture swap is built by hand below.
  EXPECT_GE(finished, 1);
}

// Killed between the two renames of the picture swap: the folder is
// missing, the old one is kept, the new one staged. The next start (the
// open of the database) finishes the restore and says so.
TEST_F(Restore, TheNextStartFinishesARestoreKilledInsideThePictureSwap) {
  const std::string pics = root + "/PICS";
  Picture("old.jpg", "old");
  const std::string old = Read(database);
  MakePack(database + ".new", "rows of the backup\r\n");
  const std::string restored = Read(database + ".new");
  core::RestoreJournal j;
  j.databaseId = core::DatabaseIdentity(database);
  j.restoredPrint = core::DatabaseFingerprint(database + ".new");
  j.staged = j.keptPictures = true;
  ASSERT_EQ(::link(database.c_str(), (database + ".bak").c_str()), 0);
  ASSERT_EQ(::rename((database + ".new").c_str(), database.c_str()), 0);
  ASSERT_EQ(pf::MakeDir(pics + "/.hill.restore"), 0);
  Write(pics + "/.hill.restore/a.jpg", "A");
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  ASSERT_EQ(::rename(picDir.c_str(), (pics + "/hill.bak").c_str()), 0);

  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, pics);
  ASSERT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.finished);
  EXPECT_NE(core::RecoveryText(rec).find("--- INTERRUPTED RESTORE FINISHED ---"), std::string::npos);
  EXPECT_EQ(Read(database), restored);
  EXPECT_EQ(Read(database + ".bak"), old);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  EXPECT_EQ(Contents(pics + "/hill.bak").at("old.jpg"), "old");
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(database)));
  EXPECT_FALSE(core::RecoverInterruptedRestore(database, pics).found);
}

// The steps between the journal and the database's replacement do not
// yield, so the kills there are built by hand: each is undone, and the
// copies earlier restores kept are back under their names.
TEST_F(Restore, AKillBeforeTheDatabaseIsReplacedIsUndoneWithEveryKeptCopyInPlace) {
  const std::string pics = root + "/PICS";
  const std::string old = Read(database);
  for (int stopAfter = 0; stopAfter <= 3; ++stopAfter) {
    std::filesystem::remove_all(pics);
    for (const std::string& d : {pics, picDir, pics + "/hill.bak", pics + "/.hill.restore"}) ASSERT_EQ(pf::MakeDir(d), 0);
    Write(picDir + "/old.jpg", "old");
    Write(pics + "/hill.bak/older.jpg", "older");
    Write(pics + "/.hill.restore/a.jpg", "A");
    pf::DeleteFile(database + ".bak");
    Write(database + ".bak", "kept by an earlier restore");
    core::RestoreJournal j;
    j.databaseId = core::DatabaseIdentity(database);
    j.restoredPrint = "12:0123456789abcdef";
    j.staged = j.keptPictures = true;
    ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
    if (stopAfter >= 1) {
      ASSERT_EQ(core::ShiftKeptCopies(database + ".bak"), 0);
    }
    if (stopAfter >= 2) {
      ASSERT_EQ(::link(database.c_str(), (database + ".bak").c_str()), 0);
    }
    if (stopAfter >= 3) {
      ASSERT_EQ(core::ShiftKeptCopies(pics + "/hill.bak"), 0);
    }

    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, pics);
    EXPECT_TRUE(rec.found);
    EXPECT_FALSE(rec.finished) << stopAfter;
    EXPECT_TRUE(rec.problems.empty()) << stopAfter << core::RecoveryText(rec);
    EXPECT_EQ(Read(database), old) << stopAfter;
    EXPECT_EQ(core::KeptCopies(database + ".bak"), std::vector<std::string>{database + ".bak"}) << stopAfter;
    EXPECT_EQ(Read(database + ".bak"), "kept by an earlier restore") << stopAfter;
    EXPECT_EQ(Contents(pics), (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill.bak", "<dir>"}})) << stopAfter;
    EXPECT_EQ(Contents(pics + "/hill.bak"), (std::map<std::string, std::string>{{"older.jpg", "older"}})) << stopAfter;
    EXPECT_FALSE(pf::IsFile(core::RestoreJournalPath(database)));
  }
}

// Kept copies move a place on from the newest to the first free place: a
// gap that a stop in the middle left takes the move, and no copy is
// written over; moving back closes the run up again, in order.
TEST_F(Restore, KeptCopiesMoveOnAndBackUpToTheFirstGap) {
  const std::string kept = root + "/db/x.cmf.bak";
  for (const char* n : {"", "1", "3"}) Write(kept + n, std::string("copy") + n);
  ASSERT_EQ(core::ShiftKeptCopies(kept), 0);
  EXPECT_FALSE(pf::IsFile(kept));
  EXPECT_EQ(Read(kept + "1"), "copy");
  EXPECT_EQ(Read(kept + "2"), "copy1");
  EXPECT_EQ(Read(kept + "3"), "copy3");
  EXPECT_EQ(core::KeptCopies(kept), std::vector<std::string>{});
  // Back, in order, each copy to the place before it.
  ASSERT_EQ(core::UnshiftKeptCopies(kept), 0);
  EXPECT_EQ(Read(kept), "copy");
  EXPECT_EQ(Read(kept + "1"), "copy1");
  EXPECT_EQ(Read(kept + "2"), "copy3");
  EXPECT_FALSE(pf::IsFile(kept + "3"));
  // Nothing to move back while the newest is there.
  ASSERT_EQ(core::UnshiftKeptCopies(kept), 0);
  EXPECT_EQ(core::KeptCopies(kept), (std::vector<std::string>{kept, kept + "1", kept + "2"}));
}

// A swap that fails puts the database back; where that fails too, the
// message says what each file holds instead of "as they were", and the
// journal stays for the next start, which then undoes the restore.
TEST_F(Restore, AFailedRollbackSaysWhatEachFileHolds) {
  NewStyleBackup({{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string cbu = Read(Drive() + "/hill-bkup/hill.cbu");
  const std::string old = Read(database);
  Picture("old.jpg", "old");
  Write(database + ".bak", "kept by an earlier restore");
  const auto pictures0 = Tree(root + "/PICS");

  // The swap's second rename fails: all is put back.
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, picDir);
  settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_FALSE(r.complete);
  EXPECT_EQ(Read(database), old);
  EXPECT_EQ(Read(database + ".bak"), "kept by an earlier restore");
  EXPECT_FALSE(pf::Exists(database + ".bak1"));
  EXPECT_EQ(Tree(root + "/PICS"), pictures0);
  EXPECT_NE(settings::RestoreFailedText(r).find("The database file and the picture folder are as they were."),
            std::string::npos);
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(database)));

  // Again, a folder turning up under the old picture folder's kept name
  // once the database was replaced, and the database cannot be put back.
  pf::FailStep(pf::FaultStep::Rename, 2, EIO, database);
  settings::RestoreJob job;
  job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
  job.databaseFolder = root + "/db";
  job.picsRoot = root + "/PICS";
  r = settings::RunRestore(job, {}, [&] {
    if (Read(database) == cbu && !pf::IsDirectory(picDir + ".bak")) {
      EXPECT_EQ(pf::MakeDir(picDir + ".bak"), 0);
    }
  });
  pf::ClearFailures();
  ASSERT_FALSE(r.complete);
  const std::string text = settings::RestoreFailedText(r);
  EXPECT_EQ(text.find("The database file and the picture folder are as they were."), std::string::npos) << text;
  EXPECT_NE(text.find("Database file: " + database + " holds the backup's database."), std::string::npos) << text;
  EXPECT_NE(text.find("is kept as: " + database + ".bak\r"), std::string::npos) << text;
  EXPECT_EQ(Read(database), cbu);
  EXPECT_EQ(Read(database + ".bak"), old);
  EXPECT_EQ(Read(database + ".bak1"), "kept by an earlier restore");
  ASSERT_TRUE(pf::IsFile(core::RestoreJournalPath(database)));
  EXPECT_TRUE(pf::IsDirectory(root + "/PICS/.hill.restore"));
  ASSERT_EQ(pf::RemoveDir(picDir + ".bak"), 0);
  // The next start undoes it, as the box said: both as they were.
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, root + "/PICS");
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_FALSE(rec.finished);
  EXPECT_EQ(Read(database), old);
  EXPECT_EQ(Read(database + ".bak"), "kept by an earlier restore");
  EXPECT_EQ(Tree(root + "/PICS"), pictures0);
}

}  // namespace
}  // namespace backup_test
