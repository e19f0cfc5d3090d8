#pragma once
// Folders written whole beside the folder they replace: the new content goes
// into a hidden stage (".NAME.XXXXXX" in the same parent, so the swap is a
// rename on one file system), is flushed to disk, and only then takes the
// old folder's place. A run killed half-way leaves a stage, never a
// half-written folder; the next run removes such stages.
// Paths are cp1252, like every path of the program (see files.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::files {

// A new, empty hidden folder ".NAME.XXXXXX" in parent, with the mode a
// plain mkdir gives (0777 less the umask); "" when it cannot be made (error
// set to the error number).
[[nodiscard]] std::string MakeStage(const std::string& parent, const std::string& name, int& error);
// Whether a folder entry's name is a stage of that name (any case).
bool IsStageOf(const std::string& entry, const std::string& name);
// Removes the stages of that name in parent that earlier runs left behind;
// the number removed. Only this user's folders, never a link, and in each
// only its plain files, by exact name: a folder holding anything else
// stays. A restore's stage whose journal is still beside its database is
// the journal's: its caller leaves such a parent alone.
int RemoveStaleStages(const std::string& parent, const std::string& name);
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
// disk (long flushes yield there). 0 or the first error.
[[nodiscard]] int FlushFolder(const std::string& folder, const std::function<void()>& between = {});
// Puts stage in place of target. An existing target is renamed to keepAs
// when given (a file or folder already there of that name is never written
// over: kFileExists), else aside to ".NAME.replaced" and removed once the
// swap is done. 0 or the error. After a failure target is as it was, except
// when the old folder, set aside, could not take its name back either: then
// leftAs (when given) names where it is now ("" otherwise), and target is
// missing. between: as RemoveWrittenFolder's, for the removals. A run
// stopped between the two renames leaves target missing and the old folder
// as ".NAME.replaced", which no removal of stale stages takes:
// PutBackReplaced mends that. Callers that write a stage call
// PutBackReplaced before and remove stale stages only after their own
// swap, so that a hidden folder holding a whole copy is never removed
// before a new one is whole in place. Every rename, listing, flush and
// removal here meets the planned failures of files.h.
[[nodiscard]] int SwapInStage(const std::string& stage, const std::string& target, const std::string& keepAs = "",
                const std::function<void()>& between = {}, std::string* leftAs = nullptr);
// SwapInStage without keepAs in two halves, for a caller that puts a second
// thing in place with the folder (a file beside it): the old folder stays
// set aside as ".NAME.replaced" (ReplacedFolder) until FinishSwap removes
// it, or UndoSwap puts it back and the new content back into stage. A run
// stopped in between is mended by PutBackReplaced as above. Each 0 or the
// error; UndoSwap's failure leaves the folders where its renames left them.
[[nodiscard]] int SwapInStageKeepingOld(const std::string& stage, const std::string& target, std::string* leftAs = nullptr,
                          const std::function<void()>& between = {});
[[nodiscard]] int UndoSwap(const std::string& stage, const std::string& target);
[[nodiscard]] int FinishSwap(const std::string& target, const std::function<void()>& between = {});
std::string ReplacedFolder(const std::string& target);
// Removes the temporary files "NAME.XXXXXX" (six letters or digits) that a
// writer of NAME killed half-way left in parent (libzip's, for an archive):
// only private (0600) plain files of this user linked from nowhere else,
// never a link, by exact name. The number removed.
int RemoveStaleTempFiles(const std::string& parent, const std::string& name);
// What a swap without keepAs stopped half-way left for target: the old
// folder ".NAME.replaced" takes target's name back where target is missing,
// and is removed (like a written folder) where target is in place. 0 or the
// error; nothing to do is 0.
[[nodiscard]] int PutBackReplaced(const std::string& target, const std::function<void()>& between = {});
// The same for every ".NAME.replaced" in parent; 0 or the first error (an
// unreadable parent included).
[[nodiscard]] int PutBackReplacedIn(const std::string& parent);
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

}  // namespace platform::files
