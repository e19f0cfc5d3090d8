#include "settings/logic/backup.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "platform/files.h"
#include "platform/recordfile.h"
#include "platform/stagefolder.h"
#include "platform/zip.h"
#include "settings/logic/backup_record.h"
#include "settings/logic/restore.h"
#include "support/kill_points.h"
#include "support/power_cut.h"

namespace backup_test {
namespace {

using settings::BackupStyle;

// What a backup leaves as a clerk and a restore see it: the backup's own
// record of what it wrote (hidden; its tests look at it) left out.
std::map<std::string, std::string> WithoutBackupRecords(std::map<std::string, std::string> m) {
  const std::string record = settings::kBackupRecord;
  std::erase_if(m, [&](const auto& entry) {
    const std::string& path = entry.first;
    return path == record ||
           (path.size() > record.size() && path.compare(path.size() - record.size() - 1, std::string::npos,
                                                        "/" + record) == 0);
  });
  return m;
}
std::map<std::string, std::string> Contents(const std::string& folder) {
  return WithoutBackupRecords(backup_test::Contents(folder));
}
std::map<std::string, std::string> Tree(const std::string& folder) {
  return WithoutBackupRecords(test_support::Tree(folder));
}

class Backup : public BackupFixture {
 protected:
  settings::BackupResult Run(BackupStyle style, settings::BackupHooks hooks = {}, std::string folder = "") {
    settings::BackupJob job;
    job.style = style;
    job.folder = folder.empty() ? root + "/drive" : folder;
    job.dataBaseName = "hill";
    job.database = database;
    job.picDir = picDir;
    return settings::RunBackup(job, hooks);
  }
  std::string Drive() const { return root + "/drive"; }
};

TEST_F(Backup, NewStyleCopiesTheFileAndEveryPictureFolderFileKeepingTheirTimes) {
  Picture("a.jpg", "AAA");
  Picture("B.JPG", "BB");
  Picture("c.png", "C");
  Picture("notes.txt", "notes\r\n");
  std::vector<std::pair<int, int>> progress;
  settings::BackupHooks hooks;
  hooks.progress = [&](int i, int n) { progress.push_back({i, n}); };
  const settings::BackupResult r = Run(BackupStyle::New, hooks);
  ASSERT_TRUE(r.complete) << r.reason;
  const std::string folder = Drive() + "/hill-bkup";
  EXPECT_EQ(r.layout.pictureFolder, folder);
  EXPECT_EQ(r.layout.archive, folder + ".zip");
  const auto backup = Contents(folder);
  EXPECT_EQ(backup.size(), 5u);
  EXPECT_EQ(backup.at("hill.cbu"), Read(database));
  for (const char* n : {"a.jpg", "B.JPG", "c.png", "notes.txt"}) {
    EXPECT_EQ(backup.at(n), Read(picDir + "/" + n)) << n;
    EXPECT_EQ(ModTime(folder + "/" + n), ModTime(picDir + "/" + n)) << n;
  }
  // Nothing but the folder is left beside it: no stage.
  EXPECT_EQ(Contents(Drive()).size(), 1u);
  EXPECT_EQ(progress.back(), std::make_pair(4, 4));
  EXPECT_EQ(settings::BackupCompleteText(r, BackupStyle::New),
            "---  BACKUP COMPLETE ---\r\rBackup folder is: " + folder + "\r\n\r\n4 pictures backed up");
}

TEST_F(Backup, ASecondBackupMirrorsThePictureFolderAndClearsAStageACutRunLeft) {
  Picture("a.jpg", "A");
  Picture("b.jpg", "B");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  ASSERT_EQ(pf::DeleteFile(picDir + "/b.jpg"), 0);
  // What a run killed half-way leaves beside the folder, and a user's
  // hidden folder of a like name, which stays.
  int err = 0;
  const std::string left = pf::MakeOwnStage(Drive(), "hill-bkup", err);
  ASSERT_FALSE(left.empty()) << err;
  Write(left + "/a.jpg", "half");
  ASSERT_EQ(pf::MakeDir(Drive() + "/.hill-bkup.Ab12Cd"), 0);
  Write(Drive() + "/.hill-bkup.Ab12Cd/a.jpg", "the user's");
  const settings::BackupResult r = Run(BackupStyle::New);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.leftovers, 1);
  const auto backup = Contents(Drive() + "/hill-bkup");
  EXPECT_EQ(backup.size(), 2u);
  EXPECT_TRUE(backup.count("a.jpg"));
  EXPECT_FALSE(backup.count("b.jpg"));
  EXPECT_EQ(Contents(Drive()).size(), 2u);
  EXPECT_EQ(Read(Drive() + "/.hill-bkup.Ab12Cd/a.jpg"), "the user's");
}

// A backup killed between its two renames leaves the old backup set aside
// and the new one whole in its stage. The old one is listed again, and a
// next backup that fails leaves it under its name; the stage holding the
// newer whole backup goes only once a new backup is whole in place.
TEST_F(Backup, AKillBetweenTheRenamesNeverLeavesTheDriveWithoutABackup) {
  Picture("a.jpg", "A");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const std::string folder = Drive() + "/hill-bkup";
  const auto old = Contents(folder);
  const std::string aside = Drive() + "/.hill-bkup.plotward-replaced";
  // The old folder set aside by a swap killed right there (a record written
  // by hand proves nothing).
  auto killedSwap = [&](const std::string& stage, const char* point) {
    ASSERT_TRUE(test_support::KilledAtPoint(point, [&] {
      (void)pf::SwapInStage(stage, folder);
    }));
  };
  auto setAside = [&] {
    int made = 0;
    const std::string empty = pf::MakeOwnStage(Drive(), "hill-bkup", made);
    ASSERT_FALSE(empty.empty()) << made;
    killedSwap(empty, "folder set aside");
    ASSERT_EQ(pf::RemoveOwnStage(empty), 0);
    ASSERT_TRUE(pf::DirExists(aside));
  };
  setAside();
  int err = 0;
  const std::string stage = pf::MakeOwnStage(Drive(), "hill-bkup", err);
  ASSERT_FALSE(stage.empty()) << err;
  Write(stage + "/a.jpg", "A, newer");
  Write(stage + "/hill.cbu", Read(database));

  // The restore list puts the old one back under its name, and lists the
  // newer whole backup in its stage under the stage's name.
  const settings::BackupListing listed = settings::ListBackups(settings::RestoreMode::New, Drive(), "hill");
  EXPECT_EQ(listed.entries, (std::vector<std::string>{"hill-bkup", pf::FileName(stage)}));
  EXPECT_EQ(Contents(folder), old);
  setAside();

  // So does the next backup, which fails: the old one stays, the newer stage too.
  Picture("a.jpg", "A, taken again");
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  const settings::BackupResult failed = Run(BackupStyle::New);
  ASSERT_FALSE(failed.complete);
  EXPECT_EQ(Contents(folder), old);
  EXPECT_NE(settings::BackupNotCompleteText(failed).find("The previous backup was kept as it was."), std::string::npos);
  EXPECT_EQ(Contents(stage).at("a.jpg"), "A, newer");
  EXPECT_FALSE(pf::DirExists(aside));

  // Killed after the second rename: the new one is in place, the old one goes.
  const std::string newer = pf::MakeOwnStage(Drive(), "hill-bkup", err);
  ASSERT_FALSE(newer.empty()) << err;
  Write(newer + "/a.jpg", "A, newer still");
  settings::BackupRecord written;
  ASSERT_EQ(settings::RecordFolderFiles(newer, written), 0);
  ASSERT_EQ(settings::WriteBackupRecord(newer, written), 0);
  killedSwap(newer, "stage in place");
  auto held = Contents(aside);
  held.erase(pf::kFolderRecord);
  EXPECT_EQ(held, old);
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  EXPECT_EQ(Contents(folder).at("a.jpg"), "A, taken again");
  EXPECT_EQ(Contents(Drive()), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}}));
}

// What an earlier backup left that now holds the clerk's files is left as
// it is and named, with the backup each folder holds: a stage in the
// completion box, a folder set aside in the failure box (which never says
// "kept as it was" or "no previous backup").
TEST_F(Backup, FoldersAnEarlierBackupLeftThatHoldTheClerksFilesAreNamed) {
  Picture("a.jpg", "A");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const std::string folder = Drive() + "/hill-bkup";
  const std::string aside = Drive() + "/.hill-bkup.plotward-replaced";

  // A stage of a stopped backup, whole, the clerk's picture put in since.
  int err = 0;
  const std::string stage = pf::MakeOwnStage(Drive(), "hill-bkup", err);
  ASSERT_FALSE(stage.empty()) << err;
  Write(stage + "/a.jpg", "A");
  ASSERT_EQ(pf::FlushFolder(stage), 0);
  Write(stage + "/mine.jpg", "the clerk's");
  const settings::BackupResult done = Run(BackupStyle::New);
  ASSERT_TRUE(done.complete) << done.reason;
  EXPECT_EQ(done.kept, std::vector<std::string>{stage});
  EXPECT_NE(settings::BackupCompleteText(done, BackupStyle::New)
                .find(stage + " was left as it is: it holds files this program did not put there."),
            std::string::npos)
      << settings::BackupCompleteText(done, BackupStyle::New);
  EXPECT_EQ(Read(stage + "/mine.jpg"), "the clerk's");

  // A backup killed with its new folder in place and the previous one set
  // aside; the clerk puts a picture into the one set aside. Where the
  // previous backup's record says what it wrote, the clerk's picture is
  // carried into the backup in place (and on into the new one), and said;
  // where the set-aside folder has no such record (an earlier version set
  // it aside), it is left as it is and named.
  struct Case {
    BackupStyle style;
    std::string pictures, aside;
    std::function<void()> kill;
    const char* holds;  // what the failure box says the picture folder holds
  };
  const std::string oldPictures = Drive() + "/PLOTWARDPICS/hill";
  const std::vector<Case> cases = {
      {BackupStyle::New, folder, aside,
       [&] { ASSERT_TRUE(test_support::KilledAtPoint("stage in place", [&] { Run(BackupStyle::New); })); },
       " holds the last backup;"},
      // Old style: stopped after its database copy went in, before the
      // previous pictures went (the third rename).
      {BackupStyle::Old, oldPictures, Drive() + "/PLOTWARDPICS/.hill.plotward-replaced",
       [&] {
         ASSERT_TRUE(Run(BackupStyle::Old).complete);
         ASSERT_TRUE(test_support::KilledAt(3, [&](const std::function<void()>& tick) {
           settings::BackupHooks hooks;
           hooks.renamed = tick;
           Run(BackupStyle::Old, hooks);
         }));
       },
       " holds the last backup's pictures;"},
  };
  for (const bool recorded : {true, false})
  for (const Case& c : cases) {
    const std::string what = std::string(c.style == BackupStyle::New ? "new style" : "old style") +
                             (recorded ? "" : ", no backup record");
    Picture("a.jpg", "A, " + what);
    c.kill();
    ASSERT_TRUE(pf::DirExists(c.aside)) << what;
    Write(c.aside + "/mine.jpg", "the clerk's");
    if (recorded) {
      Picture("a.jpg", "A, taken after");
      const settings::BackupResult r = Run(c.style);
      ASSERT_TRUE(r.complete) << what << ": " << r.reason;
      EXPECT_EQ(r.carried, (std::vector<std::string>{"mine.jpg", "mine.jpg"})) << what;
      EXPECT_EQ(Read(c.pictures + "/mine.jpg"), "the clerk's") << what;
      EXPECT_EQ(Read(c.pictures + "/a.jpg"), "A, taken after") << what;
      EXPECT_FALSE(pf::DirExists(c.aside)) << what;
      EXPECT_NE(settings::BackupCompleteText(r, c.style).find("and were moved into the new one: mine.jpg"),
                std::string::npos)
          << what;
      ASSERT_EQ(pf::DeleteFile(c.pictures + "/mine.jpg"), 0);
      continue;
    }
    // Nothing proves what in it a backup wrote: the backup completes past
    // it all the same, the clerk's picture carried on into the new
    // folder, the rest kept whole beside it under a free name, named.
    ASSERT_EQ(pf::DeleteFile(c.aside + "/" + settings::kBackupRecord), 0);
    Write(c.aside + "/a.jpg", "retouched by the clerk");
    const std::string kept = c.pictures + "-previous";
    Picture("a.jpg", "A, taken after");
    const settings::BackupResult r = Run(c.style);
    ASSERT_TRUE(r.complete) << what << ": " << r.reason;
    EXPECT_FALSE(pf::DirExists(c.aside)) << what;
    EXPECT_EQ(Read(c.pictures + "/mine.jpg"), "the clerk's") << what;
    EXPECT_EQ(Read(c.pictures + "/a.jpg"), "A, taken after") << what;
    EXPECT_EQ(Read(kept + "/a.jpg"), "retouched by the clerk") << what;
    EXPECT_EQ(r.keptPrevious, kept) << what;
    const std::string text = settings::BackupCompleteText(r, c.style);
    for (const std::string& line : {std::string("moved into the new one: mine.jpg"),
                                    std::string("could not be moved into the new one: a.jpg"),
                                    "It was kept as it is, as " + kept + "."})
      EXPECT_NE(text.find(line), std::string::npos) << what << ": " << line << "\n" << text;
    std::filesystem::remove_all(pf::SystemPath(kept));
    ASSERT_EQ(pf::DeleteFile(c.pictures + "/mine.jpg"), 0);
  }

  // Killed with the previous backup set aside and nothing in its place,
  // whose way back then fails: it is named as the previous backup.
  ASSERT_TRUE(test_support::KilledAtPoint("folder set aside", [&] { Run(BackupStyle::New); }));
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, folder);
  const settings::BackupResult r = Run(BackupStyle::New);
  pf::ClearFailures();
  ASSERT_FALSE(r.complete);
  EXPECT_EQ(r.file, aside);
  const std::string text = settings::BackupNotCompleteText(r);
  EXPECT_NE(text.find("The previous backup could not be put back under its name: it is in " + aside + ", and " +
                      folder + " is missing."),
            std::string::npos)
      << text;
  EXPECT_EQ(Read(aside + "/a.jpg"), "A, taken after");
}

// A first backup that fails does not claim an earlier one.
TEST_F(Backup, AFailedFirstBackupSaysThereWasNone) {
  Picture("a.jpg", "A");
  pf::FailStep(pf::FaultStep::Write, 1, EIO);
  const settings::BackupResult r = Run(BackupStyle::New);
  ASSERT_FALSE(r.complete);
  const std::string text = settings::BackupNotCompleteText(r);
  EXPECT_EQ(text.find("The previous backup was kept as it was."), std::string::npos) << text;
  EXPECT_NE(text.find("There was no previous backup in that folder."), std::string::npos) << text;
}

// The window yields between every step of the final flushes and of the old
// backup's removal: whatever it sees there is one whole backup.
TEST_F(Backup, EveryYieldSeesOneWholeBackupAndTheOldOneGoesInSteps) {
  Picture("a.jpg", "A");
  Picture("b.jpg", "B");
  Picture("c.jpg", "C");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const std::string folder = Drive() + "/hill-bkup";
  const auto before = Contents(folder);
  Picture("a.jpg", "A, retouched");
  ASSERT_EQ(pf::DeleteFile(picDir + "/c.jpg"), 0);
  auto after = before;
  after["a.jpg"] = "A, retouched";
  after.erase("c.jpg");
  int oldSeen = 0, newSeen = 0;
  settings::BackupHooks hooks;
  hooks.working = [&] {
    auto now = Contents(folder);
    // The stage's record stays in the new folder until the swap is flushed
    // (it is what proves a swap stopped there the program's own); a yield
    // during a slow flush sees it. It is no part of the backup.
    now.erase(pf::kFolderRecord);
    if (now == before) ++oldSeen;
    else if (now == after) ++newSeen;
    else ADD_FAILURE() << "a yield saw a backup of " << now.size() << " files, neither the old nor the new";
  };
  ASSERT_TRUE(Run(BackupStyle::New, hooks).complete);
  EXPECT_EQ(Contents(folder), after);
  // A yield after each file flushed (3) and after the folder; one after each
  // of the old backup's 4 files removed.
  EXPECT_GE(oldSeen, 4);
  EXPECT_GE(newSeen, 4);
}

struct FailureCase {
  const char* what;
  int failingWrite;           // the nth write fails (the stage's folder, its record, 3 pictures, then the database copy)
  std::vector<bool> retries;  // the answers of the retry box, in order
  bool complete;
  const char* copied;
};

class BackupFailure : public Backup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BackupFailure, LeavesThePreviousBackupWholeAndSaysHowFarItGot) {
  const FailureCase& c = GetParam();
  Picture("a.jpg", "A");
  Picture("b.jpg", "B");
  Picture("c.jpg", "C");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const auto before = Contents(Drive() + "/hill-bkup");
  Picture("a.jpg", "A, taken again");
  MakePack(database, "grave rows after an edit\r\n");

  pf::FailStep(pf::FaultStep::Write, c.failingWrite, EIO);
  size_t asked = 0;
  settings::BackupHooks hooks;
  hooks.retryDatabaseCopy = [&](int, const std::string&) { return asked < c.retries.size() && c.retries[asked++]; };
  const settings::BackupResult r = Run(BackupStyle::New, hooks);
  EXPECT_EQ(r.complete, c.complete);
  EXPECT_EQ(asked, c.retries.size());
  const auto after = Contents(Drive() + "/hill-bkup");
  if (c.complete) {
    EXPECT_EQ(after.at("a.jpg"), "A, taken again");
    EXPECT_EQ(after.at("hill.cbu"), Read(database));
  } else {
    EXPECT_EQ(after, before);
    const std::string text = settings::BackupNotCompleteText(r);
    EXPECT_NE(text.find("!!!!!  BACKUP NOT COMPLETE !!!!!"), std::string::npos);
    EXPECT_NE(text.find(c.copied), std::string::npos) << text;
  }
  EXPECT_EQ(Contents(Drive()).size(), 1u) << "a stage was left";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BackupFailure,
    ::testing::Values(FailureCase{"picture 2 of 3", 4, {}, false, "1 of 3 files copied"},
                      FailureCase{"database copy, Cancel", 6, {false}, false, "3 of 3 files copied"},
                      FailureCase{"database copy, Retry", 6, {true}, true, ""}),
    [](const auto& info) { return std::string(info.param.what).find("Retry") != std::string::npos ? "Retry"
                                  : info.param.failingWrite == 4                                   ? "Picture"
                                                                                                   : "Cancel"; });

TEST_F(Backup, OldStyleWritesItsOwnFolderOnlyAndAnEmptyPictureFolderHasNoPictureLine) {
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS"), 0);
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS/OTHER"), 0);
  Write(Drive() + "/PLOTWARDPICS/OTHER/x.jpg", "other database");
  Write(Drive() + "/other.cbu", "other file");
  const settings::BackupResult r = Run(BackupStyle::Old);
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(Drive() + "/hill.cbu"), Read(database));
  EXPECT_TRUE(Contents(Drive() + "/PLOTWARDPICS/hill").empty());
  EXPECT_EQ(Read(Drive() + "/PLOTWARDPICS/OTHER/x.jpg"), "other database");
  EXPECT_EQ(Read(Drive() + "/other.cbu"), "other file");
  EXPECT_EQ(settings::BackupCompleteText(r, BackupStyle::Old),
            "---  BACKUP COMPLETE ---\r\rDatabase written to: " + Drive() + "/hill.cbu");
}

TEST_F(Backup, AFolderThatCannotTakeItIsRefusedBeforeAnythingIsWritten) {
  EXPECT_FALSE(settings::CheckBackupFolder(root + "/missing").empty());
  EXPECT_FALSE(Run(BackupStyle::Old, {}, root + "/missing").complete);
  EXPECT_FALSE(pf::DirExists(root + "/missing"));
  Write(root + "/a-file", "x");
  EXPECT_FALSE(settings::CheckBackupFolder(root + "/a-file").empty());
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const auto before = Contents(Drive());
  ASSERT_EQ(::chmod(pf::SystemPath(Drive()).c_str(), 0555), 0);
  EXPECT_NE(settings::CheckBackupFolder(Drive()).find("Nothing was written."), std::string::npos);
  EXPECT_FALSE(Run(BackupStyle::New).complete);
  EXPECT_EQ(Contents(Drive()), before);
}

// The data folder made unable to take records after the start (read-only,
// full; here its records' folders taken by files, which binds the
// super-user too): the records go to the work folder, as at a start that
// could not have the data folder, and every backup still completes.
TEST_F(Backup, ADataFolderThatCannotTakeRecordsAnyMoreFallsBackAsAtStart) {
  StartWithWorkFolder();
  const std::string records = root + "/data/.plotward-records";
  struct Unset {
    ~Unset() { (void)pf::SetRecordFolder(""); }
  } unset;
  for (const bool writeFirst : {false, true}) {
    SCOPED_TRACE(writeFirst ? "a recorded write finds it first" : "a backup finds it first");
    std::filesystem::remove_all(root + "/data");
    std::filesystem::remove_all(Drive());
    ASSERT_EQ(pf::MakeDir(Drive()), 0);
    ASSERT_EQ(pf::SetRecordFolder(records), 0);
    Picture("a.jpg", "A");
    ASSERT_TRUE(Run(BackupStyle::New).complete);
    ASSERT_EQ(pf::RecordFolderPath(), records);

    for (const char* folder : {".plotward-folders", ".plotward-asides"}) {
      std::filesystem::remove_all(records + "/" + folder);
      std::ofstream(records + "/" + folder) << "in the way";
      ASSERT_TRUE(std::filesystem::is_regular_file(records + "/" + folder));
    }
    if (writeFirst) {
      // Its aside recorded in the work folder while it is written.
      pf::ReplacingFile f;
      ASSERT_EQ(f.Open(root + "/db/notes.txt"), 0);
      EXPECT_FALSE(test_support::Tree(Work() + "/.plotward-asides").empty());
    }
    for (BackupStyle style : {BackupStyle::New, BackupStyle::Old, BackupStyle::New}) {
      Picture("a.jpg", style == BackupStyle::Old ? "A, old style" : "A, again");
      const settings::BackupResult r = Run(style);
      ASSERT_TRUE(r.complete) << r.file << ": " << r.reason;
    }
    EXPECT_EQ(pf::RecordFolderPath(), Work());
    EXPECT_EQ(Read(Drive() + "/hill-bkup/a.jpg"), "A, again");
    EXPECT_EQ(Read(Drive() + "/PLOTWARDPICS/hill/a.jpg"), "A, old style");
  }
}

// A picture folder that cannot be listed is no empty one: the backup stops
// with its failure box, and the previous backup, its pictures with it,
// stays as it was.
TEST_F(Backup, APictureFolderThatCannotBeListedStopsTheBackupAndKeepsThePreviousOne) {
  Picture("a.jpg", "A");
  Picture("B.JPG", "B");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  ASSERT_TRUE(Run(BackupStyle::Old).complete);
  const auto before = Tree(Drive());
  ASSERT_EQ(before.at("hill-bkup/a.jpg"), "A");
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old})
    for (const int err : {EIO, EACCES, ENOMEM}) {
      const std::string what = std::string(style == BackupStyle::New ? "new" : "old") + " style, errno " +
                               std::to_string(err);
      pf::FailStep(pf::FaultStep::List, 1, err, picDir);
      const settings::BackupResult r = Run(style);
      pf::ClearFailures();
      EXPECT_FALSE(r.complete) << what;
      EXPECT_EQ(r.error, pf::ErrorFromErrno(err)) << what;
      EXPECT_EQ(r.file, picDir) << what;
      const std::string text = settings::BackupNotCompleteText(r);
      EXPECT_EQ(text.rfind("!!!!!  BACKUP NOT COMPLETE !!!!!", 0), 0u) << what;
      EXPECT_NE(text.find("could not be listed"), std::string::npos) << what;
      EXPECT_EQ(Tree(Drive()), before) << what;
    }
  // A picture folder that is not there at all holds no pictures.
  std::filesystem::remove_all(picDir);
  EXPECT_TRUE(Run(BackupStyle::New).complete);
}

// The backup and unzip folders are meant to be copied elsewhere: they get
// the mode a plain mkdir gives, not a private one.
TEST_F(Backup, TheBackupFolderHasTheUsersUsualMode) {
  Picture("a.jpg", "A");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  struct stat st;
  ASSERT_EQ(::stat((Drive() + "/hill-bkup").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(Backup, TheSourceIsTheSavedFileTheSampleWorkCopyOrNothingAfterAFailedSave) {
  EXPECT_EQ(settings::CurrentBackupSource().database, database);
  core::DatabaseFile().SavePending = true;
  const settings::BackupSource stale = settings::CurrentBackupSource();
  EXPECT_TRUE(stale.database.empty());
  EXPECT_NE(stale.problem.find("did not reach the database file"), std::string::npos);
  core::DatabaseFile().SavePending = false;
  core::DatabaseFile().DataBaseName = "Sample";
  core::DatabaseFile().WorkCopyPath = root + "/work/PLOTWARD/sample.cmf";
  EXPECT_EQ(settings::CurrentBackupSource().database, database);  // no work copy written yet
  Write(core::DatabaseFile().WorkCopyPath, "work copy");
  EXPECT_EQ(settings::CurrentBackupSource().database, core::DatabaseFile().WorkCopyPath);
  // A name the restore could not take is said before anything is written,
  // never after COMPLETE; ".." inside a name is no reason.
  core::DatabaseFile().DataBaseName = "h*";
  const settings::BackupSource wild = settings::CurrentBackupSource();
  EXPECT_TRUE(wild.database.empty());
  EXPECT_NE(wild.problem.find("The database name \"h*\" holds a wildcard (* ? [ ]):"), std::string::npos)
      << wild.problem;
  // A name that starts with a dot backs up: the restore lists its backup.
  core::DatabaseFile().DataBaseName = ".hill";
  EXPECT_EQ(settings::CurrentBackupSource().problem, "");
  core::DatabaseFile().DataBaseName = "Old..Hill";
  EXPECT_EQ(settings::CurrentBackupSource().database, database);
}

// A database whose name starts with a dot backs up in both layouts, and
// the restore lists what it wrote.
TEST_F(Backup, AHiddenNamesBackupIsListedByTheRestore) {
  Picture("a.jpg", "A");
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old}) {
    settings::BackupJob job;
    job.style = style;
    job.folder = Drive();
    job.dataBaseName = ".hill";
    job.database = database;
    job.picDir = picDir;
    const settings::BackupResult r = settings::RunBackup(job);
    ASSERT_TRUE(r.complete) << r.reason;
    const bool isNew = style == BackupStyle::New;
    const settings::BackupListing listed = settings::ListBackups(
        isNew ? settings::RestoreMode::New : settings::RestoreMode::Old, Drive(), ".hill");
    EXPECT_EQ(listed.entries, std::vector<std::string>{isNew ? ".hill-bkup" : ".hill.cbu"});
    EXPECT_EQ(settings::PlanRestore(isNew ? settings::RestoreMode::New : settings::RestoreMode::Old, Drive(),
                                    isNew ? ".hill-bkup" : ".hill.cbu")
                  .problem,
              "");
  }
}

// A link in the picture folder names something outside it (or nothing
// readable): it is skipped and counted, never copied, in both layouts.
TEST_F(Backup, LinksInThePictureFolderAreSkippedAndCounted) {
  Picture("a.jpg", "A");
  ASSERT_EQ(pf::MakeDir(root + "/elsewhere"), 0);
  Write(root + "/elsewhere/SECRET.JPG", "secret");
  ASSERT_EQ(::symlink((root + "/elsewhere/SECRET.JPG").c_str(), (picDir + "/SECRET.JPG").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/nowhere.jpg").c_str(), (picDir + "/gone.jpg").c_str()), 0);
  int links = 2;
  if (::geteuid() != 0) {
    // A target no one may read made every backup fail.
    Write(root + "/elsewhere/locked.jpg", "locked");
    ASSERT_EQ(::chmod((root + "/elsewhere/locked.jpg").c_str(), 0), 0);
    ASSERT_EQ(::symlink((root + "/elsewhere/locked.jpg").c_str(), (picDir + "/locked.jpg").c_str()), 0);
    ++links;
  }
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old}) {
    const settings::BackupResult r = Run(style);
    ASSERT_TRUE(r.complete) << r.reason;
    EXPECT_EQ(r.counted, 1);
    EXPECT_EQ(r.links, links);
    std::map<std::string, std::string> expected = {{"a.jpg", "A"}};
    if (style == BackupStyle::New) expected["hill.cbu"] = Read(database);
    EXPECT_EQ(Contents(r.layout.pictureFolder), expected);
    EXPECT_NE(settings::BackupCompleteText(r, style).find(std::to_string(links) +
                                                          " links in the picture folder were skipped, not backed up"),
              std::string::npos);
  }
  ::chmod((root + "/elsewhere/locked.jpg").c_str(), 0600);
}

// The old style writes its database copy beside the pictures' folder: it
// goes in with the pictures, so that a failure at any step leaves the
// previous backup whole (database copy and pictures alike), and a failure
// whose rollback failed too says what each holds.
TEST_F(Backup, TheOldStyleDatabaseCopyGoesInWithThePictures) {
  struct Case {
    const char* what;
    pf::FaultStep step;
    int nth, times;
    const char* target;  // below the drive ("" the drive itself); nullptr any
    const char* says;
  };
  // The renames of an old-style backup of two pictures over an earlier one:
  // each picture, the database copy and the backup's record into the stage
  // (1 to 4), the old folder aside (5), the stage into place (6), the
  // previous database copy into the new picture folder (7), this backup's
  // copy beside it (8); on a
  // failure, the way back in the same order backwards. The drive folder's
  // names are flushed after 6 and after 7.
  const std::vector<Case> cases = {
      {"database copy's flush", pf::FaultStep::Flush, 1, 1, nullptr, "The previous backup was kept as it was."},
      {"the folder's flush after the pictures went in", pf::FaultStep::Flush, 1, 1, "/PLOTWARDPICS",
       "The previous backup was kept as it was."},
      {"a picture's flush", pf::FaultStep::Flush, 2, 1, nullptr, "The previous backup was kept as it was."},
      {"the stage into place", pf::FaultStep::Rename, 1, 1, "/PLOTWARDPICS/hill",
       "The previous backup was kept as it was."},
      {"the previous copy into the new pictures", pf::FaultStep::Rename, 7, 1, nullptr,
       "The previous backup was kept as it was."},
      {"the database copy into place", pf::FaultStep::Rename, 1, 1, "/hill.cbu",
       "The previous backup was kept as it was."},
      {"the drive folder's flush after the previous copy moved", pf::FaultStep::Flush, 1, 1, "",
       "The previous backup was kept as it was."},
      {"the drive folder's flush after the last rename", pf::FaultStep::Flush, 2, 1, "",
       "The previous backup was kept as it was."},
      {"the drive folder's flush after the last rename, and on the way back", pf::FaultStep::Flush, 2, 2, "",
       "/hill.cbu is missing: the previous backup's database copy is in "},
      {"the database copy and the pictures' way back", pf::FaultStep::Rename, 7, 2, nullptr,
       "is still the previous backup's database copy."},
      {"the stage into place and the old folder's way back", pf::FaultStep::Rename, 6, 2, nullptr,
       "The previous backup's pictures could not be put back under their name:"},
  };
  // What a restore finds: hidden names left out.
  auto visible = [](const std::map<std::string, std::string>& tree) {
    std::map<std::string, std::string> seen;
    for (const auto& [path, bytes] : tree)
      if (path[0] != '.' && path.find("/.") == std::string::npos) seen[path] = bytes;
    return seen;
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Drive());
    ASSERT_EQ(pf::MakeDir(Drive()), 0);
    Picture("a.jpg", "A");
    Picture("b.jpg", "B");
    MakePack(database, "grave rows before\r\n");
    ASSERT_TRUE(Run(BackupStyle::Old).complete) << c.what;
    const auto before = Tree(Drive());
    Picture("a.jpg", "A, taken again");
    MakePack(database, "grave rows after an edit\r\n");

    pf::FailStep(c.step, c.nth, EIO, c.target ? Drive() + c.target : std::string(), c.times);
    settings::BackupHooks hooks;
    hooks.retryDatabaseCopy = [](int, const std::string&) { return false; };
    const settings::BackupResult r = Run(BackupStyle::Old, hooks);
    EXPECT_FALSE(pf::FailureLeft(c.step)) << c.what << ": the planted failure was never reached";
    pf::ClearFailures();
    ASSERT_FALSE(r.complete) << c.what;
    const std::string text = settings::BackupNotCompleteText(r);
    EXPECT_NE(text.find(c.says), std::string::npos) << c.what << "\n" << text;
    const auto after = Tree(Drive());
    if (c.times == 1) {
      EXPECT_EQ(after, before) << c.what;
    } else {
      // Said as it is; the old-style restore refuses what pairs two
      // backups, and its list puts the previous backup back whole.
      EXPECT_EQ(text.find("kept as it was"), std::string::npos) << c.what << "\n" << text;
      if (c.nth == 7) {
        EXPECT_EQ(after.at("hill.cbu"), before.at("hill.cbu")) << c.what;
        EXPECT_EQ(after.at("PLOTWARDPICS/hill/a.jpg"), "A, taken again") << c.what;
      } else if (c.nth == 6) {
        EXPECT_EQ(after.count("PLOTWARDPICS/hill"), 0u) << c.what;
        EXPECT_EQ(after.at("PLOTWARDPICS/.hill.plotward-replaced/a.jpg"), "A") << c.what;
        EXPECT_NE(text.find(Drive() + "/PLOTWARDPICS/.hill.plotward-replaced"), std::string::npos) << text;
        EXPECT_EQ(after.at("hill.cbu"), before.at("hill.cbu")) << c.what;
      } else {
        EXPECT_EQ(after.count("hill.cbu"), 0u) << c.what;
        EXPECT_EQ(after.at("PLOTWARDPICS/hill/.plotward-previous"), before.at("hill.cbu")) << c.what;
      }
      const std::string plannedProblem =
          settings::PlanRestore(settings::RestoreMode::Old, Drive(), "hill.cbu").problem;
      EXPECT_NE(plannedProblem.find("are of two backups"), std::string::npos) << c.what << "\n" << plannedProblem;
      EXPECT_EQ(settings::ListBackups(settings::RestoreMode::Old, Drive(), "hill").entries,
                std::vector<std::string>{"hill.cbu"});
      EXPECT_EQ(visible(Tree(Drive())), before) << c.what;
      EXPECT_EQ(settings::PlanRestore(settings::RestoreMode::Old, Drive(), "hill.cbu").problem, "") << c.what;
    }
    // The next backup gets through and leaves nothing else behind.
    ASSERT_TRUE(Run(BackupStyle::Old).complete) << c.what;
    EXPECT_EQ(Tree(Drive()), (std::map<std::string, std::string>{{"hill.cbu", Read(database)},
                                                                  {"PLOTWARDPICS", "<dir>"},
                                                                  {"PLOTWARDPICS/hill", "<dir>"},
                                                                  {"PLOTWARDPICS/hill/a.jpg", "A, taken again"},
                                                                  {"PLOTWARDPICS/hill/b.jpg", "B"}}))
        << c.what;
  }
}

// New style: the stage into place fails and so does the old folder's way
// back: the message says where the previous backup is, never "kept as it
// was", and the restore's list puts it back.
TEST_F(Backup, ANewStyleSwapWhoseRollbackFailsSaysWhereThePreviousBackupIs) {
  Picture("a.jpg", "A");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const auto before = Tree(Drive());
  Picture("a.jpg", "A, taken again");
  // Renames: the picture, the database copy and the backup's record into
  // the stage, the old folder aside, the stage into place, the old folder
  // back.
  pf::FailStep(pf::FaultStep::Rename, 5, EIO, "", 2);
  const settings::BackupResult r = Run(BackupStyle::New);
  pf::ClearFailures();
  ASSERT_FALSE(r.complete);
  const std::string text = settings::BackupNotCompleteText(r);
  EXPECT_EQ(text.find("The previous backup was kept as it was."), std::string::npos) << text;
  EXPECT_NE(text.find("they are in " + Drive() + "/.hill-bkup.plotward-replaced."), std::string::npos) << text;
  EXPECT_FALSE(pf::DirExists(Drive() + "/hill-bkup"));
  EXPECT_EQ(settings::ListBackups(settings::RestoreMode::New, Drive(), "hill").entries,
            std::vector<std::string>{"hill-bkup"});
  EXPECT_EQ(Tree(Drive()), before);
}

// The folder's flush fails once this backup took the picture folder's
// name, and its way back into the stage fails too: this backup stays in
// place and the previous pictures beside it. The message says what each
// folder holds, and what the next backup does with the set-aside one: the
// new style removes it (its backup in place is whole), the old style puts
// it back (its database copy never went in beside these pictures).
TEST_F(Backup, ASwapWhoseFlushAndWayBackFailSaysWhatEachFolderHolds) {
  struct Case {
    BackupStyle style;
    const char* pictures;  // below the drive
    int wayBack;           // the nth rename: the way back into the stage
    std::vector<std::string> says;
    const char* previousAfterNext;  // a.jpg in the folder once the next backup's mend ran
  };
  const std::vector<Case> cases = {
      // Renames: two pictures, the database copy and the backup's record
      // into the stage, the old folder aside, the stage into place, the way
      // back.
      {BackupStyle::New, "/hill-bkup", 7,
       {"/hill-bkup holds this backup, but the disk did not confirm its name;",
        "the previous backup's pictures are in DRIVE/.hill-bkup.plotward-replaced.",
        "The next backup to this folder removes them."},
       "A, taken again"},
      {BackupStyle::Old, "/PLOTWARDPICS/hill", 7,
       {"/PLOTWARDPICS/hill holds this backup's pictures, but the disk did not confirm its name,",
        "and DRIVE/hill.cbu is still the previous backup's database copy;",
        "the previous backup's pictures are in DRIVE/PLOTWARDPICS/.hill.plotward-replaced.",
        "The next backup to this folder puts them back first."},
       "A"},
  };
  for (const Case& c : cases) {
    const std::string what = c.style == BackupStyle::New ? "new style" : "old style";
    std::filesystem::remove_all(Drive());
    ASSERT_EQ(pf::MakeDir(Drive()), 0);
    Picture("a.jpg", "A");
    Picture("b.jpg", "B");
    MakePack(database, "grave rows before\r\n");
    ASSERT_TRUE(Run(c.style).complete) << what;
    const auto before = Tree(Drive());
    Picture("a.jpg", "A, taken again");
    MakePack(database, "grave rows after an edit\r\n");
    const std::string pictures = Drive() + c.pictures;
    pf::FailStep(pf::FaultStep::Flush, 1, EIO, pf::ParentDir(pictures));
    pf::FailStep(pf::FaultStep::Rename, c.wayBack, EIO);
    const settings::BackupResult r = Run(c.style);
    const bool reached = !pf::FailureLeft(pf::FaultStep::Flush) && !pf::FailureLeft(pf::FaultStep::Rename);
    pf::ClearFailures();
    ASSERT_TRUE(reached) << what;
    ASSERT_FALSE(r.complete) << what;
    const std::string text = settings::BackupNotCompleteText(r);
    EXPECT_EQ(text.find("could not be put back under their name"), std::string::npos) << what << "\n" << text;
    EXPECT_NE(text.find(Drive() + c.says[0]), std::string::npos) << what << "\n" << text;
    for (size_t i = 1; i < c.says.size(); ++i) {
      std::string line = c.says[i];
      if (const size_t at = line.find("DRIVE"); at != std::string::npos) line.replace(at, 5, Drive());
      EXPECT_NE(text.find(line), std::string::npos) << what << ": " << line << "\n" << text;
    }
    // Each folder holds what the message says.
    const std::string aside = pf::JoinPath(pf::ParentDir(pictures), "." + pf::FileName(pictures) + ".plotward-replaced");
    EXPECT_EQ(Read(pictures + "/a.jpg"), "A, taken again") << what;
    EXPECT_EQ(Read(aside + "/a.jpg"), "A") << what;
    if (c.style == BackupStyle::Old) EXPECT_EQ(Read(Drive() + "/hill.cbu"), before.at("hill.cbu")) << what;
    // And the next backup's first step does what it says.
    if (c.style == BackupStyle::Old)
      ASSERT_EQ(settings::MendOldStyleBackups(Drive()), 0) << what;
    else
      ASSERT_EQ(pf::PutBackReplaced(pictures), 0) << what;
    EXPECT_FALSE(pf::DirExists(aside)) << what;
    EXPECT_EQ(Read(pictures + "/a.jpg"), c.previousAfterNext) << what;
    ASSERT_TRUE(Run(c.style).complete) << what;
    EXPECT_EQ(Read(pictures + "/a.jpg"), "A, taken again") << what;
  }
}

// Whatever yield a backup is stopped at, the drive holds the previous
// backup or the new one, whole, under its name (or set aside where the
// next run puts it back): the database copy and the pictures of one
// backup. The next backup removes what the stopped one left and says so in
// one line. Stopped as a power cut stops it, with a restart that empties
// the work folder (and the records of its stages there) before the next
// start: the old-style restore still never takes a pair of two backups,
// and the next backup completes, naming whatever it could not prove its
// own and left.
TEST_F(Backup, AStoppedBackupChangesNothingAndTheNextOneRemovesWhatItLeft) {
  const std::string work = root + "/restart-work";
  struct NoPrivateFolderAfter {
    ~NoPrivateFolderAfter() { pf::SetPrivateFolder(""); }
  } noPrivateFolderAfter;
  for (const bool restart : {false, true})
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old}) {
    const std::string what = std::string(style == BackupStyle::New ? "new style" : "old style") +
                             (restart ? ", restarted" : "");
    pf::SetPrivateFolder("");
    const std::string drive = root + (style == BackupStyle::New ? "/kill-new" : "/kill-old");
    // The power cut and the boot: the stopped run's work folder is gone.
    auto restarted = [&] {
      if (!restart) return;
      std::filesystem::remove_all(work);
      ASSERT_EQ(pf::MakeDir(work), 0);
    };
    const std::string snap = drive + "-before";
    ASSERT_EQ(pf::MakeDir(drive), 0);
    Picture("a.jpg", std::string(3 << 20, 'a'));  // a few pieces of a copy
    Picture("b.jpg", "B");
    Picture("c.jpg", "C");
    MakePack(database, "grave rows before\r\n");
    ASSERT_TRUE(Run(style, {}, drive).complete);
    std::filesystem::copy(drive, snap, std::filesystem::copy_options::recursive);
    const auto before = Tree(drive);
    Picture("a.jpg", std::string(3 << 20, 'A'));
    ASSERT_EQ(pf::DeleteFile(picDir + "/c.jpg"), 0);
    MakePack(database, "grave rows after an edit\r\n");

    // What the drive holds for a restore: hidden names left out.
    auto visible = [&](const std::map<std::string, std::string>& tree) {
      std::map<std::string, std::string> seen;
      for (const auto& [path, bytes] : tree)
        if (path[0] != '.' && path.find("/.") == std::string::npos) seen[path] = bytes;
      return seen;
    };
    // What a restore's list finds on the drive, once it has mended what a
    // stopped backup left (a folder set aside back under its name, an
    // old-style picture folder without its database copy back to the
    // previous pictures). On the drive itself: in a copy of it, the records
    // of the folders copied prove nothing, and nothing would be mended.
    // What the old-style restore would take as it stands, before any mend:
    // it must be one backup, never a pair of two.
    std::vector<std::map<std::string, std::string>> takenAsItStands;
    auto restorable = [&] {
      if (style == BackupStyle::Old &&
          settings::PlanRestore(settings::RestoreMode::Old, drive, "hill.cbu").problem.empty())
        takenAsItStands.push_back(visible(Tree(drive)));
      (void)settings::ListBackups(style == BackupStyle::New ? settings::RestoreMode::New : settings::RestoreMode::Old,
                                  drive, "hill");
      return visible(Tree(drive));
    };
    std::vector<std::map<std::string, std::string>> stopped;
    // After a restart the new-style list is the restore's to mend; what
    // the next backup makes of the drive is checked below.
    const bool restoreViewChecked = !restart || style == BackupStyle::Old;
    // What a stopped run left is what the restore finds, and what the next
    // run removes is said: a stage, or an old-style picture folder still
    // holding its database copy (undone back into its stage).
    auto nextRunMends = [&](const std::string& at) {
      restarted();
      const auto left = Tree(drive);
      if (restoreViewChecked) stopped.push_back(restorable());
      bool stage = left.count("PLOTWARDPICS/hill/.plotward-database") > 0;
      for (const auto& [path, bytes] : left)
        stage = stage || (bytes == "<dir>" && pf::IsOwnStage(pf::JoinPath(drive, path)));
      const settings::BackupResult next = Run(style, {}, drive);
      ASSERT_TRUE(next.complete) << what << ", stopped at " << at << ": " << next.reason;
      const std::string text = settings::BackupCompleteText(next, style);
      const bool unfinishedSaid = text.find(settings::UnfinishedLine("backup to this folder")) != std::string::npos;
      EXPECT_EQ(next.leftovers > 0, unfinishedSaid) << what << ", stopped at " << at;
      if (!restart) {
        EXPECT_EQ(next.leftovers > 0, stage) << what << ", stopped at " << at;
        EXPECT_EQ(visible(Tree(drive)), Tree(drive)) << what << ": something hidden was left, stopped at " << at;
      }
      // Whatever hidden is left is named in the box, with what to do.
      for (const auto& [path, bytes] : Tree(drive)) {
        const size_t hidden = path[0] == '.' ? 0 : path.find("/.");
        if (hidden == std::string::npos) continue;
        const size_t end = path.find('/', hidden == 0 ? 0 : hidden + 1);
        const std::string named = pf::JoinPath(drive, path.substr(0, end));
        EXPECT_NE(text.find(named + " "), std::string::npos)
            << what << ", stopped at " << at << ": " << named << " left unnamed\n" << text;
      }
      if (!next.unproven.empty())
        EXPECT_NE(text.find("Look through what is named, move out what you want to keep, then remove it."),
                  std::string::npos)
            << text;
      // The new backup is whole in place, the database copy with its pictures.
      const auto now = Tree(drive);
      const std::string copy = style == BackupStyle::New ? "hill-bkup/hill.cbu" : "hill.cbu";
      const std::string pictures = style == BackupStyle::New ? "hill-bkup/" : "PLOTWARDPICS/hill/";
      EXPECT_EQ(now.at(copy), Read(database)) << what << ", stopped at " << at;
      EXPECT_EQ(now.at(pictures + "a.jpg"), std::string(3 << 20, 'A')) << what << ", stopped at " << at;
      EXPECT_EQ(now.count(pictures + "c.jpg"), 0u) << what << ", stopped at " << at;
    };
    int k = 1;
    for (;; ++k) {
      std::filesystem::remove_all(drive);
      std::filesystem::copy(snap, drive, std::filesystem::copy_options::recursive);
      if (restart) pf::SetPrivateFolder(work);
      restarted();
      const bool killed = test_support::KilledAt(k, [&](const std::function<void()>& tick) {
        settings::BackupHooks hooks;
        hooks.working = tick;
        hooks.progress = [&](int, int) { tick(); };
        hooks.renamed = tick;
        Run(style, hooks, drive);
      });
      if (!killed) break;
      nextRunMends(std::to_string(k));
    }
    EXPECT_GT(k, 8) << what;
    // And at the points inside the picture folder's swap, where nothing
    // yields: the previous pictures set aside with nothing under their name
    // yet, then this backup's pictures in place beside them.
    for (const char* point : {"folder set aside", "stage in place"}) {
      std::filesystem::remove_all(drive);
      std::filesystem::copy(snap, drive, std::filesystem::copy_options::recursive);
      restarted();
      ASSERT_TRUE(test_support::KilledAtPoint(point, [&] { Run(style, {}, drive); })) << what << ", " << point;
      nextRunMends(point);
    }
    const auto after = Tree(drive);
    for (size_t i = 0; i < stopped.size(); ++i)
      EXPECT_TRUE(stopped[i] == visible(before) || stopped[i] == after)
          << what << ": stopped at " << i + 1 << " the drive held neither backup whole";
    for (const auto& taken : takenAsItStands)
      EXPECT_TRUE(taken == visible(before) || taken == after)
          << what << ": the restore would take a pair of two backups";
    if (style == BackupStyle::Old) EXPECT_FALSE(takenAsItStands.empty());
    pf::SetPrivateFolder("");
    std::filesystem::remove_all(drive);
    std::filesystem::remove_all(snap);
    std::filesystem::remove_all(work);
  }
}

// A clerk's own files in the backup folder are not the previous backup's:
// its record lists what it wrote, by the bytes. They are carried into the
// new backup folder and named; what cannot be carried (a picture the
// clerk changed there, whose name the new backup takes) stays with the
// previous folder, kept beside the new one and named; and a folder no
// record proves (an earlier version's backup) is kept whole and named.
TEST_F(Backup, WhatThePreviousBackupDidNotWriteStaysAndIsNamed) {
  Picture("a.jpg", "A");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const std::string folder = Drive() + "/hill-bkup";
  const std::string kept = folder + "-previous";
  Write(folder + "/my-list.txt", "the clerk's list");
  ASSERT_EQ(pf::MakeDir(folder + "/letters"), 0);
  Write(folder + "/letters/one.txt", "a letter");
  for (int round = 0; round < 2; ++round) {
    Picture("a.jpg", "A, round " + std::to_string(round));
    const settings::BackupResult r = Run(BackupStyle::New);
    ASSERT_TRUE(r.complete) << r.reason;
    EXPECT_EQ(r.carried, (std::vector<std::string>{"letters", "my-list.txt"})) << round;
    EXPECT_TRUE(r.keptPrevious.empty()) << round;
    EXPECT_EQ(Read(folder + "/my-list.txt"), "the clerk's list") << round;
    EXPECT_EQ(Read(folder + "/letters/one.txt"), "a letter") << round;
    EXPECT_EQ(Read(folder + "/a.jpg"), "A, round " + std::to_string(round)) << round;
    EXPECT_EQ(Contents(Drive()), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << round;
    const std::string text = settings::BackupCompleteText(r, BackupStyle::New);
    EXPECT_NE(text.find("were not written by a backup, and were moved into the new one: letters, my-list.txt"),
              std::string::npos)
        << text;
  }

  // The clerk retouched a picture in the backup folder: the new backup
  // takes its name, so the previous folder stays, holding it.
  Write(folder + "/a.jpg", "retouched by the clerk");
  Picture("a.jpg", "A, taken again");
  const settings::BackupResult r = Run(BackupStyle::New);
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(r.keptPrevious, kept);
  EXPECT_EQ(r.notCarried, std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(Read(kept + "/a.jpg"), "retouched by the clerk");
  EXPECT_EQ(Read(folder + "/a.jpg"), "A, taken again");
  EXPECT_EQ(Read(folder + "/my-list.txt"), "the clerk's list");
  const std::string text = settings::BackupCompleteText(r, BackupStyle::New);
  for (const std::string& line :
       {std::string("could not be moved into the new one: a.jpg"),
        "It was kept as it is, as " + kept + ". Move out what you want to keep, then remove that folder."})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  std::filesystem::remove_all(kept);

  // A backup folder no record proves: kept whole, and named.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(pf::MakeDir(folder), 0);
  Write(folder + "/hill.cbu", "an earlier version's backup");
  Write(folder + "/a.jpg", "an earlier picture");
  const auto unrecorded = Contents(folder);
  const settings::BackupResult next = Run(BackupStyle::New);
  ASSERT_TRUE(next.complete) << next.reason;
  EXPECT_EQ(next.keptPrevious, kept);
  EXPECT_TRUE(next.carried.empty());
  EXPECT_EQ(Contents(kept), unrecorded);
  EXPECT_NE(settings::BackupCompleteText(next, BackupStyle::New)
                .find("The previous backup folder holds what no record proves a backup wrote."),
            std::string::npos);

  // A swap that fails leaves the previous folder as it was, the clerk's
  // file in it.
  std::filesystem::remove_all(kept);
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  Write(folder + "/my-list.txt", "the clerk's list");
  const auto before = Tree(Drive());
  Picture("a.jpg", "A, once more");
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, folder);
  const settings::BackupResult failed = Run(BackupStyle::New);
  pf::ClearFailures();
  ASSERT_FALSE(failed.complete);
  EXPECT_EQ(Tree(Drive()), before);

  // The old style's picture folder the same: the clerk's list carried,
  // a retouched picture kept with the previous pictures beside them.
  const std::string pictures = Drive() + "/PLOTWARDPICS/hill";
  ASSERT_TRUE(Run(BackupStyle::Old).complete);
  Write(pictures + "/my-list.txt", "the clerk's list");
  Write(pictures + "/a.jpg", "retouched by the clerk");
  const settings::BackupResult old = Run(BackupStyle::Old);
  ASSERT_TRUE(old.complete) << old.reason;
  EXPECT_EQ(old.carried, std::vector<std::string>{"my-list.txt"});
  EXPECT_EQ(old.keptPrevious, pictures + "-previous");
  EXPECT_EQ(Read(pictures + "/my-list.txt"), "the clerk's list");
  EXPECT_EQ(Read(pictures + "/a.jpg"), "A, once more");
  EXPECT_EQ(Read(pictures + "-previous/a.jpg"), "retouched by the clerk");
  EXPECT_EQ(settings::ListBackups(settings::RestoreMode::Old, Drive(), "hill").entries,
            std::vector<std::string>{"hill.cbu"});
  EXPECT_EQ(settings::PlanRestore(settings::RestoreMode::Old, Drive(), "hill.cbu").problem, "");
}

// The backup's record of what it wrote is in its folder, hidden (no
// restore or zip takes it), and lists each file by its size and bytes.
TEST_F(Backup, TheBackupRecordListsWhatItWroteByTheBytes) {
  Picture("a.jpg", "AAAA");
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old}) {
    const settings::BackupResult r = Run(style);
    ASSERT_TRUE(r.complete) << r.reason;
    settings::BackupRecord record;
    ASSERT_EQ(settings::ReadBackupRecord(r.layout.pictureFolder, record), platform::records::RecordProblem::None);
    std::vector<std::string> names;
    for (const auto& f : record.files) names.push_back(f.name);
    if (style == BackupStyle::New) {
      EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "hill.cbu"}));
      EXPECT_EQ(record.database.size, -1);
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"a.jpg"});
      EXPECT_TRUE(settings::IsRecordedFile(r.layout.databaseCopy, record.database));
    }
    EXPECT_EQ(record.files[0].size, 4);
    EXPECT_TRUE(settings::IsRecordedFile(r.layout.pictureFolder + "/a.jpg", record.files[0]));
    // Same size, other bytes: not the file it wrote.
    Write(r.layout.pictureFolder + "/a.jpg", "aaaa");
    EXPECT_FALSE(settings::IsRecordedFile(r.layout.pictureFolder + "/a.jpg", record.files[0]));
    // A record cut short is no record.
    const std::string path = r.layout.pictureFolder + "/" + settings::kBackupRecord;
    const std::string bytes = Read(path);
    Write(path, bytes.substr(0, bytes.size() - 5));
    EXPECT_EQ(settings::ReadBackupRecord(r.layout.pictureFolder, record), platform::records::RecordProblem::CutShort);
  }
}

// A backup killed between its renames, and then a power cut's restart (the
// work folder emptied) or a second user of the drive (another work
// folder): the records of its stage are gone. The old-style restore never
// takes a pair of two backups, as it stands or once its list has mended
// the drive; the next backup completes, and so does the one after it,
// naming what no record proves instead of removing it.
TEST_F(Backup, AKilledBackupIsFoundAfterARestartOrByASecondUser) {
  const std::string work = root + "/work-a", other = root + "/work-b";
  struct NoPrivateFolderAfter {
    ~NoPrivateFolderAfter() { pf::SetPrivateFolder(""); }
  } noPrivateFolderAfter;
  struct Case {
    BackupStyle style;
    const char* point;  // a named kill point, or nullptr: the nth rename of the old style's database copies
    int renamed;
    bool secondUser;
  };
  const std::vector<Case> cases = {
      {BackupStyle::New, "folder set aside", 0, false}, {BackupStyle::New, "stage in place", 0, false},
      {BackupStyle::New, "folder set aside", 0, true},  {BackupStyle::Old, "folder set aside", 0, false},
      {BackupStyle::Old, nullptr, 1, false},            {BackupStyle::Old, nullptr, 2, false},
      {BackupStyle::Old, nullptr, 2, true},             {BackupStyle::Old, nullptr, 3, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.style == BackupStyle::New ? "new style, " : "old style, ") +
                             (c.point ? c.point : "rename " + std::to_string(c.renamed)) +
                             (c.secondUser ? ", second user" : ", restarted");
    pf::SetPrivateFolder("");
    std::filesystem::remove_all(Drive());
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(other);
    for (const std::string& d : {Drive(), work, other}) ASSERT_EQ(pf::MakeDir(d), 0);
    pf::SetPrivateFolder(work);
    Picture("a.jpg", "A, before");
    MakePack(database, "grave rows before\r\n");
    ASSERT_TRUE(Run(c.style).complete) << what;
    const std::string previousCopy = Read(database);
    Picture("a.jpg", "A, after");
    MakePack(database, "grave rows after\r\n");
    const std::string newCopy = Read(database);
    if (c.point) {
      ASSERT_TRUE(test_support::KilledAtPoint(c.point, [&] { Run(c.style); })) << what;
    } else {
      ASSERT_TRUE(test_support::KilledAt(c.renamed, [&](const std::function<void()>& tick) {
        settings::BackupHooks hooks;
        hooks.renamed = tick;
        Run(c.style, hooks);
      })) << what;
    }
    if (c.secondUser) {
      pf::SetPrivateFolder(other);
    } else {
      std::filesystem::remove_all(work);
      ASSERT_EQ(pf::MakeDir(work), 0);
    }
    const std::string copyPath = c.style == BackupStyle::New ? "hill-bkup/hill.cbu" : "hill.cbu";
    const std::string pictures = c.style == BackupStyle::New ? "hill-bkup/" : "PLOTWARDPICS/hill/";
    if (c.style == BackupStyle::Old) {
      // As it stands: refused, or one whole backup.
      if (settings::PlanRestore(settings::RestoreMode::Old, Drive(), "hill.cbu").problem.empty()) {
        const auto t = Tree(Drive());
        const bool before = t.at(copyPath) == previousCopy && t.at(pictures + "a.jpg") == "A, before";
        const bool after = t.at(copyPath) == newCopy && t.at(pictures + "a.jpg") == "A, after";
        EXPECT_TRUE(before || after) << what << ": the restore would take a pair of two backups";
      }
      // Once its list has mended the drive: one whole backup, listed.
      EXPECT_EQ(settings::ListBackups(settings::RestoreMode::Old, Drive(), "hill").entries,
                std::vector<std::string>{"hill.cbu"})
          << what;
      EXPECT_EQ(settings::PlanRestore(settings::RestoreMode::Old, Drive(), "hill.cbu").problem, "") << what;
      const auto t = Tree(Drive());
      const bool before = t.at(copyPath) == previousCopy && t.at(pictures + "a.jpg") == "A, before";
      const bool after = t.at(copyPath) == newCopy && t.at(pictures + "a.jpg") == "A, after";
      EXPECT_TRUE(before || after) << what;
    }
    for (int run = 0; run < 2; ++run) {
      Picture("a.jpg", "A, run " + std::to_string(run));
      const settings::BackupResult r = Run(c.style);
      ASSERT_TRUE(r.complete) << what << ", run " << run << ": " << r.reason;
      const auto t = Tree(Drive());
      EXPECT_EQ(t.at(copyPath), newCopy) << what;
      EXPECT_EQ(t.at(pictures + "a.jpg"), "A, run " + std::to_string(run)) << what;
      const std::string text = settings::BackupCompleteText(r, c.style);
      // What stays hidden is named.
      for (const auto& [path, bytes] : t) {
        const size_t hidden = path[0] == '.' ? 0 : path.find("/.");
        if (hidden == std::string::npos) continue;
        const std::string top = path.substr(0, path.find('/', hidden == 0 ? 0 : hidden + 1));
        EXPECT_NE(text.find(Drive() + "/" + top + " "), std::string::npos) << what << ": " << top << "\n" << text;
      }
      EXPECT_TRUE(r.keptPrevious.empty()) << what;
    }
  }
}

// What a user keeps beside a backup under names like the ones a backup
// gives its stages, its set-aside folders and its aside files (any six
// letters after the name, the names earlier versions used) is theirs:
// backups of both styles, one stopped and one done, leave every one as it
// was, and say nothing of leftovers but their own.
TEST_F(Backup, AUsersFoldersAndFilesNamedLikeABackupsLeftoversStay) {
  Picture("a.jpg", "A");
  const std::vector<std::string> folders = {".hill-bkup.photos",       ".hill-bkup.zip.backup",
                                            ".HILL-BKUP.Ab12Cd",       ".hill-bkup.replaced",
                                            "PLOTWARDPICS/.hill.photos", "PLOTWARDPICS/.hill.replaced",
                                            "PLOTWARDPICS/.hill.plotward-stage.Ab12Cd"};
  const std::vector<std::string> files = {".hill.cbu.tmpABCDEF", "hill-bkup.zip.Qw3rTy", ".hill-bkup.zip.tmpQWERTY"};
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS"), 0);
  for (const std::string& f : folders) {
    ASSERT_EQ(pf::MakeDir(Drive() + "/" + f), 0);
    Write(Drive() + "/" + f + "/keep.jpg", "the user's " + f);
  }
  for (const std::string& f : files) {
    Write(Drive() + "/" + f, "the user's " + f);
    ASSERT_EQ(::chmod((Drive() + "/" + f).c_str(), 0600), 0);
  }
  const auto users = [&] {
    auto tree = Tree(Drive());
    std::map<std::string, std::string> m;
    for (const std::string& f : folders) m[f] = tree[f + "/keep.jpg"];
    for (const std::string& f : files) m[f] = tree[f];
    return m;
  };
  const auto before = users();
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old}) {
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
        settings::BackupHooks hooks;
        hooks.progress = [&](int, int) { tick(); };
        Run(style, hooks);
      }));
      const settings::BackupResult r = Run(style);
      ASSERT_TRUE(r.complete) << r.reason;
      EXPECT_EQ(r.leftovers, 1) << "the stopped backup's stage, and nothing else";
      EXPECT_EQ(users(), before);
    }
  }
}

// A backup of either style cut by a power cut at each of its flushes in
// turn, the work folder emptied at the restart: the drive holds one whole
// backup, the previous one or this one (the old style's as its restore
// list leaves it), the clerk's files stay where they were, and the next
// backup completes and names what stays; after a backup that finished it
// names nothing of the program's as unproved. The same on a file system that keeps no birth time and whole-second times.
TEST_F(Backup, ABackupCutByAPowerCutAtEachFlushLeavesOneWholeBackup) {
  ASSERT_EQ(pf::SetRecordFolder(root + "/data/.plotward-records"), 0);
  struct NoRecordFolderAfter {
    ~NoRecordFolderAfter() {
      (void)pf::SetRecordFolder("");
      pf::SetPrivateFolder("");
    }
  } noRecordFolderAfter;
  const std::vector<std::string> roots = {Drive(), root + "/db", picDir, root + "/data"};
  for (const int run : {0, 1, 2, 3}) {
    const BackupStyle style = run % 2 == 0 ? BackupStyle::New : BackupStyle::Old;
    const bool noBirth = run >= 2;
    pf::FakeNoBirthTimes(noBirth);
    const std::string what =
        std::string(style == BackupStyle::New ? "new style" : "old style") + (noBirth ? ", no birth times" : "");
    const std::string copyPath = style == BackupStyle::New ? "hill-bkup/hill.cbu" : "hill.cbu";
    const std::string pictures = style == BackupStyle::New ? "hill-bkup/" : "PLOTWARDPICS/hill/";
    std::string previousCopy, newCopy;
    std::map<int, bool> unprovenAfter;  // by the flush cut at
    auto start = [&] {
      std::filesystem::remove_all(Drive());
      ASSERT_EQ(pf::MakeDir(Drive()), 0);
      Restart();
      Picture("a.jpg", "A, before");
      MakePack(database, "grave rows before\r\n");
      ASSERT_TRUE(Run(style).complete) << what;
      previousCopy = Read(database);
      Write(Drive() + "/my-list.txt", "the clerk's");
      if (style == BackupStyle::New) Write(Drive() + "/hill-bkup/my-notes.txt", "the clerk's notes");
      Picture("a.jpg", "A, after");
      MakePack(database, "grave rows after\r\n");
      newCopy = Read(database);
    };
    const int cuts = test_support::CutAtEveryFlush(roots, start, [&] { (void)Run(style); }, [&](int n) {
      const std::string at = what + ", cut at flush " + std::to_string(n);
      Restart();
      if (style == BackupStyle::Old)  // its list mends what a stopped backup left
        EXPECT_EQ(settings::ListBackups(settings::RestoreMode::Old, Drive(), "hill").entries,
                  std::vector<std::string>{"hill.cbu"})
            << at;
      auto t = Tree(Drive());
      const bool before = t[copyPath] == previousCopy && t[pictures + "a.jpg"] == "A, before";
      const bool after = t[copyPath] == newCopy && t[pictures + "a.jpg"] == "A, after";
      EXPECT_TRUE(before || after) << at << ": no whole backup";
      EXPECT_EQ(t["my-list.txt"], "the clerk's") << at;
      const settings::BackupResult r = Run(style);
      ASSERT_TRUE(r.complete) << at << ": " << r.reason;
      const std::string text = settings::BackupCompleteText(r, style);
      unprovenAfter[n] = !r.unproven.empty();
      t = Tree(Drive());
      EXPECT_EQ(t[copyPath], newCopy) << at;
      EXPECT_EQ(t[pictures + "a.jpg"], "A, after") << at;
      EXPECT_EQ(t["my-list.txt"], "the clerk's") << at;
      if (style == BackupStyle::New) {
        // Carried from the previous backup's folder, where it still stood.
        const bool carried = t["hill-bkup/my-notes.txt"] == "the clerk's notes";
        const bool keptBeside = t["hill-bkup-previous/my-notes.txt"] == "the clerk's notes";
        EXPECT_TRUE(carried || keptBeside) << at << "\n" << text;
      }
      for (const auto& [path, bytes] : t) {  // what stays hidden is named
        const size_t hidden = path[0] == '.' ? 0 : path.find("/.");
        if (hidden == std::string::npos) continue;
        const std::string top = path.substr(0, path.find('/', hidden == 0 ? 0 : hidden + 1));
        EXPECT_NE(text.find(Drive() + "/" + top + " "), std::string::npos) << at << ": " << top << "\n" << text;
      }
    });
    EXPECT_GE(cuts, 3) << what;
    // A backup cut once it had finished left nothing the next one cannot
    // prove; one cut half-way may have kept a folder, which is named.
    EXPECT_FALSE(unprovenAfter[cuts + 1]) << what;
  }
  pf::FakeNoBirthTimes(false);
}

// Every backup, either style, leaves in the record folder no owner's
// record of a folder that is gone: each stands for a folder on the drive,
// and is read at every start.
TEST_F(Backup, NoOwnersRecordOutlivesItsFolder) {
  StartWithWorkFolder();
  const std::string owners = Work() + "/.plotward-folders";
  for (const BackupStyle style : {BackupStyle::New, BackupStyle::Old})
    for (int round = 0; round < 3; ++round) {
      Picture("a.jpg", "A, round " + std::to_string(round));
      const settings::BackupResult r = Run(style);
      ASSERT_TRUE(r.complete) << r.reason;
      std::vector<std::string> left;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(owners, ec)) left.push_back(e.path().string());
      EXPECT_TRUE(left.empty()) << (style == BackupStyle::New ? "new" : "old") << " style, round " << round << ": "
                                << left.size() << " owners' records left, " << (left.empty() ? "" : left[0]);
    }
  pf::SetPrivateFolder("");
}

// Where every name a folder could be kept under is taken, a backup and
// an unzip stop before anything changes, and the box names what stands
// in the way and what to do.
TEST_F(Backup, EveryNameTakenIsNamedWithWhatToDo) {
  Picture("a.jpg", "A");
  ASSERT_TRUE(Run(BackupStyle::New).complete);
  const std::string folder = Drive() + "/hill-bkup";
  std::string archive = Drive() + "/hill-bkup.zip", from = folder;
  ASSERT_TRUE(platform::zip::ZipUnzip("ZIPFOLDER", from, archive, {}, true).ok());
  Write(folder + "/my-list.txt", "the clerk's list");
  for (int i = 1; i <= 100; ++i)
    ASSERT_EQ(pf::MakeDir(folder + "-previous" + (i == 1 ? std::string() : "-" + std::to_string(i))), 0);
  const auto before = Tree(Drive());

  const settings::BackupResult r = Run(BackupStyle::New);
  ASSERT_FALSE(r.complete);
  EXPECT_EQ(r.error, pf::kFileExists);
  const std::string text = settings::BackupNotCompleteText(r);
  EXPECT_NE(text.find("Something already stands at " + folder + "-previous"), std::string::npos) << text;
  EXPECT_NE(text.find("move it elsewhere or rename it, then back up again."), std::string::npos) << text;
  EXPECT_EQ(Tree(Drive()), before);

  // The unzip, a folder of the clerk's under the swap's set-aside name.
  const std::string aside = pf::ReplacedFolder(folder);
  ASSERT_EQ(pf::MakeDir(aside), 0);
  Write(aside + "/mine.jpg", "the clerk's");
  const auto withAside = Tree(Drive());
  std::string zip = archive, into = folder;
  const platform::zip::ZipOutcome o = platform::zip::ZipUnzip("UNZIP", zip, into, {}, true);
  EXPECT_EQ(o.status, platform::zip::ZipStatus::Failed);
  EXPECT_EQ(o.entry, aside);
  EXPECT_NE(o.reason.find("move it elsewhere or rename it, then unzip again"), std::string::npos) << o.reason;
  EXPECT_EQ(Tree(Drive()), withAside);
}

// Where a clerk's file or folder ends up: each folder (by its system
// path) holding a file of that exact name (its bytes on disk) and bytes.
std::vector<std::string> FoldersHolding(const std::string& root, const std::string& leaf, const std::string& bytes) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pf::SystemPath(root)))
    if (e.is_regular_file() && e.path().filename().string() == leaf) {
      // Read by the bytes of its name: one with no cp1252 spelling has no
      // path of the program's.
      std::ifstream in(e.path(), std::ios::binary);
      const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (held == bytes) found.push_back(e.path().parent_path().string());
    }
  return found;
}

// Every road that puts a folder in place over another keeps what the
// clerk put there, of any kind: a file, a folder, a file whose name has no
// cp1252 spelling (the single byte e9, beside the backup's "\xE9.jpg"), a
// folder under the name a swap sets the old folder aside as that no record
// proves. Each ends whole in the new folder or in a folder kept beside it,
// and the road's box names it there.
TEST_F(Backup, TheClerksFilesStayThroughEveryRoadAndTheBoxNamesThem) {
  Picture("a.jpg", "A");
  Picture("\xE9.jpg", "E");  // on disk as the two bytes of UTF-8
  const std::string newFolder = Drive() + "/hill-bkup", oldFolder = Drive() + "/PLOTWARDPICS/hill";
  struct Road {
    const char* what;
    std::string folder;
    std::function<void()> before;  // the earlier run the clerk then adds to
    std::function<std::string()> run;  // the box's text once it completed
  };
  std::string archive = Drive() + "/hill-bkup.zip";
  const std::vector<Road> roads = {
      {"new style backup", newFolder, [&] { ASSERT_TRUE(Run(BackupStyle::New).complete); },
       [&] {
         const settings::BackupResult r = Run(BackupStyle::New);
         EXPECT_TRUE(r.complete) << r.reason;
         return settings::BackupCompleteText(r, BackupStyle::New);
       }},
      {"old style backup", oldFolder, [&] { ASSERT_TRUE(Run(BackupStyle::Old).complete); },
       [&] {
         const settings::BackupResult r = Run(BackupStyle::Old);
         EXPECT_TRUE(r.complete) << r.reason;
         return settings::BackupCompleteText(r, BackupStyle::Old);
       }},
      {"unzip",
       newFolder,
       [&] {
         ASSERT_TRUE(Run(BackupStyle::New).complete);
         std::string from = newFolder, to = archive;
         ASSERT_TRUE(platform::zip::ZipUnzip("ZIPFOLDER", from, to, {}, true).ok());
       },
       [&] {
         platform::zip::ZipWatch watch;
         watch.written = settings::BackupRecordProof();
         std::string from = archive, to = newFolder;
         const platform::zip::ZipOutcome o = platform::zip::ZipUnzip("UNZIP", from, to, watch, true);
         EXPECT_TRUE(o.ok()) << o.reason;
         return settings::UnzipCompleteText(o.entries, o.jpgs, o.replaced);
       }},
  };
  struct Planted {
    std::string rel;  // under the folder it is put in, as bytes on disk
    std::string bytes;
  };
  struct Situation {
    const char* what;
    bool inAside;  // put into the swap's set-aside name beside the folder, no record
    std::vector<Planted> files;
  };
  const std::vector<Situation> situations = {
      {"a clerk's file", false, {{"my-list.txt", "the clerk's list"}}},
      {"a clerk's folder", false, {{"letters/one.txt", "a letter"}}},
      {"a name with no spelling", false, {{"\xE9.jpg", "E"}}},
      {"an unproven set-aside folder", true, {{"mine.jpg", "the clerk's"}}},
  };
  for (const Road& road : roads)
    for (const Situation& c : situations) {
      const std::string what = std::string(road.what) + ", " + c.what;
      std::filesystem::remove_all(pf::SystemPath(Drive()));
      ASSERT_EQ(pf::MakeDir(Drive()), 0);
      road.before();
      const std::string into = c.inAside ? pf::ReplacedFolder(road.folder) : road.folder;
      for (const Planted& p : c.files) {
        const std::filesystem::path at = std::filesystem::path(pf::SystemPath(into)) / p.rel;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << p.bytes;
      }
      const std::string text = road.run();
      for (const Planted& p : c.files) {
        const std::string leaf = std::filesystem::path(p.rel).filename().string();
        const std::vector<std::string> held = FoldersHolding(Drive(), leaf, p.bytes);
        ASSERT_EQ(held.size(), 1u) << what << ": " << p.rel << "\n" << text;
        // The folder beside the backup it lies in, and what the box says.
        std::filesystem::path top(held[0]);
        while (top.parent_path() != pf::SystemPath(Drive()) &&
               top.parent_path() != pf::SystemPath(Drive() + "/PLOTWARDPICS"))
          top = top.parent_path();
        const std::string topPath = *pf::FromSystemPath(top.string());
        if (topPath == road.folder)
          EXPECT_NE(text.find(p.rel.substr(0, p.rel.find('/'))), std::string::npos) << what << "\n" << text;
        else
          EXPECT_NE(text.find(topPath), std::string::npos) << what << ": " << topPath << " unnamed\n" << text;
      }
      // The backup's own "\xE9.jpg" is in place as the run wrote it.
      EXPECT_EQ(Read(road.folder + "/\xE9.jpg"), "E") << what;
    }
}

}  // namespace
}  // namespace backup_test
