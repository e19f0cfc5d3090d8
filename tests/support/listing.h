#pragma once
// A folder's names for a test's checks: ListDir, with a listing that fails
// failing the test instead of reading as an empty folder.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace test_support
