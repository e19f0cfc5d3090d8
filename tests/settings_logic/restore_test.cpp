#include "settings/logic/restore.h"

#include "backup_fixture.h"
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

}  // namespace
}  // namespace backup_test
