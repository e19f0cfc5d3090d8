#pragma once
// The protocol log of an upload or of the FTP window: a file, made anew at
// each start, and the on-screen copy, held near 5,000 characters.
//
// The file stays open from Start to Close and is written through the C
// library's buffer: a log line is no reason to wait for the disk, and a
// log is read after the upload, not during it.
#include <cstdio>
#include <string>

namespace web {

// Time stamps of the log: "hh:mm:ss" and "hh:mm:ss mm/dd/yyyy" of the
// program's clock.
std::string LogTime();
std::string LogDateTime();

// The message when Start could not make the log file: a link is named as
// one, any other failure by its error.
std::string LogNotWrittenText(const std::string& path, int error, bool isLink);

class FtpLog {
 public:
  FtpLog() = default;
  ~FtpLog() { Close(); }
  FtpLog(const FtpLog&) = delete;
  FtpLog& operator=(const FtpLog&) = delete;

  // Creates the file anew holding one empty line; 0 or a files:: error
  // number (the on-screen log works without the file). A link standing at
  // the path is refused (isLink set), never written through.
  int Start(const std::string& path, bool* isLink = nullptr);
  // The start line: the whole on-screen log becomes it.
  void StartLine(const std::string& line);
  // Appends to the file and to the on-screen log (with CR LF when
  // lineEnd), then trims the on-screen log.
  void Write(const std::string& text, bool lineEnd);
  // A line for the screen alone (state texts with "Log All Protocol").
  void ScreenLine(const std::string& text);
  // Hands what was written to the system (the FTP window's log is read
  // while the window is open).
  void Flush();
  void Close();

  const std::string& Screen() const { return screen_; }
  const std::string& Path() const { return path_; }

 private:
  void Trim();
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string screen_;
};

}  // namespace web
