#pragma once
// The one shape of every hidden record the program writes to prove later
// what it made (an aside, a stage, a set-aside folder, a journal, the kept
// copies, a site's marker and lists, an upload's record): a head line that
// names the kind and its version, the record's lines, and a last line that
// counts them and carries a checksum of everything before it. A record cut
// short by a kill, damaged on disk, or of another kind is told apart from
// a whole one by that last line alone, so no reader takes part of a record
// for the whole of it.
//
//   Plotward <kind> <version>
//   <line>
//   ...
//   end <number of lines> <checksum, 16 hex digits>
//
// Lines are bytes without CR or LF; each ends in LF. Reading is bounded:
// a record larger than its reader's bound is refused before it is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::records {

struct Record {
  std::string kind;  // one word: "aside", "stage", "journal", ...
  int version = 1;
  std::vector<std::string> lines;
};

// Why a record could not be taken (Parse, Read).
enum class RecordProblem {
  None,
  Missing,     // no file at that path
  Unreadable,  // the read failed (error holds the number)
  TooLarge,    // larger than the reader's bound
  NotRecord,   // no head line of this shape: not a record of the program's
  OtherKind,   // a record of another kind
  NewerVersion,// a version this program does not know
  CutShort,    // no whole last line: a write that was stopped
  Damaged,     // the count or the checksum does not match
};

// The words for a problem, as a box shows them ("cut short", "damaged", ...).
std::string ProblemText(RecordProblem problem);

// The record's bytes. A line holding CR or LF is refused (false): the
// caller encodes what it keeps.
bool Format(const Record& record, std::string& bytes);

// The record in bytes, of the kind asked and a version from 1 to
// maxVersion; the problem otherwise (out untouched).
RecordProblem Parse(std::string_view bytes, std::string_view kind, int maxVersion, Record& out);

// Whether bytes begin with a record head of that kind (any version): for
// a reader that still takes an older shape of its own.
bool HasHead(std::string_view bytes, std::string_view kind);

// The checksum of the lines as the last line carries it (16 hex digits).
std::string Checksum(std::string_view bytesBeforeEndLine);

// The bytes of the plain file at a path exactly as spelled (never through
// a link), refused above maxBytes before anything is read and never read
// past it: a record, or a record in an earlier version's shape that its
// reader still takes. Missing, Unreadable (error: its number), TooLarge,
// NotRecord (no plain file there) or None.
RecordProblem ReadBytes(const std::string& exactPath, std::size_t maxBytes, std::string& bytes, int* error = nullptr);

// Reads the record at a path exactly as spelled (never through a link),
// refusing a file over maxBytes before reading it. error: the error
// number of a failed read (Unreadable), else 0.
RecordProblem Read(const std::string& exactPath, std::string_view kind, int maxVersion, std::size_t maxBytes,
                   Record& out, int* error = nullptr);

// Writes the record at a path whole (AtomicReplace through the files
// layer and its fault seam: the old record stays until the new one is on
// disk). 0 or an error number; a line that cannot be held is EINVAL's
// number as the files layer gives it.
// flushFolder false: the folder's names are left to the caller's own
// checked flush (files::AtomicReplace).
[[nodiscard]] int Write(const std::string& path, const Record& record, bool flush = true, bool flushFolder = true);

// Encodes a value for a line (a name, a path): every byte below 0x20, '%',
// and DEL become %XX, so any name the program writes fits on one line.
std::string Encode(std::string_view value);
// The value Encode made; false when text is no such encoding.
bool Decode(std::string_view text, std::string& value);

}  // namespace platform::records
