#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/startup.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  std::string path;
  bool quick;
  bool selected;
};

TEST(CommandLine, ReadsSwitchesAndPaths) {
  // An expected path that does not start with "/" is one of the working
  // folder: the request holds it made absolute.
  const std::string here = *platform::files::FromSystemPath(std::filesystem::current_path().string());
  const std::vector<CommandLineCase> cases = {
      {{"/home/ann/Cemeteries/Oak Hill.cmf"}, "/home/ann/Cemeteries/Oak Hill.cmf", false, false},
      {{"/home/ann/Oak", "Hill.cmf"}, "/home/ann/Oak Hill.cmf", false, false},  // split by the shell
      {{"/FIL", "/data/Smith.cmf", "/OPT", "QS"}, "/data/Smith.cmf", true, true},
      {{"/fil", "/data/Smith.cmf", "/opt", "qs"}, "/data/Smith.cmf", true, true},
      {{"/FIL", "/OPT", "S"}, "", false, true},          // empty FIL: the dialog asks
      {{"/FIL"}, "", false, false},
      {{"/OPT", "XYZ"}, "", false, false},                // other letters do nothing
      {{"/OPTQS", "/FIL", "x.cmf"}, "x.cmf", true, true}, // glued value
      {{"/opt/cemeteries/x.cmf"}, "/opt/cemeteries/x.cmf", false, false},  // a path, not OPT
      {{"/FIL", "a.cmf", "...", "/OPT", "Q"}, "a.cmf", false, false},       // ... ends the list
      {{"/FIL", "a.cmf", "/...", "/OPT", "Q"}, "a.cmf", false, false},
      {{}, "", false, false},
      {{"/FIL", "  b.cmf  "}, "b.cmf", false, false},
      {{"Oak", "Hill.cmf", "/OPT", "Q"}, "Oak Hill.cmf", true, false},
      {{"sub/x.cmf"}, "sub/x.cmf", false, false},
      {{"./sub/../x.cmf"}, "x.cmf", false, false},
      {{"/FIL", "../up/x.cmf"}, std::filesystem::path(here).parent_path().string() + "/up/x.cmf", false, false},
      {{"/data//a/./b.cmf"}, "/data/a/b.cmf", false, false},
      {{"/FIL", "Cimeti\xE8re/x.cmf"}, "Cimeti\xE8re/x.cmf", false, false},  // cp1252 kept
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    const core::CommandLineRequest r = core::ParseCommandLine(c.args);
    const std::string expected = c.path.empty() || c.path[0] == '/' ? c.path : here + "/" + c.path;
    EXPECT_EQ(r.databasePath, expected) << joined;
    EXPECT_EQ(r.quickFind, c.quick) << joined;
    EXPECT_EQ(r.showSelected, c.selected) << joined;
  }
}

// Developer mode is asked for by the OPT letter D, beside Q and S, and only
// for the run: nothing else turns it on.
TEST(CommandLine, OptLetterDAsksForDeveloperMode) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"/OPT", "D", "x.cmf"}, true},
      {{"/OPTQD", "x.cmf"}, true},
      {{"/opt", "qsd"}, true},
      {{"/OPT", "QS", "x.cmf"}, false},
      {{"/FIL", "D"}, false},  // a database named D
      {{"D"}, false},
      {{"/opt/D/x.cmf"}, false},
      {{"x.cmf", "...", "/OPT", "D"}, false},
  };
  for (const auto& [args, dev] : cases) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(core::ParseCommandLine(args).devMode, dev) << joined;
  }
}

class BusyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().WorkDir = dir.path().toStdString();
    old = platform::SetClock(std::make_unique<platform::FixedClock>(now));
  }
  void TearDown() override { platform::SetClock(std::move(old)); }
  void WriteStamp(const std::string& text) {
    ASSERT_EQ(platform::files::AtomicReplace(core::BusyFilePath(), text), 0);
  }
  QTemporaryDir dir;
  platform::LocalTime now{2026, 12, 14, 10, 30, 0, 0};
  std::unique_ptr<platform::Clock> old;
};

TEST_F(BusyFileTest, StampCountsTheTimeOfDayTwice) {
  const double a = core::BusyStamp(now);
  platform::LocalTime later = now;
  later.second += 5;
  EXPECT_DOUBLE_EQ(core::BusyStamp(later) - a, 10.0);
}

TEST_F(BusyFileTest, SecondCopyDependsOnTheStampsAge) {
  EXPECT_EQ(core::IsSecondCopyRunning(), 0);  // no busy file
  const double stamp = core::BusyStamp(now);
  WriteStamp(std::to_string(stamp - 8) + "\r\n");
  EXPECT_EQ(core::IsSecondCopyRunning(), 1);
  WriteStamp(std::to_string(stamp - 12) + "\r\n");
  EXPECT_EQ(core::IsSecondCopyRunning(), 0);
  WriteStamp("");
  EXPECT_EQ(core::IsSecondCopyRunning(), 0);
}

TEST_F(BusyFileTest, WrittenStampReadsBackAsFresh) {
  ASSERT_EQ(core::WriteBusyFile(), 0);
  EXPECT_EQ(core::IsSecondCopyRunning(), 1);
  std::string bytes;
  ASSERT_EQ(platform::files::ReadAll(core::BusyFilePath(), bytes), 0);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  core::DeleteBusyFile();
  EXPECT_FALSE(platform::files::Exists(core::BusyFilePath()));
}

// A link planted where the busy stamp goes is replaced, not written through.
TEST_F(BusyFileTest, TheStampNeverGoesThroughALink) {
  const std::string outside = dir.path().toStdString() + "/outside";
  core::StartUpValues().WorkDir = dir.path().toStdString() + "/work";
  ASSERT_EQ(core::PrepareWorkDir(core::StartUpValues().WorkDir), "");
  ASSERT_EQ(platform::files::AtomicReplace(outside, "someone's file"), 0);
  ASSERT_EQ(::symlink(outside.c_str(), core::BusyFilePath().c_str()), 0);
  ASSERT_TRUE(core::AcquireWorkDirLock(core::StartUpValues().WorkDir));
  EXPECT_EQ(core::WriteBusyFile(), 0);
  core::ReleaseWorkDirLock();
  std::string bytes;
  ASSERT_EQ(platform::files::ReadAll(outside, bytes), 0);
  EXPECT_EQ(bytes, "someone's file");
  struct stat st {};
  ASSERT_EQ(::lstat(core::BusyFilePath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(core::IsSecondCopyRunning(), 1);
}

// The records that prove what the program set aside go to the data folder,
// which the boot after a power cut keeps, not to the work folder under the
// system's temp folder; they are set with the work folder's lock, held as
// long (one run at a time writes there), and go with it.
TEST(WorkDir, TheLockKeepsTheRecordsInTheDataFolderForItsRun) {
  namespace pf = platform::files;
  QTemporaryDir base;
  const std::string w = base.path().toStdString() + "/work";
  const std::string data = base.path().toStdString() + "/data";
  platform::SetUserDataDir(data);
  ASSERT_EQ(core::PrepareWorkDir(w), "");
  ASSERT_TRUE(core::AcquireWorkDirLock(w));
  const std::string records = data + "/" + core::kRecordFolderName;
  EXPECT_EQ(pf::RecordFolderPath(), records);
  struct stat st {};
  ASSERT_EQ(::lstat(records.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const int other = ::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);  // another run's would fail
  core::ReleaseWorkDirLock();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(pf::RecordFolderPath(), "");
  // A data folder that cannot hold it: the records stay in the work folder.
  platform::SetUserDataDir(base.path().toStdString() + "/outside/data");
  ASSERT_EQ(pf::AtomicReplace(base.path().toStdString() + "/outside", "a file"), 0);
  ASSERT_TRUE(core::AcquireWorkDirLock(w));
  EXPECT_EQ(pf::RecordFolderPath(), w);
  core::ReleaseWorkDirLock();
  platform::SetUserDataDir("");
}

// A work folder others could reach into may hold anything they put there:
// it is closed and emptied. One of ours keeps what is in it.
TEST(WorkDir, AFolderOpenToOthersIsClosedAndEmptied) {
  QTemporaryDir base;
  const std::string w = base.path().toStdString() + "/work";
  const std::string outside = base.path().toStdString() + "/outside";
  ASSERT_EQ(platform::files::AtomicReplace(outside, "x"), 0);
  for (mode_t mode : {0700, 0777, 0750, 0701}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(core::PrepareWorkDir(w), "");
    ASSERT_EQ(platform::files::AtomicReplace(w + "/GRV.TXT", "g"), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (w + "/BusyBusyBusy").c_str()), 0);
    ASSERT_EQ(::mkdir((w + "/sub").c_str(), 0777), 0);
    ASSERT_EQ(platform::files::AtomicReplace(w + "/sub/.hidden", "h"), 0);
    ASSERT_EQ(::chmod(w.c_str(), mode), 0);
    EXPECT_EQ(core::PrepareWorkDir(w), "");
    struct stat st {};
    ASSERT_EQ(::stat(w.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::files::IsFile(w + "/GRV.TXT"), mode == 0700);
    EXPECT_EQ(platform::files::IsDirectory(w + "/sub"), mode == 0700);
    EXPECT_TRUE(platform::files::IsFile(outside));
    std::filesystem::remove_all(w);
  }
}

TEST(WorkDir, RefusesLinksAndFiles) {
  QTemporaryDir base;
  const std::string b = base.path().toStdString();
  EXPECT_EQ(core::PrepareWorkDir(b + "/work"), "");
  struct stat st {};
  ASSERT_EQ(::stat((b + "/work").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(core::PrepareWorkDir(b + "/work"), "");  // an existing folder of ours is fine

  ASSERT_EQ(::mkdir((b + "/elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((b + "/elsewhere").c_str(), (b + "/link").c_str()), 0);
  EXPECT_NE(core::PrepareWorkDir(b + "/link"), "");

  ASSERT_EQ(platform::files::AtomicReplace(b + "/file", "x"), 0);
  EXPECT_NE(core::PrepareWorkDir(b + "/file"), "");
}

// A work folder that cannot be made says why, and one whose lock cannot be
// opened is not taken; neither leaves the folder half set up.
TEST(WorkDir, PlantedFailuresOfTheFolderAndItsLockAreSaid) {
  namespace pf = platform::files;
  QTemporaryDir base;
  const std::string w = base.path().toStdString() + "/work";
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC, w);
  EXPECT_EQ(core::PrepareWorkDir(w), pf::ErrorText(pf::ErrorFromErrno(ENOSPC)));
  EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Write));
  pf::ClearFailures();
  EXPECT_FALSE(std::filesystem::exists(w));
  ASSERT_EQ(core::PrepareWorkDir(w), "");
  pf::FailStep(pf::FaultStep::Open, 1, EMFILE, w);
  EXPECT_FALSE(core::AcquireWorkDirLock(w));
  EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::Open));
  pf::ClearFailures();
  EXPECT_TRUE(core::AcquireWorkDirLock(w));
  core::ReleaseWorkDirLock();
}

TEST(WorkDir, LockHeldByAnotherProcessRefuses) {
  QTemporaryDir base;
  const std::string d = base.path().toStdString();
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // the other copy: take the lock, say so, hold it until the parent lets go
    ::close(toChild[1]);
    char c = core::AcquireWorkDirLock(d) ? '1' : '0';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    ::_exit(0);
  }
  ::close(toChild[0]);
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  EXPECT_FALSE(core::AcquireWorkDirLock(d));
  ::close(toChild[1]);  // the child reads end of file and exits
  ::waitpid(child, nullptr, 0);
  ::close(toParent[0]);
  ::close(toParent[1]);
  EXPECT_TRUE(core::AcquireWorkDirLock(d));  // a dead holder leaves no lock behind
  core::ReleaseWorkDirLock();
}

}  // namespace
