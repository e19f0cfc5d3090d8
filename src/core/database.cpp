#include "core/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/filehelpers_state.h"
#include "core/loaders.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/restorejournal.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace core {
namespace {
namespace pf = platform::files;

constexpr const char* kTables[] = {"grv", "map", "config", "struc", "owners", "lotcom", "log"};
// The folder of the update folder where applied update files wait for the
// save that carries them into the database file. Hidden, so it never shows
// among the updates waiting to be applied.
constexpr const char* kUpdatesAside = ".applied";
constexpr int kMaxAutoSaveLimit = 100000;

bool IsSample(const std::string& dataBaseName) { return platform::UpperCase(dataBaseName) == "SAMPLE"; }

// The table file names in the order the update folder is searched: every
// ".txt", then every ".att".
std::vector<std::string> TableFileNames() {
  std::vector<std::string> names;
  for (const char* ext : {".txt", ".att"})
    for (const char* t : kTables) names.push_back(std::string(t) + ext);
  return names;
}

// Removes the files of the work folder that the previous database left and
// this one's unpack did not write over (others: the folder's files as the
// unpack listed them before it wrote, less every spelling of a name it
// wrote): every table file, marker file and picture, the letter case not
// minding. They go after the unpack, not before it, so that the unpack
// writes over the files it finds in place instead of making each anew; the
// unpack's own listing serves, as nothing else writes the folder between.
void RemoveLeftOverFiles(const std::vector<std::string>& others) {
  const std::string& dir = StartUpValues().WorkDir;
  const std::vector<std::string> tables = TableFileNames();
  for (const std::string& n : others) {
    const std::string upper = platform::UpperCase(n);
    const bool leftOver =
        upper.rfind("MRK-", 0) == 0 ||
        (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".JPG") == 0) ||
        std::any_of(tables.begin(), tables.end(),
                    [&](const std::string& t) { return platform::EqualsNoCase(n, t); });
    if (leftOver) pf::DeleteFile(pf::JoinPath(dir, n));
  }
}

// Whether the database file can be opened for reading: 0 or the error number,
// remembered for ShowFileError as a failed text-file open in mode "I".
int CheckDataBaseFile(const std::string& path) {
  int err = 0;
  const int fd = pf::OpenForReading(path, O_NONBLOCK);
  if (fd < 0) {
    err = pf::ErrorFromErrno(errno);
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0)
      err = pf::ErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode))
      err = pf::kPathFileAccess;  // a folder or a device is no database file
    ::close(fd);
  }
  FileErrorState& g = LastFileError();
  g.FileErrPath = path;
  g.FileErrMode = "I";
  g.FileErrNumber = err;
  g.FileErrText = err ? pf::ErrorText(err) : std::string();
  return err;
}

// A folder and every missing folder above it; failures show up later, when
// something is written into it.
void MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(pf::SystemPath(path), ec);
}

// The database's folder under a root (PICS, UPDATE): made when missing and
// made writable. An existing folder of another letter case is used, so the
// database keeps one folder whatever case its file name is typed in.
void PrepareFolder(const std::string& root, const std::string& name) {
  if (root.empty()) return;
  MakeFolders(pf::ParentDir(root));
  MakeDirectory(root);
  ClearFileAttr(root);
  if (!pf::IsPlainName(name)) return;
  MakeDirectory(pf::JoinPath(root, name));
  ClearFileAttr(pf::JoinPath(root, name));
}

bool IsPictureName(const std::string& name) {
  const std::string upper = platform::UpperCase(name);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".JPG") == 0;
}

bool IsSamplePicture(const std::string& name) {
  const std::vector<std::string>& pics = SamplePictures();
  return std::any_of(pics.begin(), pics.end(), [&](const std::string& p) { return platform::EqualsNoCase(p, name); });
}

// Notes the pictures the database file held as it was opened. The
// background picture goes by the database's name, so a file copied or
// renamed holds it under a name no save would look for: it is carried
// under the present name here. It is the one picture of the file that is
// neither a map picture ("WCHPIK...") nor one of the sample's; where there
// are several such, or the present name cannot carry it, each stays under
// its own name, a held picture like any other.
void HoldPictures(const std::vector<std::string>& unpacked, const std::string& base) {
  DatabaseFileState& dbFile = DatabaseFile();
  dbFile.HeldPictures.clear();
  const std::string background = platform::UpperCase(base + ".jpg");
  bool hasBackground = false;
  std::vector<std::string> others;
  for (const std::string& n : unpacked) {
    if (!IsPictureName(n)) continue;
    dbFile.HeldPictures.push_back(n);
    if (platform::EqualsNoCase(n, background))
      hasBackground = true;
    else if (platform::UpperCase(n).rfind("WCHPIK", 0) != 0 && !IsSamplePicture(n))
      others.push_back(n);
  }
  if (hasBackground || others.size() != 1 || background.size() > size_t(kPackNameBytes) ||
      !EntryNameProblem(background, base).empty())
    return;
  const std::string& dir = StartUpValues().WorkDir;
  if (pf::MoveFile(pf::JoinPath(dir, others[0]), pf::JoinPath(dir, background)) != pf::kOk) return;
  std::replace(dbFile.HeldPictures.begin(), dbFile.HeldPictures.end(), others[0], background);
}

// What commands on this database's pictures that were stopped half-way left
// behind: the stages of pictures the mover was filing
// (".L101.JPG.plotward-stage.XXXXXX" in the picture folder, proved the
// program's by the record inside), said in one line. What a stopped restore
// left is its journal's recovery's (core/restorejournal.h), which acts only
// on what the journal proves, and which ran before this; the journal's own
// cut-short aside goes here.
void RemoveUnfinishedLeftovers(const std::string& database, const std::string& root, const std::string& name) {
  if (root.empty() || !pf::IsPlainName(name)) return;
  const std::string picDir = pf::Resolve(pf::JoinPath(root, name));
  if (pf::KindAt(RestoreJournalPath(database)) == pf::EntryKind::None)
    (void)pf::RemoveStaleAsides(RestoreJournalPath(database));
  // The mover files a picture through a stage of its own, known by the
  // record inside it; the other copies into the folder (a marker's picture,
  // a picture renamed with its record) write an aside the record of asides
  // proves. A hidden file of the user's there is never taken.
  int filings = 0;
  std::vector<std::string> kept;
  if (pf::KindAt(picDir) == pf::EntryKind::Folder) {
    (void)pf::RemoveOwnStages(picDir, "", filings, &kept);  // one not looked for now is looked for at the next filing
    filings += pf::RemoveOwnAsidesIn(picDir);
  }
  if (filings > 0) platform::MsgBox(kUnfinishedFiling);
  for (const std::string& folder : kept) platform::MsgBox(kFilingLeftAsItIs + folder);
}

std::vector<PackEntry> CurrentPackEntries(const std::string& dataBaseName) {
  const StructureModelState& g = StructureModel();
  std::vector<PackStrucRow> rows;
  const size_t n = std::min(g.StrucTypes.size(), g.StrucIds.size());
  for (size_t r = kFirstRecordRow; r < n; ++r) rows.push_back({g.StrucTypes[r], g.StrucIds[r]});
  std::vector<PackEntry> entries = PackEntryOrder(dataBaseName, rows, SamplePicDir());
  // The pictures the file held that the order no longer names (the sample's
  // in a copy of it, a map picture whose record went) follow the rest:
  // what a file held is never dropped by a save. One removed from the work
  // folder since is no longer held.
  DatabaseFileState& dbFile = DatabaseFile();
  if (dbFile.HeldPictures.empty()) return entries;
  std::set<std::string> named;
  for (const PackEntry& e : entries) named.insert(platform::UpperCase(e.name));
  std::vector<std::string> still;
  for (const std::string& pic : dbFile.HeldPictures) {
    if (named.count(platform::UpperCase(pic))) {
      still.push_back(pic);
      continue;
    }
    if (!pf::IsFile(pf::JoinPath(StartUpValues().WorkDir, pic))) continue;
    entries.push_back({pic, false, {}});
    still.push_back(pic);
  }
  dbFile.HeldPictures = std::move(still);
  return entries;
}

// The record of update files a save carried into their database but could
// not remove: one line each, "size,time,FOLDER/NAME" (the file's size and
// modification time in nanoseconds, its place in its update folder
// upper-cased). The size and time tell the same file from a newer update of
// the same name. It lives beside the update folders, not in the work
// folder: a reboot empties the work folder but leaves the update files, and
// a record lost then would apply them again over the saves made since.
std::string CarriedRecordPath() { return pf::JoinPath(StartUpValues().UpdateRoot, kCarriedUpdatesFile); }

std::string CarriedKey(const std::string& updateDir, const std::string& name, const pf::FileStamp& stamp) {
  return std::to_string(stamp.size) + "," + std::to_string(stamp.modifiedNs) + "," +
         platform::UpperCase(pf::JoinPath(updateDir, name));
}

// Whether a record line names a file of this update folder.
bool InUpdateFolder(const std::string& line, const std::string& updateDir) {
  const size_t first = line.find(',');
  const size_t second = first == std::string::npos ? first : line.find(',', first + 1);
  const std::string prefix = platform::UpperCase(updateDir) + "/";
  return second != std::string::npos && line.compare(second + 1, prefix.size(), prefix) == 0;
}

std::vector<std::string> ReadCarriedRecord() {
  std::vector<std::string> lines;
  if (StartUpValues().UpdateRoot.empty()) return {};  // no update folders: nothing carried
  if (pf::ReadLines(CarriedRecordPath(), lines) != pf::kOk) return {};
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }),
              lines.end());
  return lines;
}

// A record that cannot be written leaves this run's own guard: only a later
// start loses the question.
void WriteCarriedRecord(const std::vector<std::string>& lines) {
  if (StartUpValues().UpdateRoot.empty()) return;
  if (lines.empty()) {
    if (pf::IsFile(CarriedRecordPath())) pf::DeleteFile(CarriedRecordPath());
    return;
  }
  (void)pf::WriteLines(CarriedRecordPath(), lines);
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// An update file that a save of an earlier start carried into the database
// but could not remove: applied again only when the user says so.
bool ApplyCarriedAgain(const std::string& file) {
  return platform::AskBeforeDestroying(
             platform::CrLines({"--- UPDATE FILE ALREADY CARRIED ---", "", "File: " + file, "",
                                "A save has already carried this update file into the database,",
                                "but the file could not be removed afterwards. Applying it again",
                                "replaces what was saved since then.", "",
                                "Apply it again? (Yes applies it, No leaves the database as it is.)"})) ==
         platform::MsgResult::Yes;
}

// The update files the last load applied, once a save has carried their
// changes into the database file. An updated map waits for the save of the
// structure compiled from it: a start that ends before that applies (and
// compiles) the map again. A file that cannot be removed is reported and
// recorded, so that it is not applied over later saves.
void RemoveAppliedUpdates() {
  DatabaseFileState& dbFile = DatabaseFile();
  OptionsState& options = Options();
  if (dbFile.UpdatesAside.empty() || dbFile.MapChangedByUpdate == -1) return;
  std::vector<std::string> failures, carried;
  for (const std::string& f : dbFile.UpdatesAside) {
    const std::optional<pf::FileStamp> stamp = pf::StampOf(f);
    const int err = pf::DeleteFile(f);
    if (err == pf::kOk || err == pf::kFileNotFound) continue;
    failures.insert(failures.end(), {"File: " + f, "Error code: " + std::to_string(err),
                                     "Error reason: " + pf::ErrorText(err)});
    if (stamp) carried.push_back(CarriedKey(options.UpdateDir, pf::FileName(f), *stamp));
  }
  dbFile.UpdatesAside.clear();
  pf::RemoveDir(pf::JoinPath(options.UpdateDir, kUpdatesAside));  // when empty
  if (!carried.empty()) {
    std::vector<std::string> record = ReadCarriedRecord();
    for (const std::string& key : carried) {
      if (!Contains(dbFile.UpdatesCarriedThisRun, key)) dbFile.UpdatesCarriedThisRun.push_back(key);
      if (!Contains(record, key)) record.push_back(key);
    }
    WriteCarriedRecord(record);
  }
  if (failures.empty()) return;
  std::vector<std::string> lines = {"!!! UPDATE FILE NOT REMOVED !!!", "",
                                    "The database now carries the update, but the update file",
                                    "could not be removed from the update folder:"};
  lines.insert(lines.end(), failures.begin(), failures.end());
  lines.insert(lines.end(), {"", "It is not applied again while the program runs; the next start",
                             "asks before it applies it again. Remove the file to end the question."});
  platform::MsgBox(platform::CrLines(lines), platform::MsgButtons::OK, "", 0, platform::MsgIcon::Exclamation);
}

void ShowSaveError(const std::string& target, int error, const std::string& reason) {
  DatabaseFileState& g = DatabaseFile();
  if (g.SaveErrorsSilent != 0) return;
  const auto answer = platform::MsgBox(
      platform::CrLines({"!!!!!  UNABLE TO SAVE DATABASE !!!!!", "", "Destination file: " + target,
                         "Error code: " + std::to_string(error), "Error reason: " + reason,
                         "File is probably read only or on a read only device.", "",
                         "If you want to continue receiving this message,",
                         "during this session, press the Yes button.", "Otherwise hit the No button", "",
                         "Note that the file and all changes have been ", "saved to the temporary work file as: ",
                         g.WorkCopyPath}),
      platform::MsgButtons::YesNo);
  if (answer == platform::MsgResult::No) g.SaveErrorsSilent = -1;
}

// Whether nothing waits to be saved but the tables the open marked changed,
// untouched by any mark since (the loaders mark the grave and owners tables
// changed, so that the next save always writes them): no marker file
// written, no update applied, no save that did not get through.
bool OnlyOpenMarks() {
  const DatabaseFileState& dbFile = DatabaseFile();
  if (dbFile.OpenChangeMarks == 0 || dbFile.SavePending || dbFile.MarkerChgCount > 0 ||
      !dbFile.UpdatesAside.empty())
    return false;
  const TablesState& tables = Tables();
  for (size_t i = 1; i < tables.flxGrid.size(); ++i) {
    const TableGrid& t = tables.flxGrid[i];
    if (!GetTableName(t).empty() && IsTableChanged(t) && t.ChangeMarkNumber() > dbFile.OpenChangeMarks)
      return false;
  }
  return true;
}

// The locks this copy holds: the open database's, and a restore's target
// until the database restored is opened.
std::vector<pf::OpenLock>& HeldLocks() {
  static std::vector<pf::OpenLock> locks;
  return locks;
}
const StateResetRegistration kResetHeldLocks([] { HeldLocks().clear(); });

// Keeps only the lock of the database at path.
void HoldOnly(const std::string& path) {
  std::vector<pf::OpenLock>& locks = HeldLocks();
  locks.erase(std::remove_if(locks.begin(), locks.end(), [&](const pf::OpenLock& l) { return !l.Covers(path); }),
              locks.end());
}

// The database's lock, before the open touches anything of it: while
// another copy has it open this copy waits for the user, or ends.
void WaitForDatabase(const std::string& file) {
  while (HoldDatabase(file) == pf::kFileAlreadyOpen) {
    if (platform::MsgBox(HeldElsewhereText(file, {"Close it in the other copy, then press Retry.",
                                                  "Cancel ends this copy."}),
                         platform::MsgButtons::RetryCancel, "", 0,
                         platform::MsgIcon::Exclamation) != platform::MsgResult::Retry)
      platform::EndProgram(1, "database open in another copy");
  }
  HoldOnly(file);
}

// Notes the database file as it is now (resolved: its path as Resolve
// gave it), as the file this copy has read or written.
void NoteDatabaseOnDisk(const std::string& file) {
  DatabaseFileState& g = DatabaseFile();
  g.OnDiskPath.clear();
  g.OnDiskHash.clear();
  pf::FileIdentity id;
  if (pf::StatAt(file, id) != pf::kOk) return;
  std::string hash;
  std::int64_t size = 0;
  if (id.stamp.modifiedNs % 1'000'000'000 == 0 && pf::WholeFileHash(file, size, hash) != pf::kOk) return;
  g.OnDisk = id;
  g.OnDiskHash = hash;
  g.OnDiskPath = file;
}

// Whether the database file at target changed on disk since this copy
// noted it: nullopt when it did not (or was never noted: another file, or
// one no longer there, is written over nothing of the open database's),
// else what was found ("" when nothing more than that it changed).
std::optional<std::string> ChangeOnDisk(const std::string& target) {
  const DatabaseFileState& g = DatabaseFile();
  const std::string file = pf::Resolve(target);
  if (g.OnDiskPath.empty() || file != g.OnDiskPath) return std::nullopt;
  pf::FileIdentity id;
  if (const int err = pf::StatAt(file, id)) {
    if (err == pf::kFileNotFound) return std::nullopt;
    return "It could not be looked at: " + pf::ErrorText(err) + ".";
  }
  if (!(id == g.OnDisk)) return std::string();
  if (g.OnDiskHash.empty()) return std::nullopt;
  std::string hash;
  std::int64_t size = 0;
  if (const int err = pf::WholeFileHash(file, size, hash)) return "It could not be read: " + pf::ErrorText(err) + ".";
  return hash == g.OnDiskHash ? std::nullopt : std::optional<std::string>(std::string());
}

// A save that found the database file changed on disk: said, and the
// changes may go to a new file of another name instead. They stay open
// here either way, and the next save asks again.
void OfferSaveElsewhere(const std::string& target, const std::string& why, const std::vector<PackEntry>& entries) {
  std::vector<std::string> lines = {"!!!!!  DATABASE NOT SAVED !!!!!", "", "Database file: " + target, "",
                                    "The file was changed on disk since this copy opened or last saved it",
                                    "(a restore, another copy of Plotward, or a file copied over it).",
                                    "Saving would write over that change, so the file was left as it is."};
  if (!why.empty()) lines.push_back(why);
  // Kept meanwhile where a save that cannot reach its file keeps them.
  if (PackDataBase(target, entries))
    lines.insert(lines.end(), {"", "Your changes are kept meanwhile in the work file:", DatabaseFile().WorkCopyPath});
  lines.insert(lines.end(), {"", "Press Yes to save them as a new database file under another name,",
                             "or No to leave them unsaved for now (the next save asks again)."});
  if (platform::MsgBox(platform::CrLines(lines), platform::MsgButtons::YesNo, "", 0, platform::MsgIcon::Exclamation) !=
      platform::MsgResult::Yes)
    return;
  for (;;) {
    const std::optional<std::string> answer = platform::Prompts().SaveFile(
        {"Save the changes as", "Cemetery files (*.cmf)|*.cmf", pf::ParentDir(target), ""});
    if (!answer || platform::Trim(*answer).empty()) return;
    std::string path = pf::AbsolutePath(*answer);
    if (!platform::UpperCase(pf::FileName(path)).ends_with(".CMF")) path += ".cmf";
    if (pf::KindAt(path) != pf::EntryKind::None || pf::Resolve(path) != path) {
      platform::MsgBox("File: " + path + " Already exists - try again.");
      continue;
    }
    const PackResult r = PackIntoDataBase(path, entries);
    if (!r.ok()) {
      ShowPackFailure(r, path);
      return;
    }
    platform::MsgBox(platform::CrLines({"Your changes were saved as:", path, "",
                                        "The database file " + target + " was left as it is.",
                                        "Open the new file to go on with the changes."}));
    return;
  }
}

}  // namespace

// --- load ------------------------------------------------------------------

void LoadDataBase(const std::string& path) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  try {
    dbFile.LoadStep = "Begin";
    // The marks of the database open until now are no open's marks of this one.
    dbFile.OpenChangeMarks = 0;
    // A volume test keeps its made-up records out of the file it ran on;
    // a database opened afterwards is saved as usual.
    dbFile.VolumeTestFlag = 0;

    const std::string file = pf::Resolve(path);
    // Held first: another copy that has it open could change what is read
    // here, and could save its own over what this open mends below.
    WaitForDatabase(file);
    // A restore onto this database that stopped between replacing the file
    // and the picture folder is finished or undone before anything is read.
    RecoverInterruptedRestoreAndTell(file, startUp.PicsRoot);
    if (CheckDataBaseFile(file) != 0) {
      ShowFileError("Program will terminate");
      platform::EndProgram(1, "database cannot be opened");
    }
    NoteDatabaseOnDisk(file);

    dbFile.LoadStep = "After open";
    // What saves and writes cut short by the end of the program left
    // behind, known by the record of asides the program made: a hidden file
    // of the user's that merely looks like one stays. Said in one line.
    if (pf::RemoveStaleAsides(file) + pf::RemoveOwnAsidesIn(startUp.WorkDir) > 0)
      platform::MsgBox(kUnfinishedWrite);

    dbFile.LoadStep = "After delete";
    // A pack that lacks a table, marker file or picture must not pick up the
    // previous database's file of that name.
    // (The unpack ends the program when it cannot list the work folder.)
    std::vector<std::string> others;
    const std::vector<std::string> unpacked = UnpackDataBase(file, dbFile.LoadStep, &others);
    RemoveLeftOverFiles(others);
    HoldPictures(unpacked, GetFileBaseName(path));
    dbFile.MarkerChgCount = 0;
    dbFile.SavePending = false;

    ApplyUpdateFiles(path);

    dbFile.LoadStep = "After check override";
    const std::string base = GetFileBaseName(path);
    // The picture folder as PicDir names it (PicsRoot + "/" + base name);
    // not while a restore's journal stands unmended: an empty folder made
    // there would be neither the picture folder the restore replaced nor
    // the backup's, and the restore could never be finished or undone.
    const bool restoreUnmended = pf::KindAt(RestoreJournalPath(file)) != pf::EntryKind::None;
    PrepareFolder(startUp.PicsRoot, restoreUnmended ? std::string() : base);
    RemoveUnfinishedLeftovers(file, startUp.PicsRoot, base);
    // Every other aside a record names, wherever it is (a kept-copies
    // record's beside the database, another database's), once those above
    // were said as what they are; said in one line.
    if (pf::RemoveRecordedAsides() > 0) platform::MsgBox(kUnfinishedWrite);
    (void)pf::ForgetGoneAsides();
    if (const std::vector<std::string> unproved = pf::UnprovedAsides(); !unproved.empty()) {
      std::string text = kUnprovedWrite;
      for (const std::string& p : unproved) text += "\r" + p;
      platform::MsgBox(text);
    }
    if (IsSample(base))
      for (const std::string& pic : SamplePictures()) StoreSamplePic(pic);

    dbFile.LoadStep = "After sample";
  } catch (const std::bad_alloc&) {
    platform::MsgBox(LoadErrorText(7, "Out of memory", "Plotward", dbFile.LoadStep));
    platform::EndProgram(1, "database load failed");
  }
}

int HoldDatabase(const std::string& path, bool* taken) {
  if (taken) *taken = false;
  std::vector<pf::OpenLock>& locks = HeldLocks();
  for (const pf::OpenLock& l : locks)
    if (l.Covers(path)) return pf::kOk;
  pf::OpenLock lock;
  if (const int err = lock.Take(path)) return err;
  locks.push_back(std::move(lock));
  if (taken) *taken = true;
  return pf::kOk;
}

void LetGoOfDatabase(const std::string& path) {
  std::vector<pf::OpenLock>& locks = HeldLocks();
  locks.erase(std::remove_if(locks.begin(), locks.end(), [&](const pf::OpenLock& l) { return l.Covers(path); }),
              locks.end());
}

std::string HeldElsewhereText(const std::string& path, const std::vector<std::string>& whatToDo) {
  std::vector<std::string> lines = {" ----------- WARNING  -----------------", "",
                                    "Another copy of Plotward has this database open:", path, "",
                                    "Two copies saving one database write over each other's changes.", ""};
  lines.insert(lines.end(), whatToDo.begin(), whatToDo.end());
  return platform::CrLines(lines);
}

void ApplyUpdateFiles(const std::string& path) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  OptionsState& options = Options();
  const std::string base = GetFileBaseName(path);
  options.UpdateDir = pf::JoinPath(startUp.UpdateRoot, base);
  dbFile.UpdatesApplied = 0;
  dbFile.MapChangedByUpdate = 0;
  dbFile.UpdatesAside.clear();
  const std::string aside = pf::JoinPath(options.UpdateDir, kUpdatesAside);
  std::vector<std::string> names = TableFileNames();
  names.push_back(base);
  const std::vector<std::string> record = ReadCarriedRecord();
  std::vector<std::string> kept;  // the record's lines of this folder that still hold
  // Most databases never get an update: without the folder (in any letter
  // case) no name is looked for, since each look would search the folder
  // above it again for a folder of another case.
  if (!pf::IsDirectory(pf::Resolve(options.UpdateDir))) names.clear();
  for (const std::string& name : names) {
    // A name the work folder keeps for itself (the busy file, the pack's work
    // files) is never overwritten from outside.
    if (!EntryNameProblem(name, base).empty()) continue;
    std::string update = pf::Resolve(pf::JoinPath(options.UpdateDir, name));
    const std::string held = pf::Resolve(pf::JoinPath(aside, name));
    const bool waiting = pf::IsFile(update);
    if (!waiting && !pf::IsFile(held)) continue;
    // One the database already carries (a save removed it from neither place).
    const std::string found = waiting ? update : held;
    if (const std::optional<pf::FileStamp> stamp = pf::StampOf(found)) {
      const std::string key = CarriedKey(options.UpdateDir, pf::FileName(found), *stamp);
      if (Contains(dbFile.UpdatesCarriedThisRun, key)) {
        if (Contains(record, key)) kept.push_back(key);
        continue;
      }
      if (Contains(record, key) && !ApplyCarriedAgain(found)) {
        // Left out; where it still cannot be removed the next start asks again.
        if (pf::DeleteFile(found) != pf::kOk) kept.push_back(key);
        continue;
      }
    }
    if (waiting) {
      // Moved aside, not deleted, in place of one an earlier start applied
      // without saving it. Where it cannot be moved it is applied from
      // where it is, and removed after the save all the same.
      if (!pf::IsDirectory(aside)) pf::MakeDir(aside);
      if (pf::IsFile(held)) pf::DeleteFile(held);
      const std::string moved = pf::JoinPath(aside, pf::FileName(update));
      if (pf::MoveFile(update, moved) == pf::kOk) update = moved;
    } else {
      update = held;  // applied by a start that ended before its save
    }
    // Over the unpacked file in whatever case the unpack wrote it; what the
    // unpack kept of the tables' texts no longer holds.
    ForgetUnpackedTableTexts();
    const std::string table = pf::Resolve(pf::JoinPath(startUp.WorkDir, name));
    if (const int err = pf::CopyFile(update, table)) {
      platform::MsgBox(platform::CrLines({"!!! UPDATE FILE NOT APPLIED !!!", "", "Update file: " + update,
                                          "Table file: " + table, "Error code: " + std::to_string(err),
                                          "Error reason: " + pf::ErrorText(err), "",
                                          "The update file is kept and tried again at the next start."}),
                       platform::MsgButtons::OK, "", 0, platform::MsgIcon::Critical);
      continue;
    }
    dbFile.UpdatesAside.push_back(update);
    ++dbFile.UpdatesApplied;
    if (platform::UpperCase(name) == "MAP.TXT") dbFile.MapChangedByUpdate = -1;
  }
  // Lines of this folder whose file is gone, changed or applied again go.
  std::vector<std::string> updated;
  for (const std::string& line : record)
    if (!InUpdateFolder(line, options.UpdateDir) || Contains(kept, line)) updated.push_back(line);
  if (updated != record) WriteCarriedRecord(updated);
}

std::string SamplePicDir() { return pf::Resolve(pf::JoinPath(StartUpValues().PicsRoot, "sample")); }

namespace {
// Copies a sample picture that is there; a copy that fails says so, since
// the two folders then differ.
void CopySamplePic(const std::string& from, const std::string& to) {
  if (!pf::IsFile(from)) return;
  if (const int err = pf::CopyFile(from, to))
    platform::MsgBox(platform::CrLines({"      !!! FILE ERROR !!!", "",
                                        "File error: " + std::to_string(err) + " - " + pf::ErrorText(err),
                                        "File: " + to}));
}
}  // namespace

void StoreSamplePic(const std::string& name) {
  CopySamplePic(pf::Resolve(pf::JoinPath(StartUpValues().WorkDir, name)),
                pf::Resolve(pf::JoinPath(SamplePicDir(), name)));
}

void FetchSamplePic(const std::string& name) {
  CopySamplePic(pf::Resolve(pf::JoinPath(SamplePicDir(), name)),
                pf::Resolve(pf::JoinPath(StartUpValues().WorkDir, name)));
}

// FormInitialize is in dbinit.cpp.

// --- save ------------------------------------------------------------------

void SaveDataBase(const std::string& target, bool keepSame) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  OptionsState& options = Options();
  const std::string name = dbFile.DataBaseName.empty() ? GetFileBaseName(startUp.DataBasePath) : dbFile.DataBaseName;
  const std::vector<PackEntry> entries = CurrentPackEntries(name);
  const std::string workCopy =
      pf::Resolve(pf::JoinPath(startUp.WorkDir, GetFileBaseName(target) + ".cmf"));
  // The sample database is never written back: its changes, updates
  // included, live in the work folder until the next load replaces them;
  // under volume testing the save goes to the work folder only.
  const bool workOnly = IsSample(name) || dbFile.VolumeTestFlag == -1 ||
                        platform::UpperCase(target) == platform::UpperCase(workCopy);
  dbFile.AutoSaveCounters = {};
  dbFile.MarkerChgCount = 0;
  if (workOnly) {
    if (!PackDataBase(target, entries)) {
      // PackDataBase has said what went wrong; the target is untouched.
      dbFile.SavePending = true;
      return;
    }
    dbFile.SavePending = false;
    RemoveAppliedUpdates();
    if (IsSample(name)) {
      if (!dbFile.SampleSaveTold) {
        dbFile.SampleSaveTold = true;
        platform::MsgBox(kSampleNotSaved);
      }
      return;
    }
    if (dbFile.VolumeTestFlag == -1) {
      platform::MsgBox("Volume testing - file saved to work directory only.");
      return;
    }
  } else {
    // Never over a database file changed on disk since this copy read or
    // wrote it: that change would be lost, or paired with pictures it
    // does not belong to.
    if (const std::optional<std::string> why = ChangeOnDisk(target)) {
      dbFile.SavePending = true;
      OfferSaveElsewhere(target, *why, entries);
      return;
    }
    // The pack is written once, aside beside the database file, and renamed
    // over it: no work copy is made, so the file is written once.
    ClearFileAttr(target);
    if (pf::RemoveStaleAsides(target) > 0) platform::MsgBox(kUnfinishedWrite);
    const PackResult r = PackIntoDataBase(target, entries, keepSame);
    if (!r.ok()) {
      dbFile.SavePending = true;
      if (!r.targetFailed) {
        ShowPackFailure(r, target);
        return;
      }
      // The database file could not be replaced: the changes are kept in a
      // work copy, which the message names.
      if (!PackDataBase(target, entries)) return;
      ShowSaveError(target, r.error, r.reason);
      return;
    }
    dbFile.WorkCopyPath.clear();
    dbFile.SavePending = false;
    if (const std::string file = pf::Resolve(target); file == pf::Resolve(startUp.DataBasePath))
      NoteDatabaseOnDisk(file);
    RemoveAppliedUpdates();
  }
  if (dbFile.ShowSaveNotice == -1)
    Windows().ShowSavedNotice(options.CemeteryName, name);
  else
    Windows().Beep();
}

void SaveIfChanged() {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  TablesState& tables = Tables();
  if (startUp.DataBasePath.empty()) return;
  // A save that carries nothing but the marks the open made writes only
  // what differs: a table file or a database file that already holds the
  // bytes it would get stays as it is (each is compared with them). Any
  // other save writes every changed table and the database file, as ever.
  const bool onlyOpenMarks = OnlyOpenMarks();
  int written = 0, replaced = 0;
  // Member 0 of the pool never holds a table.
  for (size_t i = 1; i < tables.flxGrid.size(); ++i) {
    TableGrid& t = tables.flxGrid[i];
    const std::string table = GetTableName(t);
    if (table.empty() || !IsTableChanged(t)) continue;
    bool fileReplaced = true;
    if ((onlyOpenMarks ? SaveTableIfDifferent(t, table, fileReplaced) : SaveTable(t, table)) != 0) {
      // SaveTable has shown the file error; the grid stays changed, so the
      // next save writes it again. Packing now would carry the old table.
      dbFile.SavePending = true;
      if (dbFile.SaveErrorsSilent == 0)
        platform::MsgBox(platform::CrLines({"!!!!!  DATABASE NOT SAVED !!!!!", "",
                                            "Table " + table + " could not be written, so the",
                                            "database file was left as it was:", startUp.DataBasePath, "",
                                            "The changes are kept in the open database;",
                                            "the next save tries again."}),
                         platform::MsgButtons::OK, "", 0, platform::MsgIcon::Critical);
      return;
    }
    ++written;
    if (fileReplaced) ++replaced;
  }
  if (written > 0 || dbFile.MarkerChgCount > 0 || dbFile.SavePending || !dbFile.UpdatesAside.empty())
    SaveDataBase(startUp.DataBasePath, onlyOpenMarks && replaced == 0);
}

void CountRecordUpdate() {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  if (++dbFile.AutoSaveCounters.RecordUpdates >= startUp.AutoSaveLimit) SaveIfChanged();
}

void CountCommentUpdate() {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  if (++dbFile.AutoSaveCounters.CommentUpdates > 20LL * startUp.AutoSaveLimit) SaveIfChanged();
}

// --- commands --------------------------------------------------------------

void OpenCemeteryFile() {
  StartUpState& g = StartUpValues();
  SaveIfChanged();
  const std::string answer = GetOpenFileName("Select cemetery file", pf::ParentDir(g.DataBasePath));
  const std::string trimmed = platform::Trim(answer);
  if (trimmed.empty() || trimmed == "$$CANCEL") return;
  // One another copy has open is not opened: this one stays.
  if (HoldDatabase(answer) == pf::kFileAlreadyOpen) {
    platform::MsgBox(HeldElsewhereText(pf::Resolve(answer), {"Close it in the other copy, then open it again.",
                                                              "The database open here stays open."}),
                     platform::MsgButtons::OK, "", 0, platform::MsgIcon::Exclamation);
    return;
  }
  g.DataBasePath = answer;
  LoadDataBase(g.DataBasePath);
  FormInitialize("Initializing.");
}

void LoadUpdateFile() {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  SaveIfChanged();
  const std::string answer = GetAnyFile("Select Update File", pf::ParentDir(startUp.DataBasePath));
  const std::string trimmed = platform::Trim(answer);
  if (trimmed.empty() || trimmed == "$$CANCEL") return;

  PrepareFolder(startUp.UpdateRoot, dbFile.DataBaseName);
  const std::string folder = pf::JoinPath(startUp.UpdateRoot, dbFile.DataBaseName);
  const std::string name = pf::FileName(answer);
  int err = pf::IsPlainName(dbFile.DataBaseName) && pf::IsPlainName(name) ? 0 : int(kPackErrBadFileName);
  if (!err) err = pf::CopyFile(answer, pf::Resolve(pf::JoinPath(folder, name)));
  if (err) {
    platform::MsgBox(platform::CrLines({"!!! UPDATE FILE NOT LOADED !!!", "", "File: " + answer,
                                        "Update folder: " + folder, "Error code: " + std::to_string(err),
                                        "Error reason: " + pf::ErrorText(err), "",
                                        "Nothing was copied into the update folder."}),
                     platform::MsgButtons::OK, "", 0, platform::MsgIcon::Critical);
    return;
  }
  platform::MsgBox(platform::CrLines(
      {"Update file loaded - you must reopen the database", "", "for it to complete the update process."}));
}

void SetAutoSaveLimit() {
  StartUpState& g = StartUpValues();
  const std::string answer = platform::InputBox(
      platform::CrLines({"     --- AUTO SAVE LIMIT ---", "", "Enter no of updates between auto saves",
                         "max=100,000     min=1"}),
      "", std::to_string(g.AutoSaveLimit), 5126);
  const double value = std::min(Val(answer), double(kMaxAutoSaveLimit));
  // A fraction below one half rounds to 0, which would save at every edit
  // and then some: the limit never goes below 1.
  if (value > 0) g.AutoSaveLimit = int(std::max(1LL, RoundHalfEven(value)));
}

}  // namespace core
