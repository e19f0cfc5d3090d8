#pragma once
// A folder of its own under /tmp for a test's files.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// Makes /tmp/plotward-<tag>-XXXXXX; "" when it cannot be made.
inline std::string MakeTempFolder(const std::string& tag) {
  std::string tmpl = "/tmp/plotward-" + tag + "-XXXXXX";
  return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Removes a test's folder with everything in it; a folder already gone is
// no error.
inline void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// A file's whole bytes; "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a file whole, making the folders it stands in.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The plain files under a folder, relative to it, sorted; none where it
// is not there.
inline std::vector<std::string> FilesUnder(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A test's own folder, removed with everything in it when the test ends,
// also when an assertion ends it early.
struct TempFolder {
  explicit TempFolder(const std::string& tag) : path(MakeTempFolder(tag)) {}
  ~TempFolder() { RemoveFolder(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string path;
};

}  // namespace test_support
