#pragma once
// The two text files of a table in the work folder (code page 1252, CR LF):
//   <table>.txt  one line per live record, the saved columns joined by ",";
//                a "," inside a value is written "_" and reads back as ",".
//   <table>.att  one line per saved column: position from 1, the three
//                header lines joined by "/", the type letter, the width
//                with a blank before and after ("17,//Pch Date,D, 10 ").
//                Of more "/" parts only the last three are read, and a
//                header read is written back as it was (a "," that code
//                put in a header is written as a blank).
// A saved column is a data column whose width is above 0. A line is read as
// at most 30 fields (the 30th takes the rest of the line).
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "core/tablegrid.h"

namespace core {

// Paths of the table files in the work folder (an existing entry of another
// letter case is used: the unpack writes upper-case names).
std::string TableTextFile(const std::string& tableName);
std::string TableAttributeFile(const std::string& tableName);

// Fills the table's grid from its files, marks it saved and rewrites both
// files from it. A missing text file shows the file error and ends the
// program (platform::ProgramEnd); a missing attribute file gives default
// headers ("C2", "C3" ...), type "T" and the widths of the values.
TableGrid& LoadTable(const std::string& tableName);

// Writes the grid to the files of the given name, each replaced atomically.
// Marks the grid saved when the name is its own table name (exactly).
// The log table is always written without records. Returns 0, or the error
// number after the file error has been shown (the grid then stays changed).
[[nodiscard]] int SaveTable(TableGrid& g, const std::string& tableName);
// As SaveTable, but a file that already holds the bytes it would get (by a
// comparison of its bytes) is left as it is; replaced tells whether either
// file was written.
[[nodiscard]] int SaveTableIfDifferent(TableGrid& g, const std::string& tableName, bool& replaced);

// Whether the next save of the grid under that name may write only the lines
// of the rows changed since its last save or load, copying the others from
// the text file in place (the file is still the one that save or load left).
// The bytes are those of a whole rewrite either way.
bool SavesChangedRowsOnly(const TableGrid& g, const std::string& tableName);

// Drops what the saves know of the text files in the work folder (an unpack
// writes over them): the next save of every table writes its file whole.
void ForgetTableFileMaps();

// The bytes an unpack has just written into a table's text file (size of
// them), with the file as it stood once written: the load of the table
// parses them instead of reading the file back, but only while the file
// at its path is still that file, unchanged (the same file, size and
// times). Each is taken once. Anything that writes a table's text file
// between the unpack and the load forgets them (an update applied);
// ReleaseTableBuffers does too.
void KeepUnpackedTableText(const struct stat& file, std::unique_ptr<char[]> bytes, size_t size);
void ForgetUnpackedTableTexts();

// A read buffer kept from one big read to the next, lent for as long as
// this lives to a caller that reads a big file (the CSV import): fresh
// pages for megabytes of text cost more than reading the text into them.
// (Loads read a table's text straight into its grid.) A second borrower
// meanwhile gets a buffer of its own; the larger one is kept.
class KeptReadBuffer {
 public:
  KeptReadBuffer();
  ~KeptReadBuffer();
  KeptReadBuffer(const KeptReadBuffer&) = delete;
  KeptReadBuffer& operator=(const KeptReadBuffer&) = delete;
  std::string bytes;
};

// Frees the buffers that reads and saves keep for the next one: after a
// whole open they would only hold memory for the rest of the run.
void ReleaseTableBuffers();

// Removes every double quote, and every "," between an opening and the next
// closing quote; an unpaired quote is simply removed.
std::string StripQuotes(const std::string& line);

// Escapes for free text stored in a table: "/" -> "/0", "," -> "/1", a
// double quote -> "/2", "_" -> "/4", codes 0-15 -> "/a".."/p", codes 16-31
// -> "/Q".."/`" but code 30 -> "/3" (no escape holds a character a table
// file changes). Decoding an encoded text gives it back exactly; code 30
// as written before it had its own escape ("/_", read back as "/,") is
// decoded too.
std::string EncodeTableText(const std::string& text);
std::string DecodeTableText(const std::string& text);
// The same into out, whose room is kept: for a loop over many cells. text
// must not be a view of out.
void DecodeTableTextInto(std::string_view text, std::string& out);

// Typed text may hold no "_" (it reads back as ","): each becomes a blank,
// after a warning.
std::string CheckUnderscores(const std::string& value);
// That warning's text, for a box that says it as typed and shows it as a
// message once the box is left.
std::string UnderscoreWarning();

}  // namespace core
