#pragma once
// What the two older layout converters (CCF, GGG) share: the file they
// read, how it is read, and how their findings reach the user. A converter
// never stops at a finding; it collects them and the caller shows them in
// one box once the text is made.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace mapcompiler {

struct ConverterState {
  // The layout file the next ConvertCcfFile / ConvertGggFile reads; the map
  // editor's New command sets it (LayoutFilePath).
  std::string ConvertFilePath;
  void reset() { *this = ConverterState(); }
};
ConverterState& Converters();

// The layout file of the open database for a type ("CCF", "GGG"): the
// database's folder, its name, "." and the type, in whatever case the file
// has on disk.
std::string LayoutFilePath(const std::string& type);

// The lines of a layout file (CR, LF or CR LF). A file that starts with a
// UTF-8 byte order mark is UTF-8 and is turned into code page 1252; a
// character that code page cannot hold becomes "?" and is a finding.
// 0, or the file error number.
int ReadLayoutLines(const std::string& path, std::vector<std::string>& lines,
                    std::vector<std::string>& findings);

// Shows the findings in one box: those that fit in 40 lines, then
// "... and n more".
void ShowFindings(const std::vector<std::string>& findings);

// Reads Converters().ConvertFilePath into lines, the read's findings into
// findings. False, after a box with the file error, when it cannot be read.
bool ReadConvertFile(std::vector<std::string>& lines, std::vector<std::string>& findings);

// Reads Converters().ConvertFilePath, converts its lines with convert (a
// conversion with Findings), and shows the read's findings and then the
// conversion's in one box. The conversion; nullopt when the file cannot be
// read.
template <class Conversion>
std::optional<Conversion> ConvertLayoutFile(Conversion (*convert)(const std::vector<std::string>&)) {
  std::vector<std::string> lines, findings;
  if (!ReadConvertFile(lines, findings)) return std::nullopt;
  Conversion c = convert(lines);
  findings.insert(findings.end(), c.Findings.begin(), c.Findings.end());
  ShowFindings(findings);
  return c;
}

// The records of a layout file's lines. A line that starts with a blank
// continues the record above: its trimmed text is added after joiner. A
// record that is empty or starts with "." is left out; the others have
// their blanks squashed. The last record is the end mark and is not
// returned: one that does not start with "END" (in capitals, or in any case
// when endInAnyCase) is named in a finding.
std::vector<std::string> ReadLayoutRecords(const std::vector<std::string>& lines, const std::string& joiner,
                                           bool endInAnyCase, std::vector<std::string>& findings);

// The text with trailing blanks cut and every run of blanks made one.
std::string SquashBlanks(const std::string& text);

// The parts of a text between separators; "" gives one empty part.
using platform::Split;

// True when the configuration language can name a lot, lot type, block or
// section by this id: it starts with 1-9 or A-Z (any case) and holds none of
// the characters that end or split an id ("-", "/", ".", ";", blanks, "[",
// "]", "=").
bool IsConfigId(const std::string& id);

// Counts and sizes of the layout formats are 16-bit: what lies beyond is
// refused (capped) by the converters.
inline constexpr int32_t kLayoutMax = 32767;

}  // namespace mapcompiler
