#include "settings/logic/restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <tuple>

#include "backup_fixture.h"
#include "core/restorejournal.h"
#include "settings/logic/backup.h"
#include "support/kill_points.h"

namespace backup_test {
namespace {

using settings::RestoreMode;

class Restore : public BackupFixture {
 protected:
  std::string Drive() const { return root + "/drive"; }
  std::string Pics() const { return root + "/PICS"; }
  std::string KeptDb(int n) const { return database + "..kept" + std::to_string(n); }
  std::string KeptPics(int n) const { return picDir + "..kept" + std::to_string(n); }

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

// A backup killed between its two renames, and the restart after it that
// emptied the work folder with the records that proved what it set aside:
// the previous backup stands whole as ".hill-bkup.plotward-replaced", the
// new one in its stage. Neither is hidden from the clerk: both are listed
// under their hidden names and named, each restores what it holds, and
// nothing on the drive is removed or renamed.
TEST_F(Restore, ABackupSetAsideOrStagedByABackupThatDidNotFinishIsListedAndNamed) {
  const std::string replaced = Drive() + "/.hill-bkup.plotward-replaced";
  const std::string stage = Drive() + "/.hill-bkup.plotward-stage.Ab12Cd";
  NewStyleBackup({{"a.jpg", "previous"}}, "rows of the previous backup\r\n");
  ASSERT_EQ(::rename((Drive() + "/hill-bkup").c_str(), replaced.c_str()), 0);
  ASSERT_EQ(pf::MakeDir(stage), 0);
  MakePack(stage + "/hill.cbu", "rows of the new backup\r\n");
  Write(stage + "/a.jpg", "new");
  // A stage that never got its database copy, and the clerk's own hidden
  // folder: neither is a backup.
  ASSERT_EQ(pf::MakeDir(Drive() + "/.ash-bkup.plotward-stage.Zz99zz"), 0);
  Write(Drive() + "/.ash-bkup.plotward-stage.Zz99zz/t.jpg", "T");
  ASSERT_EQ(pf::MakeDir(Drive() + "/.hill-bkup.mine"), 0);
  MakePack(Drive() + "/.hill-bkup.mine/hill.cbu", "the clerk's\r\n");
  const auto drive = Tree(Drive());

  const settings::BackupListing l = settings::ListBackups(RestoreMode::New, Drive(), "hill");
  ASSERT_EQ(l.error, 0);
  EXPECT_EQ(l.entries, (std::vector<std::string>{".hill-bkup.plotward-replaced", ".hill-bkup.plotward-stage.Ab12Cd"}));
  ASSERT_EQ(l.unfinished.size(), 2u);
  const std::string notice = settings::UnfinishedBackupsText(l);
  EXPECT_EQ(notice.rfind("--- BACKUPS THAT DID NOT FINISH ---", 0), 0u) << notice;
  EXPECT_NE(notice.find(replaced + " holds a whole backup of hill"), std::string::npos) << notice;
  EXPECT_NE(notice.find(stage + " holds a backup of hill that stopped before"), std::string::npos) << notice;
  EXPECT_TRUE(settings::UnfinishedBackupsText(settings::ListBackups(RestoreMode::Unzip, Drive(), "hill")).empty());
  for (const std::string& entry : l.entries) EXPECT_FALSE(settings::NameDiffers(RestoreMode::New, entry, "hill"));

  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {".hill-bkup.plotward-replaced", "rows of the previous backup\r\n", "previous"},
      {".hill-bkup.plotward-stage.Ab12Cd", "rows of the new backup\r\n", "new"},
  };
  for (const auto& [entry, rows_, picture] : rows) {
    SCOPED_TRACE(entry);
    const settings::RestoreResult r = Run(RestoreMode::New, entry);
    ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
    EXPECT_EQ(r.database, database);
    EXPECT_EQ(Read(database), Read(Drive() + "/" + entry + "/hill.cbu"));
    EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", picture}}));
  }
  EXPECT_EQ(Tree(Drive()), drive);
}

// A database whose name starts with a dot opens and backs up: its backup,
// hidden by its name alone, is listed, preselected for it, and restores.
TEST_F(Restore, TheBackupOfADatabaseNamedWithALeadingDotIsListed) {
  ASSERT_EQ(pf::MakeDir(Drive() + "/.hill-bkup"), 0);
  MakePack(Drive() + "/.hill-bkup/.hill.cbu", "rows of the hidden hill\r\n");
  Write(Drive() + "/.hill-bkup/a.jpg", "A");
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS"), 0);
  ASSERT_EQ(pf::MakeDir(Drive() + "/PLOTWARDPICS/.hill"), 0);
  Write(Drive() + "/PLOTWARDPICS/.hill/b.jpg", "B");
  MakePack(Drive() + "/.hill.cbu", "rows of the hidden hill, old style\r\n");
  Write(Drive() + "/.notes.cbu.txt", "the clerk's");

  const settings::BackupListing folders = settings::ListBackups(RestoreMode::New, Drive(), ".hill");
  EXPECT_EQ(folders.entries, std::vector<std::string>{".hill-bkup"});
  EXPECT_TRUE(folders.unfinished.empty());
  EXPECT_FALSE(settings::NameDiffers(RestoreMode::New, ".hill-bkup", ".hill"));
  const settings::BackupListing files = settings::ListBackups(RestoreMode::Old, Drive(), ".hill");
  EXPECT_EQ(files.entries, std::vector<std::string>{".hill.cbu"});
  EXPECT_TRUE(files.unfinished.empty());
  // Its zip too, for the unzip; a hidden file of another ending is not.
  Write(Drive() + "/.hill-bkup.zip", "the zip of .hill-bkup");
  Write(Drive() + "/.hill-bkup.zip.tmpAb12Cd", "not a zip of a backup");
  const settings::BackupListing zips = settings::ListBackups(RestoreMode::Unzip, Drive(), ".hill");
  EXPECT_EQ(zips.entries, std::vector<std::string>{".hill-bkup.zip"});
  EXPECT_EQ(zips.selected, 0);

  settings::RestoreResult r = Run(RestoreMode::New, ".hill-bkup");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  EXPECT_EQ(r.database, root + "/db/.hill.cmf");
  EXPECT_EQ(Read(r.database), Read(Drive() + "/.hill-bkup/.hill.cbu"));
  EXPECT_EQ(Contents(root + "/PICS/.hill"), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  r = Run(RestoreMode::Old, ".hill.cbu");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  EXPECT_EQ(Read(r.database), Read(Drive() + "/.hill.cbu"));
  EXPECT_EQ(Contents(root + "/PICS/.hill"), (std::map<std::string, std::string>{{"b.jpg", "B"}}));
}

// An old-style backup killed among its renames of hill.cbu, after a
// restart that emptied the work folder: the list never offers the
// database copy of one backup with the pictures of another. Each state is
// named with what each place holds; a pair not proven one backup is
// refused when chosen, with nothing changed; the pair of the new backup,
// once its copy went in, restores.
TEST_F(Restore, AnOldStylePairOfTwoBackupsIsNamedAndRefused) {
  const std::string pics = Drive() + "/PLOTWARDPICS";
  const std::string pictures = pics + "/hill", aside = pics + "/.hill.plotward-replaced";
  const std::string copy = Drive() + "/hill.cbu", pending = pictures + "/.plotward-database",
                    previous = pictures + "/.plotward-previous";
  for (const std::string& d : {pics, pictures, aside}) ASSERT_EQ(pf::MakeDir(d), 0);
  Write(aside + "/a.jpg", "previous");
  Write(pictures + "/a.jpg", "new");
  MakePack(copy, "rows of the previous backup\r\n");
  MakePack(pending, "rows of the new backup\r\n");
  const std::string previousRows = Read(copy), newRows = Read(pending);
  const std::string hillBefore = Read(database);
  Picture("mine.jpg", "the clerk's");

  enum class Then { Refused, NoEntry, Restores };
  const std::vector<std::tuple<std::string, std::function<void()>, Then, std::vector<std::string>>> rows = {
      {"killed before its first rename", [] {}, Then::Refused,
       {pictures + " holds its pictures, and " + pending + " its database copy, which did not go in;",
        copy + " is the database copy of the backup before it;", aside + " holds the pictures of the backup before it."}},
      {"killed at its first rename", [&] { ASSERT_EQ(::rename(copy.c_str(), previous.c_str()), 0); }, Then::NoEntry,
       {pending + " its database copy, which did not go in;", previous + " is the database copy of the backup before it;"}},
      {"killed at its second", [&] { ASSERT_EQ(::rename(pending.c_str(), copy.c_str()), 0); }, Then::Restores,
       {pictures + " holds its pictures, and " + copy + " its database copy;",
        previous + " is the database copy of the backup before it;", "for you to keep or remove."}},
  };
  for (const auto& [what, step, then, named] : rows) {
    SCOPED_TRACE(what);
    step();
    const auto drive = Tree(Drive());
    const settings::BackupListing l = settings::ListBackups(RestoreMode::Old, Drive(), "hill");
    ASSERT_EQ(l.error, 0);
    EXPECT_EQ(l.entries, then == Then::NoEntry ? std::vector<std::string>{} : std::vector<std::string>{"hill.cbu"});
    const std::string notice = settings::UnfinishedBackupsText(l);
    EXPECT_NE(notice.find("The old style backup of hill did not finish:"), std::string::npos) << notice;
    for (const std::string& line : named) EXPECT_NE(notice.find(line), std::string::npos) << line << "\n" << notice;
    if (then != Then::NoEntry) {
      const settings::RestoreResult r = Run(RestoreMode::Old, "hill.cbu");
      if (then == Then::Refused) {
        EXPECT_FALSE(r.complete);
        EXPECT_NE(settings::RestoreFailedText(r).find("are of two backups"), std::string::npos)
            << settings::RestoreFailedText(r);
        EXPECT_EQ(Read(database), hillBefore);
        EXPECT_EQ(Read(picDir + "/mine.jpg"), "the clerk's");
      } else {
        ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
        EXPECT_EQ(Read(database), newRows);
        EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "new"}}));
      }
    }
    EXPECT_EQ(Tree(Drive()), drive);
  }
  (void)previousRows;
}

TEST_F(Restore, OntoTheOpenDatabaseKeepsTheReplacedFileAndPictureFolder) {
  Picture("old.jpg", "old picture");
  const std::string edited = Read(database);
  NewStyleBackup({{"a.JPG", "A"}, {"b.jpg", "B"}, {"c.png", "C"}, {"n.txt", "N"}}, "grave rows of the backup\r\n");
  const std::string cbu = Drive() + "/hill-bkup/hill.cbu";
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(database), Read(cbu));
  EXPECT_EQ(Read(KeptDb(1)), edited);
  EXPECT_EQ(r.keptDatabase, KeptDb(1));
  const auto pictures = Contents(picDir);
  EXPECT_EQ(pictures, (std::map<std::string, std::string>{{"a.JPG", "A"}, {"b.jpg", "B"}, {"c.png", "C"}, {"n.txt", "N"}}));
  EXPECT_EQ(Contents(KeptPics(1)).at("old.jpg"), "old picture");
  EXPECT_EQ(r.pictures, 2);
  EXPECT_EQ(ModTime(picDir + "/a.JPG"), ModTime(Drive() + "/hill-bkup/a.JPG"));
  EXPECT_EQ(core::StartUpValues().DataBasePath, database);
  EXPECT_EQ(core::Options().PicSourceDir, picDir);
  const std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find("--- DATABASE RESTORE COMPLETE ---\r\n\r\n2 pictures were restored"), std::string::npos);
  EXPECT_NE(text.find("The replaced database file is kept as: " + KeptDb(1)), std::string::npos) << text;
  EXPECT_NE(text.find("The replaced picture folder is kept as: " + KeptPics(1)), std::string::npos) << text;
  // No stage or scratch folder is left; the kept copies are recorded.
  EXPECT_EQ(Contents(root + "/db").size(), 3u);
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
    EXPECT_EQ(Contents(root + "/db").size(), 1u);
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
    EXPECT_EQ(Contents(root + "/db").size(), 1u);
    EXPECT_EQ(Contents(root + "/PICS"), (std::map<std::string, std::string>{{"hill", "<dir>"}}));
    EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  }
}

// Refused: a name that would leave its folder, or that file patterns would
// read. Taken: every other name a database the clerk has can carry (its
// backup said COMPLETE), ".." and parentheses inside it too.
TEST_F(Restore, NamesThatWouldLeaveTheirFolderAreRefused) {
  const struct {
    RestoreMode mode;
    const char* entry;
    const char* says;  // "" taken
  } cases[] = {
      {RestoreMode::New, "-bkup", "\"\" is empty."},
      {RestoreMode::Old, ".cbu", "\"\" is empty."},
      {RestoreMode::New, "..-bkup", "\"..\" names a folder, not a file."},
      {RestoreMode::Old, "...cbu", "\"..\" names a folder, not a file."},
      {RestoreMode::New, "h*-bkup", "\"h*\" holds a wildcard (* ? [ ])."},
      {RestoreMode::New, "hill-bkup", ""},
      {RestoreMode::New, "Old..Hill-bkup", ""},
      {RestoreMode::Old, "Old..Hill.cbu", ""},
      {RestoreMode::New, "a(1)-bkup", ""},
  };
  for (const auto& c : cases) {
    const std::string problem = settings::PlanRestore(c.mode, Drive(), c.entry).problem;
    if (*c.says == 0)
      EXPECT_EQ(problem, "") << c.entry;
    else
      EXPECT_NE(problem.find(std::string("The database name ") + c.says), std::string::npos) << c.entry << "\n"
                                                                                            << problem;
  }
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

// A database named with ".." inside backs up in both layouts and its
// backups restore, edits and pictures alike: a backup that said COMPLETE
// is one the restore takes.
TEST_F(Restore, ADatabaseNamedWithTwoDotsBacksUpAndRestoresInBothStyles) {
  const std::string db = root + "/db/Old..Hill.cmf";
  const std::string pics = Pics() + "/Old..Hill";
  ASSERT_EQ(pf::MakeDir(pics), 0);
  core::StartUpValues().DataBasePath = db;
  core::DatabaseFile().DataBaseName = "Old..Hill";
  core::Options().PicDir = pics;
  for (const auto& [style, mode, entry] :
       {std::tuple{settings::BackupStyle::New, RestoreMode::New, "Old..Hill-bkup"},
        std::tuple{settings::BackupStyle::Old, RestoreMode::Old, "Old..Hill.cbu"}}) {
    MakePack(db, "rows of the hill with two dots\r\n");
    Write(pics + "/a.JPG", "A");
    const std::string saved = Read(db);
    const settings::BackupSource source = settings::CurrentBackupSource();
    ASSERT_EQ(source.problem, "") << entry;
    const settings::BackupResult b = settings::RunBackup({style, Drive(), "Old..Hill", source.database, pics});
    ASSERT_TRUE(b.complete) << entry << ": " << b.reason;

    MakePack(db, "an edit after the backup\r\n");
    Write(pics + "/a.JPG", "A, taken again");
    const settings::BackupListing listed = settings::ListBackups(mode, Drive(), "Old..Hill");
    ASSERT_EQ(listed.error, 0) << entry;
    ASSERT_LT(size_t(listed.selected), listed.entries.size()) << entry;
    EXPECT_EQ(listed.entries[size_t(listed.selected)], entry);
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(mode, Drive(), entry);
    ASSERT_EQ(job.plan.problem, "") << entry;
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    const settings::RestoreResult r = settings::RunRestore(job);
    ASSERT_TRUE(r.complete) << entry << ": " << r.reason;
    EXPECT_EQ(r.database, db);
    EXPECT_EQ(Read(db), saved) << entry;
    EXPECT_EQ(Read(pics + "/a.JPG"), "A") << entry;
  }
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
    EXPECT_EQ(Contents(root + "/db").size(), 1u) << err;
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
// the work the first restore replaced: each restore's copies take the next
// number, and none is renamed. A clerk's own copies that look like kept
// ones ("hill.cmf.bak", "PICS/hill.bak") are never renamed or removed.
TEST_F(Restore, TwoRestoresInARowKeepEveryReplacedDatabaseAndPictureFolder) {
  Picture("work.jpg", "the clerk's work");
  const std::string work = Read(database);
  Write(database + ".bak", "the clerk's own copy");
  ASSERT_EQ(pf::MakeDir(Pics() + "/hill.bak"), 0);
  Write(Pics() + "/hill.bak/own.jpg", "the clerk's own folder");
  NewStyleBackup({{"a.jpg", "wrong"}}, "the wrong backup\r\n");
  ASSERT_TRUE(Run(RestoreMode::New, "hill-bkup").complete);
  const std::string wrong = Read(database);
  std::filesystem::remove_all(Drive() + "/hill-bkup");
  NewStyleBackup({{"a.jpg", "right"}}, "the right backup\r\n");
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Read(database), Read(Drive() + "/hill-bkup/hill.cbu"));
  EXPECT_EQ(Read(KeptDb(2)), wrong);
  EXPECT_EQ(Read(KeptDb(1)), work);
  EXPECT_EQ(Contents(KeptPics(2)), (std::map<std::string, std::string>{{"a.jpg", "wrong"}}));
  EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"work.jpg", "the clerk's work"}}));
  EXPECT_EQ(r.earlier, (std::vector<std::string>{KeptDb(1), KeptPics(1)}));
  const std::string text = settings::RestoreCompleteText(r);
  for (const std::string& name : {KeptDb(1), KeptDb(2), KeptPics(1), KeptPics(2)})
    EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
  EXPECT_EQ(text.find(".bak"), std::string::npos) << text;
  EXPECT_EQ(Read(database + ".bak"), "the clerk's own copy");
  EXPECT_EQ(Contents(Pics() + "/hill.bak"), (std::map<std::string, std::string>{{"own.jpg", "the clerk's own folder"}}));
}

// A restore killed at any point where it yields (after each of its steps,
// and inside long copies), the work folder emptied as the boot after a
// power cut empties it, then recovered as the next start does: database
// and picture folder are both old or both restored, the copies an earlier
// restore kept stay, and what the clerk made stays, however it is named.
TEST_F(Restore, AKillAnywhereLeavesBothOldOrBothRestoredAfterTheNextStart) {
  NewStyleBackup({{"a.jpg", "A"}, {"b.jpg", "B"}}, "rows of the backup\r\n");
  const std::string cbu = Read(Drive() + "/hill-bkup/hill.cbu");
  const std::string pics = Pics();
  const std::map<std::string, std::string> oldPictures = {{"old.jpg", "old"}}, newPictures = {{"a.jpg", "A"}, {"b.jpg", "B"}};
  const std::vector<std::string> lookAlikes = {"hill.bak", ".hill.backup", ".hill.restore", ".HILL.Ab12Cd"};
  bool completed = false;
  int undone = 0, finished = 0;
  StartWithWorkFolder();
  for (int kill = 1; kill < 200 && !completed; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    std::filesystem::remove_all(root + "/db");
    std::filesystem::remove_all(pics);
    for (const std::string& d : {root + "/db", pics, picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    // An earlier restore's kept copies (number 1), proven by its record.
    MakePack(database, "older rows\r\n");
    const std::string older = Read(database);
    Picture("older.jpg", "older");
    ASSERT_TRUE(Run(RestoreMode::New, "hill-bkup").complete);
    MakePack(database, "the clerk's rows since\r\n");
    const std::string old = Read(database);
    std::filesystem::remove_all(picDir);
    ASSERT_EQ(pf::MakeDir(picDir), 0);
    Write(picDir + "/old.jpg", "old");
    // What the clerk made, named like what a restore makes.
    for (const std::string& d : lookAlikes) {
      ASSERT_EQ(pf::MakeDir(pics + "/" + d), 0);
      Write(pics + "/" + d + "/own.jpg", "the clerk's");
    }
    Write(database + ".bak", "the clerk's own copy");

    completed = !test_support::KilledAt(kill, [&](const std::function<void()>& tick) {
      settings::RestoreJob job;
      job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
      job.databaseFolder = root + "/db";
      job.picsRoot = pics;
      if (!settings::RunRestore(job, {}, tick).complete) ::_exit(2);
    });
    Restart();

    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, pics);
    EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
    EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(database)));
    for (const auto& [name, bytes] : Contents(pics)) EXPECT_NE(name.rfind(".hill..stage", 0), 0u) << name;
    for (const std::string& d : lookAlikes) EXPECT_EQ(Read(pics + "/" + d + "/own.jpg"), "the clerk's") << d;
    EXPECT_EQ(Read(database + ".bak"), "the clerk's own copy");
    EXPECT_EQ(Read(KeptDb(1)), older);
    EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"older.jpg", "older"}}));
    std::vector<core::KeptCopy> kept;
    ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, pics), kept), 0);
    const std::string text = rec.found ? core::RecoveryText(rec) : std::string();
    if (Read(database) == old) {
      ++undone;
      EXPECT_EQ(Contents(picDir), oldPictures);
      EXPECT_EQ(pf::KindAt(KeptDb(2)), pf::EntryKind::None);
      EXPECT_EQ(pf::KindAt(KeptPics(2)), pf::EntryKind::None);
      EXPECT_EQ(kept.size(), 2u);
      EXPECT_TRUE(!rec.found || text.rfind("--- INTERRUPTED RESTORE UNDONE ---", 0) == 0 ||
                  text.rfind("The last restore of this database did not finish; nothing was changed", 0) == 0)
          << text;
    } else {
      ++finished;
      EXPECT_EQ(Read(database), cbu);
      EXPECT_EQ(Contents(picDir), newPictures);
      EXPECT_EQ(Read(KeptDb(2)), old);
      EXPECT_EQ(Contents(KeptPics(2)), oldPictures);
      // Recorded, by the restore or by its recovery.
      EXPECT_EQ(kept.size(), 4u);
      EXPECT_TRUE(!rec.found || rec.finished) << text;
    }
  }
  EXPECT_TRUE(completed);
  // Kills fall before the swap (undone), and after the database's
  // replacement (finished). Where the yields of a flush fall moves with
  // the disk's speed, so only a few of each are counted on.
  EXPECT_GE(undone, 3);
  EXPECT_GE(finished, 1);
}

// A restore stopped while it filled its stage, the clerk's picture put
// into the stage since: the next open takes only the backup's pictures
// (the stage's record names them), leaves the clerk's with the stage, and
// says so, naming both; once the clerk has moved it out, the next open
// finishes the mend.
TEST_F(Restore, AStageStoppedWhileFilledKeepsTheClerksPictureAndNamesIt) {
  NewStyleBackup({{"a.jpg", "A"}, {"b.jpg", "B"}}, "rows of the backup\r\n");
  const std::string before = Read(database);
  Write(picDir + "/old.jpg", "old");
  StartWithWorkFolder();
  ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    (void)settings::RunRestore(job, [&](std::int32_t i, std::int32_t) { if (i == 1) tick(); });
  }));
  Restart();
  std::string stage;
  for (const auto& [name, bytes] : Contents(Pics()))
    if (name.rfind(".hill..stage", 0) == 0) stage = Pics() + "/" + name;
  ASSERT_FALSE(stage.empty());
  Write(stage + "/mine.JPG", "the clerk's");

  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  const std::string text = core::RecoveryText(rec);
  EXPECT_EQ(Read(stage + "/mine.JPG"), "the clerk's");
  EXPECT_EQ(Read(database), before);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  for (const std::string& line : {stage, std::string("Files not from the backup, left as they are: mine.JPG")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("was removed"), std::string::npos) << text;

  ASSERT_EQ(pf::DeleteFile(stage + "/mine.JPG"), 0);
  const core::RestoreRecovery next = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(next.problems.empty()) << core::RecoveryText(next);
  EXPECT_FALSE(pf::Exists(stage));
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(database)));
}

// The first backup over a backup folder no record proves keeps that
// folder whole as hill-bkup-previous; killed between its two renames and
// started again (the work folder's records gone), it is named by the
// restore's list and by the next backup, and chosen, in the list or as
// the folder itself, it restores.
TEST_F(Restore, AFolderKeptByABackupStoppedBetweenItsRenamesIsNamedAndRestores) {
  NewStyleBackup({{"a.jpg", "an earlier version's"}}, "rows of an earlier version's backup\r\n");
  const std::string kept = Drive() + "/hill-bkup-previous";
  Picture("a.jpg", "A");
  settings::BackupJob job;
  job.folder = Drive();
  job.dataBaseName = "hill";
  job.database = database;
  job.picDir = picDir;
  StartWithWorkFolder();
  ASSERT_TRUE(test_support::KilledAtPoint("folder set aside", [&] { (void)settings::RunBackup(job); }));
  Restart();
  ASSERT_FALSE(pf::Exists(Drive() + "/hill-bkup"));
  ASSERT_EQ(Read(kept + "/a.jpg"), "an earlier version's");

  const settings::BackupListing l = settings::ListBackups(RestoreMode::New, Drive(), "hill");
  // Beside the stopped backup's stage, listed as before.
  EXPECT_EQ(std::count(l.entries.begin(), l.entries.end(), "hill-bkup-previous"), 1) << l.entries.size();
  EXPECT_NE(settings::UnfinishedBackupsText(l).find(kept + " is a folder a backup kept beside hill-bkup"),
            std::string::npos)
      << settings::UnfinishedBackupsText(l);
  const settings::BackupListing itself = settings::ListBackups(RestoreMode::New, kept, "hill");
  EXPECT_EQ(itself.entries, std::vector<std::string>{"hill-bkup-previous"});
  EXPECT_EQ(itself.folder, Drive());
  EXPECT_FALSE(settings::NameDiffers(RestoreMode::New, "hill-bkup-previous", "hill"));
  const settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup-previous");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "an earlier version's"}}));

  // The next backup completes, and names the folder it finds kept.
  const settings::BackupResult next = settings::RunBackup(job);
  ASSERT_TRUE(next.complete) << next.reason;
  const std::string text = settings::BackupCompleteText(next, settings::BackupStyle::New);
  EXPECT_NE(text.find(kept + " is a folder an earlier backup kept beside this one"), std::string::npos) << text;
  EXPECT_EQ(Read(kept + "/a.jpg"), "an earlier version's");
}

// A swap that fails puts the database back; where that fails too, the
// message says what each file holds instead of "as they were", and the
// journal stays for the next start, which then undoes the restore.
TEST_F(Restore, AFailedRollbackSaysWhatEachFileHolds) {
  NewStyleBackup({{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string cbu = Read(Drive() + "/hill-bkup/hill.cbu");
  const std::string old = Read(database);
  Picture("old.jpg", "old");
  const auto pictures0 = Tree(Pics());
  const auto db0 = Tree(root + "/db");

  // The swap's second rename fails: all is put back.
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, picDir);
  settings::RestoreResult r = Run(RestoreMode::New, "hill-bkup");
  ASSERT_FALSE(r.complete);
  EXPECT_EQ(Tree(root + "/db"), db0);
  EXPECT_EQ(Tree(Pics()), pictures0);
  EXPECT_NE(settings::RestoreFailedText(r).find("The database file and the picture folder are as they were."),
            std::string::npos);

  // Again, a folder turning up under the old picture folder's kept name
  // once the database was replaced, and the database cannot be put back.
  pf::FailStep(pf::FaultStep::Rename, 2, EIO, database);
  settings::RestoreJob job;
  job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
  job.databaseFolder = root + "/db";
  job.picsRoot = Pics();
  r = settings::RunRestore(job, {}, [&] {
    if (Read(database) == cbu && !pf::IsDirectory(KeptPics(1))) {
      EXPECT_EQ(pf::MakeDir(KeptPics(1)), 0);
    }
  });
  pf::ClearFailures();
  ASSERT_FALSE(r.complete);
  const std::string text = settings::RestoreFailedText(r);
  EXPECT_EQ(text.find("The database file and the picture folder are as they were."), std::string::npos) << text;
  EXPECT_NE(text.find("Database file: " + database + " holds the backup's database."), std::string::npos) << text;
  EXPECT_NE(text.find("is kept as: " + KeptDb(1) + "\r"), std::string::npos) << text;
  EXPECT_NE(text.find("At the next start the restore is undone."), std::string::npos) << text;
  EXPECT_EQ(Read(database), cbu);
  EXPECT_EQ(Read(KeptDb(1)), old);
  ASSERT_TRUE(pf::IsFile(core::RestoreJournalPath(database)));
  int stages = 0;
  for (const auto& [name, bytes] : Contents(Pics())) stages += name.rfind(".hill..stage-", 0) == 0 && bytes == "<dir>";
  EXPECT_EQ(stages, 1);
  // The next start undoes it, as the box said: both as they were. The
  // folder made by hand at the kept name is not the restore's, and stays.
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.undone);
  EXPECT_EQ(Read(database), old);
  EXPECT_EQ(Tree(root + "/db"), db0);
  auto pics = Tree(Pics());
  EXPECT_EQ(pics.erase("hill..kept1"), 1u);
  EXPECT_EQ(pics, pictures0);
}

}  // namespace
}  // namespace backup_test
