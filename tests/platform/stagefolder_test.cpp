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
    const std::string stage = pf::MakeStage(dir, "hill-bkup", err);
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
      EXPECT_EQ(leftAs, dir + "/.hill-bkup.replaced") << c.what;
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
  stage = pf::MakeStage(dir, "hill-bkup", err);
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
  pf::FailStep(pf::FaultStep::List, 1, EIO, dir);
  EXPECT_EQ(pf::RemoveStaleStages(dir, "hill-bkup"), 0);
  EXPECT_TRUE(pf::DirExists(stage));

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

// Stale stages and temporary files are told by the names the program (and
// libzip for it) writes, and removed by exact name; anything else alike
// stays: links, folders holding more than files, kept copies, files of
// the user's own naming.
TEST_F(StageFolder, OnlyWhatAStoppedRunWroteIsRemoved) {
  ASSERT_EQ(pf::MakeDir(dir + "/outside"), 0);
  Put(dir + "/outside/keep.jpg", "outside");
  for (const char* stage : {".hill-bkup.Ab12Cd", ".HILL-BKUP.zz99ZZ", ".hill-bkup.nested"}) {
    ASSERT_EQ(pf::MakeDir(dir + "/" + stage), 0);
    Put(dir + "/" + stage + "/a.jpg", "half");
  }
  ASSERT_EQ(pf::MakeDir(dir + "/.hill-bkup.nested/sub"), 0);
  ASSERT_EQ(::symlink((dir + "/outside").c_str(), (dir + "/.hill-bkup.L1nk00").c_str()), 0);
  ASSERT_EQ(pf::MakeDir(dir + "/hill-bkup.bak"), 0);
  ASSERT_EQ(pf::MakeDir(dir + "/.hill-bkup.Ab12Cd7"), 0);
  EXPECT_EQ(pf::RemoveStaleStages(dir, "hill-bkup"), 2);
  const auto left = Contents(dir);
  for (const char* gone : {".hill-bkup.Ab12Cd", ".HILL-BKUP.zz99ZZ"}) EXPECT_FALSE(left.count(gone)) << gone;
  for (const char* kept : {".hill-bkup.nested", ".hill-bkup.L1nk00", "hill-bkup.bak", ".hill-bkup.Ab12Cd7", "outside"})
    EXPECT_TRUE(left.count(kept)) << kept;
  EXPECT_EQ(Read(dir + "/outside/keep.jpg"), "outside");

  auto file = [&](const std::string& name, mode_t mode) {
    Put(dir + "/" + name, "PK");
    ASSERT_EQ(::chmod((dir + "/" + name).c_str(), mode), 0);
  };
  file("hill-bkup.zip.Qw3rTy", 0600);    // libzip's
  file("hill-bkup.zip.backup", 0644);    // the user's
  file("hill-bkup.zip.Qw3rTyX", 0600);   // not six
  file("oak-bkup.zip.Qw3rTy", 0600);     // another archive's
  ASSERT_EQ(::symlink((dir + "/outside/keep.jpg").c_str(), (dir + "/hill-bkup.zip.L1nk00").c_str()), 0);
  EXPECT_EQ(pf::RemoveStaleTempFiles(dir, "hill-bkup.zip"), 1);
  EXPECT_FALSE(pf::DirExists(dir + "/hill-bkup.zip.Qw3rTy"));
  for (const char* kept : {"hill-bkup.zip.backup", "hill-bkup.zip.Qw3rTyX", "oak-bkup.zip.Qw3rTy", "hill-bkup.zip.L1nk00"})
    EXPECT_TRUE(Contents(dir).count(kept)) << kept;
}

}  // namespace
}  // namespace stagefolder_test
