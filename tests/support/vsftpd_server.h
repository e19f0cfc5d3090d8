#pragma once
// The real vsftpd (Debian's package `vsftpd`) on 127.0.0.1 for the upload
// tests, in its default set-up as far as listings go: LIST leaves out names
// that begin with "." (force_dot_files=NO), and there is no MLSD or MLST.
// It runs as the user who runs the tests (run_as_launching_user=YES), so
// its login is the anonymous one, with writes allowed in a folder of its
// own. The test writes its configuration into that folder, starts it on a
// free loopback port in a process group of its own, under a time limit
// after which it ends by itself, and stops it by its process id.
#include <sys/types.h>

#include <string>

namespace test_support {

class VsftpdServer {
 public:
  VsftpdServer();
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  // Whether it came up; Error() says why not (a test skips without it).
  bool Running() const { return port_ > 0; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& Root() const { return root_; }  // the login folder on disk
  std::string User() const { return "anonymous"; }
  std::string Password() const { return "keeper@example.org"; }
  const std::string& Error() const { return error_; }

 private:
  std::string folder_, root_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace test_support
