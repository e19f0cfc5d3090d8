// Packs the sample cemetery into its database file with the program's own
// pack code, the way a save of a database named "sample" packs its work
// folder.
//
//   pack_sample --tables DIR --markers DIR --pictures DIR --out FILE
//
// The table and marker files are kept in the source tree as readable UTF-8
// text with plain line ends; the database holds code page 1252 text whose
// lines end in CR LF, so each file is converted on its way into a fresh work
// folder. The build fails (exit code 1, with the reason) on anything that
// would make the sample unusable: a character outside code page 1252, a
// table line with another number of values than its ".att" has columns, a
// marker file of a block the map does not have, a picture that is missing.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/packfile.h"
#include "platform/files.h"
#include "platform/text.h"

namespace fs = std::filesystem;
namespace pf = platform::files;

namespace {

const char* const kDataBaseName = "sample";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == Lower(tail);
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  if (ec) throw Failure("cannot read the folder " + dir + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads a UTF-8 text file of the source tree and gives its lines in code
// page 1252, without their line ends (LF, CR LF or CR).
std::vector<std::string> ReadSourceText(const std::string& path) {
  std::string bytes;
  if (int e = pf::ReadAll(path, bytes))
    throw Failure("cannot read " + path + ": " + pf::ErrorText(e));
  const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
  const QString text = QString::fromUtf8(raw);
  if (text.toUtf8() != raw) throw Failure(path + " is not UTF-8 text");
  std::string cp = platform::ToCp1252(text);
  if (platform::FromCp1252(cp) != text)
    throw Failure(path + " holds a character that code page 1252 does not have");

  std::vector<std::string> lines;
  size_t at = 0;
  while (at < cp.size()) {
    const size_t end = cp.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(cp.substr(at));  // a last line without its line end
      break;
    }
    lines.push_back(cp.substr(at, end - at));
    at = end + (cp[end] == '\r' && end + 1 < cp.size() && cp[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

void WriteWorkText(const std::string& workDir, const std::string& name,
                   const std::vector<std::string>& lines) {
  const std::string path = pf::JoinPath(workDir, name);
  if (int e = pf::WriteLines(path, lines))
    throw Failure("cannot write " + path + ": " + pf::ErrorText(e));
}

struct Table {
  std::vector<std::string> columns;  // titles, in ".att" order
  std::vector<std::vector<std::string>> rows;
};

// Copies the table files and checks each ".txt" against its ".att": every
// line holds one value per described column.
std::map<std::string, Table> CopyTables(const std::string& dir, const std::string& workDir) {
  std::map<std::string, std::vector<std::string>> texts, atts;
  for (const std::string& name : FilesIn(dir)) {
    if (!EndsWith(name, ".txt") && !EndsWith(name, ".att")) continue;
    std::vector<std::string> lines = ReadSourceText(pf::JoinPath(dir, name));
    WriteWorkText(workDir, Lower(name), lines);
    const std::string table = Lower(name.substr(0, name.size() - 4));
    (EndsWith(name, ".txt") ? texts : atts)[table] = std::move(lines);
  }
  std::map<std::string, Table> tables;
  for (const auto& [table, lines] : texts) {
    auto att = atts.find(table);
    if (att == atts.end()) throw Failure("table " + table + " has no " + table + ".att");
    Table t;
    for (const std::string& line : att->second) {
      if (platform::Trim(line).empty()) continue;
      const std::vector<std::string> f = Split(line, ',');
      if (f.size() != 4 || std::atoi(f[0].c_str()) != int(t.columns.size()) + 1)
        throw Failure(table + ".att: \"" + line + "\" is not column " +
                      std::to_string(t.columns.size() + 1));
      t.columns.push_back(Split(f[1], '/').back());
    }
    int n = 0;
    for (const std::string& line : lines) {
      ++n;
      std::vector<std::string> f = Split(line, ',');
      if (f.size() != t.columns.size())
        throw Failure(table + ".txt line " + std::to_string(n) + " has " +
                      std::to_string(f.size()) + " values, " + table + ".att describes " +
                      std::to_string(t.columns.size()) + " columns");
      for (std::string& v : f) v = platform::Trim(v);
      t.rows.push_back(std::move(f));
    }
    tables[table] = std::move(t);
  }
  for (const char* required : {"grv", "map", "config", "struc", "owners", "lotcom", "log"})
    if (!tables.count(required)) throw Failure("the sample has no table " + std::string(required));
  return tables;
}

size_t ColumnOf(const Table& t, const std::string& title) {
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (platform::EqualsNoCase(platform::Trim(t.columns[i]), title)) return i;
  throw Failure("struc.att has no column " + title);
}

std::string Arg(int argc, char** argv, const std::string& key) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == key) return argv[i + 1];
  throw Failure("missing " + key +
                " (usage: pack_sample --tables DIR --markers DIR --pictures DIR --out FILE)");
}

int Run(int argc, char** argv) {
  const std::string tablesDir = Arg(argc, argv, "--tables");
  const std::string markersDir = Arg(argc, argv, "--markers");
  const std::string picturesDir = Arg(argc, argv, "--pictures");
  const std::string out = Arg(argc, argv, "--out");

  std::string workDir = (fs::temp_directory_path() / "plotward-sample-XXXXXX").string();
  if (!::mkdtemp(workDir.data()))
    throw Failure("cannot make a work folder in " + fs::temp_directory_path().string());
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{workDir};

  const std::map<std::string, Table> tables = CopyTables(tablesDir, workDir);

  const Table& struc = tables.at("struc");
  const size_t typeCol = ColumnOf(struc, "Membertype"), idCol = ColumnOf(struc, "mbrid");
  std::vector<core::PackStrucRow> rows;
  std::vector<std::string> blocks;
  for (const auto& r : struc.rows) {
    rows.push_back({platform::UpperCase(r[typeCol]), platform::UpperCase(r[idCol])});
    if (rows.back().type == "BLK") blocks.push_back(rows.back().id);
  }

  for (const std::string& name : FilesIn(markersDir)) {
    const std::string id = name.size() > 8 ? name.substr(4, name.size() - 8) : "";
    if (Lower(name.substr(0, std::min<size_t>(4, name.size()))) != "mrk-" ||
        !EndsWith(name, ".TXT"))
      throw Failure("the marker folder holds " + name +
                    ", which is no marker file (mrk-<block>.TXT)");
    if (std::find(blocks.begin(), blocks.end(), platform::UpperCase(id)) == blocks.end())
      throw Failure(name + " belongs to block " + id + ", which the map does not have");
    WriteWorkText(workDir, "mrk-" + platform::UpperCase(id) + ".TXT",
                  ReadSourceText(pf::JoinPath(markersDir, name)));
  }

  for (const std::string& name : FilesIn(picturesDir)) {
    if (!EndsWith(name, ".jpg")) continue;
    if (int e = pf::CopyFile(pf::JoinPath(picturesDir, name), pf::JoinPath(workDir, name)))
      throw Failure("cannot copy the picture " + name + ": " + pf::ErrorText(e));
  }

  const std::vector<core::PackEntry> entries = core::PackEntryOrder(kDataBaseName, rows, "");
  // A block may do without markers; every other entry belongs in the sample.
  for (const core::PackEntry& e : entries)
    if (!EndsWith(e.name, ".TXT") && !pf::IsFile(pf::JoinPath(workDir, e.name)))
      throw Failure("the sample lacks " + e.name);

  const core::PackResult r = core::BuildPack(workDir, entries, out, kDataBaseName);
  if (!r.ok()) throw Failure("cannot build " + out + ": " + r.reason);
  std::printf("%s: %d files packed", out.c_str(), r.entryCount);
  if (!r.missing.empty()) {
    std::printf("; without markers:");
    for (const std::string& m : r.missing) std::printf(" %s", m.c_str());
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& f) {
    std::fprintf(stderr, "pack_sample: %s\n", f.what());
    return 1;
  }
}
