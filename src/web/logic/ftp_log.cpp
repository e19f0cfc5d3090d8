#include "web/logic/ftp_log.h"

#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/files.h"

namespace web {
namespace {
constexpr size_t kTrimAt = 5000;
constexpr size_t kKeepAtMost = 9999;

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
}  // namespace

std::string LogTime() {
  platform::LocalTime t = platform::GetClock().Now();
  return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second);
}

std::string LogDateTime() {
  platform::LocalTime t = platform::GetClock().Now();
  std::string year = std::to_string(t.year);
  while (year.size() < 4) year = "0" + year;
  return LogTime() + " " + Two(t.month) + "/" + Two(t.day) + "/" + year;
}

std::string LogNotWrittenText(const std::string& path, int error, bool isLink) {
  const std::string why = isLink ? " is a link: nothing was written through it."
                                 : " could not be written: " + platform::files::ErrorText(error) + ".";
  return "The log file " + path + why + "\r\nThe log is shown on the screen only.";
}

int FtpLog::Start(const std::string& path, bool* isLink) {
  Close();
  path_ = path;
  // Never through a link standing in the work folder: whatever it names
  // stays as it is, and the log goes to the screen alone.
  int err = 0;
  const int fd = platform::files::CreateExactFile(path, err, isLink);
  if (fd < 0) return err;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    err = platform::files::ErrorFromErrno(errno);
    ::close(fd);
    return err;
  }
  std::fputs("\r\n", file_);
  return 0;
}

void FtpLog::StartLine(const std::string& line) {
  screen_ = line + "\r\n";
  if (file_) std::fputs((line + "\r\n").c_str(), file_);
}

void FtpLog::Write(const std::string& text, bool lineEnd) {
  std::string t = lineEnd ? text + "\r\n" : text;
  if (file_) std::fwrite(t.data(), 1, t.size(), file_);
  screen_ += t;
  Trim();
}

void FtpLog::ScreenLine(const std::string& text) {
  screen_ += text + "\r\n";
  Trim();
}

void FtpLog::Flush() {
  if (file_) std::fflush(file_);
}

void FtpLog::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void FtpLog::Trim() {
  // One line goes per write once the log has grown to 5,000 characters, and
  // never more than 9,999 characters stay after it.
  if (screen_.size() < kTrimAt) return;
  size_t end = screen_.find("\r\n");
  if (end == std::string::npos) return;
  screen_.erase(0, end + 2);
  if (screen_.size() > kKeepAtMost) screen_.erase(0, screen_.size() - kKeepAtMost);
}

}  // namespace web
