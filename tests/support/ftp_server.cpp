/*
 * Runs a pyftpdlib script as a child process for the tests. Both constructors store the login and
 * call Start, which makes a temporary root folder, launches the script on it and keeps the process
 * id and port it reports. Error_ explains a failed start, and the destructor stops the process and
 * removes the folder.
 */
#include "support/ftp_server.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/server_process.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace test_support {

FtpServer::FtpServer(std::string user, std::string password, bool foldCase)
    : user_(std::move(user)), password_(std::move(password)) {
  // foldCase becomes the single flag "fold"; false passes no flags.
  Start(foldCase ? std::vector<std::string>{"fold"} : std::vector<std::string>{});
}

FtpServer::FtpServer(const std::vector<std::string>& flags) : user_("keeper"), password_("s3cret-pass") {
  Start(flags);
}

void FtpServer::Start(const std::vector<std::string>& flags) {
  root_ = MakeTempFolder("ftp");
  const std::string script = testsupport::TestDataDir() + "/../support/ftp_server.py";
  // The system's Python: one earlier in PATH may lack pyftpdlib.
  const char* python = "/usr/bin/python3";
  // On this return pid_ stays -1 and port_ 0, so Running() is false.
  if (root_.empty() || ::access(python, X_OK) != 0) {
    error_ = "no /usr/bin/python3";
    return;
  }
  // The script receives root, user and password in that order, then the flags.
  std::vector<std::string> args{root_, user_, password_};
  args.insert(args.end(), flags.begin(), flags.end());
  const ServerProcess server = StartPythonServer(script, args);
  pid_ = server.pid;
  port_ = server.port;
  if (port_ <= 0) error_ = "the FTP server did not start (python3-pyftpdlib missing?)";
}

FtpServer::~FtpServer() {
  ServerProcess server{pid_, port_};
  StopServer(server);
  RemoveFolder(root_);
}

}  // namespace test_support
