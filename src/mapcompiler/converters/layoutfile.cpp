/*
 * Shared reading for the layout converters. The converter file path lives in one function-local
 * state that the reset registry empties. ReadLayoutLines loads a file and recodes a UTF-8 file
 * with a byte order mark into code page 1252. ReadLayoutRecords folds continued lines into records
 * and removes the end mark. Findings from reading and converting collect in a vector the caller
 * owns, and ShowFindings puts them in one box, cut to a line budget.
 */
#include "mapcompiler/converters/layoutfile.h"

#include <QString>
#include <algorithm>

#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace mapcompiler {

ConverterState& Converters() {
  static ConverterState s;
  return s;
}

namespace {
// Registered at static initialisation, so every state reset also clears ConvertFilePath.
const core::StateResetRegistration kReset([] { Converters().reset(); });

constexpr size_t kLinesShown = 40;
// A finding can quote a whole record; the box shows its beginning.
constexpr size_t kFindingShownLength = 300;
}  // namespace

std::string LayoutFilePath(const std::string& type) {
  const std::string folder = core::GetFilePath(core::StartUpValues().DataBasePath);
  return platform::files::Resolve(
      platform::files::JoinPath(folder, core::DatabaseFile().DataBaseName + "." + type));
}

int ReadLayoutLines(const std::string& path, std::vector<std::string>& lines,
                    std::vector<std::string>& findings) {
  lines.clear();
  const int err = platform::files::ReadLines(path, lines);
  if (err) return err;
  static const std::string kBom = "\xEF\xBB\xBF";
  // A file without the mark keeps its bytes unchanged; only a file with the mark is recoded.
  if (lines.empty() || lines[0].rfind(kBom, 0) != 0) return 0;
  lines[0].erase(0, kBom.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString text = QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    std::string bytes = platform::ToCp1252(text);
    // Converting back shows a loss: any character code page 1252 lacks came back as "?", so the
    // texts differ.
    if (platform::FromCp1252(bytes) != text)
      findings.push_back("Line " + std::to_string(i + 1) +
                         " holds characters that cannot be kept; they became \"?\": " + bytes);
    lines[i] = std::move(bytes);
  }
  return 0;
}

bool ReadConvertFile(std::vector<std::string>& lines, std::vector<std::string>& findings) {
  const std::string& path = Converters().ConvertFilePath;
  if (const int err = ReadLayoutLines(path, lines, findings)) {
    platform::MsgBox(path + "\r" + platform::files::ErrorText(err));
    return false;
  }
  return true;
}

void ShowFindings(const std::vector<std::string>& findings) {
  if (findings.empty()) return;
  std::vector<std::string> shown;
  size_t lines = 0, i = 0;
  for (; i < findings.size(); ++i) {
    std::string f = findings[i];
    if (f.size() > kFindingShownLength) f = f.substr(0, kFindingShownLength) + "...";
    // A finding costs one line plus one per CR, so the two-part end-record finding counts as 2.
    lines += 1 + static_cast<size_t>(std::count(f.begin(), f.end(), '\r'));
    // The break comes before the push, so i is the first finding not shown. For example, 50
    // one-line findings give 40 shown and "... and 10 more".
    if (lines > kLinesShown) break;
    shown.push_back(f);
  }
  if (i < findings.size()) shown.push_back("... and " + std::to_string(findings.size() - i) + " more");
  platform::MsgBox(platform::CrLines(shown));
}

std::vector<std::string> ReadLayoutRecords(const std::vector<std::string>& lines, const std::string& joiner,
                                           bool endInAnyCase, std::vector<std::string>& findings) {
  std::vector<std::string> records;
  bool open = false;
  std::string record;
  for (const std::string& line : lines) {
    // An empty line does not count as a continuation. It opens an empty record, which the filter
    // below drops.
    if (!line.empty() && line[0] == ' ') {
      if (!open) {
        findings.push_back("A continued line has no record above it and is left out: " + line);
        continue;
      }
      record += joiner + platform::Trim(line);
    } else {
      // A new record starts here, so the open one is complete.
      if (open) records.push_back(record);
      record = platform::Trim(line);
      open = true;
    }
  }
  if (open) records.push_back(record);

  std::vector<std::string> kept;
  // Every record was trimmed when it was built, so a non-empty one has a first character to test.
  for (const std::string& r : records)
    if (!platform::Trim(r).empty() && r[0] != '.') kept.push_back(SquashBlanks(r));
  // Without the end mark the record that stands in its place is lost, so
  // it is named.
  if (kept.empty()) {
    findings.push_back("No end record in the ccf file");
  } else {
    // A record shorter than three characters gives itself, so "EN" never matches "END".
    const std::string head = kept.back().substr(0, 3);
    if ((endInAnyCase ? platform::UpperCase(head) : head) != "END")
      findings.push_back("No end record in the ccf file\rThis last record was not converted: " + kept.back());
    // The last record is removed whether or not it was the end mark; the finding above names the
    // one that was not.
    kept.pop_back();
  }
  return kept;
}

std::string SquashBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only spaces are squashed; tabs and other whitespace stay as written.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool IsConfigId(const std::string& id) {
  if (id.empty()) return false;
  // Upper-casing the first character first lets a lowercase letter pass the A-Z test.
  const char first = platform::UpperCase(id.substr(0, 1))[0];
  if (!((first >= '1' && first <= '9') || (first >= 'A' && first <= 'Z'))) return false;
  return id.find_first_of("-/.; []=") == std::string::npos;
}

}  // namespace mapcompiler
