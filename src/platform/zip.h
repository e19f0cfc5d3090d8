#pragma once
// Zip archives of a folder's plain files, packed and unpacked in-process
// (libzip) on the calling thread. Nothing runs on after a call returns: the
// archive is whole (or the old one untouched) when ZipUnzip answers.
//
// Names inside the program are cp1252; inside an archive they are UTF-8 and
// flagged so. An archive from elsewhere may carry unflagged names, read as
// code page 437 the way other tools write them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/stagefolder.h"

namespace platform::zip {

// The 22 bytes of an archive without entries.
extern const char kEmptyZip[22];

// Writes an archive without entries over path, whole or not at all (a
// longer file there keeps no tail). 0 or an error number; reason in words.
[[nodiscard]] int MakeEmptyZip(const std::string& path, std::string* reason = nullptr);

struct ZipWatch {
  // Called now and then while the work goes on (fraction 0 to 1); the
  // caller yields to the window system there.
  std::function<void(double fraction)> progress;
  // True stops the work; what was written is given up.
  std::function<bool()> cancelled;
  // "UNZIP": what in the folder replaced the caller proves the program
  // wrote (a backup's record), which goes with it; a file whose bytes the
  // unzipped file of its name has is proved without it. Anything else
  // stays (see ZipOutcome::replaced).
  platform::files::WrittenProof written;
};

enum class ZipStatus { Done, Failed, Cancelled, Nothing };

struct ZipOutcome {
  ZipStatus status = ZipStatus::Nothing;
  int marker = 0;          // how far the work got (see ZipUnzip)
  std::string entry;       // the entry or file a failure concerns
  std::string reason;      // the failure in words
  std::int32_t entries = 0;   // entries packed or unpacked
  std::int32_t jpgs = 0;      // of them, names ending in ".JPG" (any case)
  std::int32_t links = 0;     // "ZIPFOLDER": links in the folder, skipped
  std::int32_t leftovers = 0; // what runs killed half-way had left beside the archive or folder, removed
  std::vector<std::string> kept; // stages of the program's that hold what it did not put there: left as they are
  bool unzippedInPlace = false; // "UNZIP" failed after its files took the folder's name, where they stay
  // "UNZIP": what the folder replaced held that nothing proves the
  // program's (carried into the unzipped folder, or kept with the old
  // folder beside it), and folders in the way no record proves, moved.
  platform::files::ReplacedOutcome replaced;
  bool ok() const { return status == ZipStatus::Done; }
};

// Whether an archive path ends in ".ZIP" (any case); if not, ".ZIP" is
// appended.
void AddZipExtension(std::string& archive);

// action, in any case:
//  "ZIPFILE":   the one file source into the archive target;
//  "ZIPFOLDER": every plain, non-hidden file of the folder source into the
//               archive target (".jpg" stored, everything else deflated);
//  "UNZIP":     every entry of the archive source into the folder target.
// The archive argument gains ".ZIP" when it does not end so. An empty
// source or target does nothing (Nothing, no message).
// A failure shows one box saying where and why (unless quiet) and answers
// Failed; the caller then skips its success message. An archive is written
// in a hidden stage folder beside it and renamed over the old one once
// whole and flushed, and the folder flushed: Done means it is on disk. A
// link in a folder zipped is skipped and counted, never followed. An unzip checks every
// entry first (plain names only, no links, folders or devices, no
// encryption, no two names alike but for case, room for the declared
// sizes), then unpacks into a hidden stage beside target, reading and
// checking every entry, flushes every file written, and only then puts the
// stage in target's place (the folder flushed before the previous one
// goes, as far as it is proved the program's: the rest is carried into
// the unzipped folder or kept beside it, said in replaced): Done means the
// unzipped folder is on disk. On any failure
// target stays as it was. One leading folder named like target (any case)
// is taken off the entries' names. Stages are the program's own (MakeOwnStage):
// what runs killed half-way left is known by its record and removed, a
// hidden folder or file of the user's of a like name never.
// marker: 1 archive named, 2 sources listed or entries checked, 3 written,
// 4 done.
[[nodiscard]] ZipOutcome ZipUnzip(const std::string& action, std::string& source, std::string& target,
                                  const ZipWatch& watch = {}, bool quiet = false);

// Why an entry name cannot be unpacked into a folder ("" when it can):
// name is as the archive spells it, already turned into cp1252 (nullopt
// spelling is the caller's refusal), folderName the target folder's name.
// strippedName receives the name to write.
std::string EntryNameProblem(const std::string& name, const std::string& folderName, std::string& strippedName);

}  // namespace platform::zip
