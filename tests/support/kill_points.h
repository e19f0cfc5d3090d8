#pragma once
// A run ended at a chosen point as a kill would end it: in a child process
// that leaves at once (no destructor, no clean-up) at the nth call of the
// tick it is given, while the parent looks at what it left.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/files.h"

namespace test_support {

// True when the run was ended at the nth tick; false when it reached its
// end first (or the child could not be made).
inline bool KilledAt(int nth, const std::function<void(const std::function<void()>& tick)>& run) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int calls = 0;
    run([&] {
      if (++calls == nth) ::_exit(99);
    });
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 99;
}

// The same, ended the first time the making of an aside or a stage reaches
// the named point (platform::files::SetKillPointObserver).
inline bool KilledAtPoint(const std::string& point, const std::function<void()>& run) {
  return KilledAt(1, [&](const std::function<void()>& tick) {
    platform::files::SetKillPointObserver([&](const char* where) {
      if (point == where) tick();
    });
    run();
  });
}

}  // namespace test_support
