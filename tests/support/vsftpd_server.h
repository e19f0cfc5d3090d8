#pragma once
// The real vsftpd (Debian's package `vsftpd`) on 127.0.0.1 for the upload
// tests. It runs as the user who runs the tests (run_as_launching_user=YES),
// so its login is the anonymous one, with writes allowed in a folder of its
// own. The test writes its configuration into that folder, starts it on a
// free loopback port in a process group of its own, under a time limit
// after which it ends by itself, and stops it by its process id.
//
// Its clock can be moved (libfaketime, Debian's package `faketime`) and its
// time zone chosen. vsftpd reads the zone's offset once, when it starts, and
// lists every file's time with it; whether a time is shown as "Dec 17 20:30"
// or "Dec 17  2026" it decides against its own clock (the year form for a
// file over about six months old, or newer than its clock). The times it
// lists are the files' real ones: the clock moves only the server's "now".
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace test_support {

enum class VsftpdConfig {
  // vsftpd's own defaults as far as listings go: LIST leaves out names that
  // begin with "." (force_dot_files=NO), times in UTC, no MLSD or MLST.
  Defaults,
  // /etc/vsftpd.conf as Debian ships it: the same, with times in the
  // server's local time (use_localtime=YES).
  Debian,
  // Debian's, changed as a hosting provider may: times in UTC
  // (use_localtime=NO), and owner and group shown as "ftp" (hide_ids=YES).
  DebianUtcHiddenIds,
};

struct VsftpdClock {
  // How far the server's clock is from the real one, in seconds (0: the
  // real clock, without libfaketime).
  std::int64_t offsetSeconds = 0;
  // Its TZ: a zone name or a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3").
  std::string tz = "UTC0";
};

class VsftpdServer {
 public:
  explicit VsftpdServer(VsftpdConfig config = VsftpdConfig::Defaults, VsftpdClock clock = {});
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  // Stops the server and starts it again over the same folder, on the same
  // port (an upload's record names its place by host and port), with
  // another clock: as a server restarted after its clock changed. False,
  // with Error(), when it did not come up again.
  bool Restart(const VsftpdClock& clock);

  // Whether a server's clock can be moved here (libfaketime is installed);
  // a test that moves it skips without.
  static bool ClockCanMove();

  // Whether it came up; Error() says why not (a test skips without it).
  bool Running() const { return pid_ > 0; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& Root() const { return root_; }  // the login folder on disk
  std::string User() const { return "anonymous"; }
  std::string Password() const { return "keeper@example.org"; }
  const std::string& Error() const { return error_; }

 private:
  bool Start(int port);
  void Stop();

  VsftpdConfig config_;
  VsftpdClock clock_;
  std::string folder_, root_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace test_support
