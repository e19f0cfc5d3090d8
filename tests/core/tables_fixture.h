#pragma once
// A work folder of table files for the table tests: written in code, read
// back as bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace tables_test {

class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    dir = test_support::MakeTempFolder("tables");
    ASSERT_FALSE(dir.empty());
    core::StartUpValues().WorkDir = dir;
  }
  void TearDown() override {
    test_support::RemoveFolder(dir);
    core::ResetAllState();
  }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(P(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::string s;
    (void)platform::files::ReadAll(P(name), s);
    return s;
  }
  // Writes <table>.txt and <table>.att: one column per title (row 5 only,
  // type "T", width 10), records joined by "," with CR LF.
  void PutTable(const std::string& table, const std::vector<std::string>& titles,
                const std::vector<std::vector<std::string>>& rows) const {
    std::string att;
    for (size_t i = 0; i < titles.size(); ++i)
      att += std::to_string(i + 1) + ",//" + titles[i] + ",T, 10 \r\n";
    std::string txt;
    for (const auto& r : rows) {
      for (size_t i = 0; i < r.size(); ++i) txt += (i ? "," : "") + r[i];
      txt += "\r\n";
    }
    Put(table + ".att", att);
    Put(table + ".txt", txt);
  }
  std::string dir;
};

}  // namespace tables_test
