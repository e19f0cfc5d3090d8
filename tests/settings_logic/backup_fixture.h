#pragma once
// A database file with its picture folder in a folder of the test's own,
// and a folder to back up into.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "support/listing.h"

namespace backup_test {

namespace pf = platform::files;

inline std::string Read(const std::string& path) {
  std::string bytes;
  (void)pf::ReadAll(path, bytes);
  return bytes;
}

inline void Write(const std::string& path, const std::string& bytes) {
  ASSERT_EQ(pf::AtomicReplace(path, bytes), 0) << path;
}

inline std::int64_t ModTime(const std::string& path) {
  struct stat st;
  if (::stat(pf::SystemPath(path).c_str(), &st) != 0) return -1;
  return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Every entry of a folder, hidden ones too, with its bytes ("<dir>" for a
// folder).
inline std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> m;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pf::SystemPath(folder), ec)) {
    const std::string name = *pf::FromSystemPath(e.path().filename().string());
    m[name] = e.is_directory() ? std::string("<dir>") : Read(pf::JoinPath(folder, name));
  }
  return m;
}

using test_support::Tree;

class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    pf::ClearFailures();
    std::string tmpl = "/tmp/plotward-backup-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    for (const char* d : {"db", "PICS", "PICS/hill", "drive", "work", "work/PLOTWARD"})
      ASSERT_EQ(pf::MakeDir(pf::JoinPath(root, d)), 0);
    database = root + "/db/hill.cmf";
    MakePack(database, "grave rows of the hill\r\n");
    picDir = root + "/PICS/hill";
    core::StartUpValues().DataBasePath = database;
    core::StartUpValues().PicsRoot = root + "/PICS";
    core::StartUpValues().WorkDir = root + "/work/PLOTWARD";
    core::Options().PicDir = picDir;
    core::DatabaseFile().DataBaseName = "hill";
  }
  void TearDown() override {
    pf::SetPrivateFolder("");
    pf::ClearFailures();
    ::chmod((root + "/drive").c_str(), 0755);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::string Work() const { return root + "/work/PLOTWARD"; }
  // The program's work folder as it runs: where the platform keeps the
  // records of what it makes in it.
  void StartWithWorkFolder() { pf::SetPrivateFolder(Work()); }
  // The start after a power cut: the boot emptied the system's temp folder,
  // and the work folder in it with every record there; the program makes
  // its work folder anew. Nothing the next open needs may have lived there.
  void Restart() {
    std::filesystem::remove_all(Work());
    ASSERT_EQ(pf::MakeDir(Work()), 0);
    pf::SetPrivateFolder(Work());
  }

  // A database file whose grave table holds this text, beside the other
  // tables a load reads (left out: the table named by without).
  void MakePack(const std::string& target, const std::string& text, const std::string& without = "") {
    const std::string work = root + "/pack-" + std::to_string(packs++);
    ASSERT_EQ(pf::MakeDir(work), 0);
    std::vector<core::PackEntry> entries;
    for (const char* t : {"grv", "map", "config", "struc", "owners", "lotcom", "log"}) {
      const std::string name = std::string(t) + ".txt";
      if (name == without) continue;
      Write(work + "/" + name, name == "grv.txt" ? text : t + std::string(" rows\r\n"));
      entries.push_back({name, true, ""});
    }
    const core::PackResult r = core::BuildPack(work, entries, target, "hill");
    ASSERT_TRUE(r.ok()) << r.reason;
  }

  // A picture with a time of its own, so a copy that takes the present
  // time shows.
  void Picture(const std::string& name, const std::string& bytes, std::int64_t seconds = 1500000000) {
    const std::string path = pf::JoinPath(picDir, name);
    Write(path, bytes);
    const struct timespec times[2] = {{seconds, 0}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pf::SystemPath(path).c_str(), times, 0), 0);
  }

  std::string root, database, picDir;
  int packs = 0;
};

}  // namespace backup_test
