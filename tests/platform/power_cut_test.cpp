// The power-cut mode of the fault seam: what a cut keeps is exactly what
// the flushes of the layer put on disk, and what comes back is the entry
// that was there (its inode kept), not a copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/power_cut.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

// Every entry under a folder: a file by its bytes, a folder as "/".
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) {
      tree[rel] = "/";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      tree[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Writes bytes over a file's own (no aside), flushed when asked.
void WriteIn(const std::string& path, const std::string& bytes, bool flush) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  if (flush) EXPECT_EQ(pf::SyncFd(fd), 0);
  ::close(fd);
}

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root.path.empty() || held.path.empty()); }
  void TearDown() override { pf::EndPowerCutMode(); }
  std::string P(const std::string& name) const { return root.path + "/" + name; }
  test_support::TempFolder root{"cut"}, held{"held"};
};

TEST_F(PowerCutTest, ACutKeepsWhatTheFlushesPutOnDiskAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> act;  // on the folder d, which holds a file a ("old")
    std::map<std::string, std::string> after;     // the tree under the root after the cut
    std::vector<std::string> same;                // entries that come back as themselves
  };
  using T = std::map<std::string, std::string>;
  const T start = {{"d", "/"}, {"d/a", "old"}, {"e", "/"}};
  auto flushD = [](const std::string& d) { ASSERT_EQ(pf::FlushFolderNames(d), 0); };
  const std::vector<Case> cases = {
      {"a write in place, not flushed", [](const std::string& d) { WriteIn(d + "/a", "new", false); }, start,
       {"d/a"}},
      {"a write in place, flushed", [](const std::string& d) { WriteIn(d + "/a", "new", true); },
       {{"d", "/"}, {"d/a", "new"}, {"e", "/"}}, {"d/a"}},
      {"a file made and flushed, its folder's names not", [](const std::string& d) { WriteIn(d + "/b", "b", true); },
       start, {}},
      {"a file made, its folder's names flushed, its bytes not",
       [&](const std::string& d) {
         WriteIn(d + "/b", "b", false);
         flushD(d);
       },
       {{"d", "/"}, {"d/a", "old"}, {"d/b", ""}, {"e", "/"}}, {}},
      {"a file made, its bytes and its folder's names flushed",
       [&](const std::string& d) {
         WriteIn(d + "/b", "b", true);
         flushD(d);
       },
       {{"d", "/"}, {"d/a", "old"}, {"d/b", "b"}, {"e", "/"}}, {}},
      {"a file renamed over another, its folder's names not flushed",
       [](const std::string& d) {
         WriteIn(d + "/.a.tmp", "new", true);
         ASSERT_EQ(::rename((d + "/.a.tmp").c_str(), (d + "/a").c_str()), 0);
       },
       start, {"d/a"}},
      {"a file renamed over another and flushed",
       [&](const std::string& d) {
         WriteIn(d + "/.a.tmp", "new", true);
         ASSERT_EQ(::rename((d + "/.a.tmp").c_str(), (d + "/a").c_str()), 0);
         flushD(d);
       },
       {{"d", "/"}, {"d/a", "new"}, {"e", "/"}}, {}},
      {"a file removed, not flushed", [](const std::string& d) { ASSERT_EQ(pf::DeleteExact(d + "/a"), 0); }, start,
       {"d/a"}},
      {"a file removed and flushed",
       [&](const std::string& d) {
         ASSERT_EQ(pf::DeleteExact(d + "/a"), 0);
         flushD(d);
       },
       {{"d", "/"}, {"e", "/"}}, {}},
      {"a file moved to another folder, only that folder flushed",
       [&](const std::string& d) {
         ASSERT_EQ(::rename((d + "/a").c_str(), (d + "/../e/a").c_str()), 0);
         flushD(d + "/../e");
       },
       {{"d", "/"}, {"d/a", "old"}, {"e", "/"}, {"e/a", "old"}}, {"d/a", "e/a"}},
      {"a folder renamed, not flushed, a file made and flushed inside it",
       [&](const std::string& d) {
         ASSERT_EQ(::rename(d.c_str(), (d + "-new").c_str()), 0);
         WriteIn(d + "-new/b", "b", true);
         flushD(d + "-new");
       },
       {{"d", "/"}, {"d/a", "old"}, {"d/b", "b"}, {"e", "/"}}, {"d", "d/a"}},
      {"an empty folder removed, not flushed", [](const std::string& d) {
         ASSERT_EQ(pf::RemoveDirExact(d + "/../e"), 0);
       },
       start, {"e"}},
      {"a folder made, its parent flushed, what it holds not",
       [&](const std::string& d) {
         ASSERT_EQ(pf::MakeDir(d + "/n"), 0);
         WriteIn(d + "/n/z", "z", true);
         flushD(d);
       },
       {{"d", "/"}, {"d/a", "old"}, {"d/n", "/"}, {"e", "/"}}, {}},
      {"everything written out at once",
       [](const std::string& d) {
         WriteIn(d + "/b", "b", false);
         ASSERT_EQ(::rename((d + "/a").c_str(), (d + "/../e/a").c_str()), 0);
         ASSERT_EQ(pf::SyncFileSystem(d), 0);
       },
       {{"d", "/"}, {"d/b", "b"}, {"e", "/"}, {"e/a", "old"}}, {"e/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(root.path)) fs::remove_all(e.path());
    fs::create_directories(P("d"));
    fs::create_directories(P("e"));
    WriteIn(P("d/a"), "old", false);
    const std::map<std::string, ino_t> before = {{"d", InodeOf(P("d"))}, {"d/a", InodeOf(P("d/a"))},
                                                 {"e", InodeOf(P("e"))}};
    ASSERT_EQ(pf::StartPowerCutMode({{root.path}, held.path, 0, {}}), 0);
    c.act(P("d"));
    EXPECT_EQ(pf::CutPower(), 0);
    EXPECT_EQ(Tree(root.path), c.after);
    for (const std::string& s : c.same) {
      const std::string was = s == "e/a" ? "d/a" : s;
      EXPECT_EQ(InodeOf(P(s)), before.at(was)) << s;
    }
  }
}

// The cut at the nth flush: that flush never happens, the ones before it
// did, and the mode then ends (the run's process would end there).
TEST_F(PowerCutTest, TheNthFlushIsWhereThePowerGoes) {
  WriteIn(P("a"), "0", false);
  int cuts = 0;
  ASSERT_EQ(pf::StartPowerCutMode({{root.path}, held.path, 3, [&] { ++cuts; }}), 0);
  WriteIn(P("a"), "1", true);
  WriteIn(P("a"), "2", true);
  EXPECT_EQ(pf::PowerCutFlushes(), 2);
  WriteIn(P("a"), "3", true);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(Tree(root.path), (std::map<std::string, std::string>{{"a", "2"}}));
  WriteIn(P("a"), "4", true);  // the mode is over: nothing is dropped any more
  EXPECT_EQ(pf::CutPower(), 0);
  EXPECT_EQ(Tree(root.path), (std::map<std::string, std::string>{{"a", "4"}}));

  // In a child, as the roads' tests use it: cut at each flush in turn until
  // the run ends before its nth, then once it has returned.
  std::vector<std::string> seen;
  const int cutsMade = test_support::CutAtEveryFlush(
      {root.path}, [&] { WriteIn(P("a"), "0", false); },
      [&] {
        for (const char* v : {"1", "2", "3"}) WriteIn(P("a"), v, true);
      },
      [&](int) { seen.push_back(Tree(root.path).at("a")); });
  EXPECT_EQ(cutsMade, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3"}));

  // At a kill point: a replacement cut once its aside is made leaves
  // nothing of it, the aside's name never having reached the disk.
  EXPECT_TRUE(test_support::CutPowerAt(0, "aside made", {root.path}, [&] { (void)pf::AtomicReplace(P("a"), "new"); }));
  EXPECT_EQ(Tree(root.path), (std::map<std::string, std::string>{{"a", "3"}}));
}

}  // namespace
