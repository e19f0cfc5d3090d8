#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/asiderecords.h"
#include "platform/text.h"
#include "support/temp_folder.h"
#include "support/kill_points.h"
#include "support/listing.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_support::MakeTempFolder("files");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    pf::FakeNoBirthTimes(false);
    pf::SetPrivateFolder("");  // also when a test that set one ended early
    (void)pf::SetRecordFolder("");
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(P(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::string s;
    EXPECT_EQ(pf::ReadAll(P(name), s), 0) << name;
    return s;
  }
  // Runs the steps that change the folder w, first with its time put back
  // to long ago after each (another time at each change, as a clock gives),
  // then with it left recent; after each step two rounds answer every path
  // asked as Resolve does. restore puts the folder back between the passes.
  using Steps = std::vector<std::pair<const char*, std::function<void()>>>;
  void ExpectRoundsAnswerAsResolve(const Steps& steps, const std::vector<std::string>& asked,
                                   const std::function<void()>& restore) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    int changes = 0;
    for (bool settled : {true, false}) {
      for (const auto& [what, change] : steps) {
        SCOPED_TRACE(std::string(what) + (settled ? ", settled" : ", recent"));
        change();
        if (settled) fs::last_write_time(P("w"), old + std::chrono::seconds(++changes));
        for (int round = 0; round < 2; ++round) {
          pf::ResolveRound r;
          for (const std::string& path : asked) EXPECT_EQ(pf::ResolveInRound(path), pf::Resolve(path)) << path;
        }
      }
      restore();
    }
  }
  std::string dir;
};

// The calls a restore makes where a link may stand: what is there is told
// without following a link; a second name and a rename over a file never
// land on a folder or an existing name, and planned failures reach both.
TEST_F(FilesTest, SecondNamesAndRenamesOverAFileAnswerAsTheSystemWouldAndTakePlannedFailures) {
  Put("a", "A");
  Put("b", "B");
  fs::create_directory(P("d"));
  fs::create_symlink(P("a"), P("link"));
  bool own = false;
  EXPECT_EQ(pf::KindAt(P("a"), &own), pf::EntryKind::File);
  EXPECT_TRUE(own);
  EXPECT_EQ(pf::KindAt(P("d")), pf::EntryKind::Folder);
  EXPECT_EQ(pf::KindAt(P("link")), pf::EntryKind::Link);
  EXPECT_EQ(pf::KindAt(P("none")), pf::EntryKind::None);

  EXPECT_EQ(pf::LinkAs(P("a"), P("b")), pf::kFileExists);
  EXPECT_EQ(pf::LinkAs(P("link"), P("c")), pf::kPathFileAccess);
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, P("c"));
  EXPECT_EQ(pf::LinkAs(P("a"), P("c")), pf::kDeviceIO);
  EXPECT_EQ(pf::KindAt(P("c")), pf::EntryKind::None);
  ASSERT_EQ(pf::LinkAs(P("a"), P("c")), 0);
  EXPECT_TRUE(pf::SameEntry(P("a"), P("c")));

  EXPECT_EQ(pf::RenameOver(P("b"), P("d")), pf::kPathFileAccess);
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, P("a"));
  EXPECT_EQ(pf::RenameOver(P("b"), P("a")), pf::kDeviceIO);
  EXPECT_EQ(Get("a"), "A");
  ASSERT_EQ(pf::RenameOver(P("b"), P("a")), 0);
  EXPECT_EQ(Get("a"), "B");
  EXPECT_EQ(pf::KindAt(P("b")), pf::EntryKind::None);

  std::int64_t size = 0;
  std::string head, tail;
  Put("long", "0123456789");
  ASSERT_EQ(pf::ReadEnds(P("long"), 4, size, head, tail), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(head, "0123");
  EXPECT_EQ(tail, "6789");
  EXPECT_NE(pf::ReadEnds(P("link"), 4, size, head, tail), 0);
  std::int64_t free = 0;
  EXPECT_EQ(pf::FreeSpace(dir, free), 0);
  EXPECT_GT(free, 0);
}

TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
  Put("GRV.TXT", "x");
  fs::create_directory(P("PICS"));
  Put("PICS/A01.JPG", "j");
  EXPECT_EQ(pf::Resolve(P("grv.txt")), P("GRV.TXT"));
  EXPECT_EQ(pf::Resolve(P("pics/a01.jpg")), P("PICS/A01.JPG"));
  EXPECT_EQ(pf::Resolve(P("missing.txt")), P("missing.txt"));
  EXPECT_TRUE(pf::IsFile(P("Grv.Txt")));
  EXPECT_TRUE(pf::Exists(P("grv.txt")));
  std::string s;
  EXPECT_EQ(pf::ReadAll(P("grv.txt"), s), 0);
  EXPECT_EQ(s, "x");
  // Writing a lower-case name replaces the upper-case file, not a twin.
  EXPECT_EQ(pf::WriteLines(P("grv.txt"), {"y"}), 0);
  EXPECT_EQ(test_support::Listed(dir), std::vector<std::string>{"GRV.TXT"});
  EXPECT_EQ(Get("GRV.TXT"), "y\r\n");
}

// A flush that yields while it waits gives the same answer as a plain one,
// its error included (the wait runs on a thread of its own).
TEST_F(FilesTest, AYieldingFlushAnswersAsAPlainOne) {
  Put("a.txt", "some bytes");
  const int fd = ::open(P("a.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::function<void()> between = [] {};
  EXPECT_EQ(pf::SyncFd(fd), 0);
  EXPECT_EQ(pf::SyncFd(fd, between), 0);
  ::close(fd);
  EXPECT_EQ(pf::SyncFd(fd), EBADF);
  EXPECT_EQ(pf::SyncFd(fd, between), EBADF);
}

TEST_F(FilesTest, ExactSpellingWinsOverOtherCases) {
  Put("a.txt", "lower");
  Put("A.TXT", "upper");
  EXPECT_EQ(pf::Resolve(P("A.TXT")), P("A.TXT"));
  EXPECT_EQ(pf::Resolve(P("a.txt")), P("a.txt"));
  EXPECT_EQ(pf::Resolve(P("A.txt")), P("A.TXT"));  // byte order decides among the others
}

TEST_F(FilesTest, CaseLookupsFollowChangesOfAnOldFolder) {
  // A folder last changed long ago is read once and then looked up; every
  // later change must still show.
  fs::create_directory(P("w"));
  Put("w/A.TXT", "a");
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(P("w"), past);
  EXPECT_EQ(pf::Resolve(P("w/a.txt")), P("w/A.TXT"));
  EXPECT_EQ(pf::Resolve(P("w/b.txt")), P("w/b.txt"));
  Put("w/B.TXT", "b");
  EXPECT_EQ(pf::Resolve(P("w/b.txt")), P("w/B.TXT"));
  fs::last_write_time(P("w"), past - std::chrono::hours(1));
  EXPECT_EQ(pf::Resolve(P("w/b.txt")), P("w/B.TXT"));
  fs::remove(P("w/A.TXT"));
  EXPECT_EQ(pf::Resolve(P("w/a.txt")), P("w/a.txt"));
  EXPECT_FALSE(pf::IsFile(P("w/a.txt")));
}

TEST_F(FilesTest, CaseLookupsKeepUpWithTheProgramsOwnChangesAndSeeOthers) {
  // Settled and recent folders alike: the program's own creates, renames
  // and deletes show at once; another process's changes show by the
  // folder's time, or on the disk while that time is recent.
  for (bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled" : "recent");
    const std::string w = P(settled ? "old" : "new");
    fs::create_directory(w);
    std::ofstream(w + "/A.jpg") << "a";
    if (settled) fs::last_write_time(w, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_TRUE(pf::IsFile(w + "/a.JPG"));
    EXPECT_FALSE(pf::IsFile(w + "/n.jpg"));

    ASSERT_EQ(pf::CopyFile(w + "/A.jpg", w + "/New.jpg"), 0);
    EXPECT_TRUE(pf::IsFile(w + "/NEW.JPG"));
    EXPECT_FALSE(pf::IsFile(w + "/free.jpg"));
    ASSERT_EQ(pf::MoveFile(w + "/new.jpg", w + "/Moved.jpg"), 0);
    EXPECT_FALSE(pf::IsFile(w + "/NEW.JPG"));
    EXPECT_TRUE(pf::IsFile(w + "/moved.jpg"));
    ASSERT_EQ(pf::DeleteFile(w + "/MOVED.jpg"), 0);
    EXPECT_FALSE(pf::IsFile(w + "/moved.jpg"));
    ASSERT_EQ(pf::AppendLines(w + "/Log.txt", {"x"}), 0);
    EXPECT_TRUE(pf::IsFile(w + "/LOG.TXT"));

    // Another process: a name as asked, a name in another case at a later
    // time of the folder, and a delete.
    std::ofstream(w + "/Exact.jpg") << "x";
    EXPECT_TRUE(pf::IsFile(w + "/Exact.jpg"));
    std::ofstream(w + "/Outside.jpg") << "x";
    fs::last_write_time(w, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_TRUE(pf::IsFile(w + "/OUTSIDE.JPG"));
    fs::remove(w + "/Log.txt");
    EXPECT_FALSE(pf::IsFile(w + "/log.txt"));
    EXPECT_TRUE(pf::IsFile(w + "/a.jpg"));
  }
}

// A file system whose times are whole seconds (ext3, ext4 with small
// inodes), two seconds (FAT) or hundredths (exFAT) leaves a folder's time as
// it was when another process makes a file in the same tick: the folder's
// time is put back after each change here, as such a clock would leave it.
// A name made in that tick in another case is found all the same, and one
// removed in it is gone; once the tick has ended, a change moves the time.
TEST_F(FilesTest, CaseLookupsSeeChangesInTheSameTickOfACoarseClock) {
  struct Row {
    const char* clock;
    long long tickNs;
  };
  const Row rows[] = {{"whole seconds", 1'000'000'000}, {"two seconds", 2'000'000'000}, {"hundredths", 10'000'000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clock);
    const std::string w = P(std::string("w-") + std::to_string(row.tickNs));
    fs::create_directory(w);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long ns = (now.tv_sec * 1'000'000'000LL + now.tv_nsec) / row.tickNs * row.tickNs;
    struct timespec tick[2];
    tick[0].tv_sec = tick[1].tv_sec = time_t(ns / 1'000'000'000);
    tick[0].tv_nsec = tick[1].tv_nsec = long(ns % 1'000'000'000);
    const auto putBack = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, w.c_str(), tick, 0), 0); };
    putBack();
    EXPECT_EQ(pf::Resolve(w + "/config.txt"), w + "/config.txt");  // the folder read: nothing there
    std::ofstream(w + "/CONFIG.TXT") << "c";
    putBack();
    EXPECT_EQ(pf::Resolve(w + "/config.txt"), w + "/CONFIG.TXT");
    EXPECT_TRUE(pf::IsFile(w + "/Config.Txt"));
    std::ofstream(w + "/GRV.TXT") << "g";
    putBack();
    EXPECT_TRUE(pf::IsFile(w + "/grv.txt"));
    fs::remove(w + "/CONFIG.TXT");
    putBack();
    EXPECT_FALSE(pf::IsFile(w + "/config.txt"));
    EXPECT_TRUE(pf::IsFile(w + "/grv.txt"));
    // Two spellings made in the tick: the lowest in byte order, as ever.
    std::ofstream(w + "/Lotcom.txt") << "l";
    std::ofstream(w + "/LOTCOM.TXT") << "L";
    putBack();
    EXPECT_EQ(pf::Resolve(w + "/lotcom.txt"), w + "/LOTCOM.TXT");
    std::ofstream(w + "/\xC3\x84RGER.TXT") << "a";  // the system's UTF-8 for a cp1252 \xC4
    putBack();
    EXPECT_EQ(pf::Resolve(w + "/\xE4rger.txt"), w + "/\xC4RGER.TXT");
    // A folder that cannot be read then is an error, not "no such name".
    pf::FailStep(pf::FaultStep::List, 1, EIO, w);
    std::string resolved;
    EXPECT_EQ(pf::ResolveChecked(w + "/owners.txt", resolved), pf::kDeviceIO);
    EXPECT_FALSE(pf::FailureLeft(pf::FaultStep::List));
    EXPECT_EQ(pf::Resolve(w + "/grv.txt"), w + "/GRV.TXT");
    // A later tick: the folder long left alone is read once and kept; the
    // next change is seen by its time.
    tick[0].tv_sec = tick[1].tv_sec = tick[0].tv_sec - 3600;
    putBack();
    EXPECT_FALSE(pf::IsFile(w + "/lot.txt"));
    std::ofstream(w + "/LOT.TXT") << "l";
    tick[0].tv_sec = tick[1].tv_sec = tick[0].tv_sec + 1;
    putBack();
    EXPECT_TRUE(pf::IsFile(w + "/lot.txt"));
  }
}

// A round answers as Resolve does, looking at each folder once: whatever is
// added, removed or renamed in the folder shows at the next round.
TEST_F(FilesTest, RoundsResolveAsResolveDoesAndSeeTheNextChange) {
  fs::create_directory(P("w"));
  Put("w/MRK-B1.TXT", "a");
  Put("w/free.txt", "f");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Each step changes the folder as another process would.
  const Steps steps = {
      {"as found", [] {}},
      {"a name of the exact spelling beside", [&] { Put("w/mrk-B1.TXT", "b"); }},
      {"that name gone again", [&] { fs::remove(P("w/mrk-B1.TXT")); }},
      {"renamed to another case", [&] { fs::rename(P("w/MRK-B1.TXT"), P("w/Mrk-b1.txt")); }},
      {"gone", [&] { fs::remove(P("w/Mrk-b1.txt")); }},
  };
  const std::vector<std::string> asked = {P("w/mrk-B1.TXT"), P("w/FREE.TXT"), P("w/none.txt"), P("gone/a.txt")};
  ExpectRoundsAnswerAsResolve(steps, asked, [&] { Put("w/MRK-B1.TXT", "a"); });
  // Outside a round nothing kept is used, even at a folder time that would
  // let a round use it.
  fs::last_write_time(P("w"), old);
  {
    pf::ResolveRound r;
    EXPECT_EQ(pf::ResolveInRound(P("w/mrk-b1.txt")), P("w/MRK-B1.TXT"));
  }
  fs::rename(P("w/MRK-B1.TXT"), P("w/mrk-b1.txt"));
  fs::last_write_time(P("w"), old);
  EXPECT_EQ(pf::ResolveInRound(P("w/mrk-b1.txt")), P("w/mrk-b1.txt"));
}

// A round that asks for many names of one folder (a drawing, for every
// marker file of the map) reads the folder's names once, and answers as
// Resolve does: the name as spelled, the lowest spelling in another case, or
// the path unchanged; a file added, removed or renamed in the folder shows
// at the next round, whether the folder's time has settled or not.
TEST_F(FilesTest, ARoundAskingForManyNamesAnswersAsResolveDoes) {
  fs::create_directory(P("w"));
  std::vector<std::string> asked;
  for (int i = 0; i < 60; ++i) {
    const std::string n = "mrk-b" + std::to_string(i) + ".txt";
    if (i % 3 == 0) Put("w/" + n, "a");                         // as asked
    if (i % 3 == 1) Put("w/" + platform::UpperCase(n), "a");  // in another case
    asked.push_back(P("w/" + n));                              // every third missing
  }
  // The names the steps change come late in a round, after the listing.
  Put("w/Mrk-B40.TXT", "b");  // two spellings of one name: the lowest wins
  const Steps steps = {
      {"as found", [] {}},
      {"a file added", [&] { Put("w/mrk-b41.txt", "c"); }},
      {"a file removed", [&] { fs::remove(P("w/mrk-b42.txt")); }},
      {"a file renamed to another case", [&] { fs::rename(P("w/mrk-b45.txt"), P("w/MRK-B45.txt")); }},
      {"a spelling of two removed", [&] { fs::remove(P("w/MRK-B40.TXT")); }},
  };
  ExpectRoundsAnswerAsResolve(steps, asked, [&] {
    Put("w/MRK-B40.TXT", "a");
    fs::remove(P("w/mrk-b41.txt"));
    Put("w/mrk-b42.txt", "a");
    fs::rename(P("w/MRK-B45.txt"), P("w/mrk-b45.txt"));
  });
}

// ReadLinesAt reads a plain file as spelled, with the identity IdentityAt
// gives it; anything else is no file to read, a pipe without waiting.
TEST_F(FilesTest, ReadLinesAtReadsAPlainFileAsSpelledWithItsIdentity) {
  Put("Marks.txt", "a\r\nb\nc");
  fs::create_directory(P("folder"));
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int error;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Marks.txt", pf::kOk, {"a", "b", "c"}},
      {"marks.txt", pf::kFileNotFound, {}},
      {"none.txt", pf::kFileNotFound, {}},
      {"folder", pf::kPathFileAccess, {}},
      {"pipe", pf::kPathFileAccess, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines{"left over"};
    std::optional<pf::FileIdentity> identity;
    EXPECT_EQ(pf::ReadLinesAt(P(c.name), lines, identity), c.error);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(identity, c.error == pf::kOk ? pf::IdentityAt(P(c.name)) : std::nullopt);
  }
}

// IdentityWhereResolved answers only when Resolve certainly still gives
// the name kept, and then with the file's identity; a name another spelling
// could now win over, a missing file or one elsewhere go back to Resolve.
TEST_F(FilesTest, IdentityWhereResolvedAnswersOnlyWhenResolveWouldAgree) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // created in a folder of their own
    const char* path;
    const char* resolved;
    bool answered;
  };
  const Case cases[] = {
      {"the name as spelled", {"mrk-a.TXT"}, "mrk-a.TXT", "mrk-a.TXT", true},
      {"the upper-case name alone", {"MRK-A.TXT"}, "mrk-a.TXT", "MRK-A.TXT", true},
      {"the name as spelled came beside it", {"MRK-A.TXT", "mrk-a.TXT"}, "mrk-a.TXT", "MRK-A.TXT", false},
      {"a mixed case the lowest spelling beats", {"MRK-A.TXT", "Mrk-a.TXT"}, "mrk-a.TXT", "MRK-A.TXT", true},
      {"a mixed case another could beat", {"Mrk-a.TXT"}, "mrk-a.TXT", "Mrk-a.TXT", false},
      {"the upper-case name gone", {"Mrk-a.TXT"}, "mrk-a.TXT", "MRK-A.TXT", false},
      {"another name", {"MRK-B.TXT"}, "mrk-a.TXT", "MRK-B.TXT", false},
      {"a missing file", {}, "mrk-a.TXT", "mrk-a.TXT", false},
      {"a folder", {"MRK-A.TXT/x"}, "mrk-a.TXT", "MRK-A.TXT", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "f" + std::to_string(n++);
    fs::create_directory(P(folder));
    for (const std::string& f : c.files) {
      if (f.find('/') != std::string::npos) fs::create_directories(P(folder + "/" + f.substr(0, f.find('/'))));
      Put(folder + "/" + f, "x");
    }
    const std::string path = P(folder + "/" + c.path), resolved = P(folder + "/" + c.resolved);
    const std::optional<pf::FileIdentity> identity = pf::IdentityWhereResolved(path, resolved);
    EXPECT_EQ(identity.has_value(), c.answered);
    if (identity) {
      EXPECT_EQ(pf::Resolve(path), resolved);
      EXPECT_EQ(identity, pf::IdentityAt(resolved));
    }
  }
  // The same name in another folder is not the name resolved.
  Put("MRK-A.TXT", "x");
  fs::create_directory(P("g"));
  EXPECT_FALSE(pf::IdentityWhereResolved(P("g/mrk-a.TXT"), P("MRK-A.TXT")));
}

TEST_F(FilesTest, WildcardsMatchPlainVisibleFilesOfOneFolderOnly) {
  Put("a1.jpg", "");
  Put("B2.JPG", "");
  Put("c.jpgx", "");
  Put(".hidden.jpg", "");
  Put("note.txt", "");
  fs::create_directory(P("dir.jpg"));
  fs::create_directory(P("sub"));
  Put("sub/inner.jpg", "");
  fs::create_directory(P("x*"));
  Put("x*/y.jpg", "");

  EXPECT_EQ(pf::Match(P("*.jpg")), (std::vector<std::string>{P("a1.jpg"), P("B2.JPG")}));
  EXPECT_TRUE(pf::Exists(P("?2.jpg")));
  EXPECT_FALSE(pf::Exists(P("*.gif")));
  EXPECT_FALSE(pf::Exists(P(".hidden.jpg")));
  EXPECT_FALSE(pf::Exists(P("sub")));

  EXPECT_EQ(pf::Kill(P("*.JPG")), 0);
  EXPECT_FALSE(fs::exists(P("a1.jpg")));
  EXPECT_FALSE(fs::exists(P("B2.JPG")));
  for (const char* kept : {"c.jpgx", ".hidden.jpg", "note.txt", "dir.jpg", "sub/inner.jpg", "x*/y.jpg"})
    EXPECT_TRUE(fs::exists(P(kept))) << kept;
  // A star in a folder name is that folder, never a pattern.
  EXPECT_EQ(pf::Kill(P("x*/*.jpg")), 0);
  EXPECT_FALSE(fs::exists(P("x*/y.jpg")));
  EXPECT_TRUE(fs::exists(P("sub/inner.jpg")));
  EXPECT_EQ(pf::Kill(P("*.jpg")), pf::kFileNotFound);
  EXPECT_EQ(pf::Kill(P("nowhere/*.jpg")), pf::kPathNotFound);
}

TEST_F(FilesTest, WildcardPatterns) {
  struct Case { const char* pattern; const char* name; bool match; };
  const Case cases[] = {
      {"*", "abc", true},         {"*.*", "noext", true},    {"a?c", "ABC", true},
      {"a?c", "ac", false},       {"*.txt", "a.TXT", true},  {"*.txt", "a.txt.bak", false},
      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYc.d", false}, {"", "", true},
      // Latin-1 letters of cp1252 fold too; other signs do not.
      {"M\xDCLLER.JPG", "m\xFCller.jpg", true}, {"*\xC9*", "caf\xE9", true},
      {"\x8A" "a?", "\x9A" "AB", true},   {"\xFF", "\x9F", true},   {"\xD7", "\xF7", false},
      {"M?ller", "M\xFCller", true},     // one character is one byte
  };
  for (const auto& c : cases) EXPECT_EQ(pf::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(FilesTest, ListDirInNameOrder) {
  for (const char* n : {"b.txt", "A.txt", "c.TXT", "a2.txt", ".x"}) Put(n, "");
  fs::create_directory(P("Bdir"));
  EXPECT_EQ(test_support::Listed(dir), (std::vector<std::string>{"A.txt", "a2.txt", "b.txt", "c.TXT"}));
  EXPECT_EQ(test_support::Listed(dir, "b*", true), (std::vector<std::string>{"b.txt", "Bdir"}));
  // A name before the longer ones it begins; names equal but for case in
  // byte order.
  for (const char* n : {"B.txt", "a", "a.txt", "ab"}) Put(n, "");
  EXPECT_EQ(test_support::Listed(dir),
            (std::vector<std::string>{"a", "A.txt", "a.txt", "a2.txt", "ab", "B.txt", "b.txt", "c.TXT"}));
}

TEST_F(FilesTest, ReadsEveryKindOfLineEnd) {
  struct Case { std::string bytes; std::vector<std::string> lines; };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two line ends
      {"\r\n", {""}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    Put("t.txt", c.bytes);
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(pf::ReadLines(P("t.txt"), lines), 0);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(FilesTest, WritesCrLfAndAppends) {
  EXPECT_EQ(pf::WriteLines(P("w.txt"), {"one", "", "three"}), 0);
  EXPECT_EQ(Get("w.txt"), "one\r\n\r\nthree\r\n");
  EXPECT_EQ(pf::AppendLines(P("w.txt"), {"four"}), 0);
  EXPECT_EQ(Get("w.txt"), "one\r\n\r\nthree\r\nfour\r\n");
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "w.txt");  // no temporary left behind
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FailedReplaceKeepsTheOldFile) {
  // A write that fails half-way (here: the file size limit) leaves the old
  // file whole and no temporary behind.
  Put("db.cmf", "old contents");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int err = pf::AtomicReplace(P("db.cmf"), std::string(1000, 'n'));
  int copyErr = pf::WriteLines(P("db.cmf"), std::vector<std::string>(100, "line"));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(err, pf::kDiskFull);
  EXPECT_EQ(copyErr, pf::kDiskFull);
  EXPECT_EQ(Get("db.cmf"), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A read-only file stays as it is, for every writer.
  Put("ro.cmf", "old");
  Put("src.cmf", "new");
  fs::permissions(P("ro.cmf"), fs::perms::owner_read);
  EXPECT_EQ(pf::WriteLines(P("ro.cmf"), {"new"}), pf::kPermissionDenied);
  EXPECT_EQ(pf::CopyFile(P("src.cmf"), P("ro.cmf")), pf::kPermissionDenied);
  EXPECT_EQ(pf::AppendLines(P("ro.cmf"), {"new"}), pf::kPermissionDenied);
  EXPECT_EQ(pf::CanReplace(P("ro.cmf")), pf::kPermissionDenied);
  EXPECT_EQ(Get("ro.cmf"), "old");
  EXPECT_EQ(pf::ClearAttributes(P("ro.cmf")), 0);
  EXPECT_EQ(pf::WriteLines(P("ro.cmf"), {"new"}), 0);
  EXPECT_EQ(Get("ro.cmf"), "new\r\n");
}

TEST_F(FilesTest, UnwritableFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the super-user";
  fs::create_directory(P("locked"));
  Put("locked/db.cmf", "old contents");
  Put("src.cmf", "new");
  fs::permissions(P("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(pf::AtomicReplace(P("locked/db.cmf"), "new"), pf::kPermissionDenied);
  EXPECT_EQ(pf::CopyFile(P("src.cmf"), P("locked/db.cmf")), pf::kPermissionDenied);
  EXPECT_EQ(Get("locked/db.cmf"), "old contents");
  fs::permissions(P("locked"), fs::perms::owner_all);
  EXPECT_EQ(test_support::Listed(P("locked")), std::vector<std::string>{"db.cmf"});
}

// Names in the folder, hidden ones included.
std::set<std::string> AllNames(const std::string& dir) {
  std::set<std::string> s;
  for (auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
  return s;
}

// Deletes the file at path and makes a new one there with these bytes
// that the file system gives the same inode number, as the next file made
// in a folder often gets: each new file takes the lowest number free, so
// the ones made before it are kept under other names (and removed at the
// end) until it does. False when none got it.
bool ReuseInode(const std::string& path, const std::string& bytes) {
  struct stat was {}, now {};
  if (::stat(path.c_str(), &was) != 0 || ::unlink(path.c_str()) != 0) return false;
  std::vector<std::string> fillers;
  for (int tries = 0; tries < 20000; ++tries) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (::stat(path.c_str(), &now) != 0 || now.st_ino == was.st_ino) break;
    fillers.push_back(path + ".filler" + std::to_string(tries));
    if (::rename(path.c_str(), fillers.back().c_str()) != 0) break;
  }
  for (const std::string& f : fillers) ::unlink(f.c_str());
  return now.st_ino == was.st_ino && now.st_dev == was.st_dev;
}

// The failures a folder, a full disk or a failing disk give, planted at each
// step of a replacement: they bind the super-user too. The old file stays
// byte for byte and no aside file is left.
TEST_F(FilesTest, AReplacementFailingAtAnyStepKeepsTheOldFile) {
  struct Case {
    pf::FaultStep step;
    int nth;
    int error;
    int expected;
  };
  const Case cases[] = {
      {pf::FaultStep::Write, 1, ENOSPC, pf::kDiskFull},
      {pf::FaultStep::Write, 3, EIO, pf::kDeviceIO},  // the copy in the middle
      {pf::FaultStep::Flush, 1, EIO, pf::kDeviceIO},
      {pf::FaultStep::Rename, 1, EACCES, pf::kPermissionDenied},  // what a locked folder gives
  };
  const std::string old("old\0contents\r\n", 14);
  Put("db.cmf", old);
  Put("src.bin", std::string(100000, 's'));
  const std::set<std::string> before = AllNames(dir);
  // Writers: the whole-file calls, and a replacement in three writes.
  const std::vector<std::pair<const char*, std::function<int()>>> writers = {
      {"AtomicReplace", [&] { return pf::AtomicReplace(P("db.cmf"), "new"); }},
      {"WriteLines", [&] { return pf::WriteLines(P("db.cmf"), {"new"}); }},
      {"CopyFile", [&] { return pf::CopyFile(P("src.bin"), P("db.cmf")); }},
      {"ReplacingFile", [&] {
         pf::ReplacingFile f;
         std::int64_t copied = 0;
         bool sourceFailed = false;
         const int src = ::open(P("src.bin").c_str(), O_RDONLY);
         int err = f.Open(P("db.cmf"));
         if (!err) err = f.Write("head", 4);
         if (!err) err = f.CopyFrom(src, copied, sourceFailed);
         if (!err) err = f.WriteAt(0, "HEAD", 4);
         if (!err) err = f.Commit();
         ::close(src);
         return err;
       }},
  };
  for (const Case& c : cases) {
    for (const auto& [name, write] : writers) {
      if (c.nth > 1 && std::string(name) != "ReplacingFile") continue;  // one write only
      SCOPED_TRACE(std::string(name) + " step " + std::to_string(int(c.step)) + " #" + std::to_string(c.nth));
      pf::FailStep(c.step, c.nth, c.error, P("db.cmf"));
      EXPECT_EQ(write(), c.expected);
      pf::ClearFailures();
      EXPECT_EQ(Get("db.cmf"), old);
      EXPECT_EQ(AllNames(dir), before);
    }
  }
  // A failure planned for another file leaves this one alone; unplanned,
  // the same replacement goes through.
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, P("other.cmf"));
  EXPECT_EQ(pf::AtomicReplace(P("db.cmf"), "new"), 0);
  pf::ClearFailures();
  EXPECT_EQ(Get("db.cmf"), "new");

  // A large old file is let go of in the background: the new one is in
  // place at once, and a reader of the old one still reads it whole.
  const std::string large(9 << 20, 'o');
  Put("db.cmf", large);
  const int reader = ::open(P("db.cmf").c_str(), O_RDONLY);
  EXPECT_EQ(pf::AtomicReplace(P("db.cmf"), "newer"), 0);
  EXPECT_EQ(Get("db.cmf"), "newer");
  EXPECT_EQ(AllNames(dir), before);
  std::string kept(large.size() + 1, '\0');
  EXPECT_EQ(::pread(reader, kept.data(), kept.size(), 0), ssize_t(large.size()));
  kept.resize(large.size());
  EXPECT_TRUE(kept == large);
  ::close(reader);
}

// Aside files a killed program left are removed by their exact name only,
// never one a replacement is writing now.
// A log made anew never writes through a link standing at its path, and
// the exact-path delete removes a link itself, never what it names; both
// meet planned failures as the other file calls do.
TEST_F(FilesTest, LogsAndExactDeletesNeverReachThroughALink) {
  Put("precious", "precious");
  fs::create_symlink(P("precious"), P("log.txt"));
  int error = 0;
  bool isLink = false;
  EXPECT_EQ(pf::CreateExactFile(P("log.txt"), error, &isLink), -1);
  EXPECT_TRUE(isLink);
  EXPECT_EQ(Get("precious"), "precious");
  Put("other.txt", "old log");
  pf::FailStep(pf::FaultStep::Open, 1, EIO, P("other.txt"));
  EXPECT_EQ(pf::CreateExactFile(P("other.txt"), error, &isLink), -1);
  EXPECT_EQ(error, pf::kDeviceIO);
  EXPECT_FALSE(isLink);
  EXPECT_EQ(Get("other.txt"), "old log");
  const int fd = pf::CreateExactFile(P("other.txt"), error, &isLink);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(Get("other.txt"), "");

  pf::FailStep(pf::FaultStep::Delete, 1, EIO, P("other.txt"));
  EXPECT_EQ(pf::DeleteExact(P("other.txt")), pf::kDeviceIO);
  EXPECT_TRUE(fs::exists(P("other.txt")));
  EXPECT_EQ(pf::DeleteExact(P("other.txt")), 0);
  EXPECT_FALSE(fs::exists(P("other.txt")));
  EXPECT_EQ(pf::DeleteExact(P("log.txt")), 0);
  EXPECT_FALSE(fs::is_symlink(P("log.txt")));
  EXPECT_EQ(Get("precious"), "precious");
  EXPECT_EQ(pf::DeleteExact(P("log.txt")), pf::kFileNotFound);
}

// The asides that replacements cut short by a kill left go, each known by
// the record the replacement wrote in the private folder when it made it
// (its inode, its folder, its name); a file of that shape without such a
// record is a user's and stays, whatever its name.
TEST_F(FilesTest, StaleAsideFilesGoOnlyWithTheRecordOfTheirMaking) {
  fs::create_directory(P("work"));
  fs::create_directory(P("sub"));
  pf::SetPrivateFolder(P("work"));
  Put("db.cmf", "db");
  Put("other.cmf", "other");
  // A replacement killed after its first write: its aside stays behind.
  auto killedWriting = [&](const std::string& name) {
    const std::set<std::string> before = AllNames(dir);
    EXPECT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      pf::ReplacingFile f;
      if (f.Open(P(name)) == 0 && f.Write("half", 4) == 0) tick();
    })) << name;
    std::string made;
    for (const std::string& n : AllNames(dir))
      if (!before.count(n)) made = n;
    EXPECT_FALSE(made.empty()) << name;
    return made;
  };
  const std::string killed1 = killedWriting("db.cmf"), killed2 = killedWriting("DB.CMF");
  const std::string killedOther = killedWriting("other.cmf");
  const std::string takenOver = killedWriting("db.cmf");
  // The user's own file put in its place (a new inode under that name).
  Put("mine", "the user's");
  ASSERT_EQ(::rename(P("mine").c_str(), P(takenOver).c_str()), 0);
  // The user deletes a leftover and saves a file of theirs under its name,
  // which the file system gives the leftover's inode number again.
  const std::string reused = killedWriting("db.cmf");
  ASSERT_TRUE(ReuseInode(P(reused), "half")) << "no inode number given twice";  // even its bytes as they were
  // A copy of a killed aside elsewhere is a file of its own.
  fs::copy_file(P(killed1), P("sub/" + killed1));

  struct LookAlike {
    const char* name;
    const char* why;
  };
  const std::vector<LookAlike> users = {
      {".db.cmf.tmpAb3xYz", "the shape of an aside, no record"},
      {".db.cmf.tmpQQQQQQ", "the shape of an aside, no record"},
      {".other.cmf.tmp123456", "another file's shape, no record"},
      {".db.cmf.tmpAb3xY", "five letters"},
      {".db.cmf.tmpAb3xYz1", "seven letters"},
      {".db.cmf.backup", "another suffix"},
      {"db.cmf.tmpAb3xYz", "not hidden"},
      {".DB.CMF.tmpAb3xYz", "another case"},
      {".db.cmf.tmp_b3xYz", "not a letter"},
  };
  for (const LookAlike& u : users) Put(u.name, u.why);
  ASSERT_EQ(::symlink(P("db.cmf").c_str(), P(".db.cmf.tmpLinked").c_str()), 0);
  pf::ReplacingFile live;
  ASSERT_EQ(live.Open(P("db.cmf")), 0);
  ASSERT_EQ(live.Write("new", 3), 0);
  std::string liveAside;
  for (const std::string& n : AllNames(dir))
    if (n.rfind(".db.cmf.tmp", 0) == 0 && n.size() == 17 && Get(n) == "new") liveAside = n;
  ASSERT_FALSE(liveAside.empty());

  EXPECT_EQ(pf::RemoveStaleAsides(P("DB.cmf")), 2);  // the file as a write finds it
  EXPECT_EQ(pf::RemoveStaleAsides(P("sub/db.cmf")), 0);
  EXPECT_EQ(pf::RemoveOwnAsidesIn(dir), 1);  // every name: other.cmf's
  std::set<std::string> left = AllNames(dir);
  for (const std::string& n : {killed1, killed2, killedOther}) EXPECT_FALSE(left.count(n)) << n;
  for (const LookAlike& u : users) {
    EXPECT_TRUE(left.count(u.name)) << u.name << ": " << u.why;
    if (left.count(u.name)) {
      EXPECT_EQ(Get(u.name), u.why);
    }
  }
  EXPECT_EQ(Get(takenOver), "the user's");
  EXPECT_EQ(Get(reused), "half");
  EXPECT_TRUE(fs::is_symlink(P(".db.cmf.tmpLinked")));
  EXPECT_EQ(Get("sub/" + killed1), "half");
  EXPECT_EQ(Get(liveAside), "new");  // a replacement going on now
  EXPECT_EQ(live.Commit(), 0);
  EXPECT_EQ(Get("db.cmf"), "new");
  EXPECT_FALSE(fs::exists(P(liveAside)));

  // The records of the asides the user's files took the place of stand for
  // nothing any more: they go, and nothing else is left in the records.
  EXPECT_EQ(pf::RemoveRecordedAsides(), 0);
  EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides")));
  EXPECT_EQ(pf::ForgetGoneAsides(), 0);
  EXPECT_EQ(Get(takenOver), "the user's");
  EXPECT_EQ(Get(reused), "half");

  // Without a private folder nothing is recorded, and nothing proved.
  pf::SetPrivateFolder("");
  const std::string unrecorded = killedWriting("db.cmf");
  EXPECT_EQ(pf::RemoveStaleAsides(P("db.cmf")), 0);
  EXPECT_TRUE(fs::exists(P(unrecorded)));
  // A record that cannot be written never fails the write.
  fs::create_directory(P("full"));
  Put("full/.plotward-asides", "a file where the records would go");
  pf::SetPrivateFolder(P("full"));
  EXPECT_EQ(pf::AtomicReplace(P("db.cmf"), "newer"), 0);
  EXPECT_EQ(Get("db.cmf"), "newer");
  pf::SetPrivateFolder("");

  // A tree the caller made and clears itself (a staged site) loses every
  // aside of that shape by its name.
  Put("sub/.page.htm.tmpAb3xYz", "x");
  EXPECT_EQ(pf::RemoveAsideNamedFilesIn(P("sub")), 2);
  EXPECT_TRUE(AllNames(P("sub")).empty());
}

// A replacement that fails at any step (planted through the fault seam)
// removes its aside and then the record of it: nothing is left that a
// later open would have to prove or leave.
TEST_F(FilesTest, AFailedReplacementLeavesNeitherItsAsideNorItsRecord) {
  fs::create_directory(P("work"));
  pf::SetPrivateFolder(P("work"));
  Put("db.cmf", "old");
  for (const pf::FaultStep step : {pf::FaultStep::Write, pf::FaultStep::Flush, pf::FaultStep::Rename}) {
    pf::FailStep(step, 1, EIO, P("db.cmf"));
    EXPECT_EQ(pf::AtomicReplace(P("db.cmf"), "new"), pf::kDeviceIO) << int(step);
    pf::ClearFailures();
    EXPECT_EQ(AllNames(dir), (std::set<std::string>{"db.cmf", "work"})) << int(step);
    EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides"))) << int(step);
    EXPECT_EQ(Get("db.cmf"), "old");
  }
  pf::SetPrivateFolder("");
}

// A save to a drive killed part-way, then a start while the drive is away
// (a USB drive not plugged in, its folder gone): the record waits for the
// drive, and the aside is removed once the folder is back, not left behind
// for good with nothing to prove it.
TEST_F(FilesTest, TheRecordOfAnAsideOnADriveAwayWaitsForTheDrive) {
  fs::create_directory(P("work"));
  fs::create_directory(P("drive"));
  pf::SetPrivateFolder(P("work"));
  Put("drive/db.cmf", "old");
  ASSERT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    pf::ReplacingFile f;
    if (f.Open(P("drive/db.cmf")) == 0 && f.Write("half", 4) == 0) tick();
  }));
  ASSERT_EQ(AllNames(P("drive")).size(), 2u);
  // Away: the same folder (its device and inode) under another name.
  fs::rename(P("drive"), P("away"));
  EXPECT_EQ(pf::RemoveRecordedAsides(), 0);
  EXPECT_EQ(pf::ForgetGoneAsides(), 0);
  EXPECT_FALSE(fs::is_empty(P("work/.plotward-asides")));
  fs::rename(P("away"), P("drive"));
  EXPECT_EQ(pf::RemoveRecordedAsides(), 1);
  EXPECT_EQ(AllNames(P("drive")), (std::set<std::string>{"db.cmf"}));
  EXPECT_EQ(Get("drive/db.cmf"), "old");
  EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides")));
  pf::SetPrivateFolder("");
}

// A replacement killed at each point where it leaves something behind:
// nothing it made is ever unrecorded, and the next open's clean-up leaves
// the database whole (old or new) and nothing else, the records included.
// The clean-up is led by the records, so an aside of another file of that
// folder (the kept-copies record beside a database) goes too; a file of
// the user's at a recorded aside's place stays.
TEST_F(FilesTest, AKillAtAnyPointOfAReplacementLeavesNothingUnrecorded) {
  fs::create_directory(P("work"));
  pf::SetPrivateFolder(P("work"));
  Put("db.cmf", "old");
  struct Point {
    const char* name;
    int asides;         // the hidden files it leaves beside the database
    const char* after;  // what the database holds after the clean-up
  };
  const std::vector<Point> points = {
      {"aside recorded", 0, "old"},  // the record of an aside not yet made
      {"aside made", 1, "old"},      // an empty aside known only by its name and time
      {"aside written", 1, "old"},   // the whole new file aside, recorded by identity and birth
      {"aside in place", 0, "new"},  // renamed over, its record still there
  };
  for (const std::string& file : {std::string("db.cmf"), std::string("db.cmf..kept")}) {
    Put(file, "old");
    for (const Point& pt : points) {
      const bool killed = test_support::KilledAtPoint(pt.name, [&] {
        (void)pf::AtomicReplace(P(file), "new");
      });
      ASSERT_TRUE(killed) << pt.name;
      int hidden = 0;
      for (const std::string& n : AllNames(dir)) hidden += n.rfind("." + file + ".tmp", 0) == 0;
      EXPECT_EQ(hidden, pt.asides) << file << ", killed at " << pt.name;
      EXPECT_FALSE(fs::is_empty(P("work/.plotward-asides"))) << file << ", killed at " << pt.name;
      // A database's open: its own asides, then every other one a record names.
      const int removed = pf::RemoveStaleAsides(P("db.cmf")) + pf::RemoveRecordedAsides();
      EXPECT_EQ(removed, pt.asides) << file << ", killed at " << pt.name;
      EXPECT_EQ(Get(file), pt.after) << file << ", killed at " << pt.name;
      EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides"))) << file << ", killed at " << pt.name;
      Put(file, "old");
      std::set<std::string> expected = {"db.cmf", "work"};
      expected.insert(file);
      EXPECT_EQ(AllNames(dir), expected) << file << ", killed at " << pt.name;
    }
  }
  // An aside recorded only by its name and time proves nothing of a file
  // of the user's there: one with bytes in it, or one made long after the
  // record.
  for (const char* bytes : {"the user's", ""}) {
    ASSERT_TRUE(test_support::KilledAtPoint("aside made", [&] {
      (void)pf::AtomicReplace(P("db.cmf"), "new");
    }));
    std::string aside, record;
    for (const std::string& n : AllNames(dir))
      if (n.rfind(".db.cmf.tmp", 0) == 0) aside = n;
    for (const std::string& n : AllNames(P("work/.plotward-asides"))) record = P("work/.plotward-asides/" + n);
    ASSERT_FALSE(aside.empty());
    ASSERT_EQ(::unlink(P(aside).c_str()), 0);
    Put(aside, bytes);
    if (!*bytes) {
      // The record as if written a minute before the user's file.
      struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), times, 0), 0);
    }
    EXPECT_EQ(pf::RemoveStaleAsides(P("db.cmf")) + pf::RemoveRecordedAsides(), 0) << bytes;
    EXPECT_TRUE(fs::exists(P(aside))) << bytes;
    EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides"))) << bytes;
    ASSERT_EQ(::unlink(P(aside).c_str()), 0);
  }
  pf::SetPrivateFolder("");
}

// A crash is usually a power cut, and the boot after it empties the work
// folder under the system's temp folder: the records live in the record
// folder (the data folder's), so a replacement killed at each point, the
// work folder emptied before the next start, still leaves nothing
// unrecorded; the next open removes what the kill left and no record
// stays. That holds for a Receive's partial file in a folder of the
// clerk's too (OpenExact with its record).
TEST_F(FilesTest, AKillThenARestartThatEmptiesTheWorkFolderStillFindsEveryAside) {
  fs::create_directory(P("data"));
  fs::create_directory(P("in"));
  const std::string records = P("data/.plotward-records");
  const std::string asideRecords = records + "/.plotward-asides";
  auto start = [&] {  // the work folder as the boot leaves it: made anew, empty
    fs::remove_all(P("work"));
    fs::create_directory(P("work"));
    pf::SetPrivateFolder(P("work"));
  };
  start();
  ASSERT_EQ(pf::SetRecordFolder(records), 0);
  EXPECT_EQ(fs::status(records).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(pf::RecordFolderPath(), records);
  struct Point {
    const char* name;
    int asides;         // the hidden files it leaves beside the file
    const char* after;  // what the file holds after the clean-up
  };
  const std::vector<Point> points = {
      {"aside record begun", 0, "old"},  // the record cut short while it was written
      {"aside recorded", 0, "old"},
      {"aside made", 1, "old"},
      {"aside filled", 1, "old"},  // whole, its size and time as written not yet recorded
      {"aside written", 1, "old"},
      {"aside in place", 0, "new"},
  };
  const std::vector<std::pair<std::string, std::function<void()>>> writers = {
      {"db.cmf", [&] { (void)pf::AtomicReplace(P("db.cmf"), "new"); }},
      {"in/received.jpg",
       [&] {
         pf::ReplacingFile f;
         if (f.OpenExact(P("in/received.jpg"), true, true) == 0 && f.Write("new", 3) == 0) (void)f.Commit();
       }},
  };
  // Also where the file system keeps no birth time and whole-second times
  // (ext4 with small inodes): there an aside is proved by its size and
  // time as written, and one stopped before they were recorded stays with
  // its record, and is named, until the clerk removes it.
  for (const bool noBirth : {false, true}) {
    pf::FakeNoBirthTimes(noBirth);
    for (const auto& [file, write] : writers) {
      for (const Point& pt : points) {
        SCOPED_TRACE(file + ", killed at " + pt.name + (noBirth ? ", no birth times" : ""));
        if (file == "db.cmf") fs::remove(P("in/received.jpg"));
        Put(file, "old");
        ASSERT_TRUE(test_support::KilledAtPoint(pt.name, write));
        EXPECT_FALSE(fs::is_empty(asideRecords));
        start();
        const bool unproved = noBirth && std::string(pt.name) == "aside filled";
        const int removed = pf::RemoveStaleAsides(P("db.cmf")) + pf::RemoveRecordedAsides();
        EXPECT_EQ(removed, unproved ? 0 : pt.asides);
        EXPECT_EQ(pf::ForgetGoneAsides(), 0);
        EXPECT_EQ(Get(file), pt.after);
        const std::vector<std::string> named = pf::UnprovedAsides();
        if (unproved) {
          ASSERT_EQ(named.size(), 1u);
          EXPECT_EQ(pf::ParentDir(named[0]), pf::ParentDir(P(file)));
          EXPECT_EQ(Get(named[0].substr(dir.size() + 1)), "new");
          EXPECT_FALSE(fs::is_empty(asideRecords)) << "the record stays while its aside does";
          fs::remove(named[0]);  // the clerk's answer
          EXPECT_EQ(pf::ForgetGoneAsides(), 1);
        } else {
          EXPECT_TRUE(named.empty());
        }
        EXPECT_TRUE(fs::is_empty(asideRecords));
        EXPECT_EQ(AllNames(dir), (std::set<std::string>{"data", "db.cmf", "in", "work"}));
        EXPECT_EQ(AllNames(P("in")).size(), file == "db.cmf" ? 0u : 1u);
      }
    }
  }
  pf::FakeNoBirthTimes(false);

  // What a record folder cannot hold for long: records cut short (no bytes,
  // part of a head) go at the next sweep; a record of a newer version, and
  // an aside of the user's beside them, stay.
  Put("data/.plotward-records/.plotward-asides/emptied", "");
  Put("data/.plotward-records/.plotward-asides/halfhead", "Plotward as");
  Put("data/.plotward-records/.plotward-asides/newer", "Plotward aside 9\nfolder x\nend 1 0000000000000000\n");
  Put(".db.cmf.tmpUser12", "the user's");
  EXPECT_EQ(pf::RemoveRecordedAsides(), 0);
  EXPECT_EQ(AllNames(asideRecords), (std::set<std::string>{"newer"}));
  EXPECT_EQ(Get(".db.cmf.tmpUser12"), "the user's");
  fs::remove(asideRecords + "/newer");

  // A record the earlier version kept in the work folder (a restart that
  // kept it) is still read in its own shape: the aside it proves goes.
  Put(".db.cmf.tmpOld123", "half");
  struct statx sx {};
  ASSERT_EQ(::statx(AT_FDCWD, P(".db.cmf.tmpOld123").c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx), 0);
  struct stat ds {};
  ASSERT_EQ(::stat(dir.c_str(), &ds), 0);
  namespace ar = pf::aside_records;
  std::string old = "Plotward aside 2\n" + ar::IdName(ds.st_dev, ds.st_ino) + "\n.db.cmf.tmpOld123\n" +
                    P(".db.cmf.tmpOld123") + "\n" + ar::FileLine(sx) + "\n";
  if (!(sx.stx_mask & STATX_BTIME)) old += ar::WrittenLine(sx) + "\n";
  fs::create_directory(P("work/.plotward-asides"));
  Put("work/.plotward-asides/OldRecord123", old);
  EXPECT_EQ(pf::RemoveStaleAsides(P("db.cmf")), 1);
  EXPECT_FALSE(fs::exists(P(".db.cmf.tmpOld123")));
  EXPECT_TRUE(fs::is_empty(P("work/.plotward-asides")));
  EXPECT_EQ(Get(".db.cmf.tmpUser12"), "the user's");

  // A record folder that is a link, or another's, is refused: the records
  // stay where they were.
  fs::create_directory(P("elsewhere"));
  fs::create_directory_symlink(P("elsewhere"), P("data/linked"));
  EXPECT_NE(pf::SetRecordFolder(P("data/linked")), 0);
  EXPECT_EQ(pf::RecordFolderPath(), P("work"));
  ASSERT_EQ(pf::SetRecordFolder(""), 0);
  pf::SetPrivateFolder("");
}

// In the private folder a link is replaced, never written through; elsewhere
// a write goes through it and keeps it.
TEST_F(FilesTest, ThePrivateFolderIsNeverWrittenThroughALink) {
  fs::create_directory(P("work"));
  Put("outside", "keep me");
  for (const char* n : {"work/busy", "work/copy", "work/log"})
    ASSERT_EQ(::symlink(P("outside").c_str(), P(n).c_str()), 0);
  Put("src", "copied");
  pf::SetPrivateFolder(P("work/."));  // any spelling of the folder
  EXPECT_EQ(pf::AtomicReplace(P("work/busy"), "stamp"), 0);
  EXPECT_EQ(pf::CopyFile(P("src"), P("work/copy")), 0);
  EXPECT_EQ(pf::CanReplace(P("work/log")), 0);
  EXPECT_NE(pf::AppendLines(P("work/log"), {"line"}), 0);
  pf::SetPrivateFolder("");
  EXPECT_EQ(Get("outside"), "keep me");
  EXPECT_FALSE(fs::is_symlink(P("work/busy")));
  EXPECT_EQ(Get("work/busy"), "stamp");
  EXPECT_EQ(Get("work/copy"), "copied");
  EXPECT_TRUE(fs::is_symlink(P("work/log")));

  EXPECT_EQ(pf::AtomicReplace(P("work/log"), "through"), 0);
  EXPECT_TRUE(fs::is_symlink(P("work/log")));
  EXPECT_EQ(Get("outside"), "through");
}

TEST_F(FilesTest, ReplacingAFolderOrWritingIntoNoFolderFails) {
  fs::create_directory(P("d"));
  Put("d/keep", "k");
  EXPECT_EQ(pf::AtomicReplace(P("d"), "x"), pf::kPathFileAccess);
  EXPECT_TRUE(pf::IsDirectory(P("d")));
  EXPECT_EQ(pf::WriteLines(P("none/x.txt"), {"x"}), pf::kPathNotFound);
  EXPECT_FALSE(fs::exists(P("none")));
}

TEST_F(FilesTest, ErrorNumbersForMissingThings) {
  std::string s;
  std::vector<std::string> lines;
  Put("f", "x");
  fs::create_directory(P("d"));
  EXPECT_EQ(pf::ReadAll(P("nope.txt"), s), pf::kFileNotFound);
  EXPECT_EQ(pf::ReadLines(P("nope/x.txt"), lines), pf::kPathNotFound);
  EXPECT_EQ(pf::ReadAll(P("d"), s), pf::kPathFileAccess);
  EXPECT_EQ(pf::CopyFile(P("nope"), P("t")), pf::kFileNotFound);
  EXPECT_FALSE(fs::exists(P("t")));
  EXPECT_EQ(pf::MoveFile(P("nope"), P("t")), pf::kFileNotFound);
  EXPECT_EQ(pf::DeleteFile(P("nope")), pf::kFileNotFound);
  EXPECT_EQ(pf::DeleteFile(P("d")), pf::kPathFileAccess);
  EXPECT_EQ(pf::MakeDir(P("d")), pf::kPathFileAccess);
  EXPECT_EQ(pf::MakeDir(P("f")), pf::kPathFileAccess);
  EXPECT_EQ(pf::MakeDir(P("a/b")), pf::kPathNotFound);
  EXPECT_EQ(pf::RemoveDir(P("nope")), pf::kPathNotFound);
  Put("d/x", "");
  EXPECT_EQ(pf::RemoveDir(P("d")), pf::kPathFileAccess);
  EXPECT_EQ(pf::ErrorText(pf::kFileNotFound), "File not found");
  EXPECT_EQ(pf::ErrorText(pf::kPathFileAccess), "Path/File access error");
}

TEST_F(FilesTest, CopyMoveDelete) {
  Put("a", "alpha");
  Put("b", "beta");
  EXPECT_EQ(pf::CopyFile(P("A"), P("b")), 0);
  EXPECT_EQ(Get("b"), "alpha");
  EXPECT_EQ(pf::MoveFile(P("a"), P("b")), pf::kFileExists);  // never overwrites silently
  EXPECT_EQ(pf::MoveFile(P("a"), P("c")), 0);
  EXPECT_FALSE(fs::exists(P("a")));
  EXPECT_EQ(pf::MoveFile(P("c"), P("C")), 0);  // a change of case only
  EXPECT_EQ(test_support::Listed(dir), (std::vector<std::string>{"b", "C"}));
  EXPECT_EQ(pf::DeleteFile(P("c")), 0);
  EXPECT_EQ(test_support::Listed(dir), std::vector<std::string>{"b"});
  EXPECT_EQ(pf::MakeDir(P("n")), 0);
  EXPECT_TRUE(pf::DirExists(P("n")));
  EXPECT_TRUE(pf::DirExists(P("b")));  // a file counts, as the folder search found it
  EXPECT_FALSE(pf::DirExists(P("z")));
  EXPECT_EQ(pf::MakeDir(P("N/sub")), 0);  // inside the folder of the other case
  EXPECT_TRUE(fs::is_directory(P("n/sub")));
  EXPECT_EQ(pf::RemoveDir(P("N/SUB")), 0);
  EXPECT_EQ(pf::RemoveDir(P("N")), 0);
  EXPECT_FALSE(fs::exists(P("n")));
}

// Paths are cp1252 in the program and UTF-8 on disk.
TEST_F(FilesTest, Cp1252PathsReachUtf8Names) {
  struct Case { const char* cp1252; const char* utf8; };
  const Case cases[] = {
      {"M\xFCller.jpg", "M\xC3\xBCller.jpg"},     // ü: two bytes
      {"\x80uro.txt", "\xE2\x82\xACuro.txt"},     // €: three bytes
      {"\x8A" "ab.txt", "\xC5\xA0" "ab.txt"},     // Š from the 0x80-0x9F row
      {"caf\xE9", "caf\xC3\xA9"},
  };
  fs::create_directory(P("\xC3\x84rger"));  // "Ärger"
  for (const auto& c : cases) {
    const std::string sub = "\xC4rger/";
    Put("\xC3\x84rger/" + std::string(c.utf8), c.cp1252);
    EXPECT_EQ(test_support::Listed(P(sub)), std::vector<std::string>{c.cp1252}) << c.cp1252;
    EXPECT_EQ(pf::Match(P(sub + "*")), std::vector<std::string>{P(sub + c.cp1252)}) << c.cp1252;
    // Any case of the folder and of the name finds it.
    const std::string upper = platform::UpperCase(c.cp1252);
    EXPECT_EQ(pf::Resolve(P("\xE4RGER/" + upper)), P(sub + c.cp1252)) << c.cp1252;
    EXPECT_TRUE(pf::IsFile(P(sub + upper))) << c.cp1252;
    EXPECT_EQ(Get(sub + upper), c.cp1252);
    EXPECT_EQ(pf::Kill(P(sub + upper)), 0) << c.cp1252;
    EXPECT_FALSE(fs::exists(P("\xC3\x84rger/" + std::string(c.utf8)))) << c.cp1252;
    // What the program writes gets the UTF-8 name.
    EXPECT_EQ(pf::WriteLines(P(sub + c.cp1252), {"w"}), 0) << c.cp1252;
    EXPECT_EQ(pf::AppendLines(P(sub + c.cp1252), {"a"}), 0) << c.cp1252;
    EXPECT_EQ(pf::CopyFile(P(sub + c.cp1252), P(sub + "copy " + c.cp1252)), 0) << c.cp1252;
    EXPECT_EQ(pf::MoveFile(P(sub + "copy " + c.cp1252), P(sub + "moved " + c.cp1252)), 0) << c.cp1252;
    std::set<std::string> disk;
    for (auto& e : fs::directory_iterator(P("\xC3\x84rger"))) disk.insert(e.path().filename().string());
    EXPECT_EQ(disk, (std::set<std::string>{c.utf8, std::string("moved ") + c.utf8})) << c.cp1252;
    EXPECT_EQ(pf::Kill(P(sub + "*")), 0);
  }
  EXPECT_EQ(pf::MakeDir(P("\xDC" "ber/neu")), pf::kPathNotFound);
  EXPECT_EQ(pf::MakeDir(P("\xDC" "ber")), 0);
  EXPECT_TRUE(fs::is_directory(P("\xC3\x9C" "ber")));
  EXPECT_TRUE(pf::IsDirectory(P("\xFC" "BER")));
  EXPECT_EQ(pf::RemoveDir(P("\xFC" "ber")), 0);
  EXPECT_EQ(pf::RemoveDir(P("\xC4rger")), 0);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FilesTest, NamesWithoutACp1252SpellingAreLeftAlone) {
  // Not UTF-8, a decomposed u + diaeresis, Cyrillic, an overlong "<", and
  // U+0080 (whose cp1252 byte means the euro sign): none can be named by a
  // cp1252 path, so none is listed, matched, found or killed.
  const char* strange[] = {"bad\xFF.jpg", "Mu\xCC\x88ller.jpg", "\xD0\x94om.jpg", "\xC0\xBC.jpg",
                           "\xC2\x80.jpg", "cut\xC3.jpg"};
  for (const char* n : strange) Put(n, "x");
  Put("M\xC3\xBCller.jpg", "y");
  EXPECT_EQ(test_support::Listed(dir), std::vector<std::string>{"M\xFCller.jpg"});
  EXPECT_EQ(pf::Match(P("*.jpg")), std::vector<std::string>{P("M\xFCller.jpg")});
  EXPECT_EQ(pf::Resolve(P("BAD\xFF.JPG")), P("BAD\xFF.JPG"));
  EXPECT_EQ(pf::Kill(P("*.jpg")), 0);
  EXPECT_FALSE(pf::Exists(P("*.jpg")));
  EXPECT_EQ(pf::Kill(P("*.jpg")), pf::kFileNotFound);
  for (const char* n : strange) EXPECT_TRUE(fs::exists(P(n))) << n;
}

TEST(FilesPaths, SystemPathConversions) {
  // Every cp1252 byte has a UTF-8 spelling that comes back as the same byte,
  // and Qt names the same file as the system calls do.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(char(b));
  const std::string sys = pf::SystemPath(all);
  EXPECT_EQ(pf::FromSystemPath(sys), all);
  EXPECT_EQ(pf::QtPath(all), QString::fromUtf8(sys.data(), qsizetype(sys.size())));
  EXPECT_EQ(pf::FromQtPath(pf::QtPath(all)), all);
  EXPECT_EQ(pf::SystemPath("/tmp/M\xFCller"), "/tmp/M\xC3\xBCller");
  EXPECT_EQ(pf::FromQtPath(QString::fromUtf8("/home/\xD0\x94om")), std::nullopt);
  EXPECT_EQ(pf::FromSystemPath("\xE0\x83\xBC"), std::nullopt);  // overlong "ü"
}

TEST(FilesPaths, PiecesAndSafeNames) {
  EXPECT_EQ(pf::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(pf::JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(pf::JoinPath("", "b"), "b");
  EXPECT_EQ(pf::FileName("/x/y.txt"), "y.txt");
  EXPECT_EQ(pf::FileName("y.txt"), "y.txt");
  EXPECT_EQ(pf::ParentDir("/x/y.txt"), "/x");
  EXPECT_EQ(pf::ParentDir("/y"), "/");
  EXPECT_EQ(pf::ParentDir("y"), "");
  for (const char* ok : {"A05", "Smith, J.", "lot 1-2"}) EXPECT_TRUE(pf::IsSafeName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x..y", "a\tb", "\x7f"})
    EXPECT_FALSE(pf::IsSafeName(bad)) << bad;
  // A plain name names one entry: ".." inside it is no path step, only the
  // whole name is; an id's names keep the stricter check above.
  for (const char* ok : {"Old..Hill", "OLD..HILL.JPG", "x..", "..x", "...", "a(1)"})
    EXPECT_TRUE(pf::IsPlainName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "a\tb", "\x7f"})
    EXPECT_FALSE(pf::IsPlainName(bad)) << bad;
  // Picture names carry their number in parentheses; ids may not.
  EXPECT_TRUE(pf::IsSafeName("OBT5(1).jpg"));
  EXPECT_TRUE(pf::IsSafeId("A05"));
  for (const char* bad : {"a*", "a?", "[a]", "5(1)", "..", "a/b", "12."}) EXPECT_FALSE(pf::IsSafeId(bad)) << bad;
}

TEST(FilesPaths, AbsolutePathsAreFixedAgainstTheWorkingFolder) {
  const std::string here = *pf::FromSystemPath(fs::current_path().string());
  const std::string up = here.substr(0, here.rfind('/'));
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"x.cmf", here + "/x.cmf"},
      {"./sub/x.cmf", here + "/sub/x.cmf"},
      {"sub/../x.cmf", here + "/x.cmf"},
      {"../x.cmf", up + "/x.cmf"},
      {".", here},
      {"sub/", here + "/sub"},
      {"M\xFCller/\xC9glise.cmf", here + "/M\xFCller/\xC9glise.cmf"},  // cp1252 in, cp1252 out
      {"/a//b/./c/../d.cmf", "/a/b/d.cmf"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(pf::AbsolutePath(given), expected) << given;
}

}  // namespace

TEST_F(FilesTest, ExactPathWritesTheNameAsSpelledAndFlushesOnce) {
  Put("PAGE.HTM", "upper");
  pf::ReplacingFile f;
  ASSERT_EQ(f.OpenExact(P("page.htm"), /*flush=*/false), 0);
  ASSERT_EQ(f.Write("lower", 5), 0);
  ASSERT_EQ(f.Commit(), 0);
  // A file of its own beside the other spelling, not a replacement of it.
  EXPECT_EQ(Get("PAGE.HTM"), "upper");
  std::ifstream in(P("page.htm"));
  std::string bytes;
  std::getline(in, bytes);
  EXPECT_EQ(bytes, "lower");
  EXPECT_EQ(test_support::Listed(dir).size(), 2u);
  EXPECT_EQ(f.OpenExact(P("none/page.htm")), pf::kPathNotFound);
  EXPECT_EQ(pf::SyncFileSystem(dir), 0);
  EXPECT_EQ(pf::SyncFileSystem(P("none")), pf::kFileNotFound);
}

namespace {

// What a write left at a path: the answer, the folder's names (hidden ones
// included), and the file there: its bytes, permissions and whether it is a
// link.
struct WriteEnd {
  int answer = 0;
  std::set<std::string> names;
  std::string bytes;
  unsigned mode = 0;
  bool link = false;
  bool operator==(const WriteEnd&) const = default;
};

void PrintTo(const WriteEnd& e, std::ostream* os) {
  *os << "answer " << e.answer << ", bytes \"" << e.bytes << "\", mode " << std::oct << e.mode << std::dec
      << (e.link ? ", a link" : "") << ", names " << ::testing::PrintToString(e.names);
}

WriteEnd EndOf(int answer, const std::string& folder, const std::string& name) {
  WriteEnd e;
  e.answer = answer;
  std::error_code ec;
  if (fs::is_directory(folder, ec))
    for (auto& entry : fs::directory_iterator(folder)) e.names.insert(entry.path().filename().string());
  const std::string path = folder + "/" + name;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    e.mode = st.st_mode & 07777;
    e.link = S_ISLNK(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      e.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  return e;
}

}  // namespace

// A staged write ends as an exact-path replacement that is not flushed
// ends, whatever stands at the path: the same answer, the same file with
// the same permissions, nothing else left in the folder.
TEST_F(FilesTest, StagedWritesEndAsAnUnflushedExactReplacement) {
  Put("outside", "keep me");
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> before;  // the folder exists; page.htm is written
  };
  const Case cases[] = {
      {"nothing there", [](const std::string&) {}},
      {"a file", [](const std::string& f) {
         std::ofstream(f + "/page.htm") << "old";
         fs::permissions(f + "/page.htm", fs::perms(0640));
       }},
      {"a read-only file", [](const std::string& f) {
         std::ofstream(f + "/page.htm") << "old";
         fs::permissions(f + "/page.htm", fs::perms(0444));
       }},
      {"a folder", [](const std::string& f) { fs::create_directory(f + "/page.htm"); }},
      {"a link to a file", [this](const std::string& f) { fs::create_symlink(P("outside"), f + "/page.htm"); }},
      {"a dangling link", [](const std::string& f) { fs::create_symlink(f + "/none", f + "/page.htm"); }},
      {"another spelling", [](const std::string& f) { std::ofstream(f + "/PAGE.HTM") << "upper"; }},
      {"no folder", [](const std::string& f) { fs::remove(f); }},
  };
  const std::string bytes("<html>\r\n\0</html>\r\n", 18);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string replaced = P("replaced" + std::to_string(n)), staged = P("staged" + std::to_string(n));
    ++n;
    for (const std::string& f : {replaced, staged}) {
      fs::create_directory(f);
      c.before(f);
    }
    pf::ReplacingFile r;
    int answer = r.OpenExact(replaced + "/page.htm", /*flush=*/false);
    if (!answer) answer = r.Write(bytes.data(), bytes.size());
    if (!answer) answer = r.Commit();
    const WriteEnd expected = EndOf(answer, replaced, "page.htm");
    EXPECT_EQ(EndOf(pf::StageWhole(staged + "/page.htm", bytes.data(), bytes.size()), staged, "page.htm"), expected);
    EXPECT_EQ(Get("outside"), "keep me");
  }
}

// A staged write failing at its write or its rename answers as a
// replacement does and leaves the path as it was, and no aside file.
TEST_F(FilesTest, AFailedStagedWriteLeavesThePathAsItWas) {
  struct Case {
    pf::FaultStep step;
    int error;
    int expected;
  };
  const Case cases[] = {
      {pf::FaultStep::Write, ENOSPC, pf::kDiskFull},
      {pf::FaultStep::Write, EIO, pf::kDeviceIO},
      {pf::FaultStep::Rename, EACCES, pf::kPermissionDenied},
  };
  for (const Case& c : cases)
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::to_string(int(c.step)) + (existed ? " over a file" : " a new file"));
      fs::remove_all(P("site"));
      fs::create_directory(P("site"));
      if (existed) std::ofstream(P("site/page.htm")) << "old";
      const std::set<std::string> before = AllNames(P("site"));
      pf::FailStep(c.step, 1, c.error, P("site/page.htm"));
      EXPECT_EQ(pf::StageWhole(P("site/page.htm"), "new", 3), c.expected);
      pf::ClearFailures();
      EXPECT_EQ(AllNames(P("site")), before);
      if (existed) {
        EXPECT_EQ(Get("site/page.htm"), "old");
      }
    }
  // A failure planned for another path leaves this one alone.
  pf::FailStep(pf::FaultStep::Write, 1, EIO, P("site/other.htm"));
  EXPECT_EQ(pf::StageWhole(P("site/page.htm"), "new", 3), 0);
  pf::ClearFailures();
  EXPECT_EQ(Get("site/page.htm"), "new");
}

// A folder read for a case lookup long after its last change still shows
// the files staged into it since, and those deleted.
TEST_F(FilesTest, CaseLookupsSeeStagedFiles) {
  fs::create_directory(P("lots"));
  std::ofstream(P("lots/Old.htm")) << "o";
  fs::last_write_time(P("lots"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(pf::IsFile(P("lots/OLD.HTM")));
  EXPECT_FALSE(pf::IsFile(P("lots/NEW.HTM")));
  ASSERT_EQ(pf::StageWhole(P("lots/New.htm"), "n", 1), 0);
  EXPECT_TRUE(pf::IsFile(P("lots/NEW.HTM")));
  EXPECT_EQ(pf::Resolve(P("lots/new.htm")), P("lots/New.htm"));
  ASSERT_EQ(pf::StageWhole(P("lots/Old.htm"), "again", 5), 0);
  EXPECT_EQ(Get("lots/old.htm"), "again");
}

// The totals of a folder count what ListDir lists, each file's size as
// StampOf gives it: plain visible files, through links.
// A scratch copy is made new at its exact name, never through a link; a
// planted failure on either side leaves no file at the target.
TEST_F(FilesTest, ACopyToANewFileNeverGoesThroughALinkAndLeavesNothingWhenItFails) {
  const std::string bytes(200000, 'p');
  Put("from.jpg", bytes);
  ASSERT_EQ(pf::CopyToNewFile(P("from.jpg"), P("to.jpg")), 0);
  EXPECT_EQ(fs::file_size(P("to.jpg")), bytes.size());
  Put("outside", "kept");
  fs::create_symlink(P("outside"), P("link.jpg"));
  EXPECT_NE(pf::CopyToNewFile(P("from.jpg"), P("link.jpg")), 0);
  std::string outside;
  ASSERT_EQ(pf::ReadAll(P("outside"), outside), 0);
  EXPECT_EQ(outside, "kept");
  const struct {
    pf::FaultStep step;
    std::string target;
  } cases[] = {
      {pf::FaultStep::Open, P("from.jpg")},
      {pf::FaultStep::Read, P("from.jpg")},
      {pf::FaultStep::Open, P("new.jpg")},
      {pf::FaultStep::Write, P("new.jpg")},
  };
  for (const auto& c : cases) {
    pf::FailStep(c.step, 1, EIO, c.target);
    EXPECT_EQ(pf::CopyToNewFile(P("from.jpg"), P("new.jpg")), pf::ErrorFromErrno(EIO)) << c.target;
    EXPECT_FALSE(pf::FailureLeft(c.step)) << c.target;
    pf::ClearFailures();
    EXPECT_FALSE(fs::exists(P("new.jpg"))) << c.target;
  }
}

TEST_F(FilesTest, FolderTotalsCountTheListedFiles) {
  fs::create_directory(P("t"));
  fs::create_directory(P("t/sub"));
  for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>>{
           {"a.htm", 10}, {"B.JPG", 2000}, {"empty", 0}, {".plotward-site", 50}, {"sub/inside", 7}})
    Put("t/" + name, std::string(size, 'x'));
  Put("target", std::string(300, 'y'));
  fs::create_symlink(P("target"), P("t/linked.htm"));
  fs::create_symlink(P("none"), P("t/dangling.htm"));
  fs::create_symlink(P("t/sub"), P("t/folder-link"));
  std::int64_t listed = 0, listedBytes = 0;
  for (const std::string& name : test_support::Listed(P("t"))) {
    const std::optional<pf::FileStamp> s = pf::StampOf(P("t/" + name));
    ASSERT_TRUE(s) << name;
    ++listed;
    listedBytes += s->size;
  }
  std::int64_t files = -1, bytes = -1;
  EXPECT_EQ(pf::FolderTotals(P("T"), files, bytes), 0);  // found in any case, as ListDir finds it
  EXPECT_EQ(files, listed);
  EXPECT_EQ(bytes, listedBytes);
  EXPECT_EQ(files, 4);
  EXPECT_EQ(bytes, 2310);
  EXPECT_EQ(pf::FolderTotals(P("missing"), files, bytes), pf::kPathNotFound);
  EXPECT_EQ(files, 0);
  EXPECT_EQ(bytes, 0);
}

// The proofs a restore keeps of a file and a folder. A file's hash is of
// every byte: one letter changed in the middle of a file far longer than a
// read changes it, the same bytes in another file do not; a link is not
// read through. A folder's digest changes with any entry added, removed,
// written, made anew under the same name with the same bytes, or made a
// subfolder; a rename of the folder itself leaves it; the name left out is
// passed over; a folder that cannot be read is an error.
TEST_F(FilesTest, WholeFileHashesAndFolderDigestsChangeWithAnyChangeOfContent) {
  std::string big(3 * 1024 * 1024 + 7, 'a');
  big[big.size() / 2] = 'N';
  Put("big", big);
  std::int64_t size = 0;
  std::string whole, again;
  int calls = 0;
  ASSERT_EQ(pf::WholeFileHash(P("big"), size, whole, [&] { ++calls; }), 0);
  EXPECT_EQ(size, std::int64_t(big.size()));
  EXPECT_EQ(whole.size(), 32u);
  EXPECT_GE(calls, 3);
  Put("copy", big);
  ASSERT_EQ(pf::WholeFileHash(P("copy"), size, again), 0);
  EXPECT_EQ(again, whole);
  big[big.size() / 2] = 'M';
  Put("copy", big);
  ASSERT_EQ(pf::WholeFileHash(P("copy"), size, again), 0);
  EXPECT_NE(again, whole);
  std::set<std::string> small;
  for (const std::string& bytes : {std::string(), std::string("a"), std::string("b"), std::string(31, 'x'),
                                   std::string(32, 'x'), std::string(33, 'x')}) {
    Put("small", bytes);
    ASSERT_EQ(pf::WholeFileHash(P("small"), size, again), 0);
    small.insert(again);
  }
  EXPECT_EQ(small.size(), 6u);
  fs::create_symlink(P("big"), P("link"));
  EXPECT_EQ(pf::WholeFileHash(P("link"), size, again), pf::kPathFileAccess);
  pf::FailStep(pf::FaultStep::Read, 1, EIO, P("big"));
  EXPECT_EQ(pf::WholeFileHash(P("big"), size, again), pf::kDeviceIO);
  pf::ClearFailures();

  fs::create_directory(P("kept"));
  Put("kept/a.jpg", "A");
  Put("kept/.record", "R");
  std::string first, now;
  ASSERT_EQ(pf::FolderContentDigest(P("kept"), first), 0);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a file added", [&] { Put("kept/mine.JPG", "the clerk's"); }},
      {"a file removed", [&] { fs::remove(P("kept/a.jpg")); }},
      {"a file written in place", [&] {
         std::fstream f(P("kept/a.jpg"), std::ios::in | std::ios::out | std::ios::binary);
         f << "B";
       }},
      {"made anew with the same bytes", [&] {
         Put("kept/new", "A");
         fs::rename(P("kept/new"), P("kept/a.jpg"));
       }},
      {"a subfolder", [&] { fs::create_directory(P("kept/sub")); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    fs::remove_all(P("kept"));
    fs::create_directory(P("kept"));
    Put("kept/a.jpg", "A");
    // Written long before, as a kept picture is: a write now gives it
    // another time whatever the tick of the file system's clock.
    fs::last_write_time(P("kept/a.jpg"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(pf::FolderContentDigest(P("kept"), first), 0);
    ASSERT_EQ(pf::FolderContentDigest(P("kept"), now), 0);
    EXPECT_EQ(now, first);
    change();
    ASSERT_EQ(pf::FolderContentDigest(P("kept"), now), 0);
    EXPECT_NE(now, first);
  }
  ASSERT_EQ(pf::FolderContentDigest(P("kept"), first), 0);
  fs::rename(P("kept"), P("moved"));
  ASSERT_EQ(pf::FolderContentDigest(P("moved"), now), 0);
  EXPECT_EQ(now, first);
  ASSERT_EQ(pf::FolderContentDigest(P("moved"), first, ".record"), 0);
  Put("moved/.record", "R");
  ASSERT_EQ(pf::FolderContentDigest(P("moved"), now, ".record"), 0);
  EXPECT_EQ(now, first);
  pf::FailStep(pf::FaultStep::List, 1, EIO, P("moved"));
  EXPECT_EQ(pf::FolderContentDigest(P("moved"), now), pf::kDeviceIO);
  pf::ClearFailures();
  EXPECT_EQ(pf::FolderContentDigest(P("missing"), now), pf::kPathNotFound);
}
