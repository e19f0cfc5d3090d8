#pragma once
// A tiny scripted FTP server on 127.0.0.1 for hostile cases
// (tests/support/scripted_ftp_server.py): it sends a listing given byte for
// byte, or one that never ends, and records every command line it gets.
// It stops by itself after 20 seconds; the destructor stops it at once by
// its process id.
#include <string>

namespace test_support {

class ScriptedFtpServer {
 public:
  // mode "" sends listing as the reply of every LIST; "endless" a listing
  // without end; "chatty" a PWD reply without end; "mute" its greeting
  // ("220 scripted server ready") and then nothing; "hush" nothing more
  // once a STOR's data has come, not even a greeting; "ungreeting" accepts
  // each connection and never says a word; "hangup" closes each connection
  // at once, without a greeting.
  explicit ScriptedFtpServer(const std::string& listing, const std::string& mode = "");
  ~ScriptedFtpServer();
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  bool Running() const { return port_ > 0; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& Error() const { return error_; }
  // The command lines received so far, as sent (without CR LF).
  std::string Commands() const;
  // Whether a received line begins with prefix ("DELE a:b.htm").
  bool Received(const std::string& prefix) const;

 private:
  std::string folder_, record_, error_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace test_support
