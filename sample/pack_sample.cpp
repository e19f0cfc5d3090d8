// Packs the sample cemetery into its database file with the program's own
// pack code, the way a save of a database named "sample" packs its work
// folder.
//
//   pack_sample --tables DIR --markers DIR --pictures DIR --out FILE
//
// The table and marker files are kept in the source tree as readable UTF-8
// text with plain line ends; the database holds code page 1252 text whose
// lines end in CR LF, so each file is converted on its way into a fresh work
// folder (sample_text.h). The struc table is not taken from the source tree:
// the program's own map compiler makes it from map.txt, as the map editor
// does, and the program's own table save writes it. The build fails (exit
// code 1, with the reason) on anything that would make the sample unusable:
// a character outside code page 1252, a table line with another number of
// values than its ".att" has columns, a map that does not compile without
// errors, a marker file of a block the map does not have, a missing picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/loaders.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/listener.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "sample_text.h"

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
// page 1252, without their line ends.
std::vector<std::string> ReadSourceText(const std::string& path) {
  std::string bytes;
  if (int e = pf::ReadAll(path, bytes))
    throw Failure("cannot read " + path + ": " + pf::ErrorText(e));
  std::string reason;
  const std::optional<std::string> cp = sample_text::SourceToCp1252(bytes, reason);
  if (!cp) throw Failure(path + " " + reason);
  return sample_text::SplitLines(*cp);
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
    // The compile writes the struc table; the one beside map.txt is the
    // compiler's expected result, for the tests.
    if (Lower(name) == "struc.txt") continue;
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
  for (const char* required : {"grv", "map", "config", "owners", "lotcom", "log"})
    if (!tables.count(required)) throw Failure("the sample has no table " + std::string(required));
  if (!atts.count("struc")) throw Failure("the sample has no struc.att");
  return tables;
}

std::string MakeTempFolder(const std::string& stem) {
  std::string dir = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!::mkdtemp(dir.data()))
    throw Failure("cannot make a work folder in " + fs::temp_directory_path().string());
  return dir;
}

struct RemoveFolder {
  std::string dir;
  ~RemoveFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Nobody answers during a build: any message the program would show stops
// the build with that message.
class NoPrompts : public platform::PromptHandler {
 public:
  platform::MsgResult Message(const platform::MessageRequest& r) override { throw Failure(r.text); }
  std::optional<std::string> Input(const std::string& prompt, const std::string&, const std::string&) override {
    throw Failure(prompt);
  }
  std::optional<std::string> OpenFile(const platform::FileRequest&) override { throw Failure("a file dialog"); }
  std::optional<std::string> SaveFile(const platform::FileRequest&) override { throw Failure("a file dialog"); }
  std::optional<std::string> Folder(const std::string& title, const std::string&) override {
    throw Failure(title);
  }
  std::optional<platform::FontChoice> Font(const platform::FontChoice&) override { throw Failure("a font dialog"); }
  std::optional<unsigned> Color(unsigned) override { throw Failure("a colour dialog"); }
  bool PrinterSetup() override { throw Failure("a printer dialog"); }
};

// Keeps the error lines of the listing.
class ErrorLines : public mapcompiler::CompileListener {
 public:
  void ListingLine(const std::string& line, bool error) override {
    if (error) errors += "\n  " + line;
  }
  std::string errors;
};

// Compiles the work folder's map table with the program's own compiler, the
// call the map editor makes, and writes the struc table the program's table
// save gives into the work folder; returns the type and id of each compiled
// record, for the pack's entries. The compile runs in a folder of its own,
// so the other table files keep the bytes of the source tree.
std::vector<core::PackStrucRow> CompileStructure(const std::string& workDir) {
  const std::string dir = MakeTempFolder("plotward-sample-compile");
  RemoveFolder cleanup{dir};
  for (const char* name : {"map.txt", "map.att", "struc.att"})
    if (int e = pf::CopyFile(pf::JoinPath(workDir, name), pf::JoinPath(dir, name)))
      throw Failure(std::string("cannot copy ") + name + ": " + pf::ErrorText(e));
  // The compile starts the table anew: the old rows do not matter.
  WriteWorkText(dir, "struc.txt", {});

  auto oldPrompts = platform::SetPromptHandler(std::make_unique<NoPrompts>());
  struct PutBack {
    std::unique_ptr<platform::PromptHandler>& old;
    ~PutBack() { platform::SetPromptHandler(std::move(old)); }
  } putBack{oldPrompts};
  core::ResetAllState();
  core::StartUpValues().WorkDir = dir;
  ErrorLines listener;
  try {
    core::LoadMapTable();
    core::OpenStrucTable();
    const std::string summary = mapcompiler::CompileMap(listener);
    if (mapcompiler::Compiler().CompileErrorCount != 0 || mapcompiler::Compiler().CompileSeverity != 0)
      throw Failure("map.txt does not compile cleanly: " + summary + listener.errors);
    mapcompiler::SetFirstLotCurrent();
    if (int e = core::SaveTable(*core::Tables().StrucGrid, "struc"))
      throw Failure("cannot save the compiled struc table (error " + std::to_string(e) + ")");
  } catch (const platform::ProgramEnd& end) {
    throw Failure(std::string("the compile ended the program: ") + end.what());
  }
  const std::string compiled = core::TableTextFile("struc");
  if (int e = pf::CopyFile(compiled, pf::JoinPath(workDir, "struc.txt")))
    throw Failure("cannot copy the compiled struc table: " + pf::ErrorText(e));
  std::vector<core::PackStrucRow> rows;
  const core::StructureModelState& g = core::StructureModel();
  for (size_t r = core::kFirstRecordRow; r < g.StrucTypes.size() && r < g.StrucIds.size(); ++r)
    rows.push_back({g.StrucTypes[r], g.StrucIds[r]});
  core::ResetAllState();
  return rows;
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

  const std::string workDir = MakeTempFolder("plotward-sample");
  RemoveFolder cleanup{workDir};

  CopyTables(tablesDir, workDir);
  const std::vector<core::PackStrucRow> rows = CompileStructure(workDir);
  std::vector<std::string> blocks;
  for (const core::PackStrucRow& r : rows)
    if (r.type == "BLK") blocks.push_back(r.id);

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
