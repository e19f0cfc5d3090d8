#include "support/vsftpd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace test_support {
namespace {

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kTimeout = "/usr/bin/timeout";
// The server ends by itself after this long, whatever becomes of the test.
constexpr const char* kLifetimeSeconds = "300";

// A loopback port nothing listens on now (the kernel's pick).
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Whether something accepts connections on the port.
bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return up;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  // The whole group: the listener and the session processes it forked.
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

VsftpdServer::VsftpdServer() {
  if (::access(kVsftpd, X_OK) != 0 || ::access(kTimeout, X_OK) != 0) {
    error_ = "no /usr/sbin/vsftpd (the package vsftpd)";
    return;
  }
  folder_ = MakeTempFolder("vsftpd");
  if (folder_.empty()) {
    error_ = "no folder for vsftpd";
    return;
  }
  root_ = folder_ + "/root";
  std::filesystem::create_directories(root_);
  ::chmod(root_.c_str(), 0755);
  const std::string conf = folder_ + "/vsftpd.conf";
  // A port taken between the pick and the start is tried again with another.
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    const int port = FreePort();
    if (port == 0) continue;
    {
      std::ofstream out(conf, std::ios::trunc);
      out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
          << "\nrun_as_launching_user=YES\n"
             "anonymous_enable=YES\nlocal_enable=NO\nanon_root="
          << root_
          << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
             "anon_other_write_enable=YES\nanon_umask=022\n"
             // No sandbox or namespaces: a container may not allow them.
             "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
             "idle_session_timeout=60\ndata_connection_timeout=30\n";
    }
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execl(kTimeout, kTimeout, "-s", "KILL", kLifetimeSeconds, kVsftpd, conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    // Up within a few seconds, or given up.
    for (int i = 0; i < 100; ++i) {
      if (Accepts(port)) {
        port_ = port;
        pid_ = pid;
        break;
      }
      if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (port_ == 0) Stop(pid);
  }
  if (port_ == 0) error_ = "vsftpd did not start";
}

VsftpdServer::~VsftpdServer() {
  Stop(pid_);
  RemoveFolder(folder_);
}

}  // namespace test_support
