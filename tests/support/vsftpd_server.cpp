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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace test_support {
namespace {

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kEnv = "/usr/bin/env";
constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// The server ends by itself after this long, whatever becomes of the test.
constexpr const char* kLifetimeSeconds = "300";

using Settings = std::vector<std::pair<std::string, std::string>>;

// /etc/vsftpd.conf as Debian's vsftpd 3.0.3 ships it, its comments left out.
const Settings kDebianConf = {
    {"listen", "NO"},
    {"listen_ipv6", "YES"},
    {"anonymous_enable", "NO"},
    {"local_enable", "YES"},
    {"dirmessage_enable", "YES"},
    {"use_localtime", "YES"},
    {"xferlog_enable", "YES"},
    {"connect_from_port_20", "YES"},
    {"secure_chroot_dir", "/var/run/vsftpd/empty"},
    {"pam_service_name", "vsftpd"},
    {"rsa_cert_file", "/etc/ssl/certs/ssl-cert-snakeoil.pem"},
    {"rsa_private_key_file", "/etc/ssl/private/ssl-cert-snakeoil.key"},
    {"ssl_enable", "NO"},
};

void Set(Settings& conf, const std::string& key, const std::string& value) {
  for (auto& [k, v] : conf)
    if (k == key) {
      v = value;
      return;
    }
  conf.push_back({key, value});
}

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

std::string Tail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.size() > 300 ? text.substr(text.size() - 300) : text;
}

}  // namespace

VsftpdServer::VsftpdServer(VsftpdConfig config, VsftpdClock clock) : config_(config), clock_(std::move(clock)) {
  if (::access(kVsftpd, X_OK) != 0 || ::access(kTimeout, X_OK) != 0 || ::access(kEnv, X_OK) != 0) {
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
  std::filesystem::create_directories(folder_ + "/empty");
  ::chmod(root_.c_str(), 0755);
  // A port taken between the pick and the start is tried again with another.
  for (int attempt = 0; attempt < 3 && !Running(); ++attempt)
    if (const int port = FreePort(); port != 0) Start(port);
}

VsftpdServer::~VsftpdServer() {
  Stop();
  RemoveFolder(folder_);
}

bool VsftpdServer::Restart(const VsftpdClock& clock) {
  const int port = port_;
  Stop();
  if (folder_.empty() || port == 0) return false;
  clock_ = clock;
  // The port is free again once the killed server's socket is closed; a
  // client of another test may take it meanwhile, which a few tries outlast.
  for (int attempt = 0; attempt < 5 && !Start(port); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return Running();
}

bool VsftpdServer::ClockCanMove() { return ::access(kFakeTime, R_OK) == 0; }

bool VsftpdServer::Start(int port) {
  // Without the library the loader would only warn, and the clock stay.
  if (clock_.offsetSeconds != 0 && !ClockCanMove()) {
    error_ = std::string("no ") + kFakeTime + " (the package faketime) to move the server's clock";
    return false;
  }
  Settings conf;
  if (config_ != VsftpdConfig::Defaults) conf = kDebianConf;
  if (config_ == VsftpdConfig::DebianUtcHiddenIds) {
    Set(conf, "use_localtime", "NO");
    Set(conf, "hide_ids", "YES");
  }
  // What a test needs: standalone on one loopback port, no root, an
  // anonymous login that may write in a folder of its own; no namespaces
  // (a container may not allow them) and no seccomp sandbox (in a container
  // it ends each session at its first command, with or without libfaketime);
  // logs and the empty folder vsftpd wants in the test's folder.
  const Settings test = {
      {"listen", "YES"},
      {"listen_ipv6", "NO"},
      {"listen_address", "127.0.0.1"},
      {"listen_port", std::to_string(port)},
      {"run_as_launching_user", "YES"},
      {"anonymous_enable", "YES"},
      {"local_enable", "NO"},
      {"anon_root", root_},
      {"write_enable", "YES"},
      {"anon_upload_enable", "YES"},
      {"anon_mkdir_write_enable", "YES"},
      {"anon_other_write_enable", "YES"},
      {"anon_umask", "022"},
      {"seccomp_sandbox", "NO"},
      {"isolate", "NO"},
      {"isolate_network", "NO"},
      {"secure_chroot_dir", folder_ + "/empty"},
      {"xferlog_file", folder_ + "/xferlog"},
      {"vsftpd_log_file", folder_ + "/vsftpd.log"},
      {"idle_session_timeout", "60"},
      {"data_connection_timeout", "30"},
  };
  for (const auto& [key, value] : test) Set(conf, key, value);
  const std::string path = folder_ + "/vsftpd.conf";
  {
    std::ofstream out(path, std::ios::trunc);
    for (const auto& [key, value] : conf) out << key << '=' << value << '\n';
  }
  const std::string output = folder_ + "/output";
  // timeout runs on the real clock; only vsftpd gets the moved one.
  std::vector<std::string> args = {kTimeout, "-s", "KILL", kLifetimeSeconds, kEnv, "TZ=" + clock_.tz};
  if (clock_.offsetSeconds != 0) {
    args.push_back(std::string("LD_PRELOAD=") + kFakeTime);
    args.push_back("FAKETIME=" + std::string(clock_.offsetSeconds > 0 ? "+" : "") +
                   std::to_string(clock_.offsetSeconds));
    // The files' times stay their own: only the server's "now" moves.
    args.push_back("NO_FAKE_STAT=1");
  }
  args.push_back(kVsftpd);
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error_ = "vsftpd could not be started";
    return false;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null >= 0) ::dup2(null, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execv(kTimeout, argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  // Up within a few seconds, or given up.
  for (int i = 0; i < 100; ++i) {
    if (Accepts(port)) {
      port_ = port;
      pid_ = pid;
      error_.clear();
      return true;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      error_ = "vsftpd did not start: " + Tail(output);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  error_ = "vsftpd did not answer on 127.0.0.1:" + std::to_string(port);
  return false;
}

void VsftpdServer::Stop() {
  if (pid_ <= 0) return;
  // The whole group: the listener and the session processes it forked.
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // vsftpd is timeout's child and may outlive it by a moment: a server
  // started on the port meanwhile would find it taken, and the old one
  // would answer for it.
  for (int i = 0; i < 100 && Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace test_support
