/*
 * Forks a child that runs the system Python with the script, with the child's standard output on a
 * pipe and its standard error sent to /dev/null, then reads the child's first output line as the
 * port. StopServer kills the child with SIGKILL and reaps it.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

ServerProcess StartPythonServer(const std::string& script, const std::vector<std::string>& args) {
  ServerProcess server;
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) return server;
  std::vector<const char*> argv{python, script.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the Python process, apart from the copy dup2 makes onto
  // descriptor 1, so the parent's read sees end-of-file once the child closes its output.
  if (::pipe2(out, O_CLOEXEC) != 0) return server;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::execv(python, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return server;
  }
  server.pid = pid;
  // The first line is the port; a server that does not come up within a
  // few seconds (a module missing) leaves the port 0.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // Reading stops at a newline, at end-of-file, or after 5 seconds with nothing to read; atoi then
  // takes the leading digits, and gives 0 when there are none.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
    char buf[64];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  server.port = std::atoi(line.c_str());
  return server;
}

void StopServer(ServerProcess& server) {
  if (server.pid > 0) {
    ::kill(server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
  }
  // Resetting pid makes a second call do nothing.
  server.pid = -1;
}

}  // namespace test_support
