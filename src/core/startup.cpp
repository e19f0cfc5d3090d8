#include "startup.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/numbers.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"

namespace core {
namespace {

unsigned Rgb(int r, int g, int b) { return unsigned(r) | unsigned(g) << 8 | unsigned(b) << 16; }

bool IsKey(const std::string& upperToken, const char* key) {
  return upperToken.size() >= 4 && upperToken[0] == '/' && upperToken.compare(1, 3, key) == 0;
}

int& LockFd() {
  static int fd = -1;
  return fd;
}

[[noreturn]] void RefuseStart(const std::vector<std::string>& lines) {
  platform::MsgBox(platform::CrLines(lines));
  platform::EndProgram(1, lines.size() > 1 ? lines[1] : "start refused");
}

// "FIL"/"OPT" and the key length: the three letters after the "/".
const char* SwitchKey(const std::string& tok) {
  const std::string up = platform::UpperCase(tok);
  for (const char* k : {"FIL", "OPT"}) {
    // a glued value that holds a "/" is a path such as /opt/cemeteries/x.cmf
    if (IsKey(up, k) && (up.size() == 4 || up.find('/', 4) == std::string::npos)) return k;
  }
  return nullptr;
}

bool EndsList(const std::string& tok) { return tok == "..." || tok == "/..."; }

}  // namespace

CommandLineRequest ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineRequest req;
  std::vector<std::string> pathParts;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& tok = args[i];
    if (EndsList(tok)) break;
    const char* key = SwitchKey(tok);
    if (!key) {
      pathParts.push_back(tok);
      continue;
    }
    std::string value = tok.substr(4);
    if (value.empty() && i + 1 < args.size() && !SwitchKey(args[i + 1]) && !EndsList(args[i + 1]))
      value = args[++i];
    value = platform::Trim(value);
    if (std::string(key) == "FIL") {
      if (!value.empty()) req.databasePath = value;
    } else {
      for (char c : platform::UpperCase(value)) {
        if (c == 'Q') req.quickFind = true;
        if (c == 'S') req.showSelected = true;
        if (c == 'D') req.devMode = true;
      }
    }
  }
  if (req.databasePath.empty() && !pathParts.empty()) {
    // A path split by the shell at its blanks is put back together; anything
    // else after it spoils it, and the open then fails with its message.
    std::string p;
    for (const auto& part : pathParts) p += (p.empty() ? "" : " ") + part;
    req.databasePath = p;
  }
  req.databasePath = platform::files::AbsolutePath(req.databasePath);
  return req;
}

void InitStartupValues() {
  StartUpState& g = StartUpValues();
  g.BackupNewStyle = -1;
  g.EarthCircumference = 24901.0;
  g.FormBackColor = Rgb(120, 247, 170);
  g.ButtonBackColor = Rgb(170, 130, 5);
  g.PlatformName = platform::PlatformName() + " ";
  g.CrLf = "\r\n";
  g.ComputerName = platform::UpperCase(platform::ComputerName().substr(0, 254));
  g.SystemTempDir = platform::SystemTempDir();
  g.ScreenDpiY = platform::ScreenDpiY();
  g.ScreenDpiX = platform::ScreenDpiX();
  g.TwipsPerPoint = platform::TwipsPerPixelY() * g.ScreenDpiY / 72.0;
  g.TwipsPerInchY = platform::TwipsPerPixelY() * g.ScreenDpiY;
  g.TwipsPerInchX = platform::TwipsPerPixelX() * g.ScreenDpiX;
  g.LabelTemplate = kDefaultLabelTemplate;
}

void ProcessCommandLine(const std::vector<std::string>& args) {
  StartUpState& g = StartUpValues();
  g.DevMode = 0;
  g.AutoSaveLimit = 12;
  g.DataBasePath.clear();
  g.ShowSelGraves = "N";
  g.StartingForm = "P";

  const std::string prog = platform::ProgramDir();
  const std::string user = platform::UserDataDir();
  g.HelpFile = prog + "/help";
  g.SampleFile = prog + "/sample.cmf";
  // The program folder may be read-only once installed; everything the
  // program writes lives in the user's data folder.
  g.ProgramTempDir = user + "/temp";
  g.PicsRoot = user + "/PICS";
  g.UpdateRoot = user + "/UPDATE";
  if (g.SystemTempDir.empty()) g.SystemTempDir = platform::SystemTempDir();
  g.WorkDir = g.SystemTempDir + "PLOTWARD-" + platform::UserId();

  const CommandLineRequest req = ParseCommandLine(args);
  g.DataBasePath = req.databasePath;
  if (req.quickFind) g.QuickFindStart = "Q";
  if (req.showSelected) g.ShowSelGraves = "Y";
  if (req.devMode) g.DevMode = -1;

  const std::string why = PrepareWorkDir(g.WorkDir);
  if (!why.empty()) {
    RefuseStart({" ----------- WARNING  -----------------",
                 "The work folder " + g.WorkDir + " cannot be used:", why,
                 "     This copy will be terminated."});
  }
  if (!AcquireWorkDirLock(g.WorkDir) || IsSecondCopyRunning() == 1) {
    RefuseStart({" ----------- WARNING  -----------------",
                 "You have started a second copy of Plotward.",
                 "     This copy will be terminated."});
  }
  // Stamp at once: a second copy started in the next two seconds must see us.
  WriteBusyFile();
}

double BusyStamp(const platform::LocalTime& t) {
  return platform::DateSerial(t) * 86400.0 + platform::SecondsSinceMidnight(t);
}

std::string BusyFilePath() { return StartUpValues().WorkDir + "/" + kBusyFileName; }

int IsSecondCopyRunning() {
  const std::string path = BusyFilePath();
  if (!platform::files::Exists(path)) return 0;
  std::vector<std::string> lines;
  if (platform::files::ReadLines(path, lines) != 0) return 0;
  const double written = lines.empty() ? 0.0 : Val(lines[0]);
  const double now = BusyStamp(platform::GetClock().Now());
  return std::fabs(now - written) < 10 ? 1 : 0;
}

int WriteBusyFile() {
  const double now = BusyStamp(platform::GetClock().Now());
  return platform::files::AtomicReplace(BusyFilePath(), NumberText(now) + "\r\n");
}

void DeleteBusyFile() { platform::files::DeleteFile(BusyFilePath()); }

std::string PrepareWorkDir(const std::string& dir) {
  const std::string sysDir = platform::files::SystemPath(dir);
  if (platform::files::MakePrivateDir(dir) != 0 && errno != EEXIST)
    return platform::files::ErrorText(platform::files::ErrorFromErrno(errno));
  struct stat st {};
  if (::lstat(sysDir.c_str(), &st) != 0)
    return platform::files::ErrorText(platform::files::ErrorFromErrno(errno));
  if (S_ISLNK(st.st_mode)) return "it is a link to another place.";
  if (!S_ISDIR(st.st_mode)) return "it is a file, not a folder.";
  if (st.st_uid != ::getuid()) return "it belongs to another user.";
  if ((st.st_mode & 0777) != 0700) {
    // Others could reach into the folder: shut them out first, then throw
    // away whatever they may have put there (a link to another file that a
    // write would go through, ...).
    if (::chmod(sysDir.c_str(), 0700) != 0)
      return platform::files::ErrorText(platform::files::ErrorFromErrno(errno));
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(sysDir, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    for (size_t i = 0; !ec && i < entries.size(); ++i) std::filesystem::remove_all(entries[i], ec);
    if (ec) return "it was open to other users and cannot be emptied: " + ec.message() + ".";
  }
  return {};
}

bool AcquireWorkDirLock(const std::string& dir) {
  ReleaseWorkDirLock();
  int fd = platform::files::OpenForReading(dir, O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  LockFd() = fd;
  // The folder is this process's own now: nothing in it is written through a link.
  platform::files::SetPrivateFolder(dir);
  // The records that prove what the program set aside must outlive a power
  // cut, whose boot empties the temp folder the work folder is in: they go
  // to the data folder. Where that cannot be had (a data folder that cannot
  // be written, another run using it), they stay in the work folder, as
  // they did before, rather than keep the program from starting.
  (void)platform::files::SetRecordFolder(RecordFolderFor(platform::UserDataDir()));
  return true;
}

std::string RecordFolderFor(const std::string& userDataDir) {
  return userDataDir.empty() ? std::string() : platform::files::JoinPath(userDataDir, kRecordFolderName);
}

void ReleaseWorkDirLock() {
  if (LockFd() >= 0) {
    ::close(LockFd());
    LockFd() = -1;
    (void)platform::files::SetRecordFolder("");
    platform::files::SetPrivateFolder("");
  }
}

}  // namespace core
