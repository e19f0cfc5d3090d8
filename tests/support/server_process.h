#pragma once
// A test server run as a child process of the system's Python: it writes the
// port it listens on as its first line, and is stopped by its process id.
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

struct ServerProcess {
  pid_t pid = -1;
  int port = 0;  // 0: the server did not say its port within a few seconds
};

// Runs /usr/bin/python3 with the script and its arguments, standard error
// to /dev/null, and reads the port from its first line. A Python earlier in
// PATH may lack what the scripts import, so it is always the system's.
ServerProcess StartPythonServer(const std::string& script, const std::vector<std::string>& args);
// Kills the server and waits for it; nothing when it never started.
void StopServer(ServerProcess& server);

}  // namespace test_support
