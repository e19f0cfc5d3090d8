#include "core/filehelpers.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "core/filehelpers_state.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/scripted_prompts.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

namespace {

// One open text file. Readers hold the whole file (the tables are read in
// one go); writers collect their lines and write them when closed.
struct OpenFile {
  char mode = 'I';
  std::string path;
  std::vector<std::string> lines;
  size_t next = 0;
};

std::map<int, OpenFile>& Table() {
  static std::map<int, OpenFile> t;
  return t;
}

constexpr int kBadModeNumber = -9999;
// What a file dialog reports when it cannot show itself.
constexpr int kDialogFailure = -32768;

std::string ShowOpenDialog(const std::string& title, const std::string& filter, const std::string& startDir) {
  platform::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.initialDir = startDir;
  int err = 0;
  try {
    std::optional<std::string> answer = platform::Prompts().OpenFile(r);
    if (!answer) return "$$CANCEL";
    // A blank answer stays blank: the callers take it as no choice.
    if (platform::Trim(*answer).empty()) return *answer;
    return pf::AbsolutePath(*answer);
  } catch (const platform::ProgramEnd&) {
    throw;
  } catch (const platform::UnexpectedPrompt&) {
    throw;  // a scripted run's own failure, not the dialog's
  } catch (const std::exception&) {
    err = kDialogFailure;
  }
  platform::MsgBox("!!! OPEN FILE ERROR: " + std::to_string(err) + " !!!");
  platform::EndProgram(1, "open file dialog failed");
}

}  // namespace

bool KeepableTimes(const struct stat& st, const struct timespec& began) {
  auto before = [&](const struct timespec& t) {
    return t.tv_sec < began.tv_sec || (t.tv_sec == began.tv_sec && t.tv_nsec < began.tv_nsec);
  };
  const bool fine = st.st_mtim.tv_nsec % 1000000 != 0 && st.st_ctim.tv_nsec % 1000000 != 0;
  if (fine) return before(st.st_mtim) && before(st.st_ctim);
  return began.tv_sec - st.st_mtim.tv_sec >= 2 && began.tv_sec - st.st_ctim.tv_sec >= 2;
}

FileState FileState::Of(const struct stat& st) {
  return {std::uint64_t(st.st_dev),       std::uint64_t(st.st_ino),        std::int64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec), std::int64_t(st.st_ctim.tv_sec),
          std::int64_t(st.st_ctim.tv_nsec)};
}

std::string GetFilePath(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? "C:" : path.substr(0, p);
}

std::string GetFileBaseName(const std::string& path) {
  const std::string name = pf::FileName(path);
  // The base name names the database's picture, update and log files: a name
  // without an extension is its own base, so two such databases never share
  // them. Only a name with nothing before its extension has no base.
  const size_t q = name.rfind('.');
  const std::string base = q == std::string::npos ? name : name.substr(0, q);
  return base.empty() ? "Unknown" : base;
}

void ClearFileAttr(const std::string& path) { pf::ClearAttributes(path); }

int CopyOrMoveFile(const std::string& source, const std::string& target, const std::string& mode) {
  if (pf::CopyFile(source, target) != pf::kOk) return 0;
  // The copied file itself, never a pattern, and never when source and
  // target are one file: that would delete the only copy.
  if (mode == "DELETE" && !pf::SameEntry(pf::Resolve(source), pf::Resolve(target)))
    pf::DeleteFile(source);
  return 1;
}

int TryCopyFile(const std::string& source, const std::string& target) {
  return pf::CopyFile(source, target) == pf::kOk ? 0 : 1;
}

void KillFile(const std::string& pathOrPattern) { pf::Kill(pathOrPattern); }

void KillDirectory(const std::string& folder) {
  pf::Kill(pf::JoinPath(folder, "*"));
  pf::RemoveDir(folder);
}

int KillFileWarn(const std::string& pathOrPattern) {
  int err = pf::Kill(pathOrPattern);
  if (err == pf::kOk) return 0;
  platform::MsgBox(platform::CrLines({"      !!! FILE DELETE ERROR !!!", "",
                                      "File error: " + std::to_string(err) + " - " + pf::ErrorText(err)}));
  return -1;
}

void DeleteJpgFiles(const std::string& folder) { KillFile(pf::JoinPath(folder, "*.jpg")); }

int MakeDirectory(const std::string& path) { return pf::MakeDir(path); }

int OpenTextFile(const std::string& path, const std::string& mode, int fileNumber) {
  FileErrorState& g = LastFileError();
  g.FileErrPath = path;
  g.FileErrMode = mode;
  if (mode != "I" && mode != "O" && mode != "A") {
    g.FileErrNumber = kBadModeNumber;
    g.FileErrText = "Bad file type " + mode + " on open file function.";
    return kBadModeNumber;
  }
  int err = pf::kOk;
  OpenFile f;
  f.mode = mode[0];
  f.path = pf::Resolve(path);
  if (Table().count(fileNumber)) {
    err = pf::kFileAlreadyOpen;
  } else if (f.mode == 'I') {
    err = pf::ReadLines(f.path, f.lines);
  } else if (f.mode == 'O') {
    err = pf::CanReplace(f.path);
  } else {
    err = pf::AppendLines(f.path, {});  // creates the file, as an open for appending does
  }
  if (err != pf::kOk) {
    g.FileErrNumber = err;
    g.FileErrText = pf::ErrorText(err);
    return err;
  }
  Table()[fileNumber] = std::move(f);
  return 0;
}

int ReadFileLine(int fileNumber, std::string& line) {
  auto it = Table().find(fileNumber);
  if (it == Table().end() || it->second.mode != 'I' || it->second.next >= it->second.lines.size()) {
    line.clear();
    return 1;
  }
  line = std::move(it->second.lines[it->second.next++]);
  return 0;
}

int WriteFileLine(int fileNumber, const std::string& text) {
  auto it = Table().find(fileNumber);
  if (it == Table().end() || it->second.mode == 'I') return pf::kBadFileMode;
  it->second.lines.push_back(text);
  return 0;
}

int CloseFileNumber(int fileNumber) {
  auto it = Table().find(fileNumber);
  if (it == Table().end()) return 0;
  OpenFile f = std::move(it->second);
  Table().erase(it);
  if (f.mode == 'O') return pf::WriteLines(f.path, f.lines);
  if (f.mode == 'A' && !f.lines.empty()) return pf::AppendLines(f.path, f.lines);
  return 0;
}

int CloseFile() { return CloseFileNumber(1); }

void CloseAllFiles() {
  // Every writer closes its own number and answers for the write; this lets
  // go of what a run that ended early left open.
  while (!Table().empty()) (void)CloseFileNumber(Table().begin()->first);
}

void ShowFileError(const std::string& text) {
  const FileErrorState& g = LastFileError();
  platform::MsgBox(platform::CrLines({"      !!! FILE ERROR !!!", "",
                                      "File error: " + std::to_string(g.FileErrNumber) + " - " + g.FileErrText,
                                      "File: " + g.FileErrPath, "Type: " + g.FileErrMode, text}));
}

int FileExists(const std::string& pathOrPattern) { return pf::Exists(pathOrPattern) ? -1 : 0; }

int DirExists(const std::string& path) { return pf::DirExists(path) ? -1 : 0; }

std::string GetOpenFileName(const std::string& title, const std::string& startDir) {
  return ShowOpenDialog(title, "Cemetery files (*.cmf)|*.cmf", startDir);
}

std::string GetAnyFile(const std::string& title, const std::string& startDir) {
  return ShowOpenDialog(title, "", startDir);
}

std::string DatabaseNameProblem(const std::string& name, bool isNew) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "names a folder, not a file";
  if (name.find_first_of("/\\") != std::string::npos) return "holds a folder separator (/ or \\)";
  if (!pf::IsPlainName(name)) return "holds a control character";
  if (name.find_first_of("*?[]") != std::string::npos) return "holds a wildcard (* ? [ ])";
  if (!isNew) return "";
  if (name.find_first_of("()") != std::string::npos)
    return "holds parentheses, which picture names keep their numbers in";
  if (name[0] == '.') return "starts with a dot, which hides a file";
  const std::string upper = platform::UpperCase(name);
  size_t digits = upper.size();
  while (digits > 0 && upper[digits - 1] >= '0' && upper[digits - 1] <= '9') --digits;
  const std::string kept = "..KEPT";
  if (digits < upper.size() && digits >= kept.size() && upper.compare(digits - kept.size(), kept.size(), kept) == 0)
    return "ends as the copies a restore keeps are named (..kept and a number)";
  return "";
}

}  // namespace core
