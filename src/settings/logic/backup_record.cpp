#include "settings/logic/backup_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/recordfile.h"
#include "platform/stagefolder.h"

namespace settings {
namespace pf = platform::files;
namespace rec = platform::records;

const char kBackupRecord[] = ".plotward-backup";

namespace {

constexpr const char* kKind = "backup";
constexpr int kVersion = 1;
// A backup of 20,000 pictures with long names stays far below this.
constexpr std::size_t kMaxRecordBytes = std::size_t(64) << 20;

std::string FileLine(const char* what, const BackupRecordFile& f) {
  return std::string(what) + " " + std::to_string(f.size) + " " + f.hash + " " + rec::Encode(f.name);
}

// "<size> <hash> <encoded name>" after the line's word.
bool ReadFileLine(std::string_view rest, BackupRecordFile& f) {
  const size_t a = rest.find(' ');
  if (a == std::string_view::npos || a == 0 || a > 18) return false;
  const size_t b = rest.find(' ', a + 1);
  if (b == std::string_view::npos) return false;
  std::int64_t size = 0;
  for (const char c : rest.substr(0, a)) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + (c - '0');
  }
  const std::string_view hash = rest.substr(a + 1, b - a - 1);
  if (hash.size() != 32) return false;
  for (const char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  std::string name;
  if (!rec::Decode(rest.substr(b + 1), name)) return false;
  f.size = size;
  f.hash = std::string(hash);
  f.name = std::move(name);
  return true;
}

bool IsProgramRecord(const std::string& name) { return name == kBackupRecord || name == pf::kFolderRecord; }

// Every entry of a folder but "." and "..", by its cp1252 name; one
// without such a spelling (no path of the program reaches it, and the
// program never wrote it) goes to unspelled instead, as shown
// (NameAsShown), never by bytes that could equal a spelling: the single
// byte e9 is no name the program writes for "\xE9". 0 or the listing's
// error.
int ListEverything(const std::string& folder, std::vector<std::string>& names,
                   std::vector<std::string>* unspelled = nullptr) {
  if (const int planned = pf::PlannedFault(pf::FaultStep::List, folder)) return pf::ErrorFromErrno(planned);
  const int err = pf::ForEachSystemEntry(pf::SystemPath(folder), [&](int, const char* n, unsigned char) {
    const std::string sys = n;
    if (sys == "." || sys == "..") return true;
    if (const std::optional<std::string> name = pf::FromSystemPath(sys))
      names.push_back(*name);
    else if (unspelled)
      unspelled->push_back(pf::NameAsShown(sys));
    return true;
  });
  if (err) return pf::ErrorFromErrno(err);
  std::stable_sort(names.begin(), names.end());
  return 0;
}

}  // namespace

int HashFile(const std::string& path, BackupRecordFile& file, const std::function<void()>& between) {
  if (pf::KindAt(path) != pf::EntryKind::File) return pf::kPathFileAccess;
  file.name = pf::FileName(path);
  return pf::WholeFileHash(path, file.size, file.hash, between);
}

int RecordFolderFiles(const std::string& folder, BackupRecord& record, const std::function<void()>& between) {
  std::vector<std::string> names;
  if (const int err = ListEverything(folder, names)) return err;
  for (const std::string& n : names) {
    if (n.empty() || n[0] == '.') continue;  // hidden: no restore or zip takes it
    const std::string path = pf::JoinPath(folder, n);
    if (pf::KindAt(path) != pf::EntryKind::File) continue;
    BackupRecordFile f;
    if (const int err = HashFile(path, f, between)) return err;
    record.files.push_back(std::move(f));
  }
  return 0;
}

int WriteBackupRecord(const std::string& folder, const BackupRecord& record) {
  rec::Record r;
  r.kind = kKind;
  r.version = kVersion;
  if (record.database.size >= 0) r.lines.push_back(FileLine("database", record.database));
  if (record.previous.size >= 0) r.lines.push_back(FileLine("previous", record.previous));
  for (const BackupRecordFile& f : record.files) r.lines.push_back(FileLine("file", f));
  // Flushed with the rest of the folder by the caller.
  return rec::Write(pf::JoinPath(folder, kBackupRecord), r, false);
}

rec::RecordProblem ReadBackupRecord(const std::string& folder, BackupRecord& record) {
  rec::Record r;
  const rec::RecordProblem problem = rec::Read(pf::JoinPath(folder, kBackupRecord), kKind, kVersion, kMaxRecordBytes, r);
  if (problem != rec::RecordProblem::None) return problem;
  BackupRecord out;
  for (const std::string& line : r.lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return rec::RecordProblem::Damaged;
    const std::string_view word = std::string_view(line).substr(0, space);
    BackupRecordFile f;
    if (!ReadFileLine(std::string_view(line).substr(space + 1), f)) return rec::RecordProblem::Damaged;
    if (word == "file") {
      if (!pf::IsPlainName(f.name)) return rec::RecordProblem::Damaged;
      out.files.push_back(std::move(f));
    } else if (word == "database") {
      out.database = std::move(f);
    } else if (word == "previous") {
      out.previous = std::move(f);
    } else {
      return rec::RecordProblem::Damaged;
    }
  }
  record = std::move(out);
  return rec::RecordProblem::None;
}

bool IsRecordedFile(const std::string& path, const BackupRecordFile& recorded, const std::function<void()>& between) {
  if (recorded.size < 0 || pf::KindAt(path) != pf::EntryKind::File) return false;
  std::int64_t size = 0;
  std::string hash;
  // The size first: a file of another size needs no reading.
  pf::FileIdentity id;
  if (pf::StatAt(path, id) == 0 && id.stamp.size != recorded.size) return false;
  return pf::WholeFileHash(path, size, hash, between) == 0 && size == recorded.size && hash == recorded.hash;
}

int EntriesNotWritten(const std::string& folder, const BackupRecord& record, std::vector<std::string>& names,
                      const std::function<void()>& between, std::vector<std::string>* unspelled) {
  std::vector<std::string> all, noSpelling;
  if (const int err = ListEverything(folder, all, &noSpelling)) return err;
  std::stable_sort(noSpelling.begin(), noSpelling.end());
  (unspelled ? *unspelled : names).insert((unspelled ? *unspelled : names).end(), noSpelling.begin(), noSpelling.end());
  for (const std::string& n : all) {
    if (IsProgramRecord(n)) continue;
    const auto f = std::find_if(record.files.begin(), record.files.end(),
                                [&](const BackupRecordFile& r) { return r.name == n; });
    if (f != record.files.end() && IsRecordedFile(pf::JoinPath(folder, n), *f, between)) continue;
    names.push_back(n);
  }
  return 0;
}

pf::WrittenProof BackupRecordProof(const std::function<void()>& between) {
  auto records = std::make_shared<std::map<std::string, std::optional<BackupRecord>>>();
  return [records, between](const std::string& folder, const std::string& name) {
    auto it = records->find(folder);
    if (it == records->end()) {
      BackupRecord record;
      std::optional<BackupRecord> read;
      if (ReadBackupRecord(folder, record) == rec::RecordProblem::None) read = std::move(record);
      it = records->emplace(folder, std::move(read)).first;
    }
    if (!it->second) return false;
    if (name == kBackupRecord) return true;
    const auto f = std::find_if(it->second->files.begin(), it->second->files.end(),
                                [&](const BackupRecordFile& r) { return r.name == name; });
    return f != it->second->files.end() && IsRecordedFile(pf::JoinPath(folder, name), *f, between);
  };
}

int RemoveRecordedBackup(const std::string& folder, const std::function<void()>& between) {
  BackupRecord record;
  if (ReadBackupRecord(folder, record) != rec::RecordProblem::None) return pf::kPathFileAccess;
  std::vector<std::string> others;
  if (const int err = EntriesNotWritten(folder, record, others, between)) return err;
  if (!others.empty()) return pf::kPathFileAccess;
  std::vector<std::string> names, unspelled;
  if (const int err = ListEverything(folder, names, &unspelled)) return err;
  if (!unspelled.empty()) return pf::kPathFileAccess;
  // The records last: a removal stopped half-way leaves a folder the next
  // run still knows.
  // This record the very last: it is what proves the rest to a run on
  // another machine, or after a restart.
  auto rank = [](const std::string& n) { return n == kBackupRecord ? 2 : n == pf::kFolderRecord ? 1 : 0; };
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  for (const std::string& n : names) {
    // The folder's own record goes with its owner's record in the record
    // folder, which would otherwise stand for a folder no longer there.
    if (const int err = n == pf::kFolderRecord ? pf::DropStageRecord(folder) : pf::DeleteExact(pf::JoinPath(folder, n)))
      return err;
    if (between) between();
  }
  return pf::RemoveDirExact(folder);
}

}  // namespace settings
