#pragma once
// The program's folders across a power cut: the work folder lives under the
// system's temp folder, which the boot after a crash empties, and the record
// folder in the data folder, which the boot keeps. A test kills a run at a
// point, calls Restart() and runs again, so that nothing the next start
// needs may have lived in the work folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "support/temp_folder.h"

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

// A run cut off by a power cut (platform::files::PowerCutPlan) in a child
// process, as KilledAt ends one: the disk under roots is left as the cut
// leaves it, everything not flushed dropped. The cut comes at the nth
// flush, or (nth 0) where the making of an aside or a stage reaches the
// named point, or with atEnd once the run has returned (what it left
// unflushed is dropped as well). True when the cut came; false when the
// run ended first (a run that ended otherwise, or a child or mode that
// could not be made, is a failure of the test).
inline bool CutPowerAt(int nth, const std::string& point, const std::vector<std::string>& roots,
                       const std::function<void()>& run, bool atEnd = false) {
  TempFolder holding("held");
  if (holding.path.empty()) return false;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    platform::files::PowerCutPlan plan{roots, holding.path, nth, [] { ::_exit(99); }};
    if (platform::files::StartPowerCutMode(plan) != 0) ::_exit(98);
    if (!point.empty()) {
      platform::files::SetKillPointObserver([&](const char* where) {
        if (point != where) return;
        (void)platform::files::CutPower();
        ::_exit(99);
      });
    }
    try {
      run();
    } catch (...) {
      ::_exit(97);  // never back into the test program's own run
    }
    if (atEnd) {
      (void)platform::files::CutPower();
      ::_exit(99);
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "the run's process was lost";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 99) return true;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "the run cut at flush " << nth << (point.empty() ? "" : " or at " + point)
                  << " ended otherwise (status " << status << ")";
  return false;
}
inline bool CutPowerAtFlush(int nth, const std::vector<std::string>& roots, const std::function<void()>& run) {
  return CutPowerAt(nth, "", roots, run);
}

// A road cut at each of its flushes in turn, N = 1, 2, ... until it runs to
// its end without reaching the Nth, and then once more just after it
// returned (what it claims done must be on disk): start() makes its
// starting state anew before each run, run() is the road, restart(n) the
// next start's checks after the cut at the nth flush (n one past the last
// flush for the cut after the end). The number of flushes cut at (0 when
// the road flushes nothing); at most limit, a road that flushes more than
// that is cut no further.
inline int CutAtEveryFlush(const std::vector<std::string>& roots, const std::function<void()>& start,
                           const std::function<void()>& run, const std::function<void(int)>& restart,
                           int limit = 200) {
  int n = 1;
  for (; n <= limit; ++n) {
    start();
    if (!CutPowerAtFlush(n, roots, run)) break;
    restart(n);
  }
  start();
  if (CutPowerAt(0, "", roots, run, true)) restart(n);
  return n - 1;
}

}  // namespace test_support
