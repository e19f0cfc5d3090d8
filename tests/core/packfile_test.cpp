#include "core/packfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include "core/database_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

std::string I32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// Bytes that hold zeros inside but never at the end, as table and picture files do.
std::string Data(size_t n, int seed = 1) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (i % 7 == 3) ? '\0' : char('A' + (i * 13 + size_t(seed)) % 26);
  if (n) s[n - 1] = '\n';
  return s;
}

struct RawEntry {
  std::string name;  // written as is, blank-filled to 20 bytes
  std::string data;
};

// A database file put together from the format's rules alone.
std::string RawPack(const std::vector<RawEntry>& entries, std::int32_t revision = 5) {
  std::string body;
  std::string dir;
  for (const RawEntry& e : entries) {
    std::string name = e.name.substr(0, 20);
    name.resize(20, ' ');
    const size_t blocks = e.data.size() / 128 + 1;
    std::string data = e.data;
    data.resize(blocks * 128, '\0');
    body += name + data;
    dir += I32(std::int32_t(blocks));
  }
  return I32(84848) + I32(revision) + I32(std::int32_t(entries.size())) + dir + body +
         std::string(128 - body.size() % 128, '\0');
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_support::MakeTempFolder("pack");
    ASSERT_FALSE(root.empty());
    work = root + "/work";
    fs::create_directories(work);
    fs::create_directories(root + "/db");
    core::ResetAllState();
    core::StartUpValues().WorkDir = work;
  }
  void TearDown() override {
    test_support::RemoveFolder(root);
    core::ResetAllState();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::string s;
    EXPECT_EQ(pf::ReadAll(path, s), 0) << path;
    return s;
  }
  void PutWork(const std::string& name, const std::string& bytes) const { Put(work + "/" + name, bytes); }
  void PutTables() const {
    for (const char* t : {"grv", "map", "config", "struc", "owners", "lotcom", "log"})
      PutWork(std::string(t) + ".txt", std::string(t) + "\r\n");
  }
  std::set<std::string> WorkNames() const {
    std::set<std::string> s;
    for (auto& e : fs::directory_iterator(work)) s.insert(e.path().filename().string());
    return s;
  }
  std::set<std::string> RootNames() const {
    std::set<std::string> s;
    for (auto& e : fs::directory_iterator(root)) s.insert(e.path().filename().string());
    return s;
  }
  std::string Db(const std::string& name = "oak.cmf") const { return root + "/db/" + name; }

  std::string root, work;
};

std::vector<core::PackEntry> Names(std::initializer_list<const char*> names) {
  std::vector<core::PackEntry> v;
  for (const char* n : names) v.push_back({n, false, {}});
  return v;
}

TEST_F(PackTest, WritesTheFormatByteForByte) {
  PutWork("e0.txt", "");
  PutWork("b128.txt", Data(128));
  PutWork("c300.txt", Data(300));
  const core::PackResult r = core::BuildPack(work, Names({"e0.txt", "b128.txt", "c300.txt"}), Db(), "oak");
  ASSERT_TRUE(r.ok()) << r.reason;

  // Header, directory (1, 2 and 3 blocks), then each entry: its name filled
  // with blanks to 20 bytes, its bytes, zero bytes to the end of the block
  // (a whole zero block for the empty file and for the 128-byte one, 84 zero
  // bytes after the 300). The entries take 3 x 20 + 6 x 128 = 828 bytes;
  // 828 mod 128 = 60, so 68 zero bytes of padding close the file.
  std::string expected("\x70\x4B\x01\x00" "\x05\x00\x00\x00" "\x03\x00\x00\x00"
                       "\x01\x00\x00\x00" "\x02\x00\x00\x00" "\x03\x00\x00\x00", 24);
  expected += "e0.txt              " + std::string(128, '\0');
  expected += "b128.txt            " + Data(128) + std::string(128, '\0');
  expected += "c300.txt            " + Data(300) + std::string(84, '\0');
  expected += std::string(68, '\0');
  ASSERT_EQ(expected.size(), 920u);
  EXPECT_EQ(Get(Db()), expected);
  EXPECT_EQ(Get(Db()), RawPack({{"e0.txt", ""}, {"b128.txt", Data(128)}, {"c300.txt", Data(300)}}));

  EXPECT_EQ(Get(work + "/PACKLOG.TXT"),
            "File\tStatus\r\n\r\ne0.txt\tComplete\r\nb128.txt\tComplete\r\nc300.txt\tComplete\r\n\r\n"
            "Build of Pack file complete\r\n");
  EXPECT_FALSE(pf::Exists(work + "/PACKTMP.TMP"));

  // An empty build is the header and one block of padding.
  ASSERT_TRUE(core::BuildPack(work, {}, Db("none.cmf"), "none").ok());
  EXPECT_EQ(Get(Db("none.cmf")), std::string("\x70\x4B\x01\x00\x05\x00\x00\x00\x00\x00\x00\x00", 12) +
                                     std::string(128, '\0'));
}

TEST_F(PackTest, EveryLengthComesBackWhole) {
  // Lengths around the block size, multiples of it, around the size up to
  // which a file is gathered with others (64 KB), files longer than one
  // copy buffer, and enough of them to pass the 1 MB pieces the build
  // writes and the unpack reads.
  std::vector<size_t> lengths = {0, 1, 127, 128, 129, 256, 300, 65407, 65535, 65536, 65537, 65536 + 128, 200001};
  for (size_t i = 0; i < 40; ++i) lengths.push_back(50000 + 61 * i);
  // Table texts among them, small and large, which the unpack writes from
  // the bytes it keeps for the load.
  const size_t tables = lengths.size();
  lengths.push_back(300001);
  lengths.push_back(1000);
  auto nameOf = [&](size_t i) {
    if (i == tables) return std::string("grv.txt");
    if (i == tables + 1) return std::string("map.txt");
    return "f" + std::to_string(i) + ".dat";
  };
  std::vector<core::PackEntry> entries;
  for (size_t i = 0; i < lengths.size(); ++i) {
    PutWork(nameOf(i), Data(lengths[i], int(i)));
    entries.push_back({nameOf(i), false, {}});
  }
  const core::PackResult r = core::BuildPack(work, entries, Db(), "oak");
  ASSERT_TRUE(r.ok()) << r.reason;
  ASSERT_EQ(r.entryCount, int(lengths.size()));
  for (size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(r.blockCounts[i], std::int32_t(lengths[i] / 128 + 1));

  const std::string into = root + "/into";
  fs::create_directories(into);
  const core::UnpackResult u = core::UnpackFile(Db(), into, "oak");
  ASSERT_TRUE(u.ok()) << u.reason;
  for (size_t i = 0; i < lengths.size(); ++i)
    EXPECT_EQ(Get(into + "/" + platform::UpperCase(nameOf(i))), Data(lengths[i], int(i))) << lengths[i];
  core::ForgetUnpackedTableTexts();
}

TEST_F(PackTest, EntryOrderOfABuild) {
  const std::vector<core::PackStrucRow> rows = {
      {"CEM", "1"}, {"BLK", "B1"}, {"PIK", "P1"}, {"blk", " B2 "}, {"LOT", "101"}, {"PIK", "P2 "}};
  std::vector<std::string> expected = {"grv.txt",    "grv.att",    "map.txt",    "map.att",  "config.txt",
                                       "config.att", "struc.txt",  "struc.att",  "owners.txt", "owners.att",
                                       "lotcom.txt", "lotcom.att", "log.txt",    "log.att",  "mrk-B1.TXT",
                                       "mrk-B2.TXT", "Oak.jpg",    "wchpikP1.jpg", "wchpikP2.jpg"};
  auto names = [](const std::vector<core::PackEntry>& v) {
    std::vector<std::string> n;
    for (const auto& e : v) n.push_back(e.name);
    return n;
  };
  const auto oak = core::PackEntryOrder("Oak", rows, "/pics/sample");
  EXPECT_EQ(names(oak), expected);
  for (const auto& e : oak) {
    EXPECT_EQ(e.required, e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".txt" &&
                              e.name.rfind("mrk-", 0) != 0)
        << e.name;
    EXPECT_TRUE(e.fetchFrom.empty());
  }

  const auto sample = core::PackEntryOrder("Sample", rows, "/pics/sample");
  ASSERT_EQ(sample.size(), expected.size() + 8);
  expected[16] = "Sample.jpg";
  for (const std::string& p : core::SamplePictures()) expected.push_back(p);
  EXPECT_EQ(names(sample), expected);
  EXPECT_EQ(sample.back().name, "L102.jpg");
  EXPECT_EQ(sample.back().fetchFrom, "/pics/sample/L102.jpg");
}

TEST_F(PackTest, MissingFilesAreLoggedAndSamplePicturesFetched) {
  PutTables();
  PutWork("MRK-B1.TXT", "STONE,,1,2,\r\n");  // as the unpack left it
  const std::string pics = root + "/pics";
  fs::create_directories(pics);
  for (const std::string& p : core::SamplePictures()) Put(pics + "/" + p, p + "\xFF\xD9");

  const auto entries = core::PackEntryOrder("sample", {{"BLK", "B1"}, {"BLK", "B2"}}, pics);
  const core::PackResult r = core::BuildPack(work, entries, Db("sample.cmf"), "sample");
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(r.entryCount, 7 + 1 + 8);
  EXPECT_EQ(r.missing, (std::vector<std::string>{"grv.att", "map.att", "config.att", "struc.att", "owners.att",
                                                 "lotcom.att", "log.att", "mrk-B2.TXT", "sample.jpg"}));
  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(work + "/PACKLOG.TXT", log), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "mrk-B2.TXT\t*Missing*"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "mrk-B1.TXT\tComplete"), log.end());

  const std::string into = root + "/into";
  fs::create_directories(into);
  ASSERT_TRUE(core::UnpackFile(Db("sample.cmf"), into, "sample").ok());
  EXPECT_EQ(Get(into + "/MRK-B1.TXT"), "STONE,,1,2,\r\n");
  EXPECT_EQ(Get(into + "/L101.JPG"), std::string("L101.jpg\xFF\xD9"));
  EXPECT_EQ(Get(pf::Resolve(into + "/grv.txt")), "grv\r\n");  // the loaders' lower-case name finds it

  // A sample picture that is there but cannot be fetched fails the build,
  // which would otherwise pack the work folder's older copy, and the
  // database file stays as it was; one that is not there is passed over.
  const std::string before = Get(Db("sample.cmf"));
  Put(work + "/L101.jpg", "older");
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pics + "/L101.jpg");
  const core::PackResult failed = core::BuildPack(work, entries, Db("sample.cmf"), "sample");
  pf::ClearFailures();
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.reason.find("cannot copy " + pics + "/L101.jpg"), std::string::npos) << failed.reason;
  EXPECT_EQ(Get(Db("sample.cmf")), before);
  ASSERT_TRUE(fs::remove(pics + "/L101.jpg"));
  const core::PackResult passed = core::BuildPack(work, entries, Db("sample.cmf"), "sample");
  EXPECT_TRUE(passed.ok()) << passed.reason;
}

// keepSame: a target that already holds, byte for byte, the pack the build
// would write is left as it is (not even replaced by an equal copy), with
// the result and the log of a build; a target that differs anywhere, or
// whose files differ anywhere from what it holds, is built anew.
TEST_F(PackTest, KeepSameLeavesOnlyTheVeryPackAlone) {
  const std::vector<core::PackEntry> entries = {
      {"grv.txt", true, {}},    {"big.jpg", false, {}}, {"gone.att", false, {}}, {"mrk-B1.TXT", false, {}},
      {"e0.txt", false, {}},    {"a-name-longer-than-twenty.txt", false, {}}};
  const auto arrange = [&] {
    PutWork("GRV.TXT", Data(300));
    PutWork("big.jpg", Data(600000, 2));  // past the comparison's piece
    PutWork("MRK-B1.TXT", "STONE,,1,2,\r\n");
    PutWork("e0.txt", "");
  };
  const auto inode = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"the very pack", [] {}, true},
      {"a byte deep in a big file",
       [&] {
         std::string b = Data(600000, 2);
         b[400000] ^= 1;
         PutWork("big.jpg", b);
       },
       false},
      {"a small file one byte longer", [&] { PutWork("MRK-B1.TXT", "STONE,,1,2,\r\n\n"); }, false},
      {"a file that was missing", [&] { PutWork("gone.att", "x\r\n"); }, false},
      {"a file gone", [&] { fs::remove(work + "/e0.txt"); }, false},
      {"the target's padding", [&] {
         std::string t = Get(Db());
         t.back() = 1;
         Put(Db(), t);
       }, false},
      {"a fill byte after a file", [&] {
         std::string t = Get(Db());
         t[t.find("mrk-B1.TXT") + 20 + std::string("STONE,,1,2,\r\n").size()] = 1;
         Put(Db(), t);
       }, false},
      {"bytes after the pack", [&] { Put(Db(), Get(Db()) + std::string(128, '\0')); }, false},
      {"an older revision", [&] {
         std::string t = Get(Db());
         t[4] = 4;
         Put(Db(), t);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::create_directories(work);
    arrange();
    ASSERT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok());
    c.change();
    // What a build of the files as they are now writes and answers.
    const core::PackResult want = core::BuildPack(work, entries, Db("want.cmf"), "oak");
    ASSERT_TRUE(want.ok()) << want.reason;
    const std::string wantLog = Get(work + "/PACKLOG.TXT");
    const ino_t before = inode(Db());

    const core::PackResult r = core::BuildPack(work, entries, Db(), "oak", true, true);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(Get(Db()), Get(Db("want.cmf")));
    EXPECT_EQ(inode(Db()) == before, c.kept);
    EXPECT_EQ(r.entryCount, want.entryCount);
    EXPECT_EQ(r.blockCounts, want.blockCounts);
    EXPECT_EQ(r.logLines, want.logLines);
    EXPECT_EQ(r.missing, want.missing);
    EXPECT_EQ(r.notPacked, want.notPacked);
    EXPECT_EQ(Get(work + "/PACKLOG.TXT"), wantLog);
  }

  // A target that a build could not replace is no pack to keep: the build
  // fails on it as it would.
  ASSERT_EQ(::chmod(Db().c_str(), 0444), 0);
  const core::PackResult refused = core::BuildPack(work, entries, Db(), "oak", true, true);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.targetFailed);
  EXPECT_EQ(refused.error, pf::kPermissionDenied);
}

// The comparison reads the target a piece at a time: files around and
// across several pieces are held against it byte for byte all the same.
TEST_F(PackTest, KeepSameHoldsFilesAcrossTheComparisonsPieces) {
  const std::vector<core::PackEntry> entries = {
      {"grv.txt", true, {}}, {"huge.jpg", false, {}}, {"b.txt", false, {}}, {"c.txt", false, {}}};
  const std::string huge = Data(2600000, 3);
  const auto inode = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const auto flip = [&](const std::string& name, std::string bytes, size_t at) {
    bytes[at] ^= 1;
    PutWork(name, bytes);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"the very pack", [] {}, true},
      {"a byte of the huge file past two pieces", [&] { flip("huge.jpg", huge, 2100000); }, false},
      {"the huge file's last byte", [&] { flip("huge.jpg", huge, huge.size() - 1); }, false},
      {"a byte of the file after it", [&] { flip("b.txt", Data(900, 4), 450); }, false},
      {"the last file's first byte", [&] { flip("c.txt", Data(70, 5), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutWork("grv.txt", Data(300));
    PutWork("huge.jpg", huge);
    PutWork("b.txt", Data(900, 4));
    PutWork("c.txt", Data(70, 5));
    ASSERT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok());
    c.change();
    ASSERT_TRUE(core::BuildPack(work, entries, Db("want.cmf"), "oak").ok());
    const ino_t before = inode(Db());
    const core::PackResult r = core::BuildPack(work, entries, Db(), "oak", true, true);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(Get(Db()), Get(Db("want.cmf")));
    EXPECT_EQ(inode(Db()) == before, c.kept);
  }
}

// A build after another copies the entries of the files unchanged since
// from the pack the last one made. What it writes is, byte for byte, what
// the format's rules make of the files as they are, after every kind of
// change; a file changed, added or removed, and any change to the pack
// itself, are read from the work folder again.
TEST_F(PackTest, ABuildCopiesOnlyUnchangedFilesFromTheLastPack) {
  // The build's clock a second ahead, as if each build began a while after
  // the files were written (the rule for files stamped at the clock's
  // reading is held below).
  core::SetPackBuildClockForTesting([] {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += 1;
    return t;
  });
  const std::vector<core::PackEntry> entries = {
      {"grv.txt", true, {}},     {"grv.att", false, {}},    {"map.txt", true, {}}, {"mrk-A.TXT", false, {}},
      {"mrk-B.TXT", false, {}},  {"mrk-C.TXT", false, {}},  {"big.jpg", false, {}}, {"new.txt", false, {}}};
  PutWork("grv.txt", Data(5000, 1));
  PutWork("grv.att", Data(90, 2));
  PutWork("map.txt", Data(700, 3));
  PutWork("mrk-A.TXT", Data(128, 4));
  PutWork("mrk-B.TXT", Data(40, 5));
  PutWork("mrk-C.TXT", Data(300, 6));
  PutWork("big.jpg", Data(200000, 7));  // past the size the build reads into its batch
  // The pack of the files there now, by the format's rules.
  const auto expected = [&] {
    std::vector<RawEntry> raw;
    for (const core::PackEntry& e : entries)
      if (fs::exists(work + "/" + e.name)) raw.push_back({e.name, Get(work + "/" + e.name)});
    return RawPack(raw);
  };
  const auto changedAt = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  };
  core::PackResult first = core::BuildPack(work, entries, Db(), "oak");
  ASSERT_TRUE(first.ok()) << first.reason;
  EXPECT_EQ(first.entriesCopied, 0);
  EXPECT_EQ(Get(Db()), expected());

  struct Case {
    const char* what;
    std::function<void()> change;
    int copied;  // of the entries packed after the change
  };
  bool stampMoved = true;
  const std::vector<Case> cases = {
      {"nothing", [] {}, 7},
      {"an edited table, replaced whole", [&] { ASSERT_EQ(pf::AtomicReplace(work + "/grv.txt", Data(5400, 8), false), 0); }, 6},
      {"a marker file replaced by the same bytes", [&] { ASSERT_EQ(pf::AtomicReplace(work + "/mrk-B.TXT", Data(40, 5), false), 0); }, 6},
      {"a file written over behind the program's back, its size and modification time kept",
       [&] {
         struct stat st {};
         ASSERT_EQ(::stat((work + "/big.jpg").c_str(), &st), 0);
         const auto before = changedAt(work + "/big.jpg");
         std::string b = Data(200000, 7);
         b[150000] ^= 1;
         std::fstream f(work + "/big.jpg", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(150000);
         f.put(b[150000]);
         f.close();
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, (work + "/big.jpg").c_str(), times, 0), 0);
         stampMoved = changedAt(work + "/big.jpg") != before;
       },
       6},
      {"a file added", [&] { PutWork("new.txt", Data(60, 9)); }, 7},
      {"a file removed", [&] { fs::remove(work + "/mrk-C.TXT"); }, 7},
      {"a byte of the pack itself, in place", [&] {
         // A byte of an unchanged file's entry: the pack no longer holds it.
         const std::string t = Get(Db());
         std::fstream f(Db(), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(std::streamoff(t.find("mrk-A.TXT") + 20));
         f.put('#');
       }, 0},
      {"the pack replaced by a copy of itself", [&] { ASSERT_EQ(pf::AtomicReplace(Db(), Get(Db())), 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    if (!stampMoved) GTEST_SKIP() << "this file system gave a change within one tick of its clock the stamp before it";
    const core::PackResult r = core::BuildPack(work, entries, Db(), "oak");
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(Get(Db()), expected());
    EXPECT_EQ(r.entriesCopied, c.copied);
    EXPECT_EQ(r.entryCount, int(entries.size()) - int(r.missing.size()));
  }

  // A build into another file copies from the pack all the same, and a
  // build that fails leaves no record: the next one reads every file.
  const core::PackResult other = core::BuildPack(work, entries, Db("other.cmf"), "oak");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other.entriesCopied, 7);
  EXPECT_EQ(Get(Db("other.cmf")), expected());
  EXPECT_FALSE(core::BuildPack(work, entries, root + "/no-such-folder/x.cmf", "oak").ok());
  EXPECT_EQ(core::BuildPack(work, entries, Db(), "oak").entriesCopied, 0);

  // Files stamped at the clock's reading as the build began are not
  // recorded: a change within that tick could carry the same stamp.
  core::ForgetLastPackBuild();
  const auto stamp = changedAt(work + "/new.txt");
  core::SetPackBuildClockForTesting([stamp] {
    struct timespec t {};
    t.tv_sec = stamp.first;
    t.tv_nsec = stamp.second;
    return t;
  });
  ASSERT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok());
  const core::PackResult again = core::BuildPack(work, entries, Db(), "oak");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.entriesCopied, 6);  // all but new.txt, written last
  EXPECT_EQ(Get(Db()), expected());
}

// A file is taken by its own name whatever else the folder holds under
// that name in another case; a name there as a link to nothing is a file
// that cannot be read (missing), not a reason to take another case. Only a
// name not there at all is looked for in another case.
TEST_F(PackTest, AnEntryIsTakenByItsOwnNameBeforeAnyOtherCase) {
  const std::vector<core::PackEntry> entries = {
      {"grv.txt", true, {}}, {"pic.jpg", false, {}}, {"b.txt", false, {}}, {".notes.txt", false, {}}};
  PutWork("grv.txt", "its own name");
  PutWork("GRV.TXT", "another case");
  fs::create_symlink(work + "/nowhere.jpg", work + "/pic.jpg");
  PutWork("PIC.JPG", "another case");
  PutWork("B.TXT", "only in another case");
  PutWork(".notes.txt", "hidden");
  PutWork(".NOTES.TXT", "another case");
  const core::PackResult r = core::BuildPack(work, entries, Db(), "oak");
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(Get(Db()), RawPack({{"grv.txt", "its own name"}, {"b.txt", "only in another case"},
                                {".notes.txt", "hidden"}}));
  EXPECT_EQ(r.missing, std::vector<std::string>{"pic.jpg"});
}

// A temporary file an earlier build left goes in whatever case it is
// named, from a build that writes the pack and from one that keeps it; a
// folder of that name is no such file and stays.
TEST_F(PackTest, ABuildRemovesALeftOverTemporaryFileInAnyCase) {
  const std::vector<core::PackEntry> entries = {{"grv.txt", true, {}}, {"map.txt", false, {}}};
  PutWork("grv.txt", Data(300));
  fs::create_directories(work + "/PackTmp.Tmp");
  for (const bool keepSame : {false, true}) {
    SCOPED_TRACE(keepSame ? "kept" : "written");
    PutWork("PACKTMP.TMP", "left over");
    PutWork("packtmp.tmp", "left over");
    const core::PackResult r = core::BuildPack(work, entries, Db(), "oak", true, keepSame);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(Get(Db()), RawPack({{"grv.txt", Data(300)}}));
    EXPECT_EQ(r.missing, std::vector<std::string>{"map.txt"});
    EXPECT_EQ(WorkNames(), (std::set<std::string>{"PACKLOG.TXT", "PackTmp.Tmp", "grv.txt"}));
  }
}

TEST_F(PackTest, AFailedBuildLeavesTheOldFileAlone) {
  Put(Db(), "the old database");
  const auto Fail = [&](pf::FaultStep step, int nth, int error) {
    PutWork("grv.txt", Data(1000));
    pf::FailStep(step, nth, error, Db());
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"table missing", [] {}, Db()},
      {"table unreadable", [&] { fs::create_directories(work + "/grv.txt"); }, Db()},
      {"target folder missing", [&] { PutWork("grv.txt", "g\r\n"); }, root + "/nowhere/oak.cmf"},
      // The writes of this build: header, the file with its name and fill
      // (gathered into one write), padding, directory.
      {"disk full in the copy", [&] { Fail(pf::FaultStep::Write, 2, ENOSPC); }, Db()},
      {"disk full in the padding", [&] { Fail(pf::FaultStep::Write, 3, ENOSPC); }, Db()},
      {"the directory cannot be written", [&] { Fail(pf::FaultStep::Write, 4, EIO); }, Db()},
      {"the flush fails", [&] { Fail(pf::FaultStep::Flush, 1, EIO); }, Db()},
      {"the rename fails", [&] { Fail(pf::FaultStep::Rename, 1, EIO); }, Db()},
  };
  for (const Case& c : cases) {
    fs::remove_all(work);
    fs::create_directories(work);
    c.arrange();
    std::vector<core::PackEntry> entries = {{"grv.txt", true, {}}, {"map.txt", false, {}}};
    const core::PackResult r = core::BuildPack(work, entries, c.target, "oak");
    pf::ClearFailures();
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_FALSE(r.reason.empty()) << c.what;
    EXPECT_EQ(Get(Db()), "the old database") << c.what;
    EXPECT_FALSE(pf::Exists(work + "/PACKTMP.TMP")) << c.what;
    std::vector<std::string> log;
    ASSERT_EQ(pf::ReadLines(work + "/PACKLOG.TXT", log), 0) << c.what;
    EXPECT_EQ(log.back().rfind("Build of Pack file failed: ", 0), 0u) << c.what << ": " << log.back();
    for (const auto& e : fs::directory_iterator(root + "/db"))  // no half-written file beside it
      EXPECT_EQ(e.path().filename(), "oak.cmf") << c.what;
  }

  // The wrapper says so and keeps the previous work copy.
  fs::remove_all(work);
  fs::create_directories(work);
  PutWork("oak.cmf", "previous work copy");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("UNABLE TO BUILD DATABASE FILE", platform::MsgResult::OK);
  EXPECT_FALSE(core::PackDataBase(Db(), {{"grv.txt", true, {}}}));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::DatabaseFile().WorkCopyPath, work + "/oak.cmf");
  EXPECT_EQ(Get(work + "/oak.cmf"), "previous work copy");
}

// The reads of a build (each work file, and the last pack it copies
// unchanged entries from) and of an unpack (the database file) go through
// the fault seam. A failed read stops the road with a reason naming the
// file and loses nothing: the database file stays as it was. A short read
// gives the same bytes in the end, or, where the file seems to end inside
// an entry, fails the same way.
TEST_F(PackTest, PlantedReadFailuresStopWithTheirReasonAndLoseNothing) {
  using pf::FaultStep;
  // Each build begins a while after the files were written, so the next one
  // copies what is unchanged from the last pack.
  core::SetPackBuildClockForTesting([] {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += 1;
    return t;
  });
  const std::string big = Data(200000, 3);  // past the batch's small-file size, and the unpack's window
  auto fill = [&] {
    PutTables();
    PutWork("grv.txt", Data(1000));
    PutWork("oak.jpg", big);
  };
  const std::vector<core::PackEntry> entries = {
      {"grv.txt", true, {}}, {"map.txt", true, {}}, {"config.txt", true, {}}, {"struc.txt", true, {}},
      {"owners.txt", true, {}}, {"lotcom.txt", true, {}}, {"log.txt", true, {}}, {"oak.jpg", false, {}}};
  struct Case {
    const char* what;
    FaultStep step;
    std::string target;  // the file whose read is planned to fail
    bool reuse;          // built once before, the work file then changed: the rest comes from that pack
    std::string reason;  // what the failure says; "" when the build goes through
  };
  const std::vector<Case> cases = {
      {"a work file cannot be opened", FaultStep::Open, work + "/grv.txt", false, "cannot open " + work + "/grv.txt"},
      {"a small file's read fails", FaultStep::Read, work + "/grv.txt", false, "cannot read " + work + "/grv.txt"},
      {"a large file's read fails", FaultStep::Read, work + "/oak.jpg", false, "cannot read " + work + "/oak.jpg"},
      {"a large file reads short", FaultStep::ShortRead, work + "/oak.jpg", false, ""},
      {"the last pack's read fails", FaultStep::Read, Db(), true, "cannot read " + Db()},
      {"the last pack reads short", FaultStep::ShortRead, Db(), true, "cannot read " + Db()},
  };
  for (const Case& c : cases) {
    core::ForgetLastPackBuild();
    fs::remove_all(work);
    fs::create_directories(work);
    fill();
    ASSERT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok()) << c.what;
    if (c.reuse) PutWork("grv.txt", Data(1000, 2));  // the rest copied from the pack just built
    if (!c.reuse) core::ForgetLastPackBuild();
    const std::string before = Get(Db());
    pf::FailStep(c.step, 1, EIO, c.target);
    const core::PackResult r = core::BuildPack(work, entries, Db(), "oak");
    EXPECT_FALSE(pf::FailureLeft(c.step)) << c.what;
    pf::ClearFailures();
    if (c.reason.empty()) {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.reason;
      fs::create_directories(root + "/again");
      ASSERT_TRUE(core::UnpackFile(Db(), root + "/again", "oak").ok()) << c.what;
      EXPECT_EQ(Get(root + "/again/GRV.TXT"), Data(1000)) << c.what;
      EXPECT_EQ(Get(root + "/again/OAK.JPG"), big) << c.what;
      continue;
    }
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.what << ": " << r.reason;
    EXPECT_FALSE(r.targetFailed) << c.what;
    EXPECT_EQ(Get(Db()), before) << c.what;
    std::vector<std::string> log;
    ASSERT_EQ(pf::ReadLines(work + "/PACKLOG.TXT", log), 0) << c.what;
    EXPECT_EQ(log.back(), "Build of Pack file failed: " + r.reason) << c.what;
    // The next build, with nothing planned, goes through.
    EXPECT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok()) << c.what;
  }

  // The unpack: the database file's reads, the header's, the window's of
  // the small entries and the copy of a large one.
  fill();
  ASSERT_TRUE(core::BuildPack(work, entries, Db(), "oak").ok());
  const std::string pack = Get(Db());
  struct UnpackCase {
    const char* what;
    FaultStep step;
    int nth;
    core::UnpackStatus status;
  };
  const std::vector<UnpackCase> unpacks = {
      {"the file cannot be opened", FaultStep::Open, 1, core::UnpackStatus::CannotOpen},
      {"the header's read fails", FaultStep::Read, 1, core::UnpackStatus::Invalid},
      {"the header reads short", FaultStep::ShortRead, 1, core::UnpackStatus::Invalid},
      {"the names' read fails", FaultStep::Read, 3, core::UnpackStatus::Invalid},
      {"the large entry's copy fails", FaultStep::Read, 4, core::UnpackStatus::Invalid},
      {"the large entry's copy reads short", FaultStep::ShortRead, 4, core::UnpackStatus::Invalid},
  };
  for (const UnpackCase& c : unpacks) {
    const std::string into = root + "/into";
    fs::remove_all(into);
    fs::create_directories(into);
    pf::FailStep(c.step, c.nth, EIO, Db());
    const core::UnpackResult r = core::UnpackFile(Db(), into, "oak");
    EXPECT_FALSE(pf::FailureLeft(c.step)) << c.what;
    pf::ClearFailures();
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_FALSE(r.reason.empty()) << c.what;
    EXPECT_TRUE(r.names.empty()) << c.what;
    EXPECT_EQ(Get(Db()), pack) << c.what;
    EXPECT_TRUE(core::UnpackFile(Db(), into, "oak").ok()) << c.what;  // and it opens as ever
    EXPECT_EQ(Get(into + "/OAK.JPG"), big) << c.what;
  }

  // The unpack's writes: an entry's file that cannot be made, and one
  // written over in place that cannot be cut to its new length (a longer
  // file of that name stood there).
  const struct {
    const char* what;
    FaultStep step;
    std::string entry;
  } writes[] = {
      {"an entry's file cannot be made", FaultStep::Open, "OAK.JPG"},
      {"a file written over cannot be cut", FaultStep::Write, "GRV.TXT"},
  };
  for (const auto& c : writes) {
    const std::string into = root + "/into";
    fs::remove_all(into);
    fs::create_directories(into);
    ASSERT_EQ(pf::AtomicReplace(into + "/GRV.TXT", Data(5000, 7)), 0);
    pf::FailStep(c.step, 1, EIO, c.entry);
    const core::UnpackResult r = core::UnpackFile(Db(), into, "oak");
    EXPECT_FALSE(pf::FailureLeft(c.step)) << c.what;
    pf::ClearFailures();
    EXPECT_EQ(r.status, core::UnpackStatus::WriteFailed) << c.what;
    EXPECT_NE(r.reason.find("cannot write"), std::string::npos) << c.what << ": " << r.reason;
    EXPECT_EQ(Get(Db()), pack) << c.what;
    ASSERT_TRUE(core::UnpackFile(Db(), into, "oak").ok()) << c.what;
    EXPECT_EQ(Get(into + "/GRV.TXT"), Data(1000)) << c.what;
  }

  // The load says which step stopped and ends; the file is as it was.
  pf::FailStep(FaultStep::Read, 1, EIO, Db());
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("!!!!!  ERROR LOADDATABASE !!!!!", platform::MsgResult::OK);
  EXPECT_THROW(core::UnpackDataBase(Db()), platform::ProgramEnd);
  pf::ClearFailures();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Get(Db()), pack);

  // FlushFile says when the flush fails.
  pf::FailStep(FaultStep::Flush, 1, EIO, Db());
  EXPECT_EQ(core::FlushFile(Db()), pf::ErrorFromErrno(EIO));
  pf::ClearFailures();
  EXPECT_EQ(core::FlushFile(Db()), 0);
}

TEST_F(PackTest, NamesThePackCannotHoldAreReportedOnce) {
  PutTables();
  const std::string longId = "NORTHFIELDEXT1";  // "mrk-" + 14 + ".TXT" = 22 characters
  PutWork("mrk-" + longId + ".TXT", "TREE,,1,1,\r\n");
  PutWork("mrk-B1.TXT", "TREE,,2,2,\r\n");
  const auto entries = core::PackEntryOrder("oak", {{"BLK", longId}, {"BLK", "B1"}}, "");

  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("mrk-" + longId + ".TXT", platform::MsgResult::OK);
  ASSERT_TRUE(core::PackDataBase(Db(), entries));
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find("20 characters"), std::string::npos);
  ASSERT_TRUE(core::PackDataBase(Db(), entries));  // no second message for the same name
  EXPECT_TRUE(prompts->AllAnswered());

  std::vector<std::string> log;
  ASSERT_EQ(pf::ReadLines(work + "/PACKLOG.TXT", log), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "mrk-" + longId + ".TXT\t*Not packed: longer than 20 characters*"),
            log.end());
  const std::string into = root + "/into";
  fs::create_directories(into);
  const core::UnpackResult u = core::UnpackFile(work + "/oak.cmf", into, "oak");
  ASSERT_TRUE(u.ok()) << u.reason;
  EXPECT_EQ(u.names.size(), 8u);
  EXPECT_EQ(u.names.back(), "MRK-B1.TXT");  // and no cut name
}

TEST_F(PackTest, UnpackReplacesEveryCaseOfANameAndStaysInTheFolder) {
  PutWork("grv.txt", "old lower");
  PutWork("Grv.Txt", "old mixed");
  PutWork("keep.txt", "not in the pack");
  Put(root + "/outside.txt", "outside");
  fs::create_symlink(root + "/outside.txt", work + "/MAP.TXT");
  // A file of the name is written over in place, but never one that is
  // linked from outside the folder too.
  Put(root + "/linked.txt", "linked");
  fs::create_hard_link(root + "/linked.txt", work + "/LOG.TXT");
  PutWork("OWNERS.TXT", std::string(5000, 'o'));  // longer than the new one
  // Of the same length: a file that holds other bytes is written all the
  // same; one that holds the entry's bytes may be left as it is, and one
  // linked from outside is replaced even then.
  PutWork("STRUC.TXT", "old struc\r\n");
  PutWork("LOTCOM.TXT", "new lotcom\r\n");
  Put(root + "/same.txt", "new config\r\n");
  fs::create_hard_link(root + "/same.txt", work + "/CONFIG.TXT");
  Put(Db(), RawPack({{"grv.txt", "new grv\r\n"},
                     {"Map.Txt", "new map\r\n"},
                     {"log.txt", "new log\r\n"},
                     {"owners.txt", "new owners\r\n"},
                     {"struc.txt", "new struc\r\n"},
                     {"lotcom.txt", "new lotcom\r\n"},
                     {"config.txt", "new config\r\n"}},
                    3) +
                "trailing bytes are ignored");

  const core::UnpackResult u = core::UnpackFile(Db(), work, "oak");
  ASSERT_TRUE(u.ok()) << u.reason;
  EXPECT_EQ(u.revision, 3);
  EXPECT_EQ(WorkNames(), (std::set<std::string>{"CONFIG.TXT", "GRV.TXT", "LOG.TXT", "LOTCOM.TXT", "MAP.TXT",
                                                "OWNERS.TXT", "STRUC.TXT", "keep.txt"}));
  EXPECT_EQ(Get(pf::Resolve(work + "/grv.txt")), "new grv\r\n");
  EXPECT_FALSE(fs::is_symlink(work + "/MAP.TXT"));
  EXPECT_EQ(Get(work + "/MAP.TXT"), "new map\r\n");
  EXPECT_EQ(Get(root + "/outside.txt"), "outside");
  EXPECT_EQ(Get(work + "/LOG.TXT"), "new log\r\n");
  EXPECT_EQ(Get(root + "/linked.txt"), "linked");
  EXPECT_EQ(Get(work + "/OWNERS.TXT"), "new owners\r\n");
  EXPECT_EQ(Get(work + "/STRUC.TXT"), "new struc\r\n");
  EXPECT_EQ(Get(work + "/LOTCOM.TXT"), "new lotcom\r\n");
  EXPECT_EQ(Get(work + "/CONFIG.TXT"), "new config\r\n");
  EXPECT_EQ(fs::hard_link_count(work + "/CONFIG.TXT"), 1u);
  EXPECT_EQ(fs::hard_link_count(root + "/same.txt"), 1u);
}

// The load of a table parses the bytes the unpack kept of its text only
// while the file is the one they were written into: the last entry of a
// name named twice, and a file put there since is read from the folder.
TEST_F(PackTest, ATableLoadsWhatItsFileHolds) {
  Put(Db(), RawPack({{"grv.txt", "a,1\r\n"}, {"GRV.TXT", "b,2\r\n"}, {"map.txt", "m,1\r\n"}}));
  ASSERT_TRUE(core::UnpackFile(Db(), work, "oak").ok());
  Put(root + "/other.txt", "n,2\r\n");
  fs::rename(root + "/other.txt", work + "/MAP.TXT");
  EXPECT_EQ(std::string(core::LoadTable("grv").Text(core::kFirstRecordRow, 2)), "b");
  EXPECT_EQ(std::string(core::LoadTable("map").Text(core::kFirstRecordRow, 2)), "n");
  core::ForgetUnpackedTableTexts();
}

TEST_F(PackTest, LatinNamesAreCp1252InThePackAndUtf8OnDisk) {
  // "wchpiké.jpg": é is 0xE9 in the pack and in the program, C3 A9 on disk.
  PutWork("wchpik\xC3\xA9.jpg", "pic\xFF\xD9");
  const core::PackResult r = core::BuildPack(work, Names({"wchpik\xE9.jpg"}), Db(), "oak");
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_TRUE(r.missing.empty());
  EXPECT_EQ(Get(Db()).substr(16, 20), "wchpik\xE9.jpg" + std::string(9, ' '));

  // The unpack upper-cases é to É as well, replacing the file of any case.
  const std::string into = root + "/into";
  fs::create_directories(into);
  Put(into + "/WCHPIK\xC3\xA9.jpg", "old");
  const core::UnpackResult u = core::UnpackFile(Db(), into, "oak");
  ASSERT_TRUE(u.ok()) << u.reason;
  EXPECT_EQ(u.names, std::vector<std::string>{"WCHPIK\xC9.JPG"});
  std::set<std::string> onDisk;
  for (auto& e : fs::directory_iterator(into)) onDisk.insert(e.path().filename().string());
  EXPECT_EQ(onDisk, std::set<std::string>{"WCHPIK\xC3\x89.JPG"});
  EXPECT_EQ(Get(pf::Resolve(into + "/wchpik\xE9.jpg")), "pic\xFF\xD9");
}

TEST_F(PackTest, UnpackRefusesABadFileBeforeWritingAnything) {
  const std::string good = RawPack({{"grv.txt", "g\r\n"}, {"map.txt", "m\r\n"}});
  auto withCount = [&](std::int32_t n) { return good.substr(0, 8) + I32(n) + good.substr(12); };
  auto withBlocks = [&](std::int32_t n) { return good.substr(0, 16) + I32(n) + good.substr(20); };
  // Cut inside the second entry's block (the padding starts at 12 + 8 + 2 x 148).
  const std::string truncated = good.substr(0, 12 + 8 + 148 + 20 + 100);
  auto named = [&](const std::string& n) { return RawPack({{"grv.txt", "g\r\n"}, {n, "x\r\n"}}); };

  struct Case {
    const char* what;
    std::string bytes;
    core::UnpackStatus status;
    int error;
  };
  using S = core::UnpackStatus;
  const std::vector<Case> cases = {
      {"bad magic", I32(84847) + good.substr(4), S::NotPack, 0},
      {"three bytes", good.substr(0, 3), S::NotPack, 0},
      {"revision 6", good.substr(0, 4) + I32(6) + good.substr(8), S::BadRevision, 0},
      {"10001 entries", withCount(10001), S::Invalid, core::kPackErrBadFormat},
      {"negative count", withCount(-1), S::Invalid, core::kPackErrBadFormat},
      {"negative blocks", withBlocks(-1), S::Invalid, core::kPackErrBadFormat},
      {"blocks past the end", withBlocks(1000), S::Invalid, core::kPackErrPastEnd},
      {"header cut", good.substr(0, 10), S::Invalid, core::kPackErrPastEnd},
      {"directory cut", good.substr(0, 14), S::Invalid, core::kPackErrPastEnd},
      {"entry cut", truncated, S::Invalid, core::kPackErrPastEnd},
      {"../x", named("../x"), S::Invalid, core::kPackErrBadFileName},
      {"a/b", named("a/b"), S::Invalid, core::kPackErrBadFileName},
      {"backslash", named("..\\x"), S::Invalid, core::kPackErrBadFileName},
      {"dot dot", named(".."), S::Invalid, core::kPackErrBadFileName},
      {"dot", named("."), S::Invalid, core::kPackErrBadFileName},
      {"control", named(std::string("a\0b", 3)), S::Invalid, core::kPackErrBadFileName},
      {"blank", named(""), S::Invalid, core::kPackErrBadFileName},
      {"busy file", named("busybusybusy"), S::Invalid, core::kPackErrBadFileName},
      {"pack temp", named("packtmp.tmp"), S::Invalid, core::kPackErrBadFileName},
      {"pack log", named("PackLog.txt"), S::Invalid, core::kPackErrBadFileName},
      {"work copy", named("oak.cmf"), S::Invalid, core::kPackErrBadFileName},
      {"change log", named("OAK.LOG"), S::Invalid, core::kPackErrBadFileName},
  };
  const std::set<std::string> rootBefore = RootNames();
  for (const Case& c : cases) {
    fs::remove_all(work);
    fs::create_directories(work);
    PutWork("GRV.TXT", "the previous grave table");
    Put(Db(), c.bytes);
    const core::UnpackResult u = core::UnpackFile(Db(), work, "oak");
    EXPECT_EQ(u.status, c.status) << c.what << ": " << u.reason;
    EXPECT_EQ(u.error, c.error) << c.what;
    EXPECT_EQ(WorkNames(), std::set<std::string>{"GRV.TXT"}) << c.what;
    EXPECT_EQ(Get(work + "/GRV.TXT"), "the previous grave table") << c.what;
    EXPECT_EQ(RootNames(), rootBefore) << c.what;
    EXPECT_FALSE(fs::exists(root + "/X")) << c.what;
  }
  // The good file itself unpacks.
  Put(Db(), good);
  EXPECT_TRUE(core::UnpackFile(Db(), work, "oak").ok());
  EXPECT_EQ(Get(work + "/GRV.TXT"), "g\r\n");
  // ".." inside a name is no path step: the background of a database named
  // Old..Hill, named after it as a save names it, unpacks.
  Put(Db(), RawPack({{"grv.txt", "g\r\n"}, {"Old..Hill.jpg", "pic"}}));
  const core::UnpackResult dots = core::UnpackFile(Db(), work, "Old..Hill");
  EXPECT_TRUE(dots.ok()) << dots.reason;
  EXPECT_EQ(Get(work + "/OLD..HILL.JPG"), "pic");
}

TEST_F(PackTest, UnpackDataBaseShowsTheLoadMessagesAndEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
    int revision;
  };
  const std::vector<Case> cases = {
      {"not a pack", "grv\r\n", "!!! DATABASE NOT CEMETERY FILE FORMAT !!!\rProgram will terminate", 0},
      {"revision 6", RawPack({}, 6),
       "!!! UNSUPPORTED DATABASE REVISION LEVEL !!!\r\rInput  file revison level: 6\r"
       "Output file revison level: 5\rProgram will terminate",
       6},
      {"bad name", RawPack({{"../x", "x"}}, 4),
       "!!!!!  ERROR LOADDATABASE !!!!!\r\rError code: 52\rError reason: the database file holds a file named "
       "\"../X\" that cannot be unpacked: the name holds a folder separator\rError Source: Plotward\r"
       "Error step: After delete\rContact PLOTWARD support",
       4},
  };
  for (const Case& c : cases) {
    Put(Db(), c.bytes);
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("", platform::MsgResult::OK);
    EXPECT_THROW(core::UnpackDataBase(Db()), platform::ProgramEnd) << c.what;
    ASSERT_EQ(prompts->Transcript().size(), 1u) << c.what;
    EXPECT_EQ(prompts->Transcript()[0].text, c.message) << c.what;
    EXPECT_EQ(core::DatabaseFile().DbRevision, c.revision) << c.what;
    EXPECT_TRUE(WorkNames().empty()) << c.what;
  }

  Put(Db(), RawPack({{"grv.txt", "g\r\n"}}, 2));
  platform::ScriptedPromptsScope prompts;  // no prompt expected
  core::UnpackDataBase(Db());
  EXPECT_EQ(core::DatabaseFile().DbRevision, 2);
  EXPECT_EQ(Get(work + "/GRV.TXT"), "g\r\n");
}

TEST_F(PackTest, ReplaceByCopyKeepsTheTargetUntilTheCopyIsWhole) {
  Put(Db(), "old");
  ::chmod(Db().c_str(), 0640);
  PutWork("oak.cmf", Data(70000));
  std::string why;
  ASSERT_EQ(core::ReplaceByCopy(work + "/oak.cmf", Db(), &why), 0) << why;
  EXPECT_EQ(Get(Db()), Data(70000));
  struct stat st;
  ASSERT_EQ(::stat(Db().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  EXPECT_EQ(core::ReplaceByCopy(work + "/none.cmf", Db(), &why), pf::kFileNotFound);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Get(Db()), Data(70000));

  PutWork("oak.cmf", Data(5000, 2));
  for (pf::FaultStep step : {pf::FaultStep::Write, pf::FaultStep::Flush, pf::FaultStep::Rename}) {
    pf::FailStep(step, 1, ENOSPC, Db());
    EXPECT_EQ(core::ReplaceByCopy(work + "/oak.cmf", root + "/db/OAK.CMF", &why), pf::kDiskFull);
    pf::ClearFailures();
    EXPECT_NE(why.find("Disk full"), std::string::npos) << why;
    EXPECT_EQ(Get(Db()), Data(70000));
    EXPECT_EQ(std::distance(fs::directory_iterator(root + "/db"), fs::directory_iterator()), 1);
  }
}

}  // namespace
