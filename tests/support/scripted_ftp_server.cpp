/*
 * Starts the scripted FTP server script under the system Python, with a file holding the listing
 * and a file where the script records commands, both in a fresh temporary folder. The process id
 * and port are kept for the destructor, which kills the server and removes the folder. Commands
 * and Received read that record file afresh on each call.
 */
#include "support/scripted_ftp_server.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/server_process.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace test_support {

ScriptedFtpServer::ScriptedFtpServer(const std::string& listing, const std::string& mode) {
  folder_ = MakeTempFolder("ftpscript");
  const std::string script = testsupport::TestDataDir() + "/../support/scripted_ftp_server.py";
  const char* python = "/usr/bin/python3";
  // Without a folder or an executable Python, port_ stays 0, so Running() is false and Error()
  // gives a reason.
  if (folder_.empty() || ::access(python, X_OK) != 0) {
    error_ = "no /usr/bin/python3";
    return;
  }
  const std::string listingFile = folder_ + "/listing";
  record_ = folder_ + "/commands";
  std::ofstream(listingFile, std::ios::binary) << listing;
  // The record file is created empty before the server starts.
  std::ofstream(record_, std::ios::binary).flush();
  const ServerProcess server =
      StartPythonServer(script, {mode.empty() ? std::string("plain") : mode, listingFile, record_});
  pid_ = server.pid;
  port_ = server.port;
  if (port_ <= 0) error_ = "the scripted FTP server did not start";
}

ScriptedFtpServer::~ScriptedFtpServer() {
  ServerProcess server{pid_, port_};
  StopServer(server);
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
