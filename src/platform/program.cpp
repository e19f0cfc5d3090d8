/*
 * Ends the program by throwing ProgramEnd with the exit code and reason.
 */
#include "program.h"

namespace platform {
void EndProgram(int exitCode, const std::string& why) { throw ProgramEnd(exitCode, why); }
}  // namespace platform
