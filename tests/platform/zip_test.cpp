#include "platform/zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <set>

#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/stagefolder.h"
#include "support/kill_points.h"
#include "support/power_cut.h"
#include "support/temp_folder.h"

namespace pf = platform::files;
namespace pz = platform::zip;

namespace {

std::string Read(const std::string& path) {
  std::string bytes;
  (void)pf::ReadAll(path, bytes);
  return bytes;
}

// Every entry of a folder, hidden ones too, with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> m;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pf::SystemPath(folder), ec)) {
    const std::string name = *pf::FromSystemPath(e.path().filename().string());
    m[name] = e.is_directory() ? std::string("<dir>") : Read(pf::JoinPath(folder, name));
  }
  return m;
}

std::string Shell(const std::string& command, int* rc = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (rc) *rc = WEXITSTATUS(status);
  return out;
}

class Zip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_support::MakeTempFolder("zip");
    ASSERT_FALSE(dir.empty());
    source = dir + "/hill-bkup";
    ASSERT_EQ(pf::MakeDir(source), 0);
  }
  void TearDown() override {
    pf::FakeNoBirthTimes(false);
    pf::SetPrivateFolder("");  // also when a test that set one ended early
    test_support::RemoveFolder(dir);
  }
  std::deque<std::string> keep;

  void Put(const std::string& path, const std::string& bytes) { ASSERT_EQ(pf::AtomicReplace(path, bytes), 0); }

  // An archive written with libzip itself, entry names and bytes as given;
  // mode: the Unix file type and permissions an entry claims (0: none).
  std::string Archive(const std::vector<std::tuple<std::string, std::string, unsigned>>& entries) {
    const std::string path = dir + "/made.zip";
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(za, nullptr);
    for (const auto& [name, bytes, mode] : entries) {
      // The bytes stay ours until zip_close: libzip does not take an empty
      // buffer over, so handing it a copy to free leaked it.
      const std::string& kept = keep.emplace_back(bytes);
      zip_source_t* src = zip_source_buffer(za, kept.data(), kept.size(), 0);
      const zip_int64_t at = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
      EXPECT_GE(at, 0) << name;
      if (mode) zip_file_set_external_attributes(za, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    EXPECT_EQ(zip_close(za), 0);
    return path;
  }

  std::string dir, source;
};

TEST_F(Zip, TheArchiveNameGainsZipOnlyWhenItHasNoneAndTheActionIsReadInAnyCase) {
  Put(source + "/a.jpg", "A");
  for (const auto& [action, given, written] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"ZIPFOLDER", "/X-bkup.zip", "/X-bkup.zip"},
           {"ZIPFOLDER", "/X-bkup", "/X-bkup.ZIP"},
           {"zipfolder", "/Y-bkup.Zip", "/Y-bkup.Zip"}}) {
    std::string src = source, target = dir + given;
    EXPECT_TRUE(pz::ZipUnzip(action, src, target, {}, true).ok()) << action << given;
    EXPECT_EQ(target, dir + written);
    int rc = -1;
    Shell("unzip -tq '" + target + "'", &rc);
    EXPECT_EQ(rc, 0) << target;
  }
  std::string empty, target = dir + "/Z.zip";
  EXPECT_EQ(pz::ZipUnzip("ZIPFOLDER", empty, target, {}, true).status, pz::ZipStatus::Nothing);
  EXPECT_FALSE(pf::Exists(dir + "/Z.zip"));
}

TEST_F(Zip, NamesTravelAsFlaggedUtf8AndComeBackInTheProgramsSpellingWithTheirBytes) {
  const std::string mueller = "M\xFCller.jpg";  // cp1252
  Put(source + "/" + mueller, std::string(5000, 'j'));
  Put(source + "/notes.txt", std::string(20000, 'n'));
  std::string src = source, archive = dir + "/hill-bkup.zip";
  const pz::ZipOutcome packed = pz::ZipUnzip("ZIPFOLDER", src, archive, {}, true);
  ASSERT_TRUE(packed.ok()) << packed.reason;
  EXPECT_EQ(packed.entries, 2);
  EXPECT_EQ(packed.jpgs, 1);
  const std::string listing = Shell("unzip -v '" + archive + "'");
  EXPECT_NE(listing.find("M\xC3\xBCller.jpg"), std::string::npos) << listing;
  // Pictures are stored, text is deflated.
  EXPECT_NE(listing.find("Stored"), std::string::npos);
  EXPECT_NE(listing.find("Defl"), std::string::npos);

  std::string from = archive, into = dir + "/elsewhere/hill-bkup";
  ASSERT_EQ(pf::MakeDir(dir + "/elsewhere"), 0);
  const pz::ZipOutcome unpacked = pz::ZipUnzip("UNZIP", from, into, {}, true);
  ASSERT_TRUE(unpacked.ok()) << unpacked.entry << ": " << unpacked.reason;
  EXPECT_EQ(unpacked.entries, 2);
  EXPECT_EQ(unpacked.jpgs, 1);
  EXPECT_EQ(Contents(into), Contents(source));
  EXPECT_EQ(Contents(dir + "/elsewhere").size(), 1u);  // no stage left
}

TEST_F(Zip, AnEmptyFolderGivesTheEmptyArchiveAndItUnzipsToAnEmptyFolder) {
  std::string src = source, archive = dir + "/e.zip";
  Put(archive, std::string(500, 'x'));
  ASSERT_TRUE(pz::ZipUnzip("ZIPFOLDER", src, archive, {}, true).ok());
  EXPECT_EQ(Read(archive), std::string(pz::kEmptyZip, 22));
  std::string into = dir + "/e";
  ASSERT_TRUE(pz::ZipUnzip("UNZIP", archive, into, {}, true).ok());
  EXPECT_TRUE(pf::IsDirectory(into));
  EXPECT_TRUE(Contents(into).empty());

  Put(dir + "/long.zip", std::string(100, 'y'));
  EXPECT_EQ(pz::MakeEmptyZip(dir + "/long.zip"), 0);
  EXPECT_EQ(Read(dir + "/long.zip"), std::string(pz::kEmptyZip, 22));
}

TEST_F(Zip, OneLeadingFolderNamedLikeTheTargetIsTakenOff) {
  const std::string archive =
      Archive({{"hill-bkup/", "", 0}, {"HILL-BKUP/a.jpg", "A", 0}, {"b.jpg", "B", S_IFREG | 0644}});
  std::string from = archive, into = dir + "/hill-bkup";
  const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", from, into, {}, true);
  ASSERT_TRUE(o.ok()) << o.entry << ": " << o.reason;
  EXPECT_EQ(Contents(into), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
  // ".." inside a name is no path step: the backup of a database named
  // Old..Hill unzips, its folder's name taken off as any other.
  const std::string dots = Archive({{"Old..Hill-bkup/Old..Hill.cbu", "C", 0}, {"Old..Hill-bkup/a..b.jpg", "A", 0}});
  std::string fromDots = dots, intoDots = dir + "/Old..Hill-bkup";
  const pz::ZipOutcome d = pz::ZipUnzip("UNZIP", fromDots, intoDots, {}, true);
  ASSERT_TRUE(d.ok()) << d.entry << ": " << d.reason;
  EXPECT_EQ(Contents(intoDots), (std::map<std::string, std::string>{{"Old..Hill.cbu", "C"}, {"a..b.jpg", "A"}}));
}

TEST_F(Zip, AnArchiveWithOneEntryThatCouldLeaveItsFolderIsRefusedBeforeWriting) {
  Put(source + "/old.jpg", "old");
  const auto before = Contents(dir);
  struct Case {
    std::string name;
    unsigned mode;
  };
  for (const Case& c : std::vector<Case>{{"../e.jpg", 0},
                                         {"/a", 0},
                                         {"a\\..\\b", 0},
                                         {"C:/d", 0},
                                         {"C:d", 0},
                                         {"other/x.jpg", 0},
                                         {"hill-bkup/sub/x.jpg", 0},
                                         {"link.jpg", S_IFLNK | 0777},
                                         {"sub", S_IFDIR | 0755},
                                         {"fifo", S_IFIFO | 0644},
                                         {"A.JPG", 0}}) {
    const std::string archive = Archive({{"good.jpg", "G", 0}, {"a.jpg", "A", 0}, {c.name, "/etc/passwd", c.mode}});
    std::string from = archive, into = source;
    const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", from, into, {}, true);
    EXPECT_EQ(o.status, pz::ZipStatus::Failed) << c.name;
    EXPECT_EQ(o.entry, c.name == "A.JPG" ? "A.JPG" : c.name);
    EXPECT_FALSE(o.reason.empty());
    ASSERT_EQ(pf::DeleteFile(archive), 0);
    EXPECT_EQ(Contents(dir), before) << c.name;
    EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  }
}

TEST_F(Zip, AFlippedOrCutArchiveLeavesTheTargetAsItWas) {
  Put(source + "/old.jpg", "old");
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "row " + std::to_string(i * 7919 % 10007) + "\n";
  const std::string archive = Archive({{"a.jpg", "first", 0}, {"notes.txt", text, 0}});
  const std::string whole = Read(archive);
  const size_t data = whole.find("notes.txt") + 9 + 100;  // inside the deflated bytes
  std::string flipped = whole;
  flipped[data] = char(flipped[data] ^ 0x55);
  for (const std::string& bytes : {flipped, whole.substr(0, whole.size() / 2)}) {
    Put(archive, bytes);
    std::string from = archive, into = source;
    const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", from, into, {}, true);
    EXPECT_EQ(o.status, pz::ZipStatus::Failed);
    EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
    EXPECT_EQ(Contents(dir).size(), 2u);  // the folder and the archive: no stage
  }
}

// An unzip killed between its two renames left the old folder set aside and
// no folder under its name: the next unzip puts it back first, so that a
// failure leaves it there, and one that gets through replaces it.
TEST_F(Zip, TheFolderAKillSetAsideIsPutBackBeforeTheNextUnzip) {
  Put(source + "/old.jpg", "old");
  // What the kill leaves: the old folder set aside with its record, the new
  // one whole in its stage.
  int err = 0;
  const std::string stage = pf::MakeOwnStage(dir, "hill-bkup", err);
  ASSERT_FALSE(stage.empty()) << err;
  pf::FailStep(pf::FaultStep::Rename, 2, EIO, "", 2);
  std::string aside;
  ASSERT_EQ(pf::SwapInStage(stage, source, "", {}, &aside), pf::kDeviceIO);
  pf::ClearFailures();
  ASSERT_EQ(aside, dir + "/.hill-bkup.plotward-replaced");
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "row " + std::to_string(i * 7919 % 10007) + "\n";
  const std::string archive = Archive({{"a.jpg", "first", 0}, {"notes.txt", text, 0}});
  const std::string whole = Read(archive);
  std::string from = archive, into = source;
  // A flipped byte fails the unzip once the entries are read, after the put back.
  std::string flipped = whole;
  const size_t data = whole.find("notes.txt") + 9 + 100;
  flipped[data] = char(flipped[data] ^ 0x55);
  Put(archive, flipped);
  EXPECT_EQ(pz::ZipUnzip("UNZIP", from, into, {}, true).status, pz::ZipStatus::Failed);
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  EXPECT_FALSE(pf::DirExists(aside));

  // The folder's old.jpg, which nothing proves the program wrote, is
  // carried into the unzipped folder, and named.
  Put(archive, whole);
  const pz::ZipOutcome done = pz::ZipUnzip("UNZIP", from, into, {}, true);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done.replaced.carried, std::vector<std::string>{"old.jpg"});
  EXPECT_EQ(Contents(dir).size(), 2u);  // the folder and the archive: nothing set aside, no stage
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{
                                  {"a.jpg", "first"}, {"notes.txt", text}, {"old.jpg", "old"}}));

  // Killed once its files took the folder's name, the folder it held set
  // aside; the clerk then puts a picture into that one. The next unzip
  // removes none of it: the clerk's picture is carried on, and each
  // folder holding a picture the new one's name takes is kept beside it.
  const std::string next = pf::MakeOwnStage(dir, "hill-bkup", err);
  ASSERT_FALSE(next.empty()) << err;
  Put(next + "/a.jpg", "second");
  ASSERT_TRUE(test_support::KilledAtPoint("stage in place", [&] {
    (void)pf::SwapInStage(next, source);
  }));
  Put(aside + "/mine.jpg", "the clerk's");
  from = archive;
  into = source;
  const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", from, into, {}, true);
  ASSERT_TRUE(o.ok()) << o.reason;
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{
                                  {"a.jpg", "first"}, {"notes.txt", text}, {"old.jpg", "old"},
                                  {"mine.jpg", "the clerk's"}}));
  EXPECT_EQ(o.replaced.kept, (std::vector<std::string>{source + "-previous", source + "-previous-2"}));
  EXPECT_EQ(Contents(source + "-previous"), (std::map<std::string, std::string>{{"a.jpg", "first"}}));
  // Kept whole: what of it is proved goes only with a folder that goes.
  EXPECT_EQ(Contents(source + "-previous-2"),
            (std::map<std::string, std::string>{{"a.jpg", "second"}, {"notes.txt", text}}));
  EXPECT_FALSE(pf::DirExists(aside));
}

// An unzip is complete only once every file it wrote and the folder's new
// name are on disk: a flush that fails is a failure, the previous folder
// stays as it was and nothing is left beside it.
TEST_F(Zip, AnUnzipWhoseFlushFailsKeepsThePreviousFolder) {
  Put(source + "/old.jpg", "old");
  std::string from = Archive({{"a.jpg", "A", 0}, {"b.txt", "B", 0}});
  struct Case {
    const char* what;
    int nth;
    std::string target;
  };
  for (const Case& c : {Case{"an unzipped file", 1, ""}, Case{"the second file", 2, ""},
                        Case{"the folder with the new name", 1, dir}}) {
    pf::FailStep(pf::FaultStep::Flush, c.nth, EIO, c.target);
    std::string archive = from, into = source;
    const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", archive, into, {}, true);
    const bool reached = !pf::FailureLeft(pf::FaultStep::Flush);
    pf::ClearFailures();
    EXPECT_TRUE(reached) << c.what;
    EXPECT_EQ(o.status, pz::ZipStatus::Failed) << c.what;
    EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"old.jpg", "old"}})) << c.what;
    EXPECT_EQ(Contents(dir).size(), 2u) << c.what << ": something was left beside the folder";
  }
  std::string archive = from, into = source;
  ASSERT_TRUE(pz::ZipUnzip("UNZIP", archive, into, {}, true).ok());
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.txt", "B"}, {"old.jpg", "old"}}));
}

// An unzip whose folder flush fails once its files took the folder's name,
// and whose way back then fails too, says what each folder holds: the
// unzipped files in the folder, the one it held set aside, which the next
// unzip removes (it never puts it back over files in place).
TEST_F(Zip, AnUnzipLeftInPlaceByAFailedWayBackSaysWhatEachFolderHolds) {
  Put(source + "/old.jpg", "old");
  const std::string from = Archive({{"a.jpg", "A", 0}});
  std::string archive = from, into = source;
  // The renames: the old folder aside, the stage into place, the way back.
  pf::FailStep(pf::FaultStep::Flush, 1, EIO, dir);
  pf::FailStep(pf::FaultStep::Rename, 3, EIO);
  const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", archive, into, {}, true);
  const bool reached = !pf::FailureLeft(pf::FaultStep::Flush) && !pf::FailureLeft(pf::FaultStep::Rename);
  pf::ClearFailures();
  ASSERT_TRUE(reached);
  EXPECT_EQ(o.status, pz::ZipStatus::Failed);
  EXPECT_TRUE(o.unzippedInPlace);
  const std::string aside = dir + "/.hill-bkup.plotward-replaced";
  EXPECT_NE(o.reason.find("the unzipped files are in the folder"), std::string::npos) << o.reason;
  EXPECT_NE(o.reason.find("the folder it held is now " + aside + " (the next unzip removes it)"), std::string::npos)
      << o.reason;
  EXPECT_EQ(o.reason.find("puts it back"), std::string::npos) << o.reason;
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  EXPECT_EQ(Read(aside + "/old.jpg"), "old");
  // As said: the next unzip finds its files in place and lets the old
  // folder go, its old.jpg (nothing proves it the program's) carried on.
  archive = from;
  into = source;
  ASSERT_TRUE(pz::ZipUnzip("UNZIP", archive, into, {}, true).ok());
  EXPECT_FALSE(pf::DirExists(aside));
  EXPECT_EQ(Contents(source), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"old.jpg", "old"}}));
  EXPECT_EQ(Contents(dir).size(), 2u);  // the folder and the archive
}

// What a user keeps beside a backup under names like the ones a zip or an
// unzip gives its stages and temporary files (six letters after the name,
// hidden or not, private or not) is theirs: zips and unzips, the stopped
// ones' leftovers removed, leave every one as it was.
TEST_F(Zip, AUsersFilesAndFoldersNamedLikeLeftoversStayThroughZipAndUnzip) {
  Put(source + "/a.jpg", "A");
  const std::string archive = dir + "/hill-bkup.zip";
  const std::vector<std::pair<std::string, mode_t>> folders = {
      {".hill-bkup.zip.backup", 0755}, {".hill-bkup.photos", 0700}, {".HILL-BKUP.Ab12Cd", 0755},
      {".hill-bkup.plotward-stage.Zz99Yy", 0700}};
  const std::vector<std::pair<std::string, mode_t>> files = {
      {"hill-bkup.zip.backup", 0644}, {"hill-bkup.zip.Qw3rTy", 0600}, {".hill-bkup.zip.tmpABCDEF", 0600}};
  for (const auto& [name, mode] : folders) {
    ASSERT_EQ(pf::MakeDir(dir + "/" + name), 0);
    Put(dir + "/" + name + "/keep.jpg", "the user's " + name);
    ASSERT_EQ(::chmod((dir + "/" + name).c_str(), mode), 0);
  }
  for (const auto& [name, mode] : files) {
    Put(dir + "/" + name, "the user's " + name);
    ASSERT_EQ(::chmod((dir + "/" + name).c_str(), mode), 0);
  }
  auto users = [&] {
    std::map<std::string, std::string> m;
    for (const auto& [name, mode] : folders) m[name] = Read(dir + "/" + name + "/keep.jpg");
    for (const auto& [name, mode] : files) m[name] = Read(dir + "/" + name);
    return m;
  };
  const auto before = users();
  // A zip and an unzip each stopped, and each done again.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      pz::ZipWatch watch;
      watch.progress = [&](double) { tick(); };
      std::string src = source, target = archive;
      (void)pz::ZipUnzip("ZIPFOLDER", src, target, watch, true);
    }));
    std::string src = source, target = archive;
    const pz::ZipOutcome z = pz::ZipUnzip("ZIPFOLDER", src, target, {}, true);
    ASSERT_TRUE(z.ok()) << z.reason;
    EXPECT_EQ(z.leftovers, 1) << "the stopped zip's stage, and nothing else";
    EXPECT_TRUE(test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      pz::ZipWatch watch;
      watch.progress = [&](double) { tick(); };
      std::string from = archive, into = source;
      (void)pz::ZipUnzip("UNZIP", from, into, watch, true);
    }));
    std::string from = archive, into = source;
    const pz::ZipOutcome u = pz::ZipUnzip("UNZIP", from, into, {}, true);
    ASSERT_TRUE(u.ok()) << u.reason;
    EXPECT_EQ(u.leftovers, 1) << "the stopped unzip's stage, and nothing else";
    EXPECT_EQ(users(), before);
    EXPECT_EQ(Contents(dir).size(), folders.size() + files.size() + 2);
  }
}

TEST_F(Zip, AFailureSaysWhichEntryAndWhyInOneBox) {
  const std::string archive = Archive({{"../e.jpg", "E", 0}});
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("!!!!!  UNZIP FAILED !!!!!\r\rArchive: " + archive + "\rEntry: ../e.jpg",
                         platform::MsgResult::OK);
  std::string from = archive, into = source;
  EXPECT_FALSE(pz::ZipUnzip("UNZIP", from, into).ok());
  EXPECT_TRUE(prompts->AllAnswered());
}

// An archive as a streaming writer makes it (Python's zipfile.writestr
// onto a pipe): every entry flagged as having its CRC and sizes in a data
// descriptor after its bytes, zeros in its local header, and permissions
// without a file type (0600) as its Unix attributes.
std::string StreamedArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto crc32 = [](const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto u16 = [](std::string& o, unsigned v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
  auto u32 = [&](std::string& o, std::uint32_t v) { u16(o, v & 0xFFFF), u16(o, v >> 16); };
  std::string out, central;
  for (const auto& [name, bytes] : entries) {
    const std::uint32_t at = std::uint32_t(out.size()), crc = crc32(bytes), size = std::uint32_t(bytes.size());
    u32(out, 0x04034b50);
    u16(out, 20), u16(out, 0x08), u16(out, 0), u16(out, 0), u16(out, 0x21);  // version, flags, stored, time, date
    u32(out, 0), u32(out, 0), u32(out, 0);                                    // CRC and sizes follow the data
    u16(out, unsigned(name.size())), u16(out, 0);
    out += name + bytes;
    u32(out, 0x08074b50), u32(out, crc), u32(out, size), u32(out, size);
    u32(central, 0x02014b50);
    u16(central, 0x0314), u16(central, 20), u16(central, 0x08), u16(central, 0), u16(central, 0), u16(central, 0x21);
    u32(central, crc), u32(central, size), u32(central, size);
    u16(central, unsigned(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0600u << 16), u32(central, at);
    central += name;
  }
  const std::uint32_t cdAt = std::uint32_t(out.size()), cdSize = std::uint32_t(central.size());
  out += central;
  u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, unsigned(entries.size())), u16(out, unsigned(entries.size()));
  u32(out, cdSize), u32(out, cdAt), u16(out, 0);
  return out;
}

TEST_F(Zip, AStreamedArchiveWithDataDescriptorsUnzipsIntoAFolderOfTheUsualMode) {
  const std::string archive = dir + "/hill-bkup.zip";
  Put(archive, StreamedArchive({{"hill.cbu", std::string(3000, 'c')}, {"L1.jpg", "JPEG bytes"}, {"empty.txt", ""}}));
  int rc = -1;
  Shell("unzip -tq '" + archive + "'", &rc);
  EXPECT_EQ(rc, 0) << "the fixture is a valid archive";
  ASSERT_EQ(pf::MakeDir(dir + "/out"), 0);
  std::string from = archive, into = dir + "/out/hill-bkup";
  const pz::ZipOutcome o = pz::ZipUnzip("UNZIP", from, into, {}, true);
  ASSERT_TRUE(o.ok()) << o.entry << ": " << o.reason;
  EXPECT_EQ(o.entries, 3);
  EXPECT_EQ(Contents(into), (std::map<std::string, std::string>{
                                {"hill.cbu", std::string(3000, 'c')}, {"L1.jpg", "JPEG bytes"}, {"empty.txt", ""}}));
  // The folder is meant to be copied elsewhere: the mode a plain mkdir gives.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(into.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

// Python's own streaming writer's archive: deflated entries with data
// descriptors.
TEST_F(Zip, PythonsStreamingWriterArchiveUnzips) {
  if (Shell("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed to write the archive";
  ASSERT_EQ(pf::MakeDir(dir + "/out"), 0);
  int rc = -1;
  const std::string py = dir + "/py-bkup.zip";
  Shell("python3 -c \"import zipfile,sys\nclass P:\n  def __init__(s): s.b=open('" + py +
        "','wb')\n  def write(s,d): return s.b.write(d)\n  def flush(s): s.b.flush()\n"
        "with zipfile.ZipFile(P(),'w',zipfile.ZIP_DEFLATED) as z:\n  z.writestr('a.txt','x'*5000)\n  "
        "z.writestr('B.JPG','jpeg')\"",
        &rc);
  ASSERT_EQ(rc, 0);
  std::string pyFrom = py, pyInto = dir + "/out/py-bkup";
  const pz::ZipOutcome p = pz::ZipUnzip("UNZIP", pyFrom, pyInto, {}, true);
  ASSERT_TRUE(p.ok()) << p.entry << ": " << p.reason;
  EXPECT_EQ(Contents(pyInto), (std::map<std::string, std::string>{{"a.txt", std::string(5000, 'x')}, {"B.JPG", "jpeg"}}));
}

TEST_F(Zip, AFolderThatCannotBeListedLeavesTheOldArchiveAsItWas) {
  Put(source + "/a.jpg", "A");
  const std::string archive = dir + "/hill-bkup.zip";
  Put(archive, "the old archive");
  for (const int err : {EIO, EACCES, ENOMEM}) {
    pf::FailStep(pf::FaultStep::List, 1, err, source);
    std::string src = source, target = archive;
    const pz::ZipOutcome o = pz::ZipUnzip("ZIPFOLDER", src, target, {}, true);
    pf::ClearFailures();
    EXPECT_EQ(o.status, pz::ZipStatus::Failed) << err;
    EXPECT_EQ(o.entry, source) << err;
    EXPECT_EQ(o.reason, pf::ErrorText(pf::ErrorFromErrno(err))) << err;
    EXPECT_EQ(Read(archive), "the old archive") << err;
    EXPECT_EQ(Contents(dir).size(), 2u) << err;  // the folder and the old archive: no aside left
  }
}

// The entries of an archive by name, with their bytes.
std::map<std::string, std::string> Entries(const std::string& archive) {
  std::map<std::string, std::string> m;
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!za) return m;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
    if (f) {
      zip_fread(f, bytes.data(), bytes.size());
      zip_fclose(f);
    }
    m[st.name] = bytes;
  }
  zip_discard(za);
  return m;
}

// Progress is reported every few KB: a stop point at each tenth of the work
// is enough.
std::function<void(double)> Every10Percent(const std::function<void()>& tick) {
  return [tick, last = 0.0](double fraction) mutable {
    if (fraction - last < 0.1) return;
    last = fraction;
    tick();
  };
}

// A link in the folder zipped names something outside it: it is skipped
// and counted, never packed.
TEST_F(Zip, ALinkInTheFolderIsSkippedAndCountedNotZipped) {
  Put(source + "/a.jpg", "A");
  ASSERT_EQ(pf::MakeDir(dir + "/elsewhere"), 0);
  Put(dir + "/elsewhere/SECRET.JPG", "secret");
  ASSERT_EQ(::symlink((dir + "/elsewhere/SECRET.JPG").c_str(), (source + "/SECRET.JPG").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), (source + "/gone.jpg").c_str()), 0);
  std::string src = source, archive = dir + "/hill-bkup.zip";
  const pz::ZipOutcome o = pz::ZipUnzip("ZIPFOLDER", src, archive, {}, true);
  ASSERT_TRUE(o.ok()) << o.entry << ": " << o.reason;
  EXPECT_EQ(o.entries, 1);
  EXPECT_EQ(o.links, 2);
  EXPECT_EQ(Entries(archive), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
}

// Every step of a zip meets the planted failures: a failure is said, and
// until the archive is whole and on disk the old one stays as it was, with
// nothing left beside it. The archive goes in only once flushed, and is
// reported only once its folder is flushed too.
TEST_F(Zip, AZipIsReportedOnlyOnceTheArchiveAndItsFolderAreOnDisk) {
  Put(source + "/a.jpg", "A");
  Put(source + "/notes.txt", std::string(5000, 'n'));
  const std::string archive = dir + "/hill-bkup.zip";
  struct Case {
    const char* what;
    pf::FaultStep step;
    std::string target;
    bool oldStays;
  };
  for (const Case& c : {Case{"reading a file", pf::FaultStep::Open, source + "/notes.txt", true},
                        Case{"the archive's flush", pf::FaultStep::Flush, archive, true},
                        Case{"the archive into place", pf::FaultStep::Rename, archive, true},
                        Case{"the folder's flush", pf::FaultStep::Flush, dir, false}}) {
    Put(archive, "the old archive");
    pf::FailStep(c.step, 1, EIO, c.target);
    std::string src = source, target = archive;
    const pz::ZipOutcome o = pz::ZipUnzip("ZIPFOLDER", src, target, {}, true);
    pf::ClearFailures();
    EXPECT_EQ(o.status, pz::ZipStatus::Failed) << c.what;
    if (c.oldStays) {
      EXPECT_EQ(Read(archive), "the old archive") << c.what;
    }
    EXPECT_EQ(Contents(dir).size(), 2u) << c.what << ": something was left beside the archive";
  }
  std::string src = source, target = archive;
  ASSERT_TRUE(pz::ZipUnzip("ZIPFOLDER", src, target, {}, true).ok());
  EXPECT_EQ(Entries(archive).size(), 2u);
}

// Whatever point a zip or an unzip is stopped at, the archive (or the
// folder) is the old one or the new one, whole; the next run removes what
// the stopped one left (its stage, with libzip's temporary file inside)
// and counts it.
TEST_F(Zip, AStoppedZipOrUnzipLeavesTheOldOneAndTheNextRunRemovesWhatItLeft) {
  std::string big;
  for (std::int64_t i = 0; i < 400000; ++i) big += std::to_string(i * 7919 % 100003);
  Put(source + "/a.jpg", std::string(3 << 20, 'a'));
  Put(source + "/notes.txt", big);
  const std::string archive = dir + "/hill-bkup.zip";
  Put(archive, "the old archive");
  auto zip = [&](const pz::ZipWatch& watch) {
    std::string src = source, target = archive;
    return pz::ZipUnzip("ZIPFOLDER", src, target, watch, true);
  };
  int k = 1;
  for (;; ++k) {
    const bool killed = test_support::KilledAt(k, [&](const std::function<void()>& tick) {
      pz::ZipWatch watch;
      watch.progress = Every10Percent(tick);
      zip(watch);
    });
    if (!killed) break;
    const std::string now = Read(archive);
    ASSERT_TRUE(now == "the old archive" || Entries(archive).size() == 2u) << "stopped at " << k;
    if (now != "the old archive") break;
  }
  EXPECT_GT(k, 2);
  // Each run clears what the one before left; one stopped early leaves its stage.
  Put(archive, "the old archive");
  ASSERT_TRUE(test_support::KilledAt(2, [&](const std::function<void()>& tick) {
    pz::ZipWatch watch;
    watch.progress = Every10Percent(tick);
    zip(watch);
  }));
  EXPECT_EQ(Contents(dir).size(), 3u);
  const pz::ZipOutcome o = zip({});
  ASSERT_TRUE(o.ok()) << o.reason;
  EXPECT_EQ(o.leftovers, 1);  // the stage, libzip's file inside it
  EXPECT_EQ(Contents(dir).size(), 2u);
  const std::string whole = Read(archive);

  // The unzip into a folder holding an older unzip.
  const std::string into = dir + "/out/hill-bkup";
  ASSERT_EQ(pf::MakeDir(dir + "/out"), 0);
  ASSERT_EQ(pf::MakeDir(into), 0);
  Put(into + "/old.jpg", "old");
  k = 1;
  for (;; ++k) {
    const bool killed = test_support::KilledAt(k, [&](const std::function<void()>& tick) {
      pz::ZipWatch watch;
      watch.progress = Every10Percent(tick);
      std::string from = archive, target = into;
      (void)pz::ZipUnzip("UNZIP", from, target, watch, true);
    });
    if (!killed) break;
    ASSERT_EQ(Contents(into), (std::map<std::string, std::string>{{"old.jpg", "old"}})) << "stopped at " << k;
  }
  EXPECT_GT(k, 2);
  // The one that got through removed the stages before it; one more is stopped.
  ASSERT_TRUE(test_support::KilledAt(2, [&](const std::function<void()>& tick) {
    pz::ZipWatch watch;
    watch.progress = Every10Percent(tick);
    std::string from = archive, target = into;
    (void)pz::ZipUnzip("UNZIP", from, target, watch, true);
  }));
  EXPECT_EQ(Contents(dir + "/out").size(), 2u);
  std::string from = archive, target = into;
  const pz::ZipOutcome u = pz::ZipUnzip("UNZIP", from, target, {}, true);
  ASSERT_TRUE(u.ok()) << u.reason;
  EXPECT_GE(u.leftovers, 1);
  EXPECT_EQ(Contents(dir + "/out"), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}}));
  EXPECT_EQ(Read(into + "/notes.txt"), big);
  EXPECT_EQ(Read(archive), whole);

  // An unzip killed while its stage is made (its owner recorded in the work
  // folder, then the folder made, known by its identity, its own record
  // written): the next unzip finds it, removes it and counts it.
  test_support::TempFolder work("zip-work");
  pf::SetPrivateFolder(work.path);
  for (const char* point : {"stage made", "stage identified", "stage recorded"}) {
    ASSERT_TRUE(test_support::KilledAtPoint(point, [&] {
      std::string from = archive, target = into;
      (void)pz::ZipUnzip("UNZIP", from, target, {}, true);
    })) << point;
    EXPECT_EQ(Contents(dir + "/out").size(), 2u) << point;
    from = archive;
    target = into;
    const pz::ZipOutcome next = pz::ZipUnzip("UNZIP", from, target, {}, true);
    ASSERT_TRUE(next.ok()) << point << ": " << next.reason;
    EXPECT_EQ(next.leftovers, 1) << point;
    EXPECT_EQ(Contents(dir + "/out"), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << point;
  }
  // Killed inside the swap: the folder it held set aside with nothing
  // under its name yet, then the unzipped files in place beside it. The
  // folder that was there is whole somewhere at each; the next unzip puts
  // it back or lets it go, and ends with the archive's files and the
  // clerk's old.jpg (carried on by every unzip since it was put there).
  const auto previous = Contents(into);
  auto unzipped = previous;
  unzipped.erase("old.jpg");
  for (const char* point : {"folder set aside", "stage in place"}) {
    Put(into + "/old.jpg", "old");
    const auto held = Contents(into);
    ASSERT_TRUE(test_support::KilledAtPoint(point, [&] {
      std::string from = archive, target = into;
      (void)pz::ZipUnzip("UNZIP", from, target, {}, true);
    })) << point;
    auto aside = Contents(pf::ReplacedFolder(into));
    aside.erase(pf::kFolderRecord);
    EXPECT_TRUE(aside == held) << point;
    if (std::string(point) == "stage in place") {
      // The unzipped files in place, still with their stage's record.
      auto placed = Contents(into);
      placed.erase(pf::kFolderRecord);
      EXPECT_TRUE(placed == unzipped) << point;
    } else {
      EXPECT_FALSE(pf::Exists(into)) << point;
    }
    from = archive;
    target = into;
    const pz::ZipOutcome next = pz::ZipUnzip("UNZIP", from, target, {}, true);
    ASSERT_TRUE(next.ok()) << point << ": " << next.reason;
    EXPECT_EQ(Contents(dir + "/out"), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << point;
    EXPECT_TRUE(Contents(into) == previous) << point;
    if (std::string(point) == "folder set aside") EXPECT_EQ(next.leftovers, 1) << "its stage, whole";
  }
  pf::SetPrivateFolder("");
}

// An unzip stopped part-way with the records in the record folder and the
// work folder emptied before the next run (a power cut and its boot): the
// next unzip still finds the stage it left and removes it, unless the clerk
// put a file into it since, which it names and leaves whole.
TEST_F(Zip, AnUnzipStoppedBeforeARestartIsFoundAndTakesOnlyTheArchivesNames) {
  namespace fs = std::filesystem;
  Put(source + "/a.jpg", std::string(3 << 20, 'a'));
  Put(source + "/notes.txt", std::string(3 << 20, 'n'));
  std::string src = source, archive = dir + "/hill-bkup.zip";
  ASSERT_TRUE(pz::ZipUnzip("ZIPFOLDER", src, archive, {}, true).ok());
  const std::string into = dir + "/out/hill-bkup";
  ASSERT_EQ(pf::MakeDir(dir + "/out"), 0);
  test_support::TempFolder work("zip-work"), data("zip-data");
  test_support::PowerCutFolders folders(work.path, data.path + "/.plotward-records");
  ASSERT_EQ(folders.RecordError(), 0);
  auto start = [&] { folders.Restart(); };
  for (const char* clerks : {"", "mine.JPG"}) {
    ASSERT_TRUE(test_support::KilledAt(7, [&](const std::function<void()>& tick) {
      pz::ZipWatch watch;
      watch.progress = Every10Percent(tick);
      std::string from = archive, target = into;
      (void)pz::ZipUnzip("UNZIP", from, target, watch, true);
    })) << clerks;
    std::string stage;
    for (const auto& [n, kind] : Contents(dir + "/out"))
      if (n != "hill-bkup") stage = dir + "/out/" + n;
    ASSERT_FALSE(stage.empty()) << clerks;
    if (*clerks) Put(stage + "/" + clerks, "the clerk's");
    start();
    std::string from = archive, target = into;
    const pz::ZipOutcome next = pz::ZipUnzip("UNZIP", from, target, {}, true);
    ASSERT_TRUE(next.ok()) << clerks << ": " << next.reason;
    EXPECT_EQ(Read(into + "/notes.txt"), std::string(3 << 20, 'n')) << clerks;
    if (*clerks) {
      EXPECT_EQ(next.leftovers, 0);
      EXPECT_EQ(next.kept, std::vector<std::string>{stage});
      EXPECT_EQ(Read(stage + "/" + clerks), "the clerk's");
      fs::remove_all(stage);
    } else {
      EXPECT_EQ(next.leftovers, 1);
      EXPECT_TRUE(next.kept.empty());
    }
    EXPECT_EQ(Contents(dir + "/out"), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << clerks;
  }
  pf::SetPrivateFolder("");
}

// A zip and an unzip cut by a power cut at each of their flushes in turn,
// the work folder emptied at the restart: the archive, and the unzipped
// folder, is the one before or the one after, whole, with the clerk's
// files where they were (one among the unzipped files carried into the
// new folder); the next run completes, removes what the cut run left and
// keeps nothing unnamed. The
// same on a file system that keeps no birth time and whole-second times.
TEST_F(Zip, AZipOrAnUnzipCutByAPowerCutAtEachFlushLeavesOneWholeResult) {
  test_support::TempFolder work("zip-work");
  test_support::PowerCutFolders folders(work.path, dir + "/data/.plotward-records");
  ASSERT_EQ(folders.RecordError(), 0);
  const std::string archive = dir + "/hill-bkup.zip", into = dir + "/out/hill-bkup";
  ASSERT_EQ(pf::MakeDir(dir + "/out"), 0);
  // The archive and the folder as a run leaves them, old and new.
  auto zipNow = [&] {
    std::string src = source, target = archive;
    return pz::ZipUnzip("ZIPFOLDER", src, target, {}, true);
  };
  auto unzipNow = [&] {
    std::string from = archive, target = into;
    return pz::ZipUnzip("UNZIP", from, target, {}, true);
  };
  // The new archive holds the old one's files as they were and one more:
  // an unzip over the folder the old one made takes nothing of anyone's.
  const std::map<std::string, std::string> oldFiles = {{"a.jpg", "A"}, {"notes.txt", "notes"}};
  const std::map<std::string, std::string> newFiles = {{"a.jpg", "A"}, {"notes.txt", "notes"}, {"c.jpg", "C"}};
  auto source_ = [&](const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(source);
    ASSERT_EQ(pf::MakeDir(source), 0);
    for (const auto& [n, b] : files) Put(source + "/" + n, b);
  };
  auto unzipped = [&](const std::string& zip) {  // what an archive holds, unzipped aside
    const std::string look = dir + "/look/hill-bkup";
    std::filesystem::remove_all(dir + "/look");
    EXPECT_EQ(pf::MakeDir(dir + "/look"), 0);
    std::string from = zip, target = look;
    EXPECT_TRUE(pz::ZipUnzip("UNZIP", from, target, {}, true).ok()) << zip;
    return Contents(look);
  };
  // The unzip's cut leaves the archive's folder alone; the zip's is the
  // archive's own.
  const std::vector<std::string> unzipRoots = {dir + "/out", dir + "/hill-bkup", dir + "/data"};
  for (const int run : {0, 1, 2, 3}) {
    const bool unzip = run % 2 == 1, noBirth = run >= 2;
    pf::FakeNoBirthTimes(noBirth);
    const std::string what = std::string(unzip ? "unzip" : "zip") + (noBirth ? ", no birth times" : "");
    auto start = [&] {
      folders.Restart();
      std::filesystem::remove_all(into);
      std::filesystem::remove(archive);
      source_(oldFiles);
      ASSERT_TRUE(zipNow().ok());
      ASSERT_TRUE(unzipNow().ok());
      Put(into + "/my-list.txt", "the clerk's");  // a file of the clerk's among the unzipped ones
      Put(dir + "/my-list.txt", "the clerk's");   // and one beside the archive
      source_(newFiles);
      if (unzip) ASSERT_TRUE(zipNow().ok());
      std::filesystem::remove_all(dir + "/look");
    };
    const int cuts = test_support::CutAtEveryFlush(
        unzip ? unzipRoots : std::vector<std::string>{dir}, start, [&] { (void)(unzip ? unzipNow() : zipNow()); },
        [&](int n) {
          const std::string at = what + ", cut at flush " + std::to_string(n);
          folders.Restart();
          std::map<std::string, std::string> now = unzip ? Contents(into) : unzipped(archive);
          now.erase(".plotward-folder");  // a swap's record, which the next run takes
          // The clerk's file among the unzipped ones: in the folder, old or
          // new (carried), or in the old one set aside on its way there,
          // which the next run carries.
          if (unzip)
            EXPECT_TRUE(now["my-list.txt"] == "the clerk's" ||
                        Read(pf::ReplacedFolder(into) + "/my-list.txt") == "the clerk's")
                << at;
          now.erase("my-list.txt");
          EXPECT_TRUE(now == oldFiles || now == newFiles) << at << ": " << testing::PrintToString(now);
          const pz::ZipOutcome next = unzip ? unzipNow() : zipNow();
          ASSERT_TRUE(next.ok()) << at << ": " << next.reason;
          EXPECT_TRUE(next.kept.empty()) << at << ": " << next.kept.front();
          std::map<std::string, std::string> after = unzip ? Contents(into) : unzipped(archive);
          if (unzip) EXPECT_EQ(after["my-list.txt"], "the clerk's") << at;
          after.erase("my-list.txt");
          EXPECT_EQ(after, newFiles) << at;
          EXPECT_EQ(Contents(dir + "/out"), (std::map<std::string, std::string>{{"hill-bkup", "<dir>"}})) << at;
          std::set<std::string> beside;
          for (const auto& [n, kind] : Contents(dir))
            if (n != "look") beside.insert(n);
          EXPECT_EQ(beside, (std::set<std::string>{"data", "hill-bkup", "hill-bkup.zip", "my-list.txt", "out"})) << at;
          EXPECT_EQ(Read(dir + "/my-list.txt"), "the clerk's") << at;
        });
    EXPECT_GE(cuts, 2) << what;
  }
  pf::FakeNoBirthTimes(false);
}

}  // namespace
