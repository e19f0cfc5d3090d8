// The restore's journal as the next open and the next restore meet it:
// whole, damaged, hostile, moved, an undo stopped half-way; the restore
// under planned failures; the bound on kept copies and the free space.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "backup_fixture.h"
#include "core/restorejournal.h"
#include "settings/logic/restore.h"

namespace backup_test {
namespace {

using settings::RestoreMode;

class RestoreJournal : public BackupFixture {
 protected:
  std::string Pics() const { return root + "/PICS"; }
  std::string Drive() const { return root + "/drive"; }
  std::string Stage() const { return Pics() + "/.hill.restore"; }
  std::string JournalPath() const { return core::RestoreJournalPath(database); }

  void NewStyleBackup(const std::string& name, const std::map<std::string, std::string>& files,
                      const std::string& text) {
    const std::string folder = Drive() + "/" + name + "-bkup";
    std::filesystem::remove_all(folder);
    ASSERT_EQ(pf::MakeDir(folder), 0);
    MakePack(folder + "/" + name + ".cbu", text);
    for (const auto& [n, bytes] : files) Write(folder + "/" + n, bytes);
  }

  settings::RestoreResult Run(const std::string& entry, const std::string& from = "") {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, from.empty() ? Drive() : from, entry);
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    return settings::RunRestore(job);
  }

  // A restore of hill stopped after the database was replaced, before the
  // pictures' swap: the old file under its kept name too, the backup's
  // pictures staged. The journal that restore wrote, not yet on disk.
  core::RestoreJournal StoppedAfterTheDatabase() {
    Picture("old.jpg", "old");
    old = Read(database);
    MakePack(root + "/restored.cmf", "rows of the backup\r\n");
    restored = Read(root + "/restored.cmf");
    core::RestoreJournal j;
    j.databaseId = core::DatabaseIdentity(database);
    j.restoredPrint = core::DatabaseFingerprint(root + "/restored.cmf");
    j.staged = j.keptPictures = true;
    EXPECT_EQ(::link(database.c_str(), (database + ".bak").c_str()), 0);
    EXPECT_EQ(::rename((root + "/restored.cmf").c_str(), database.c_str()), 0);
    EXPECT_EQ(pf::MakeDir(Stage()), 0);
    Write(Stage() + "/a.jpg", "A");
    Write(Stage() + "/b.jpg", "B");
    return j;
  }

  // A journal of the first version, naming its paths.
  static std::string OldJournal(const std::string& db, const std::string& id, const std::string& kept,
                                const std::string& pics, const std::string& stage, const std::string& keptPics) {
    return "PLOTWARD RESTORE JOURNAL\r\ndatabase=" + db + "\r\ndatabaseId=" + id + "\r\nkeptDatabase=" + kept +
           "\r\npicDir=" + pics + "\r\nstage=" + stage + "\r\nkeptPictures=" + keptPics + "\r\n";
  }

  // Folders outside the database's own that a hostile journal may name.
  void Bystanders() {
    for (const char* d : {"elsewhere", "other", ".other.Ab12Cd"}) ASSERT_EQ(pf::MakeDir(root + "/" + d), 0);
    Write(root + "/elsewhere/keep.jpg", "not the restore's");
    Write(root + "/other/own.jpg", "another database's");
    Write(root + "/.other.Ab12Cd/staged.jpg", "another restore's");
  }

  std::string old, restored;
};

// Journals the recovery must not follow: each is reported as it stands,
// nothing changes, and no restore runs while it is there.
TEST_F(RestoreJournal, HostileOrInconsistentJournalsAreReportedAndChangeNothing) {
  Picture("old.jpg", "old");
  Bystanders();
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string id = core::DatabaseIdentity(database);
  core::RestoreJournal v2;
  v2.databaseId = id;
  v2.restoredPrint = "10:0123456789abcdef";
  v2.staged = true;
  const std::string whole = core::FormatRestoreJournal(v2);
  const std::vector<std::pair<std::string, std::string>> journals = {
      // The kept name empty while the identity is the file's: it would have deleted the database.
      {"no kept database", OldJournal(database, id, "", picDir, "", "")},
      {"kept database line lost",
       "PLOTWARD RESTORE JOURNAL\r\ndatabase=" + database + "\r\ndatabaseId=" + id + "\r\npicDir=" + picDir +
           "\r\nstage=\r\nkeptPictures=\r\n"},
      // Another folder with a stage-named sibling.
      {"another picture folder", OldJournal(database, id, database + ".bak", root + "/other",
                                            root + "/.other.Ab12Cd", root + "/other.bak")},
      {"stage elsewhere", OldJournal(database, id, database + ".bak", picDir, root + "/.hill.Ab12Cd", "")},
      {"stage not a stage's name", OldJournal(database, id, database + ".bak", picDir, Pics() + "/elsewhere", "")},
      {"another database", OldJournal(root + "/db/ash.cmf", id, root + "/db/ash.cmf.bak", picDir, "", "")},
      {"no end line", whole.substr(0, whole.rfind("end="))},
      {"wrong checksum", whole.substr(0, whole.rfind("end=")) + "end=00000000\r\n"},
      {"kept pictures without a stage",
       [&] {
         core::RestoreJournal j = v2;
         j.staged = false;
         j.keptPictures = true;
         return core::FormatRestoreJournal(j);
       }()},
      {"not a journal", "hello\r\n"},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : journals) {
    ASSERT_EQ(pf::AtomicReplace(JournalPath(), bytes), 0);
    const auto before = Tree(root);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.found) << what;
    EXPECT_TRUE(rec.unusable) << what;
    const std::string text = core::RecoveryText(rec);
    EXPECT_NE(text.find("RESTORE JOURNAL NOT USABLE"), std::string::npos) << what << "\n" << text;
    EXPECT_NE(text.find("nothing was changed"), std::string::npos) << what;
    EXPECT_EQ(Tree(root), before) << what;
    const settings::RestoreResult r = Run("hill-bkup");
    EXPECT_FALSE(r.complete) << what;
    EXPECT_NE(settings::RestoreFailedText(r).find("RESTORE JOURNAL NOT USABLE"), std::string::npos) << what;
    EXPECT_EQ(Tree(root), before) << what;
  }
  // A journal that is a link is not read through.
  ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
  Write(root + "/elsewhere/journal", whole);
  std::filesystem::create_symlink(root + "/elsewhere/journal", JournalPath());
  const auto before = Tree(root);
  EXPECT_TRUE(core::RecoverInterruptedRestore(database, Pics()).unusable);
  EXPECT_EQ(Tree(root), before);
}

// Every cut and every single flipped bit of a whole journal is found
// (its end line carries a checksum of the rest): nothing changes.
TEST_F(RestoreJournal, AJournalCutShortOrWithAFlippedBitChangesNothing) {
  const core::RestoreJournal j = StoppedAfterTheDatabase();
  const std::string whole = core::FormatRestoreJournal(j);
  const auto before = Tree(root);
  auto unchanged = [&](const std::string& bytes, const std::string& what) {
    ASSERT_EQ(pf::AtomicReplace(JournalPath(), bytes, false), 0);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.unusable) << what;
    std::string left;
    EXPECT_EQ(pf::ReadAll(JournalPath(), left), 0);
    EXPECT_EQ(left, bytes) << what;
    auto now = Tree(root);
    now.erase("db/hill.cmf.restoring");
    auto then = before;
    EXPECT_EQ(now, then) << what;
  };
  for (size_t cut = 0; cut < whole.size(); ++cut) unchanged(whole.substr(0, cut), "cut at " + std::to_string(cut));
  for (size_t at = 0; at < whole.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      unchanged(flipped, "bit " + std::to_string(bit) + " of byte " + std::to_string(at));
    }
  // The whole one is followed: the restore is finished.
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  ASSERT_EQ(::rename(picDir.c_str(), (Pics() + "/hill.bak").c_str()), 0);
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
}

// A link where a stage, a kept copy or the picture folder would stand is
// never followed: what it points at stays, and the database file stays.
TEST_F(RestoreJournal, LinksWhereTheJournalsPiecesWouldStandAreNotFollowed) {
  Bystanders();
  Picture("old.jpg", "old");
  const std::string oldBytes = Read(database);
  const std::string id = core::DatabaseIdentity(database);
  const std::string elsewhere = root + "/elsewhere";
  // A journal of the first version whose stage is a link; the database is
  // the old one, so the restore is undone.
  std::filesystem::create_symlink(elsewhere, Pics() + "/.hill.lnk001");
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), OldJournal(database, id, database + ".bak", picDir,
                                                        Pics() + "/.hill.lnk001", picDir + ".bak")),
            0);
  core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_FALSE(rec.finished);
  EXPECT_EQ(Read(elsewhere + "/keep.jpg"), "not the restore's");
  EXPECT_EQ(Read(database), oldBytes);

  // The stage's own name a link, and the database the old one, its kept
  // name a link to it.
  std::filesystem::create_symlink(elsewhere, Stage());
  std::filesystem::create_symlink(database, database + ".bak");
  core::RestoreJournal j;
  j.databaseId = id;
  j.restoredPrint = "10:0123456789abcdef";
  j.staged = true;
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_EQ(Read(elsewhere + "/keep.jpg"), "not the restore's");
  EXPECT_EQ(Read(database), oldBytes);
  EXPECT_EQ(pf::KindAt(database + ".bak"), pf::EntryKind::Link);

  // The database the restored one: the link is not moved in, the picture
  // folder stays, and the message says so.
  pf::DeleteFile(database + ".bak");
  std::filesystem::remove(Stage());
  j = StoppedAfterTheDatabase();
  std::filesystem::remove_all(Stage());
  std::filesystem::create_symlink(elsewhere, Stage());
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.finished);
  EXPECT_TRUE(rec.picturesLeft);
  EXPECT_NE(core::RecoveryText(rec).find("the picture folder was left as it is"), std::string::npos);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  EXPECT_EQ(Read(elsewhere + "/keep.jpg"), "not the restore's");
  EXPECT_EQ(Read(database), restored);
}

// An undo stopped while it removed the staged pictures one by one: the
// database went back first, so the next open undoes again and never
// finishes with part of the pictures. The same where the undo was
// recorded and stopped before the database went back.
TEST_F(RestoreJournal, AnUndoStoppedHalfWayIsUndoneAtTheNextOpen) {
  for (const bool databaseBack : {true, false}) {
    SCOPED_TRACE(databaseBack);
    std::filesystem::remove_all(Pics());
    for (const std::string& d : {Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    pf::DeleteFile(database + ".bak");
    core::RestoreJournal j = StoppedAfterTheDatabase();
    j.undoing = !databaseBack;
    if (databaseBack) {
      ASSERT_EQ(pf::RenameOver(database + ".bak", database), 0);
    }
    ASSERT_EQ(pf::DeleteFile(Stage() + "/a.jpg"), 0);  // one of two gone
    ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);

    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
    EXPECT_FALSE(rec.finished);
    EXPECT_NE(core::RecoveryText(rec).find("--- INTERRUPTED RESTORE UNDONE ---"), std::string::npos);
    EXPECT_EQ(Read(database), old);
    EXPECT_FALSE(pf::Exists(database + ".bak"));
    EXPECT_EQ(Tree(Pics()), (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill/old.jpg", "old"}}));
    EXPECT_FALSE(pf::Exists(JournalPath()));
  }
}

// The database's folder moved with its journal: the journal is followed
// where the folder is now. Copied (a new file, neither the old nor the
// restored one): cleared with a message, nothing changed, and the next
// restore runs.
TEST_F(RestoreJournal, AJournalMovedWithItsFolderIsFollowedThereOrCleared) {
  const core::RestoreJournal j = StoppedAfterTheDatabase();
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  ASSERT_EQ(::rename((root + "/db").c_str(), (root + "/moved").c_str()), 0);
  const std::string moved = root + "/moved/hill.cmf";
  core::RestoreRecovery rec = core::RecoverInterruptedRestore(moved, Pics());
  EXPECT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
  EXPECT_EQ(Read(moved + ".bak"), old);
  ASSERT_EQ(::rename((root + "/moved").c_str(), (root + "/db").c_str()), 0);

  // A journal of the first version naming the folder it was in then.
  ASSERT_EQ(pf::RenameOver(database + ".bak", database), 0);
  std::filesystem::remove_all(picDir);
  ASSERT_EQ(::rename((Pics() + "/hill.bak").c_str(), picDir.c_str()), 0);
  ASSERT_EQ(pf::MakeDir(Pics() + "/.hill.Ab12Cd"), 0);
  ASSERT_EQ(pf::AtomicReplace(JournalPath(),
                              OldJournal("/gone/hill.cmf", core::DatabaseIdentity(database), "/gone/hill.cmf.bak",
                                         "/gone/PICS/hill", "/gone/PICS/.hill.Ab12Cd", "/gone/PICS/hill.bak")),
            0);
  rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_FALSE(rec.finished);
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_EQ(Read(database), old);
  EXPECT_EQ(Tree(Pics()), (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill/old.jpg", "old"}}));

  // Copied: the copy's database file is a new file with the old bytes.
  ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
  std::filesystem::copy(root + "/db", root + "/copy", std::filesystem::copy_options::recursive);
  const std::string copy = root + "/copy/hill.cmf";
  const auto before = Tree(root + "/PICS");
  rec = core::RecoverInterruptedRestore(copy, Pics());
  EXPECT_TRUE(rec.cleared);
  EXPECT_TRUE(rec.problems.empty());
  EXPECT_NE(core::RecoveryText(rec).find("--- INTERRUPTED RESTORE JOURNAL CLEARED ---"), std::string::npos);
  EXPECT_EQ(Tree(root + "/PICS"), before);
  EXPECT_EQ(Read(copy), old);
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(copy)));
  NewStyleBackup("hill", {{"c.jpg", "C"}}, "rows of another backup\r\n");
  settings::RestoreJob job;
  job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
  job.databaseFolder = root + "/copy";
  job.picsRoot = Pics();
  EXPECT_TRUE(settings::RunRestore(job).complete);
}

// Each step of the restore that writes, renames or flushes fails in turn
// as the system would: the database file, the picture folder and every
// kept copy are as they were, and no journal or stage is left.
TEST_F(RestoreJournal, APlantedFailureAtEveryStepLeavesEverythingAsItWas) {
  Picture("old.jpg", "old");
  Write(database + ".bak", "kept by an earlier restore");
  ASSERT_EQ(pf::MakeDir(Pics() + "/hill.bak"), 0);
  Write(Pics() + "/hill.bak/older.jpg", "older");
  NewStyleBackup("hill", {{"a.jpg", "A"}, {"b.jpg", "B"}}, "rows of the backup\r\n");
  const std::string cbu = Drive() + "/hill-bkup/hill.cbu";
  const auto db0 = Tree(root + "/db"), pics0 = Tree(Pics());
  const std::vector<std::tuple<pf::FaultStep, int, std::string>> steps = {
      {pf::FaultStep::Open, 1, cbu},                 // the check of the backup's database
      {pf::FaultStep::Rename, 1, Stage()},           // the stage to its own name
      {pf::FaultStep::Write, 1, JournalPath()},      // the journal
      {pf::FaultStep::Flush, 1, JournalPath()},
      {pf::FaultStep::Rename, 1, JournalPath()},
      {pf::FaultStep::Rename, 1, database + ".bak1"},  // the kept copies moving on
      {pf::FaultStep::Rename, 1, picDir + ".bak1"},
      {pf::FaultStep::Rename, 1, database + ".bak"},   // the old file's second name
      {pf::FaultStep::Write, 1, database},             // the database's replacement
      {pf::FaultStep::Flush, 1, database},
      {pf::FaultStep::Rename, 1, database},
      {pf::FaultStep::Rename, 1, picDir + ".bak"},     // the swap's two renames
      {pf::FaultStep::Rename, 1, picDir},
  };
  for (const auto& [step, nth, target] : steps) {
    const std::string what = std::to_string(int(step)) + " " + target;
    pf::FailStep(step, nth, EIO, target);
    const settings::RestoreResult r = Run("hill-bkup");
    pf::ClearFailures();
    EXPECT_FALSE(r.complete) << what;
    EXPECT_TRUE(r.state.empty()) << what << "\n" << settings::RestoreFailedText(r);
    EXPECT_EQ(Tree(root + "/db"), db0) << what;
    EXPECT_EQ(Tree(Pics()), pics0) << what;
  }
  // Unplanned, it completes.
  EXPECT_TRUE(Run("hill-bkup").complete);
}

// Each restore keeps the replaced database and picture folder; once one
// completes, only the newest three of each stay, and the box names what
// went and the room the kept copies take. A restore that fails removes
// none.
TEST_F(RestoreJournal, KeptCopiesStayWithinTheirBoundAfterACompletedRestore) {
  Picture("p0.jpg", std::string(3000, '0'));
  for (int i = 1; i <= 5; ++i) {
    NewStyleBackup("hill", {{"p" + std::to_string(i) + ".jpg", std::string(3000, char('0' + i))}},
                   "rows of backup " + std::to_string(i) + "\r\n");
    const settings::RestoreResult r = Run("hill-bkup");
    ASSERT_TRUE(r.complete) << r.reason;
    const auto keptDb = core::KeptCopies(database + ".bak");
    const auto keptPics = core::KeptCopies(picDir + ".bak");
    EXPECT_EQ(keptDb.size(), static_cast<size_t>(std::min(i, 3))) << i;
    EXPECT_EQ(keptPics.size(), static_cast<size_t>(std::min(i, 3))) << i;
    // The newest kept picture folder is the one this restore replaced.
    EXPECT_TRUE(pf::IsFile(picDir + ".bak/p" + std::to_string(i - 1) + ".jpg")) << i;
    const std::string text = settings::RestoreCompleteText(r);
    EXPECT_NE(text.find("Kept copies take "), std::string::npos) << text;
    if (i >= 4) {
      EXPECT_EQ(r.removed, (std::vector<std::string>{database + ".bak3", picDir + ".bak3"})) << i;
      EXPECT_NE(text.find("these older ones were removed:\r\n" + database + ".bak3\r\n" + picDir + ".bak3"),
                std::string::npos)
          << text;
    } else {
      EXPECT_TRUE(r.removed.empty()) << i;
    }
  }
  // The oldest beyond the bound cannot be removed, or a kept folder cannot
  // be listed: the restore is complete all the same, and the box says so.
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, database + ".bak3");
  pf::FailStep(pf::FaultStep::List, 1, EIO, picDir + ".bak1");
  settings::RestoreResult r = Run("hill-bkup");
  pf::ClearFailures();
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.removed, std::vector<std::string>{picDir + ".bak3"});
  EXPECT_EQ(r.keptBytes, -1);
  const std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find("could not be removed:\r\n" + database + ".bak3"), std::string::npos) << text;
  EXPECT_NE(text.find("could not be found"), std::string::npos) << text;
  EXPECT_EQ(core::KeptCopies(database + ".bak").size(), 4u);
  // The next completed restore removes it.
  r = Run("hill-bkup");
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.removed, (std::vector<std::string>{database + ".bak4", database + ".bak3", picDir + ".bak3"}));
  EXPECT_EQ(core::KeptCopies(database + ".bak").size(), 3u);

  // Three kept of each, and a restore that fails: all three stay.
  const auto db0 = Tree(root + "/db"), pics0 = Tree(Pics());
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, picDir);
  EXPECT_FALSE(Run("hill-bkup").complete);
  pf::ClearFailures();
  EXPECT_EQ(Tree(root + "/db"), db0);
  EXPECT_EQ(Tree(Pics()), pics0);
}

// The free space is checked before the stage is copied: a disk too full
// for the pictures and the database stops the restore with nothing written.
TEST_F(RestoreJournal, TooLittleFreeSpaceStopsTheRestoreBeforeAnythingIsWritten) {
  Picture("old.jpg", "old");
  NewStyleBackup("hill", {{"a.jpg", std::string(50000, 'a')}}, "rows of the backup\r\n");
  const auto before = Tree(root);
  for (const std::int64_t free : {std::int64_t(0), std::int64_t(1) << 20, (std::int64_t(1) << 20) + 40000}) {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    job.freeSpace = [free](const std::string&, std::int64_t& bytes) {
      bytes = free;
      return 0;
    };
    const settings::RestoreResult r = settings::RunRestore(job);
    EXPECT_FALSE(r.complete) << free;
    EXPECT_EQ(r.error, pf::kDiskFull) << free;
    EXPECT_NE(settings::RestoreFailedText(r).find("not enough free space"), std::string::npos);
    EXPECT_EQ(Tree(root), before) << free;
  }
}

// The backup folder itself may be chosen as well as the folder holding it;
// a restore of another database's backup names the file it writes and the
// database open afterwards.
TEST_F(RestoreJournal, TheBackupFolderItselfIsAcceptedAndAnotherDatabaseIsNamed) {
  NewStyleBackup("ash", {{"t.jpg", "T"}}, "ash rows\r\n");
  const settings::BackupListing l = settings::ListBackups(RestoreMode::New, Drive() + "/ash-bkup", "hill");
  EXPECT_EQ(l.error, 0);
  EXPECT_EQ(l.folder, Drive());
  EXPECT_EQ(l.entries, std::vector<std::string>{"ash-bkup"});
  const settings::RestorePlan plan = settings::PlanRestore(RestoreMode::New, l.folder, l.entries[0]);
  const std::string target = settings::RestoreTarget(plan, root + "/db");
  EXPECT_EQ(target, root + "/db/ash.cmf");
  const std::string question = settings::NameWarningText(target, false, database);
  EXPECT_NE(question.find("The restore writes the database file: " + target), std::string::npos) << question;
  EXPECT_NE(question.find("in place of " + database), std::string::npos) << question;
  EXPECT_NE(settings::NameWarningText(target, true, database).find("kept as " + target + ".bak"), std::string::npos);
  const settings::RestoreResult r = Run("ash-bkup", l.folder);
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Contents(Pics() + "/ash"), (std::map<std::string, std::string>{{"t.jpg", "T"}}));
  EXPECT_NE(settings::RestoreCompleteText(r).find("Database now open: " + root + "/db/ash.cmf"), std::string::npos);
  // A folder named like a backup folder without its database copy is listed as a folder of backups.
  ASSERT_EQ(pf::MakeDir(Drive() + "/ash-bkup/old-bkup"), 0);
  ASSERT_EQ(pf::DeleteFile(Drive() + "/ash-bkup/ash.cbu"), 0);
  const settings::BackupListing inner = settings::ListBackups(RestoreMode::New, Drive() + "/ash-bkup", "hill");
  EXPECT_EQ(inner.folder, Drive() + "/ash-bkup");
  EXPECT_EQ(inner.entries, std::vector<std::string>{"old-bkup"});
}

}  // namespace
}  // namespace backup_test
