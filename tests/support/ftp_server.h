#pragma once
// A real FTP server on 127.0.0.1 for the upload tests: pyftpdlib
// (Debian's python3-pyftpdlib) run from tests/support/ftp_server.py on a
// free port, serving a folder of its own, stopped by its process id.
// Faults are chosen by the name of the file sent (see the script).
#include <string>
#include <vector>

namespace test_support {

class FtpServer {
 public:
  // Starts the server over a new temporary folder; Running() tells whether
  // it came up (a test skips without it). foldCase: its names ignore case
  // (see the script).
  FtpServer(std::string user = "keeper", std::string password = "s3cret-pass", bool foldCase = false);
  // A server whose listings take the shapes the flags ask ("mlsd-nosize",
  // "list-only", "list-bare", "list-blocks", "hide-dots", "no-size-cmd",
  // "no-dot-writes";
  // see the script), with the default login.
  explicit FtpServer(const std::vector<std::string>& flags);
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& Root() const { return root_; }  // the login folder on disk
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  const std::string& Error() const { return error_; }

 private:
  void Start(const std::vector<std::string>& flags);
  std::string user_, password_, root_, error_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace test_support
