#pragma once
// The start-up values, the command line, the work folder and the guard that
// keeps a second copy of the program from using the same work folder.
#include <string>
#include <vector>

#include "platform/clock.h"

namespace core {

inline constexpr const char* kBusyFileName = "BusyBusyBusy";
inline constexpr const char* kDefaultLabelTemplate = "A<Ffir> <Flas>\\<Fstr>\\<Fcit> <Fsta>  <Fzip>";

// What the command line asks for. Tokens are read one by one: "/" + a known
// three-letter key (any case) takes the next token as its value, or the value
// glued to it when that holds no "/" ("/OPTQS"); "..." or "/..." ends the
// list; any other token is the database path, case kept, made absolute
// against the working folder (platform::files::AbsolutePath).
struct CommandLineRequest {
  std::string databasePath;  // empty: ask with the open dialog
  bool quickFind = false;    // OPT letter Q
  bool showSelected = false; // OPT letter S
  bool devMode = false;      // OPT letter D
};
CommandLineRequest ParseCommandLine(const std::vector<std::string>& args);

// Steps of the start-up that set plain values: colour scheme, machine facts,
// screen measures (the dpi are read from the display).
void InitStartupValues();

// Defaults, folders, command line, work folder and second-copy guard. Ends
// the program (platform::ProgramEnd) after its message when the work folder
// cannot be used or another copy is running; on success the busy file holds
// a fresh stamp and this process holds the work folder's lock.
void ProcessCommandLine(const std::vector<std::string>& args);

// The busy stamp: the date serial x 86400 plus the seconds since midnight,
// so it grows by two units a second.
double BusyStamp(const platform::LocalTime& t);
std::string BusyFilePath();
// 1 when the busy file holds a stamp less than 10 units from now, else 0.
int IsSecondCopyRunning();
// Writes the current stamp as the busy file's only line. 0 or an error number.
int WriteBusyFile();
void DeleteBusyFile();

// Creates the work folder (mode 0700) and checks it is a real folder of ours;
// one found open to others is closed to them and emptied. Returns "" when
// usable, else the reason.
std::string PrepareWorkDir(const std::string& dir);
// Takes an exclusive lock on the work folder for the life of the process
// (or until ReleaseWorkDirLock). False when another live process holds it.
// While held, files in the folder are never written through a link
// (platform::files::SetPrivateFolder).
// The record folder (platform::files::SetRecordFolder) is set with it, in
// the user's data folder, where a restart after a power cut still finds
// what the records prove; where it cannot be had, the records stay in the
// work folder.
bool AcquireWorkDirLock(const std::string& dir);
// The hidden folder of the program's records in a data folder.
inline constexpr const char* kRecordFolderName = ".plotward-records";
std::string RecordFolderFor(const std::string& userDataDir);
void ReleaseWorkDirLock();

}  // namespace core
