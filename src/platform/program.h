#pragma once
// The orderly end of the program. Rather than stop where it stands,
// EndProgram throws ProgramEnd, which main catches after the message has been
// shown, so tests can assert that a path ends the program.
#include <stdexcept>
#include <string>

namespace platform {

class ProgramEnd : public std::runtime_error {
 public:
  explicit ProgramEnd(int code, const std::string& why = "program end")
      : std::runtime_error(why), exitCode(code) {}
  int exitCode;
};

[[noreturn]] void EndProgram(int exitCode = 0, const std::string& why = "program end");

}  // namespace platform
