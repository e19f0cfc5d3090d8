#include "support/scripted_ftp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace test_support {

ScriptedFtpServer::ScriptedFtpServer(const std::string& listing, const std::string& mode) {
  folder_ = MakeTempFolder("ftpscript");
  const std::string script = testsupport::TestDataDir() + "/../support/scripted_ftp_server.py";
  const char* python = "/usr/bin/python3";
  if (folder_.empty() || ::access(python, X_OK) != 0) {
    error_ = "no /usr/bin/python3";
    return;
  }
  const std::string listingFile = folder_ + "/listing";
  record_ = folder_ + "/commands";
  std::ofstream(listingFile, std::ios::binary) << listing;
  std::ofstream(record_, std::ios::binary).flush();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    const std::string m = mode.empty() ? "plain" : mode;
    ::execl(python, python, script.c_str(), m.c_str(), listingFile.c_str(), record_.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return;
  }
  pid_ = pid;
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
  if (port_ <= 0) error_ = "the scripted FTP server did not start";
}

ScriptedFtpServer::~ScriptedFtpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  RemoveFolder(folder_);
}

std::string ScriptedFtpServer::Commands() const {
  std::ifstream in(record_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScriptedFtpServer::Received(const std::string& prefix) const {
  std::istringstream lines(Commands());
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace test_support
