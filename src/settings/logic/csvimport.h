#pragma once
// Reading a comma-separated file from outside into the import table: the
// file's own quoting undone (commas, quotes and line breaks inside quotes),
// its text brought to code page 1252, and the values made fit for the table
// files, which cannot carry a double quote, a line break or "_".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tablegrid.h"

namespace settings {

// A character of the file that code page 1252 lacks, stored as its
// nearest letter: the line of the file it stands on (from 1), its Unicode
// code point and that letter ("?" where none is near).
struct LackingChar {
  int32_t line = 0;
  uint32_t code = 0;
  std::string nearest;
};

// The file's bytes as code page 1252: text that is valid UTF-8, with or
// without a byte order mark, is read as UTF-8 (the mark dropped); a UTF-16
// mark reads UTF-16. A character that code page 1252 lacks becomes its
// nearest letter (platform::FitCp1252), or "?" where none is near, and goes
// into lacking, when given.
// Anything else is taken to be code page 1252 already (a UTF-8 mark before
// text that is no UTF-8 dropped).
std::string CsvTextToCp1252(std::string_view bytes, std::vector<LackingChar>* lacking = nullptr);

struct CsvTable {
  // One row per record of the file (empty lines carry nothing and are
  // passed over), each cut to kMaxTableColumns values.
  std::vector<std::vector<std::string>> rows;
  int32_t columns = 0;       // values in the longest row kept
  int32_t widestLine = 0;    // fields in the longest record of the file
  int32_t firstCutLine = 0;  // the first line with more fields than kept; 0: none
  // Not empty when the file cannot be read as CSV; rows then mean nothing.
  std::string error;
  // The characters the code page lacks, in file order.
  std::vector<LackingChar> lacking;
};

// Reads RFC 4180 records: fields separated by ",", records ended by CR LF,
// LF or CR; a field that starts with a quote (blanks before it allowed)
// runs to the closing quote, "" inside standing for one quote, and may hold
// commas and line breaks. Inside a value a line break and "_" become one
// blank and a double quote (doubled inside quotes, or standing alone) a
// single quote, as typed text keeps it. A quote that is never closed is an
// error (it would swallow the rest of the file), as is a file without rows.
// Each row has room for the two cells a table row puts before the values.
CsvTable ReadCsv(std::string_view bytes);

// The import table of the rows, as a table grid of the name: columns "C2",
// "C3", ..., every one saved (width at least 1), short rows padded, values
// without blanks around them: the grid a load of its saved table files
// gives back.
core::TableGrid CsvTableGrid(CsvTable&& csv, const std::string& tableName);

// CsvTableGrid(ReadCsv(bytes), tableName) without rows of strings between:
// a record with neither a quote nor "_" is taken where it lies in the
// file's text, any other one has its values rewritten side by side into a
// text of their own, and each row goes into the grid in one piece. `csv`
// gets the counts and the error of the read, without the rows; with an
// error the grid means nothing.
core::TableGrid CsvImportGrid(std::string_view bytes, const std::string& tableName, CsvTable& csv);

// The note for a file with characters the code page lacks: each one once
// (the first ten) with the first line it stands on and the letter stored
// for it; "" when none.
std::string LackingCharsNote(const CsvTable& csv);

// The note for a file whose longest record had more than kMaxTableColumns
// fields; "" when none was cut.
std::string CutColumnsNote(const CsvTable& csv);

}  // namespace settings
