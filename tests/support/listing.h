#pragma once
// A folder's names for a test's checks: ListDir, with a listing that fails
// failing the test instead of reading as an empty folder; and a whole tree's
// entries, to show that a command refused changed nothing in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace test_support {

inline std::vector<std::string> Listed(const std::string& dir, const std::string& pattern = "*",
                                       bool withDirs = false) {
  std::vector<std::string> names;
  const int err = platform::files::ListDir(dir, names, pattern, withDirs);
  EXPECT_EQ(err, 0) << "listing " << dir;
  return names;
}

// Every entry under a folder, at any depth, by its path below the folder:
// a file's bytes, "<dir>" for a folder, "-> TARGET" for a link.
inline std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> m;
  std::error_code ec;
  const std::filesystem::path top(platform::files::SystemPath(folder));
  for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(top).string();
    if (it->is_symlink()) {
      m[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      m[rel] = "<dir>";
    } else {
      std::string bytes;
      (void)platform::files::ReadAll(it->path().string(), bytes);
      m[rel] = bytes;
    }
  }
  return m;
}

}  // namespace test_support
