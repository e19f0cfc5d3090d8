#pragma once
// The program's folders across a power cut: the work folder lives under the
// system's temp folder, which the boot after a crash empties, and the record
// folder in the data folder, which the boot keeps. A test kills a run at a
// point, calls Restart() and runs again, so that nothing the next start
// needs may have lived in the work folder.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace test_support {

class PowerCutFolders {
 public:
  // Sets the work folder (made anew, empty) and, when given, the record
  // folder; both are unset when this goes.
  PowerCutFolders(std::string work, std::string records) : work_(std::move(work)), records_(std::move(records)) {
    Restart();
    if (!records_.empty()) recordError_ = platform::files::SetRecordFolder(records_);
  }
  ~PowerCutFolders() {
    if (!records_.empty()) (void)platform::files::SetRecordFolder("");
    platform::files::SetPrivateFolder("");
  }
  PowerCutFolders(const PowerCutFolders&) = delete;
  PowerCutFolders& operator=(const PowerCutFolders&) = delete;

  // The start after the boot: the work folder and every record in it gone,
  // and made anew by the program.
  void Restart() {
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
    std::filesystem::create_directories(work_, ec);
    platform::files::SetPrivateFolder(work_);
  }
  const std::string& Work() const { return work_; }
  // 0, or the error the record folder could not be set with.
  int RecordError() const { return recordError_; }

 private:
  std::string work_, records_;
  int recordError_ = 0;
};

}  // namespace test_support
