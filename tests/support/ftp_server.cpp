#include "support/ftp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace test_support {

FtpServer::FtpServer(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {
  root_ = MakeTempFolder("ftp");
  const std::string script = testsupport::TestDataDir() + "/../support/ftp_server.py";
  // The system's Python: one earlier in PATH may lack pyftpdlib.
  const char* python = "/usr/bin/python3";
  if (root_.empty() || ::access(python, X_OK) != 0) {
    error_ = "no /usr/bin/python3";
    return;
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::execl(python, python, script.c_str(), root_.c_str(), user_.c_str(), password_.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return;
  }
  pid_ = pid;
  // The first line is the port; a server that does not come up within a
  // few seconds (pyftpdlib missing) leaves the port 0.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
    char buf[64];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) error_ = "the FTP server did not start (python3-pyftpdlib missing?)";
}

FtpServer::~FtpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RemoveFolder(root_);
}

}  // namespace test_support
