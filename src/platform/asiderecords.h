#pragma once
// What a record of an aside says, and what it proves (see ReplacingFile in
// files.h). files.cpp makes, reads and removes the records through its own
// file calls and fault seam; this module holds their shape alone.
//
// An aside's name proves nothing: a user may give a file any name, that one
// too. Nor does its inode number: the next file made in that folder may be
// given it. So each aside a replacement makes is recorded before it exists,
// in a file of its own in the folder of aside records (kAsideRecords in the
// record folder, files.h's RecordFolderPath): the identity of the aside's
// folder, the aside's name and path; once the aside is made (O_EXCL, mode
// 0600, this user's), its device and inode and its birth time, which no
// file made later at that place can have. On a file system that keeps no
// birth time the record also gets, once the aside is whole, its size and
// modification time as written. A leftover aside is the program's only
// when a record stands for it by all of these, in its very folder under its
// very name; a record written and killed before its aside's identity proves
// only an empty file made within moments of it.
//
// A record is a platform::records record of kind "aside", version 3:
//   folder <device>-<inode of the aside's folder>
//   name <the aside's name, encoded>
//   path <the aside's path, encoded>
//   file <device>-<inode> <birth ns or ->      (once the aside is made)
//   written <size> <modification ns>           (where no birth time is kept)
// It is written whole at a new name before its aside is made, and each
// later line goes in by writing the whole record anew beside it and
// renaming it over: a kill leaves the record as it was, or one cut short
// whose aside was never made. The version-2 shape (a head line and lines
// appended as they came) that an earlier version left is still read.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::files::aside_records {

// The hidden folder of the records inside the record folder.
inline constexpr const char* kAsideRecords = ".plotward-asides";

struct Facts {
  std::string folder;       // the aside's folder's identity (IdName)
  std::string name, path;   // the aside's name and path, system bytes
  std::string fileLine;     // "" when the aside's identity was never recorded
  std::string writtenLine;  // "" unless its size and time as written were
  std::int64_t madeNs = 0;  // when the record was last written (its file's time)
};

// What a record file holds.
enum class Shape {
  Whole,      // a record that says what it stands for
  CutShort,   // a write stopped part-way (0 bytes included): its aside was never made
  Damaged,    // changed on disk: proves nothing
  Other,      // not a record of this program's that this version reads: left alone
};

// The record's bytes: head, the lines of facts (madeNs unused), end line.
std::string Text(const Facts& facts);
// The facts of a record's bytes, when Whole.
Shape Parse(std::string_view bytes, Facts& facts);

std::string IdName(dev_t dev, ino_t ino);
// The "file" line of an aside by its statx, and its "written" line.
std::string FileLine(const struct statx& sx);
std::string WrittenLine(const struct statx& sx);

// Whether the record stands for the entry sysName, whose statx is sx, of the
// folder whose identity is dirId (IdName).
bool Proves(const Facts& facts, const std::string& dirId, const std::string& sysName, const struct statx& sx);
// Whether the entry is the very file the record made (its folder, name,
// device and inode), on a file system that keeps no birth time, where
// Proves fails only for want of its size and time as written (a kill
// between the last write and their recording): the aside may hold nothing
// but what the program wrote, or may not. Its record stays while it does,
// and it is named, never removed.
bool StandsFor(const Facts& facts, const std::string& dirId, const std::string& sysName, const struct statx& sx);

}  // namespace platform::files::aside_records
