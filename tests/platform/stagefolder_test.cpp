#include "platform/stagefolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace stagefolder_test {
namespace {

namespace pf = platform::files;

std::string Read(const std::string& path) {
  std::string bytes;
  (void)pf::ReadAll(path, bytes);
  return bytes;
}

// Every entry of a folder, hidden ones too, with its bytes ("<dir>" for a
// folder, "-> target" for a link).
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> m;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink()) m[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else m[name] = e.is_directory() ? std::string("<dir>") : Read(e.path().string());
  }
  return m;
}

class StageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::ClearFailures();
    dir = test_support::MakeTempFolder("stage");
    ASSERT_FALSE(dir.empty());
    target = dir + "/hill-bkup";
  }
  void TearDown() override {
    pf::ClearFailures();
    test_support::RemoveFolder(dir);
  }
  void Put(const std::string& path, const std::string& bytes) { ASSERT_EQ(pf::AtomicReplace(path, bytes), 0) << path; }
  // The old folder in place and a new stage beside it.
  std::string OldAndStage() {
    EXPECT_EQ(pf::MakeDir(target), 0);
    Put(target + "/a.jpg", "old");
    int err = 0;
    const std::string stage = pf::MakeOwnStage(dir, "hill-bkup", err);
    EXPECT_FALSE(stage.empty()) << err;
    Put(stage + "/a.jpg", "new");
    return stage;
  }

  std::string dir, target;
};

// Each rename of a swap meets the planted failures. The renames, in order:
// the old folder aside, the stage in its place, and (after a failure of the
// second) the old folder back. Only where the last fails too is the old
// folder elsewhere, and then the swap says where.
TEST_F(StageFolder, ASwapThatFailsLeavesTheOldFolderInPlaceOrSaysWhereItIs) {
  struct Case {
    const char* what;
    int nth, times;
    bool putBack;  // the old folder is under its name afterwards
  };
  for (const Case& c : {Case{"the old folder aside", 1, 1, true}, Case{"the stage into place", 2, 1, true},
                        Case{"the stage into place and the old folder back", 2, 2, false}}) {
    const std::string stage = OldAndStage();
    pf::FailStep(pf::FaultStep::Rename, c.nth, EIO, "", c.times);
    std::string leftAs = "not set";
    const int err = pf::SwapInStage(stage, target, "", {}, &leftAs);
    pf::ClearFailures();
    EXPECT_EQ(err, pf::kDeviceIO) << c.what;
    EXPECT_EQ(Read(stage + "/a.jpg"), "new") << c.what;
    if (c.putBack) {
      EXPECT_EQ(leftAs, "") << c.what;
      EXPECT_EQ(Read(target + "/a.jpg"), "old") << c.what;
    } else {
      EXPECT_EQ(leftAs, dir + "/.hill-bkup.plotward-replaced") << c.what;
      EXPECT_FALSE(pf::DirExists(target)) << c.what;
      EXPECT_EQ(Read(leftAs + "/a.jpg"), "old") << c.what;
      // The next run puts it back before anything else.
      EXPECT_EQ(pf::PutBackReplaced(target), 0);
      EXPECT_EQ(Read(target + "/a.jpg"), "old") << c.what;
    }
    ASSERT_EQ(pf::RemoveWrittenFolder(stage), 0);
    EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << c.what;
    std::filesystem::remove_all(target);
  }
}

// A swap in two halves: the old folder set aside until the second thing is
// in place, then removed, or put back with the new content back in its
// stage.
TEST_F(StageFolder, ASwapKeepingTheOldFolderIsFinishedOrUndone) {
  std::string stage = OldAndStage();
  ASSERT_EQ(pf::SwapInStageKeepingOld(stage, target), 0);
  EXPECT_EQ(Read(target + "/a.jpg"), "new");
  EXPECT_EQ(Read(pf::ReplacedFolder(target) + "/a.jpg"), "old");
  ASSERT_EQ(pf::UndoSwap(stage, target), 0);
  EXPECT_EQ(Read(target + "/a.jpg"), "old");
  EXPECT_EQ(Read(stage + "/a.jpg"), "new");
  EXPECT_FALSE(pf::DirExists(pf::ReplacedFolder(target)));

  ASSERT_EQ(pf::SwapInStageKeepingOld(stage, target), 0);
  ASSERT_EQ(pf::FinishSwap(target), 0);
  EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}}));
  EXPECT_EQ(Read(target + "/a.jpg"), "new");

  // The undo's first rename failing leaves the new folder in place and the
  // old one aside: the caller is told.
  stage = "";
  int err = 0;
  stage = pf::MakeOwnStage(dir, "hill-bkup", err);
  Put(stage + "/a.jpg", "newer");
  ASSERT_EQ(pf::SwapInStageKeepingOld(stage, target), 0);
  pf::FailStep(pf::FaultStep::Rename, 1, EACCES);
  EXPECT_EQ(pf::UndoSwap(stage, target), pf::kPermissionDenied);
  EXPECT_EQ(Read(target + "/a.jpg"), "newer");
  EXPECT_EQ(Read(pf::ReplacedFolder(target) + "/a.jpg"), "new");
}

// The flush, the listing and the removals meet the planted failures too: a
// failure is an error, never "done" or "nothing there".
TEST_F(StageFolder, FlushListingAndRemovalFailuresAreErrors) {
  const std::string stage = OldAndStage();
  Put(stage + "/b.jpg", "B");
  pf::FailStep(pf::FaultStep::Flush, 2, EIO);
  EXPECT_EQ(pf::FlushFolder(stage), pf::kDeviceIO);
  pf::FailStep(pf::FaultStep::Flush, 1, ENOSPC, stage);  // the folder's own flush
  EXPECT_EQ(pf::FlushFolder(stage), pf::kDiskFull);
  EXPECT_EQ(pf::FlushFolder(stage), 0);

  pf::FailStep(pf::FaultStep::List, 1, EIO, stage);
  EXPECT_EQ(pf::FlushFolder(stage), pf::kDeviceIO);
  pf::FailStep(pf::FaultStep::Delete, 1, EACCES);
  EXPECT_EQ(pf::RemoveWrittenFolder(stage), pf::kPermissionDenied);
  EXPECT_TRUE(pf::DirExists(stage));  // the folder stays with the file that would not go
  EXPECT_EQ(pf::RemoveWrittenFolder(stage), 0);
  EXPECT_FALSE(pf::DirExists(stage));
}

// Links in a folder are counted and left out, whatever they name; the copy
// never reads through one.
TEST_F(StageFolder, ListingAndCopyingNeverFollowALink) {
  ASSERT_EQ(pf::MakeDir(target), 0);
  ASSERT_EQ(pf::MakeDir(dir + "/elsewhere"), 0);
  Put(dir + "/elsewhere/SECRET.JPG", "secret");
  Put(target + "/a.jpg", "A");
  Put(target + "/.hidden", "h");
  ASSERT_EQ(pf::MakeDir(target + "/sub"), 0);
  ASSERT_EQ(::symlink((dir + "/elsewhere/SECRET.JPG").c_str(), (target + "/SECRET.JPG").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (target + "/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), (target + "/dangling.jpg").c_str()), 0);
  std::vector<std::string> names;
  std::int32_t links = -1;
  ASSERT_EQ(pf::ListPlainFiles(target, names, links), 0);
  EXPECT_EQ(names, std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(links, 3);
  pf::FailStep(pf::FaultStep::List, 1, EIO, target);
  EXPECT_EQ(pf::ListPlainFiles(target, names, links), pf::kDeviceIO);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(pf::ListPlainFiles(dir + "/missing", names, links), 0);
  EXPECT_TRUE(names.empty());

  bool readFailed = false;
  EXPECT_EQ(pf::CopyKeepingTime(target + "/SECRET.JPG", dir + "/copy.jpg", &readFailed), pf::kPathFileAccess);
  EXPECT_TRUE(readFailed);
  EXPECT_FALSE(pf::DirExists(dir + "/copy.jpg"));
  pf::FailStep(pf::FaultStep::Open, 1, EIO, target + "/a.jpg");
  EXPECT_EQ(pf::CopyKeepingTime(target + "/a.jpg", dir + "/copy.jpg", &readFailed), pf::kDeviceIO);
  EXPECT_TRUE(readFailed);
  EXPECT_EQ(pf::CopyKeepingTime(target + "/a.jpg", dir + "/copy.jpg", &readFailed), 0);
  EXPECT_EQ(Read(dir + "/copy.jpg"), "A");
}

// The program's own stages and set-aside folders are known by the record
// it wrote inside when it named them, never by a name: every look-alike a
// user could have made stays with its files, whatever it is called, and
// only what the program made goes, its record last.
TEST_F(StageFolder, OwnStagesAndAsidesAreKnownByTheirRecordNeverByTheirName) {
  const std::string record = pf::kFolderRecord;
  auto folder = [&](const std::string& name, const std::string& recordText) {
    ASSERT_EQ(pf::MakeDir(dir + "/" + name), 0);
    Put(dir + "/" + name + "/a.jpg", "a picture of " + name);
    if (!recordText.empty()) Put(dir + "/" + name + "/" + record, recordText);
  };
  struct Planted {
    const char* name;
    std::string record;  // "" none
  };
  const std::vector<Planted> users = {
      {".hill-bkup.photos", ""},                       // a user's hidden folder, six letters after the name
      {".HILL-BKUP.backup", ""},
      {".hill-bkup.plotward-stage.Ab12Cd", ""},        // our name, no record
      {".hill-bkup.plotward-stage.Xy34Zw", "Plotward folder\n.hill-bkup.plotward-stage.Ab12Cd\n"},  // a record of another
      {".hill-bkup.plotward-stage.Qq55Rr", "Plotward folder\n"},  // a cut record
      {".hill-bkup.plotward-stage.Ww66Ee", "plotward folder\n.hill-bkup.plotward-stage.Ww66Ee\n"},
  };
  for (const Planted& p : users) folder(p.name, p.record);
  // A record that is a link, to a record that would do.
  ASSERT_EQ(pf::MakeDir(dir + "/.hill-bkup.plotward-stage.Li9k00"), 0);
  Put(dir + "/elsewhere", "Plotward folder\n.hill-bkup.plotward-stage.Li9k00\n");
  ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/.hill-bkup.plotward-stage.Li9k00/" + record).c_str()), 0);
  // Ours, left by stopped runs: one with a temporary file of libzip's in it, one holding a folder (stays).
  int err = 0;
  const std::string ours = pf::MakeOwnStage(dir, "hill-bkup", err);
  ASSERT_FALSE(ours.empty()) << err;
  Put(ours + "/hill-bkup.zip.Qw3rTy", "PK");
  const std::string nested = pf::MakeOwnStage(dir, "hill-bkup", err);
  ASSERT_EQ(pf::MakeDir(nested + "/sub"), 0);
  EXPECT_TRUE(pf::IsOwnStage(ours, "hill-bkup"));
  EXPECT_TRUE(pf::IsOwnStage(ours));
  EXPECT_FALSE(pf::IsOwnStage(ours, "oak-bkup"));

  const auto before = Contents(dir);
  int removed = -1;
  EXPECT_EQ(pf::RemoveOwnStages(dir, "oak-bkup", removed), 0);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), pf::kPathFileAccess);  // the nested one stays, said
  EXPECT_EQ(removed, 1);
  auto after = Contents(dir);
  EXPECT_FALSE(after.count(pf::FileName(ours)));
  after[pf::FileName(ours)] = "<dir>";
  EXPECT_EQ(after, before);
  for (const Planted& p : users) EXPECT_EQ(Read(dir + "/" + p.name + "/a.jpg"), std::string("a picture of ") + p.name);

  // A listing that fails is an error, never "nothing there".
  pf::FailStep(pf::FaultStep::List, 1, EIO, dir);
  EXPECT_EQ(pf::RemoveOwnStages(dir, "", removed), pf::kDeviceIO);

  // A stopped run's stage whose record cannot be read is not proved the
  // program's: it stays. One whose folder will not go once emptied is an
  // error, never counted as removed.
  const std::string apart = dir + "/apart";
  ASSERT_EQ(pf::MakeDir(apart), 0);
  const std::string left = pf::MakeOwnStage(apart, "hill-bkup", err);
  ASSERT_FALSE(left.empty()) << err;
  Put(left + "/a.jpg", "half");
  pf::FailStep(pf::FaultStep::Open, 1, EIO, left + "/" + record);
  EXPECT_EQ(pf::RemoveOwnStages(apart, "hill-bkup", removed), 0);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(Read(left + "/a.jpg"), "half");
  pf::FailStep(pf::FaultStep::RemoveDir, 1, EIO, left);
  EXPECT_EQ(pf::RemoveOwnStages(apart, "hill-bkup", removed), pf::kDeviceIO);
  EXPECT_EQ(removed, 0);
  EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::RemoveDir));

  // A user's folder named like the one a swap sets aside is neither put in
  // place of a missing folder nor removed beside one, nor written over.
  folder(".hill-bkup.plotward-replaced", "");
  EXPECT_EQ(pf::PutBackReplaced(target), 0);
  EXPECT_FALSE(pf::DirExists(target));
  EXPECT_EQ(pf::PutBackReplacedIn(dir), 0);
  EXPECT_FALSE(pf::DirExists(target));
  ASSERT_EQ(pf::MakeDir(target), 0);
  Put(target + "/a.jpg", "old");
  EXPECT_EQ(pf::PutBackReplaced(target), 0);
  const std::string stage = pf::MakeOwnStage(dir, "hill-bkup", err);
  Put(stage + "/a.jpg", "new");
  EXPECT_EQ(pf::SwapInStage(stage, target), pf::kFileExists);
  EXPECT_EQ(Read(target + "/a.jpg"), "old");
  EXPECT_EQ(Read(dir + "/.hill-bkup.plotward-replaced/a.jpg"), "a picture of .hill-bkup.plotward-replaced");
}

// A swap puts the new folder's name on disk before the old folder goes: a
// failed flush of the folder holding them is a failure, the old folder
// back in place and the new one back in its stage; the swap's records
// leave nothing behind once it is done.
TEST_F(StageFolder, ASwapWhoseNameFlushFailsKeepsTheOldFolder) {
  std::string stage = OldAndStage();
  pf::FailStep(pf::FaultStep::Flush, 1, EIO, dir);  // the folder holding both
  std::string leftAs = "not set";
  EXPECT_EQ(pf::SwapInStage(stage, target, "", {}, &leftAs), pf::kDeviceIO);
  pf::ClearFailures();
  EXPECT_EQ(leftAs, "");
  EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"a.jpg", "old"}}));
  EXPECT_EQ(Read(stage + "/a.jpg"), "new");
  ASSERT_EQ(pf::SwapInStage(stage, target), 0);
  EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"a.jpg", "new"}}));
  EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}}));
}

}  // namespace
}  // namespace stagefolder_test
