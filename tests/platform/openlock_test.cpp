#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

class OpenLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    std::ofstream(database) << "pack";
  }
  test_support::TempFolder dir{"openlock"};
  const std::string database = dir.path + "/hill.cmf";
  const std::string lockFile = dir.path + "/.hill.cmf.plotward-open";
};

// Two copies in one process: each lock is its own open file, as each
// copy's is.
TEST_F(OpenLockTest, SecondLockIsRefusedUntilTheFirstLetsGo) {
  pf::OpenLock a, b;
  ASSERT_EQ(a.Take(database), pf::kOk);
  EXPECT_EQ(a.LockFile(), lockFile);
  EXPECT_TRUE(a.Covers(database));
  EXPECT_TRUE(a.Covers(dir.path + "/HILL.CMF"));  // the same file in another case
  EXPECT_FALSE(a.Covers(dir.path + "/other.cmf"));
  EXPECT_EQ(b.Take(database), pf::kFileAlreadyOpen);
  EXPECT_FALSE(b.Held());
  EXPECT_FALSE(b.Covers(database));

  // A lock moved on is still the one lock.
  pf::OpenLock moved = std::move(a);
  EXPECT_FALSE(a.Held());
  EXPECT_EQ(b.Take(database), pf::kFileAlreadyOpen);
  moved.Release();
  EXPECT_FALSE(fs::exists(lockFile)) << "the lock that made its file removes it";
  ASSERT_EQ(b.Take(database), pf::kOk);
  EXPECT_TRUE(fs::exists(lockFile));
  EXPECT_EQ(a.Take(database), pf::kFileAlreadyOpen);
}

// A holder killed leaves its lock file, never its lock; a lock file this
// run did not make stays when it lets go.
TEST_F(OpenLockTest, KilledHolderLeavesNoLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pf::OpenLock held;
    const char answer = held.Take(database) == pf::kOk ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');

  pf::OpenLock second;
  EXPECT_EQ(second.Take(database), pf::kFileAlreadyOpen) << "another process holds it";
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(fs::exists(lockFile));

  ASSERT_EQ(second.Take(database), pf::kOk);
  second.Release();
  EXPECT_TRUE(fs::exists(lockFile)) << "not made by this lock: it stays";
  EXPECT_EQ(second.Take(database), pf::kOk);
}

TEST_F(OpenLockTest, NoLockWhereTheLockFileCannotBe) {
  pf::OpenLock lock;
  // A folder that is not there.
  EXPECT_NE(lock.Take(dir.path + "/gone/hill.cmf"), pf::kOk);
  EXPECT_FALSE(lock.Held());
  // A link under the lock file's name is never followed nor removed.
  std::ofstream(dir.path + "/elsewhere") << "mine";
  fs::create_symlink(dir.path + "/elsewhere", lockFile);
  EXPECT_EQ(lock.Take(database), pf::kPathFileAccess);
  EXPECT_FALSE(lock.Held());
  EXPECT_TRUE(fs::is_symlink(lockFile));
  std::ifstream in(dir.path + "/elsewhere");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
}

}  // namespace
