#include "platform/stagefolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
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

// A caller whose own record proves every file of the folder it replaces
// its own (a backup's record does so for what that backup wrote).
const pf::WrittenProof kAllOurs = [](const std::string&, const std::string&) { return true; };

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
    pf::SetPrivateFolder("");  // also when a test that set one ended early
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
  ASSERT_EQ(pf::FinishSwap(target, {}, nullptr, kAllOurs), 0);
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
  // place of a missing folder nor removed beside one, nor written over: a
  // swap moves it whole out of its way, under a free name, and says so.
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
  pf::ReplacedOutcome settled;
  EXPECT_EQ(pf::SwapInStage(stage, target, "", {}, nullptr, nullptr, &settled, kAllOurs), 0);
  EXPECT_EQ(Read(target + "/a.jpg"), "new");
  EXPECT_EQ(Read(target + "-previous/a.jpg"), "a picture of .hill-bkup.plotward-replaced");
  EXPECT_EQ(settled.movedAside, (std::vector<std::pair<std::string, std::string>>{
                                    {dir + "/.hill-bkup.plotward-replaced", target + "-previous"}}));
  EXPECT_FALSE(pf::DirExists(dir + "/.hill-bkup.plotward-replaced"));
}

// Makes a folder at path that the file system gives the inode number of
// the folder that stood there (removed here with what it held), as the
// next folder made often gets: the ones made before it are kept under
// other names until it does, then removed. False when none got it.
bool ReuseFolderInode(const std::string& path) {
  struct stat was {}, now {};
  if (::stat(path.c_str(), &was) != 0) return false;
  std::filesystem::remove_all(path);
  std::vector<std::string> fillers;
  for (int tries = 0; tries < 20000; ++tries) {
    if (::mkdir(path.c_str(), 0755) != 0 || ::stat(path.c_str(), &now) != 0 || now.st_ino == was.st_ino) break;
    fillers.push_back(path + ".filler" + std::to_string(tries));
    if (::rename(path.c_str(), fillers.back().c_str()) != 0) break;
  }
  for (const std::string& f : fillers) ::rmdir(f.c_str());
  return now.st_ino == was.st_ino && now.st_dev == was.st_dev;
}

// With the work folder's records, a folder is the program's only by a
// token its owner's record there holds and the folder's record repeats,
// for the folder as it stands, holding what the program put there: each
// planted case below stays with every file in it, and the ones that hold
// the clerk's files are named.
TEST_F(StageFolder, ACopiedRecordOrAFolderHoldingTheClerksFilesIsNeverRemoved) {
  test_support::TempFolder work("stage-work");
  pf::SetPrivateFolder(work.path);
  const std::string elsewhere = dir + "/elsewhere";
  ASSERT_EQ(pf::MakeDir(elsewhere), 0);
  auto stage = [&](const std::string& parent) {
    int err = 0;
    const std::string s = pf::MakeOwnStage(parent, "hill-bkup", err);
    EXPECT_FALSE(s.empty()) << err;
    Put(s + "/a.jpg", "staged");
    return s;
  };
  namespace fs = std::filesystem;
  struct Planted {
    const char* what;
    std::string path;
    std::string clerks;  // a file of the clerk's inside ("" none)
    bool named;          // said as a folder that stays
  };
  std::vector<Planted> planted;
  // Flushed (its record lists what it holds), then the clerk's picture put in.
  {
    const std::string s = stage(dir);
    ASSERT_EQ(pf::FlushFolder(s), 0);
    Put(s + "/mine.jpg", "the clerk's");
    planted.push_back({"a flushed stage the clerk added to", s, "mine.jpg", true});
  }
  // Still being filled when it was stopped, and the clerk's older picture
  // moved in (older by the file system's clock: stages are made until one
  // is born after it).
  {
    Put(dir + "/older.jpg", "the clerk's");
    auto born = [](const std::string& path) {
      struct statx sx {};
      return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)
                 ? std::int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
                 : std::int64_t(0);
    };
    std::string s = stage(dir);
    for (int tries = 0; tries < 100000 && born(s) <= born(dir + "/older.jpg"); ++tries) {
      ASSERT_EQ(pf::RemoveOwnStage(s), 0);
      s = stage(dir);
    }
    ASSERT_EQ(::rename((dir + "/older.jpg").c_str(), (s + "/older.jpg").c_str()), 0);
    planted.push_back({"an unflushed stage holding an older file", s, "older.jpg", true});
  }
  // Copied with its record to another drive, the clerk's files added there.
  {
    const std::string s = stage(dir);
    ASSERT_EQ(pf::FlushFolder(s), 0);
    const std::string copy = elsewhere + "/" + pf::FileName(s);
    fs::copy(s, copy, fs::copy_options::recursive);
    Put(copy + "/mine.jpg", "the clerk's");
    planted.push_back({"a copy on another drive", copy, "mine.jpg", false});
    // And the stage itself removed by hand, a copy of it put back in its place.
    fs::remove_all(s);
    fs::copy(copy, s, fs::copy_options::recursive);
    planted.push_back({"a copy put back where the stage stood", s, "mine.jpg", false});
  }
  // A stage whose owner's record is gone (made for another work folder).
  {
    const std::string s = stage(dir);
    for (const auto& e : fs::directory_iterator(work.path + "/.plotward-folders"))
      if (Read(e.path().string()).find(pf::FileName(s)) != std::string::npos) fs::remove(e.path());
    Put(s + "/mine.jpg", "the clerk's");
    planted.push_back({"a stage without its owner", s, "mine.jpg", false});
  }
  // Removed by hand, and a folder of the clerk's made at its name with the
  // inode number it had, the old record copied in.
  {
    const std::string s = stage(dir);
    const std::string record = Read(s + "/" + pf::kFolderRecord);
    if (ReuseFolderInode(s)) {
      Put(s + "/" + pf::kFolderRecord, record);
      Put(s + "/mine.jpg", "the clerk's");
      planted.push_back({"a new folder with a reused inode and the old record", s, "mine.jpg", false});
    } else {
      // Test programs running beside this one took the freed number first
      // (a busy machine): that row cannot be set up now; the others run.
      std::fprintf(stderr, "note: no inode number was given twice; the reused-inode row is left out\n");
    }
  }
  // Ours, stopped, with nothing but what the program put in: it goes.
  const std::string ours = stage(dir);
  ASSERT_EQ(pf::FlushFolder(ours), 0);

  int removed = -1;
  std::vector<std::string> kept;
  EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed, &kept), pf::kPathFileAccess);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(pf::DirExists(ours));
  for (const Planted& p : planted) {
    EXPECT_EQ(Read(p.path + "/" + p.clerks), "the clerk's") << p.what;
    EXPECT_EQ(std::count(kept.begin(), kept.end(), p.path), p.named ? 1 : 0) << p.what;
  }
  EXPECT_EQ(pf::RemoveOwnStages(elsewhere, "hill-bkup", removed), 0);
  EXPECT_EQ(removed, 0);

  // A folder set aside by a swap holds what the old folder held then: the
  // clerk's picture put into it since keeps it, and names it, when the
  // swap is finished.
  ASSERT_EQ(pf::MakeDir(target), 0);
  Put(target + "/a.jpg", "old");
  const std::string next = stage(dir);
  ASSERT_EQ(pf::SwapInStageKeepingOld(next, target), 0);
  Put(pf::ReplacedFolder(target) + "/mine.jpg", "the clerk's");
  pf::ReplacedOutcome settled;
  const pf::WrittenProof aJpg = [](const std::string&, const std::string& name) { return name == "a.jpg"; };
  EXPECT_EQ(pf::FinishSwap(target, {}, &settled, aJpg), 0);
  EXPECT_EQ(Read(target + "/mine.jpg"), "the clerk's");
  EXPECT_EQ(settled.carried, std::vector<std::string>{"mine.jpg"});
  EXPECT_FALSE(pf::DirExists(pf::ReplacedFolder(target)));
  pf::SetPrivateFolder("");
}

// A stage made with the work folder's records and killed at each point of
// its making leaves nothing the next removal cannot prove: it goes, and
// so do the records, whatever point the kill came at.
TEST_F(StageFolder, AStageKilledWhileItIsMadeIsRemovedByTheNextRun) {
  test_support::TempFolder work("stage-work");
  const std::vector<std::pair<const char*, int>> points = {
      {"stage owned", 0}, {"stage made", 1}, {"stage identified", 1}, {"stage recorded", 1}};
  for (const auto& [point, left] : points) {
    pf::SetPrivateFolder(work.path);
    ASSERT_TRUE(test_support::KilledAtPoint(point, [&] {
      int err = 0;
      (void)pf::MakeOwnStage(dir, "hill-bkup", err);
    })) << point;
    EXPECT_EQ(static_cast<int>(Contents(dir).size()), left) << point;
    int removed = -1;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), 0) << point;
    EXPECT_EQ(removed, left) << point;
    EXPECT_TRUE(Contents(dir).empty()) << point;
    EXPECT_TRUE(Contents(work.path + "/.plotward-folders").empty()) << point;
    pf::SetPrivateFolder("");
  }
}

// The boot after a power cut empties the work folder: the stages' owners'
// records live in the record folder (the data folder's), so each stage a
// kill left is still proved after the restart. One killed while it was
// made goes; one killed while it was filled, before its files were
// listed, goes with the names it was copying, and stays whole, named,
// when the clerk put a file of another name into it; one emptied by a
// removal killed before the folder itself went is found by its owner's
// record and goes. No owner's record is left behind.
TEST_F(StageFolder, AStageAKillLeftIsFoundAfterARestartAndTakesOnlyWhatItWasCopying) {
  test_support::TempFolder work("stage-work"), data("stage-data");
  const std::string owners = data.path + "/.plotward-records/.plotward-folders";
  test_support::PowerCutFolders folders(work.path, data.path + "/.plotward-records");
  ASSERT_EQ(folders.RecordError(), 0);
  auto start = [&] { folders.Restart(); };
  auto onlyStage = [&] {
    const auto c = Contents(dir);
    return c.size() == 1 ? dir + "/" + c.begin()->first : std::string();
  };

  for (const auto& [point, left] : std::vector<std::pair<const char*, int>>{
           {"stage owned", 0}, {"stage made", 1}, {"stage identified", 1}, {"stage recorded", 1}}) {
    ASSERT_TRUE(test_support::KilledAtPoint(point, [&] {
      int err = 0;
      (void)pf::MakeOwnStage(dir, "hill-bkup", err);
    })) << point;
    EXPECT_EQ(static_cast<int>(Contents(dir).size()), left) << point;
    start();
    int removed = -1;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), 0) << point;
    EXPECT_EQ(removed, left) << point;
    EXPECT_TRUE(Contents(dir).empty()) << point;
    EXPECT_TRUE(Contents(owners).empty()) << point;
  }

  // Killed while filled: a.jpg copied, b.jpg not yet.
  for (const char* clerks : {"", "mine.JPG", "b.jpg.backup", ".a.jpg.tmpNotOurs"}) {
    ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      int err = 0;
      const std::vector<std::string> copies = {"a.jpg", "b.jpg"};
      const std::string s = pf::MakeOwnStage(dir, "hill-bkup", err, &copies);
      if (!s.empty() && pf::AtomicReplace(s + "/a.jpg", "staged") == 0) tick();
    })) << clerks;
    const std::string stage = onlyStage();
    ASSERT_FALSE(stage.empty()) << clerks;
    if (*clerks) Put(stage + "/" + clerks, "the clerk's");
    start();
    int removed = -1;
    std::vector<std::string> kept;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed, &kept), *clerks ? pf::kPathFileAccess : 0) << clerks;
    EXPECT_EQ(removed, *clerks ? 0 : 1) << clerks;
    EXPECT_EQ(kept, *clerks ? std::vector<std::string>{stage} : std::vector<std::string>{}) << clerks;
    if (*clerks) {
      EXPECT_EQ(Read(stage + "/" + clerks), "the clerk's");
      EXPECT_EQ(Read(stage + "/a.jpg"), "staged");
      // Once the clerk has taken it out, the stage is the program's alone again.
      ASSERT_EQ(::unlink((stage + "/" + clerks).c_str()), 0);
      EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), 0);
      EXPECT_EQ(removed, 1);
    }
    EXPECT_TRUE(Contents(dir).empty()) << clerks;
    EXPECT_TRUE(Contents(owners).empty()) << clerks;
  }
  // Told its names after it was made, the same.
  {
    int err = 0;
    const std::string s = pf::MakeOwnStage(dir, "hill-bkup", err);
    ASSERT_FALSE(s.empty()) << err;
    ASSERT_EQ(pf::RecordStageCopies(s, {"a.jpg"}), 0);
    Put(s + "/a.jpg", "staged");
    Put(s + "/mine.JPG", "the clerk's");
    start();
    int removed = -1;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), pf::kPathFileAccess);
    EXPECT_EQ(Read(s + "/mine.JPG"), "the clerk's");
    ASSERT_EQ(pf::RemoveOwnStage(s), 0);
  }

  // Emptied by a removal that was killed before the folder itself went.
  {
    int err = 0;
    const std::string s = pf::MakeOwnStage(dir, "hill-bkup", err);
    ASSERT_FALSE(s.empty()) << err;
    Put(s + "/a.jpg", "staged");
    ASSERT_EQ(pf::FlushFolder(s), 0);
    ASSERT_TRUE(test_support::KilledAtPoint("stage emptied", [&] {
      int removed = 0;
      (void)pf::RemoveOwnStages(dir, "hill-bkup", removed);
    }));
    EXPECT_TRUE(Contents(s).empty());
    start();
    int removed = -1;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(Contents(dir).empty());
    EXPECT_TRUE(Contents(owners).empty());
  }
  pf::SetPrivateFolder("");
}

// A stage the earlier version left, its records in that version's shape
// (its owner's in the work folder, which a restart without a power cut
// keeps): still proved, and removed while it holds what its record lists;
// with the clerk's file put into it, it stays and is named.
TEST_F(StageFolder, AStageOfTheEarlierVersionIsStillProvedByItsRecords) {
  test_support::TempFolder work("stage-work"), data("stage-data");
  pf::SetPrivateFolder(work.path);
  ASSERT_EQ(pf::SetRecordFolder(data.path + "/.plotward-records"), 0);
  struct Unset {
    ~Unset() { (void)pf::SetRecordFolder(""); }
  } unset;
  auto identity = [](const std::string& path) {
    struct statx sx {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx), 0);
    char buf[96];
    if (sx.stx_mask & STATX_BTIME)
      std::snprintf(buf, sizeof buf, "%x:%x-%llx %lld", sx.stx_dev_major, sx.stx_dev_minor,
                    static_cast<unsigned long long>(sx.stx_ino),
                    static_cast<long long>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec);
    else
      std::snprintf(buf, sizeof buf, "%x:%x-%llx -", sx.stx_dev_major, sx.stx_dev_minor,
                    static_cast<unsigned long long>(sx.stx_ino));
    return std::string(buf);
  };
  struct stat ps {};
  ASSERT_EQ(::stat(dir.c_str(), &ps), 0);
  char parent[64];
  std::snprintf(parent, sizeof parent, "%llx-%llx", static_cast<unsigned long long>(ps.st_dev),
                static_cast<unsigned long long>(ps.st_ino));
  std::filesystem::create_directory(work.path + "/.plotward-folders");
  for (const bool clerks : {true, false}) {
    const std::string name = ".hill-bkup.plotward-stage.Old" + std::string(clerks ? "Abc" : "Def");
    const std::string token = clerks ? "0123456789abcdef0123456789abcdef" : "fedcba9876543210fedcba9876543210";
    const std::string stage = dir + "/" + name;
    ASSERT_EQ(::mkdir(stage.c_str(), 0755), 0);
    Put(stage + "/a.jpg", "staged");
    const std::string id = identity(stage);
    Put(work.path + "/.plotward-folders/" + token,
        "Plotward folder owner\n" + std::string(parent) + "\n" + name + "\nfolder " + id + "\n");
    Put(stage + "/" + pf::kFolderRecord, "Plotward folder\n" + name + "\ntoken " + token + "\nfolder " + id +
                                             "\nholds\na.jpg\t" + identity(stage + "/a.jpg") + "\nend\n");
    if (clerks) Put(stage + "/mine.JPG", "the clerk's");
    EXPECT_TRUE(pf::IsOwnStage(stage, "hill-bkup")) << clerks;
    int removed = -1;
    std::vector<std::string> kept;
    EXPECT_EQ(pf::RemoveOwnStages(dir, "hill-bkup", removed, &kept), clerks ? pf::kPathFileAccess : 0);
    EXPECT_EQ(removed, clerks ? 0 : 1);
    EXPECT_EQ(kept, clerks ? std::vector<std::string>{stage} : std::vector<std::string>{});
    EXPECT_EQ(pf::DirExists(stage), clerks);
    if (clerks) {
      EXPECT_EQ(Read(stage + "/mine.JPG"), "the clerk's");
      std::filesystem::remove_all(stage);
      std::filesystem::remove(work.path + "/.plotward-folders/" + token);
    }
  }
  EXPECT_TRUE(Contents(work.path + "/.plotward-folders").empty());
  pf::SetPrivateFolder("");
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
  ASSERT_EQ(pf::SwapInStage(stage, target, "", {}, nullptr, nullptr, nullptr, kAllOurs), 0);
  EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"a.jpg", "new"}}));
  EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}}));
}

// Whatever a folder replaced holds that nothing proves the program's
// stays, through each way an old folder goes (the swap, its second half,
// the mend of a swap stopped with the new folder in place): a clerk's
// file or folder is carried into the new folder where its name is free;
// a file whose name the new folder takes, and a name with no cp1252
// spelling (bytes the program never writes, though they equal the
// spelling of a file it did write), stay with the old folder, kept whole
// under a free name; each is named. A file with the new folder's bytes,
// and what the caller's proof names, go with it.
TEST_F(StageFolder, WhatNothingProvesOursStaysThroughEveryWayAnOldFolderGoes) {
  const pf::WrittenProof proof = [](const std::string&, const std::string& name) { return name == "a.jpg"; };
  using Put2 = std::function<int(const std::string& stage, pf::ReplacedOutcome& out)>;
  const std::vector<std::pair<const char*, Put2>> roads = {
      {"swap",
       [&](const std::string& stage, pf::ReplacedOutcome& out) {
         return pf::SwapInStage(stage, target, "", {}, nullptr, nullptr, &out, proof);
       }},
      {"swap in two halves",
       [&](const std::string& stage, pf::ReplacedOutcome& out) {
         if (const int err = pf::SwapInStageKeepingOld(stage, target, nullptr, {}, nullptr, &out)) return err;
         return pf::FinishSwap(target, {}, &out, proof);
       }},
      {"mend after a kill",
       [&](const std::string& stage, pf::ReplacedOutcome& out) {
         EXPECT_TRUE(test_support::KilledAtPoint("stage in place", [&] { (void)pf::SwapInStage(stage, target); }));
         return pf::PutBackReplaced(target, {}, &out, proof);
       }},
  };
  const std::string eAcute = "\xC3\xA9.jpg";  // the program's "\xE9.jpg" on disk
  const std::string rawE9 = "\xE9.jpg";        // the single byte e9: no spelling
  struct Situation {
    const char* what;
    std::function<void()> plant;
    std::vector<std::string> carried, notCarried;
  };
  const std::vector<Situation> situations = {
      {"a clerk's file", [&] { Put(target + "/my-list.txt", "the clerk's list"); }, {"my-list.txt"}, {}},
      {"a clerk's folder",
       [&] {
         ASSERT_EQ(pf::MakeDir(target + "/letters"), 0);
         Put(target + "/letters/one.txt", "a letter");
       },
       {"letters"},
       {}},
      {"a file the new folder's name takes", [&] { Put(target + "/b.jpg", "the clerk's b"); }, {}, {"b.jpg"}},
      {"a name with no spelling",
       [&] {
         std::filesystem::copy_file(target + "/" + eAcute, target + "/" + rawE9);
         Put(target + "/c.jpg", "the clerk's c");
       },
       {"c.jpg"},
       {"<E9>.jpg"}},
  };
  for (const auto& [road, put] : roads)
    for (const Situation& c : situations) {
      const std::string what = std::string(road) + ", " + c.what;
      ASSERT_EQ(pf::MakeDir(target), 0);
      Put(target + "/a.jpg", "old");
      Put(pf::FromSystemPath(target + "/" + eAcute).value(), "same");
      c.plant();
      const auto before = Contents(target);
      int err = 0;
      const std::string stage = pf::MakeOwnStage(dir, "hill-bkup", err);
      ASSERT_FALSE(stage.empty()) << what;
      Put(stage + "/a.jpg", "new");
      Put(stage + "/b.jpg", "B");
      Put(pf::FromSystemPath(stage + "/" + eAcute).value(), "same");
      ASSERT_EQ(pf::FlushFolder(stage), 0) << what;
      pf::ReplacedOutcome out;
      EXPECT_EQ(put(stage, out), 0) << what;
      EXPECT_EQ(out.carried, c.carried) << what;
      EXPECT_EQ(out.notCarried, c.notCarried) << what;
      EXPECT_EQ(Read(target + "/a.jpg"), "new") << what;
      // Every file of the clerk's is where it was or carried, with its bytes.
      const std::string kept = target + "-previous";
      EXPECT_EQ(out.kept, c.notCarried.empty() ? std::vector<std::string>{} : std::vector<std::string>{kept}) << what;
      for (const auto& [name, bytes] : before) {
        if (name == "a.jpg" || name == eAcute) continue;
        const std::string at =
            std::find(c.carried.begin(), c.carried.end(), name) != c.carried.end() ? target : kept;
        EXPECT_EQ(Contents(at)[name], bytes) << what << ": " << name;
      }
      EXPECT_FALSE(pf::DirExists(pf::ReplacedFolder(target))) << what;
      EXPECT_FALSE(std::filesystem::exists(kept + "/" + pf::kFolderRecord)) << what;
      test_support::RemoveFolder(target);
      test_support::RemoveFolder(kept);
    }
}

// A carried file whose new name the disk did not confirm leaves the old
// folder as it stands, set aside and still proved: nothing of it goes
// until the next mend, which finishes the settling.
TEST_F(StageFolder, AFailedFlushWhileSettlingLeavesTheOldFolderForTheNextMend) {
  std::string stage = OldAndStage();
  Put(target + "/my-list.txt", "the clerk's list");
  const pf::WrittenProof proof = [](const std::string&, const std::string& name) { return name == "a.jpg"; };
  pf::FailStep(pf::FaultStep::Flush, 1, EIO, target);  // the new folder, after the carry
  pf::ReplacedOutcome out;
  ASSERT_EQ(pf::SwapInStage(stage, target, "", {}, nullptr, nullptr, &out, proof), 0);
  const bool reached = !pf::FailureLeft(pf::FaultStep::Flush);
  pf::ClearFailures();
  ASSERT_TRUE(reached);
  EXPECT_EQ(Read(target + "/my-list.txt"), "the clerk's list");
  EXPECT_EQ(Read(pf::ReplacedFolder(target) + "/a.jpg"), "old");
  pf::ReplacedOutcome next;
  EXPECT_EQ(pf::PutBackReplaced(target, {}, &next, proof), 0);
  EXPECT_FALSE(pf::DirExists(pf::ReplacedFolder(target)));
  EXPECT_EQ(Contents(target), (std::map<std::string, std::string>{{"a.jpg", "new"}, {"my-list.txt", "the clerk's list"}}));
}

}  // namespace
}  // namespace stagefolder_test
