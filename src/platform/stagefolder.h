#pragma once
// Folders written whole beside the folder they replace: the new content goes
// into a hidden stage (".NAME.XXXXXX" in the same parent, so the swap is a
// rename on one file system), is flushed to disk, and only then takes the
// old folder's place. A run killed half-way leaves a stage, never a
// half-written folder; the next run removes such stages when it can prove
// them its own (see kFolderRecord).
// Paths are cp1252, like every path of the program (see files.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::files {

// The hidden names a stage and a folder set aside take beside their target:
// "." NAME kOwnStageMark and kOwnStageLetters letters or digits, and "."
// NAME kReplacedSuffix. A name of that shape proves nothing (a user may
// give any file any name); the records below do.
inline constexpr char kOwnStageMark[] = ".plotward-stage.";
inline constexpr size_t kOwnStageLetters = 6;  // the XXXXXX of mkdtemp
inline constexpr char kReplacedSuffix[] = ".plotward-replaced";

// Whether a folder entry's name is a stage of that name (any case).
bool IsStageOf(const std::string& entry, const std::string& name);
// Removes a folder this program wrote: its plain files, then itself; 0 or
// the first error (the rest stays). between, when given, is called after
// each file (a long removal yields there).
int RemoveWrittenFolder(const std::string& folder, const std::function<void()>& between = {});
// Whether a folder holds plain files alone (no subfolder, link or other
// entry), as a folder this program wrote does: 0 when it does,
// kPathFileAccess when it does not, else the listing's error. A caller
// about to remove a folder asks first, so that one it cannot remove whole
// is left whole.
[[nodiscard]] int HoldsPlainFilesOnly(const std::string& folder);
// Every file written into the folder and the folder itself on disk, a
// file at a time; between, when given, is called after each file is on
// disk (long flushes yield there). A stage of the program's own
// (MakeOwnStage) is complete then: its record first gets the list of what
// it holds, each file by its identity, so that it is removed later only
// while it holds nothing else. 0 or the first error.
[[nodiscard]] int FlushFolder(const std::string& folder, const std::function<void()>& between = {});
// What of a folder being replaced the program proves it wrote, by the
// folder and a file's name in it: those go with the folder; anything else
// stays (see SettleReplaced). A file with the very bytes of the same name
// in the new folder is proved without asking (nothing is lost with it).
using WrittenProof = std::function<bool(const std::string& folder, const std::string& name)>;

// What became of a folder replaced that held what no proof makes the
// program's, and of a folder in the way of a swap that no record proves.
struct ReplacedOutcome {
  std::vector<std::string> carried;     // moved into the new folder, where their names were free
  std::vector<std::string> notCarried;  // stayed in kept (names with no spelling here shown by their bytes)
  std::vector<std::string> kept;        // old folders kept whole beside the new one (none when they went)
  // Folders in the way under the swap's hidden name that no record proves
  // the program's: each kept under a free name (from, to).
  std::vector<std::pair<std::string, std::string>> movedAside;
  // Where a swap or the keeping of a folder failed with kFileExists: the
  // name in the way (a kept copy's, or the last free name a folder is
  // kept under), for the caller's box.
  std::string inTheWay;
};

// The first "TARGET-previous" ("-previous-2", ...) that names nothing, in
// any case; "" when a hundred do.
std::string FreeKeptName(const std::string& target);
// Whether name is taken in folder in any case (a FAT drive folds case: a
// rename there would write over the other file).
bool NameTaken(const std::string& folder, const std::string& name);
// A folder entry's name as a box shows it: its cp1252 spelling, or, for a
// name with none (bytes no path of the program spells), each such byte as
// "<XX>" in hex.
std::string NameAsShown(const std::string& systemName);

// The old folder aside, set aside by a swap the program proves (its
// record), once the new one is in place as target: what in it written
// does not prove the program's (a clerk's file, a subfolder, a name with
// no cp1252 spelling, which the program never wrote) is carried into
// target where its name is free; when nothing is left but what is proved,
// the old folder goes (its proved files, its record last, then itself);
// otherwise it is kept whole under FreeKeptName(target), its record
// dropped, and named in out. 0 or the first error (the folder then stays
// where it is).
[[nodiscard]] int SettleReplaced(const std::string& aside, const std::string& target, const WrittenProof& written,
                                 ReplacedOutcome& out, const std::function<void()>& between = {});

// Puts stage in place of target. An existing target is renamed to keepAs
// when given (a file or folder already there of that name is never written
// over: kFileExists, its name in settled->inTheWay), else aside to
// ".NAME.plotward-replaced" (its record written into it first) and settled
// once the swap is done, after the folder holding both is flushed
// (SettleReplaced with written: it goes as far as it is proved the
// program's, the rest carried or kept, said in settled). A folder already
// under that hidden name that no record proves is moved whole out of the
// way under a free name first (settled->movedAside). 0 or the error. After a failure target is as it was, except
// when the old folder, set aside, could not take its name back either: then
// leftAs (when given) names where it is now ("" otherwise), and target is
// missing. Once the stage is in place the folder holding it is flushed
// before the old one goes; a failed flush is a failure, the old folder
// back in place where the renames allow; where the new folder cannot leave
// target's name either, it stays there, the old one beside it as leftAs,
// and newInPlace (when given) is set: then target holds the new content
// (whose name the disk has not confirmed) and the old folder is the one a
// later PutBackReplaced removes. between: as RemoveWrittenFolder's,
// for the removals. A run
// stopped between the two renames leaves target missing and the old folder
// as ".NAME.plotward-replaced", which no removal of stale stages takes:
// PutBackReplaced mends that. Callers that write a stage call
// PutBackReplaced before and remove stale stages only after their own
// swap, so that a hidden folder holding a whole copy is never removed
// before a new one is whole in place. Every rename, listing, flush and
// removal here meets the planned failures of files.h.
[[nodiscard]] int SwapInStage(const std::string& stage, const std::string& target, const std::string& keepAs = "",
                const std::function<void()>& between = {}, std::string* leftAs = nullptr,
                bool* newInPlace = nullptr, ReplacedOutcome* settled = nullptr, const WrittenProof& written = {});
// SwapInStage without keepAs in two halves, for a caller that puts a second
// thing in place with the folder (a file beside it): the old folder stays
// set aside as ".NAME.plotward-replaced" (ReplacedFolder) until FinishSwap removes
// it, or UndoSwap puts it back and the new content back into stage. A run
// stopped in between is mended by PutBackReplaced as above. Each 0 or the
// error; UndoSwap's failure leaves the folders where its renames left them.
// leftAs and newInPlace as SwapInStage's; the new folder left in place
// keeps its stage record (HoldsOwnStageRecord), so that the caller's mend
// can still undo the swap.
[[nodiscard]] int SwapInStageKeepingOld(const std::string& stage, const std::string& target, std::string* leftAs = nullptr,
                          const std::function<void()>& between = {}, bool* newInPlace = nullptr,
                          ReplacedOutcome* settled = nullptr);
[[nodiscard]] int UndoSwap(const std::string& stage, const std::string& target);
[[nodiscard]] int FinishSwap(const std::string& target, const std::function<void()>& between = {},
                             ReplacedOutcome* settled = nullptr, const WrittenProof& written = {});
std::string ReplacedFolder(const std::string& target);
// What a swap without keepAs stopped half-way left for target: the old
// folder ".NAME.plotward-replaced", when its record proves it the one a
// swap set aside, takes target's name back where target is missing, and is
// settled (SettleReplaced, with written and settled) where target is in
// place. A folder of
// that name without the record is left alone. 0 or the error; nothing to
// do is 0.
[[nodiscard]] int PutBackReplaced(const std::string& target, const std::function<void()>& between = {},
                                  ReplacedOutcome* settled = nullptr, const WrittenProof& written = {});
// The same for every ".NAME.plotward-replaced" in parent; 0 or the first error (an
// unreadable parent included).
[[nodiscard]] int PutBackReplacedIn(const std::string& parent, ReplacedOutcome* settled = nullptr,
                                    const WrittenProof& written = {});
// The plain files of a folder in ListDir's order, without hidden names and
// without links, whose number goes to links (a link to anything, or to
// nothing, is never followed); subfolders are left out. A folder that is
// not there lists as empty. 0 or the listing's error number.
[[nodiscard]] int ListPlainFiles(const std::string& dir, std::vector<std::string>& names, std::int32_t& links);
// Copies a plain file, keeping its modification time (readers of the copy
// compare times), through ReplacingFile without a flush: the caller flushes
// the whole folder once it is complete. A source that is a link or not a
// plain file is a failed read (kPathFileAccess): it is never followed.
// 0 or the error number; on a failure sourceFailed tells a failed read
// from a failed write.
// between: as ReplacingFile::CopyFrom's.
[[nodiscard]] int CopyKeepingTime(const std::string& source, const std::string& target, bool* sourceFailed = nullptr,
                                  const std::function<void()>& between = {});

// Folders the program makes for its own work and may later remove or
// rename unasked carry a record of it: a hidden file (kFolderRecord) that
// the program writes inside when it gives the folder a name of its own,
// holding that name, a random token, and the folder's identity (device,
// inode and birth time, which neither a copy of the folder nor a folder
// made later with that inode number has). Where a record folder is set
// (files.h: RecordFolderPath, in the program's data folder, which a restart
// keeps), the program keeps an owner's record named by the token there, written before the folder is made or named, repeating
// its name and identity. A folder is the program's only while its record
// names it as it stands and, where a record folder is set, its owner's
// record repeats it: a name alone proves nothing (a user may call a folder
// anything), and neither does a record that only names itself or that was
// copied with its folder. What lacks that proof is left alone. A proved
// folder is removed only while it holds what its record allows: the files
// its record lists (FlushFolder, and a folder a swap sets aside, list what
// they hold), or, for a stage still being filled, plain files made in it
// since it was (of the names it was to copy, where it was told them: see
// RecordStageCopies); one holding anything else stays, and is named.
extern const char kFolderRecord[];
// A new, empty hidden folder ".NAME.plotward-stage.XXXXXX" in parent with
// its record, with the mode a plain mkdir gives; "" when it cannot be made
// (error set). Its owner's record is written first, so that a kill at any
// point leaves nothing that RemoveOwnStages cannot prove: a stage whose own
// record was not yet whole is known by its owner's record (its identity,
// or, before that, its name and its making within moments of the record)
// while it holds nothing but what of its record was written. The record is
// flushed with the stage's files (FlushFolder).
// copies, when given, are the names of the files the stage is to be filled
// with (RecordStageCopies).
[[nodiscard]] std::string MakeOwnStage(const std::string& parent, const std::string& name, int& error,
                                       const std::vector<std::string>* copies = nullptr);
// Records in a stage of the program's own, before anything is copied into
// it, the names of the files it is to be filled with (more names add to
// those already recorded): until FlushFolder lists what it holds, a
// removal of the stage then takes only files of those names made in it
// since it was, and the asides of those names (".NAME.tmpXXXXXX") that a
// replacement killed part-way left; a name ending in ".XXXXXX" stands for
// the temporary files a library names that way, six letters or digits in
// place of the X's (a file put into it by hand under another name stays,
// and the stage with it, named as kept). A stage told no names takes any file
// of this user's made in it since (as a stage of an earlier version does).
// Written whole and renamed over the record: a kill leaves it as it was. 0
// or the error; nothing for a folder that is no stage of the program's.
[[nodiscard]] int RecordStageCopies(const std::string& stage, const std::vector<std::string>& names);
// Whether path is a folder of this user that MakeOwnStage made for name
// ("" any name) and that still carries its record, proved as above.
bool IsOwnStage(const std::string& path, const std::string& name = "");
// Removes the stages of that name ("" any name) in parent that the records
// prove the program's: their plain files, the record last (a run stopped
// half-way leaves a stage the next one still knows), then the folder. One
// holding anything else stays, and is named in kept (when given). removed
// counts them; 0 or the first error (kPathFileAccess for one that stays),
// a listing of parent that failed included.
[[nodiscard]] int RemoveOwnStages(const std::string& parent, const std::string& name, int& removed,
                                  std::vector<std::string>* kept = nullptr);
// Removes a stage this run made (known by the caller, record or not) the
// same way, whatever it holds of this run's; 0 or the first error.
int RemoveOwnStage(const std::string& stage);
// A stage swapped in under target's name keeps its record (naming the
// stage) until this removes it, and then its owner's record; a record left
// there names a stage that is no longer there, and proves nothing. 0 or
// the error.
int DropStageRecord(const std::string& folder);
// Whether folder carries the record of one of its own stages, proved as
// kFolderRecord says, i.e. a stage made for its name took its place and
// nothing has dropped the record since.
bool HoldsOwnStageRecord(const std::string& folder);
// Puts such a folder back under the stage name its record holds (where
// RemoveOwnStages finds it); 0 or the error, kFileNotFound when folder
// carries no such record.
[[nodiscard]] int ReturnToStage(const std::string& folder);
// Copies source over target (any case) through a stage of the program's
// own beside it: the copy is written and flushed there and renamed over
// the target, so that a run stopped half-way leaves nothing but a stage
// with its record (RemoveOwnStages in target's folder clears it), never a
// file of a name a user could have chosen. The target keeps its
// permissions; a folder or a read-only file there is refused. 0 or the
// error number.
[[nodiscard]] int CopyThroughStage(const std::string& source, const std::string& target);

}  // namespace platform::files
