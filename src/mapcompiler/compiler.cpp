// The compile driver, the listing, and the front end's records, owners and
// variables. Member tokens are in frontend_members.cpp, struc rows and
// placement in frontend_rows.cpp.
#include "mapcompiler/compiler.h"

#include <algorithm>

#include "core/strucmodel.h"
#include "core/tables_state.h"
#include "mapcompiler/builder.h"
#include "mapcompiler/frontend_util.h"

namespace mapcompiler {

using namespace fe;

namespace {

const char* const kCrLf = "\r\n";

// Variable substitution gives up (and lists it) after this many
// replacements or once the text has grown this long: a variable whose value
// names itself, directly or through others, would never end.
constexpr int kMaxSubstitutions = 1000;
constexpr size_t kMaxSubstitutedLength = 32767;

// Makes a listener the compile's own for as long as it lives.
class ListenerScope {
 public:
  explicit ListenerScope(CompileListener& l) : previous_(Compiler().Listener) { Compiler().Listener = &l; }
  ~ListenerScope() { Compiler().Listener = previous_; }
  ListenerScope(const ListenerScope&) = delete;
  ListenerScope& operator=(const ListenerScope&) = delete;

 private:
  CompileListener* previous_;
};

// Marks the front end's lookups live while it runs.
class RunningScope {
 public:
  RunningScope() { Compiler().Front.Running = true; }
  ~RunningScope() {
    FrontEndState& f = Compiler().Front;
    f.Running = false;
    f.FirstOfType.Clear();
    f.MemberIndex.Clear();
    f.LastMember.clear();
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

// --- the map table ------------------------------------------------------------

struct MapLines {
  const core::TableGrid* grid = nullptr;
  int32_t ownerCol = 0, membersCol = 0;

  int32_t Rows() const { return grid ? grid->Rows() : 0; }
  std::string Cell(int32_t row, int32_t col) const {
    if (!grid || col <= 0 || col >= grid->Cols()) return {};
    return grid->Text(row, col);
  }
  std::string Owner(int32_t row) const { return Cell(row, ownerCol); }
  std::string Members(int32_t row) const { return Cell(row, membersCol); }
  // A free row (a deleted record) is no line of the configuration.
  bool Free(int32_t row) const { return core::GetRowKind(*grid, row) == "x"; }
};

void AppendListing(const std::string& line, bool error) {
  Compiler().CompileListing += line;
  Compiler().CompileListing += kCrLf;
  Listener().ListingLine(line, error);
}

// The errors the editor found in a row while storing it, listed after it.
void ListStoredRowErrors(int32_t row) {
  const MapRowErrors* stored = Compiler().StoredRowErrors;
  if (!stored) return;
  const auto it = stored->find(row);
  if (it == stored->end()) return;
  for (const std::string& message : it->second) ReportFatalError(message);
}

// Lists the configuration lines from the first one not listed yet up to `last`.
void ListLinesThrough(const MapLines& map, int32_t last) {
  FrontEndState& f = Compiler().Front;
  for (int32_t r = std::max(f.LastListedRow + 1, core::kFirstRecordRow); r <= last; ++r) {
    if (map.Free(r)) continue;
    AppendListing(ListingLineText(map.Owner(r), map.Members(r)), false);
    ListStoredRowErrors(r);
  }
  f.LastListedRow = std::max(f.LastListedRow, last);
}

// Makes the stored-row errors the running compile's for as long as it lives.
class StoredRowErrorsScope {
 public:
  explicit StoredRowErrorsScope(const MapRowErrors& e) : previous_(Compiler().StoredRowErrors) {
    Compiler().StoredRowErrors = &e;
  }
  ~StoredRowErrorsScope() { Compiler().StoredRowErrors = previous_; }
  StoredRowErrorsScope(const StoredRowErrorsScope&) = delete;
  StoredRowErrorsScope& operator=(const StoredRowErrorsScope&) = delete;

 private:
  const MapRowErrors* previous_;
};

std::string Summary() {
  const CompilerState& m = Compiler();
  return "(Compile complete  ---  " + std::to_string(m.CompileErrorCount) + " errors found  ---  " +
         (m.CompileSeverity == 2 ? "A fatal error was found" : "No fatal errors found") + ")";
}

// The checks and compile of one gathered record (OwnerText upper case).
void CompileRecord() {
  CompilerState& m = Compiler();
  FrontEndState& f = m.Front;
  if (f.OwnerText.substr(0, 3) == "LTY") {
    ReportCompileError("Invalid owner type: LTY");
    f.OwnerRow = 0;
  } else {
    CheckOwner();
    if (f.OwnerType == "MAP" && Upper(f.MemberText).find("IDX.1") == std::string::npos)
      f.MemberText = "IDX.1;W=240;H=HCEM1 " + f.MemberText;
  }
  if (f.OwnerRow <= 0) return;
  if (f.OwnerType != "MAP" && f.DefaultLotTypeRow == 0) {
    ReportFatalError("No lot types defined yet - Fatal error");
    return;
  }
  const bool mapRecord = f.OwnerType == "MAP";
  ProcessMembers();
  if (!mapRecord) return;
  // The grave cells of every lot type, right after the MAP record.
  const int32_t count = f.LotTypeCount;
  for (int32_t i = 1; i <= count && !f.RowLimitReached; ++i) {
    const std::string& rec = f.LotTypeRecords[i];
    const size_t blank = rec.find(' ');
    f.OwnerText = rec.substr(0, blank);
    f.MemberText = blank == std::string::npos ? std::string() : Trim(rec.substr(blank));
    CheckOwner();
    if (f.OwnerRow > 0) ProcessMembers();
  }
}

}  // namespace

CompileListener& Listener() {
  static CompileListener quiet;
  return Compiler().Listener ? *Compiler().Listener : quiet;
}

// --- driver ---------------------------------------------------------------------

std::string CompileMap(CompileListener& listener) {
  ListenerScope scope(listener);
  CompilerState& m = Compiler();
  listener.Status("Compiling.....");
  ProcessMapFile();
  m.ChangedSinceCompile = 0;
  const std::string summary = Summary();
  listener.Finished(summary, m.CompileErrorCount > 0 || m.CompileSeverity > 0);
  return summary;
}

std::string CompileMapForUse(CompileListener& listener, const MapRowErrors& rowErrors) {
  ListenerScope scope(listener);
  StoredRowErrorsScope stored(rowErrors);
  CompilerState& m = Compiler();
  listener.Status("Compiling.....");
  ProcessMapFile();
  // A table without any record lists no line: its rows' errors still count.
  const int32_t listed = m.Front.LastListedRow;
  m.PassCount = 0;  // the builder's passes are over; these errors are listed
  for (const auto& [row, messages] : rowErrors)
    if (row > listed)
      for (const std::string& message : messages) ReportFatalError(message);
  if (m.CompileSeverity < 2) {
    const int32_t lot = core::TryFindFirstLot(core::FindStrucRcd("1", "CEM"));
    if (lot > 0)
      core::SetCurrentRcd(lot);
    else
      ReportFatalError("NO FIRST LOT FOUND UNDER CEM.1 - CHECK CONFIG");
  }
  m.ChangedSinceCompile = 0;
  const std::string summary = Summary();
  listener.Finished(summary, m.CompileErrorCount > 0 || m.CompileSeverity > 0);
  return summary;
}

void ProcessMapFile() {
  if (CompileMapRecords()) BuildStrucTable(Listener());
}

bool CompileMapRecords() {
  CompilerState& m = Compiler();
  core::TablesState& g = core::Tables();
  m.PassCount = 0;
  m.MaxPasses = 99;
  m.CompileSeverity = 0;
  m.CompileErrorCount = 0;
  m.CompileListing.clear();
  m.Front = FrontEndState();
  FrontEndState& f = m.Front;
  RunningScope running;

  if (!g.StrucGrid) {
    ReportFatalError("No structure table is open - Fatal error");
    return false;
  }
  core::TableGrid& sg = *g.StrucGrid;
  // A map compiled again has as many members as before, or about.
  f.MemberIndex.Reserve(static_cast<size_t>(sg.Rows()));
  CutStrucRows(core::kFirstRecordRow + 1);

  // MAP.1 is row 7 and HDR.1 row 8 in every compile.
  f.MemberType = "MAP";
  f.MemberId = "1";
  AddStrucRow();
  if (sg.Rows() == core::kFirstRecordRow + 2) {
    // Row 7 was a live row and the map went after it: move the map up.
    sg.SwapRowCells(7, 8);
    sg.RowHeight(7) = sg.RowHeight(8);
    CutStrucRows(core::kFirstRecordRow + 1);
    sg.SetText(7, 0, "Dxxxxx");
    if (sg.Cols() > 1) sg.SetText(7, 1, "7");
    f.FirstOfType.Set("MAP", 7);
    f.MemberIndex.Set("MAP.1", 7);
    f.NewMemberRow = f.LastStrucRow = 7;
  }
  SetStrucCell(7, Cols().XSize, "MMR");
  SetStrucCell(7, Cols().YSize, "MMB");
  f.MemberType = "HDR";
  f.MemberId = "1";
  AddStrucRow();

  MapLines map;
  map.grid = g.MapGrid;
  map.ownerCol = g.MapCols.Owner;
  map.membersCol = g.MapCols.Members;
  const int32_t rows = map.Rows();
  f.LastListedRow = core::kFirstRecordRow - 1;
  CompileListener& listener = Listener();

  int32_t r = core::kFirstRecordRow;
  while (r < rows) {
    listener.Progress("---PROCESSING MAP FILE---\r ROW:" + std::to_string(r) + " OF " + std::to_string(rows));
    const std::string owner = map.Free(r) ? std::string() : Trim(map.Owner(r));
    if (owner.empty() || owner[0] == '.') {
      ++r;
      continue;
    }
    f.OwnerText = owner;
    f.MemberText = StripMemberComment(map.Members(r));
    int32_t last = r, next = r + 1;
    for (; next < rows; ++next) {
      if (map.Free(next)) continue;
      const std::string o = Trim(map.Owner(next));
      if (o.empty()) {
        const std::string more = StripMemberComment(map.Members(next));
        if (!f.MemberText.empty() && f.MemberText.back() == '&') {
          f.MemberText.pop_back();
          f.MemberText += more;
        } else {
          f.MemberText += " " + more;
        }
        f.MemberText = Trim(f.MemberText);
      } else if (o[0] != '.') {
        break;
      }
      last = next;
    }
    ListLinesThrough(map, last);
    f.OwnerText = Upper(f.OwnerText);
    // After a fatal error the records are still listed, no longer compiled.
    if (m.CompileSeverity < 2) CompileRecord();
    // A record gathers the lines up to the next one, so the lines after the
    // last record are listed with it; a table without any record lists nothing.
    r = next;
  }

  CutStrucRows(std::max(f.LastStrucRow + 1, core::kFirstRecordRow + 2));
  if (FindMemberRcd("", "LOT") == 0) {
    ReportFatalError("No lots defined - Fatal error");
    return false;
  }
  if (f.LotTypeCount == 0) {
    ReportFatalError("No lot types defined - Fatal error");
    return false;
  }
  return true;
}

void SetFirstLotCurrent() { core::SetCurrentRcd(core::FindFirstLot(core::FindStrucRcd("1", "CEM"))); }

// --- listing ---------------------------------------------------------------------

void ReportCompileError(const std::string& message) {
  CompilerState& m = Compiler();
  if (m.PassCount > 1) return;
  m.CompileSeverity = std::max(m.CompileSeverity, 1);
  ++m.CompileErrorCount;
  AppendListing("--ERROR--- " + message + " --ERROR--", true);
}

void ReportFatalError(const std::string& message) {
  ReportCompileError(message);
  Compiler().CompileSeverity = 2;
}

std::string ListingLineText(const std::string& owner, const std::string& members) {
  std::string line = owner;
  line.append(owner.size() < 11 ? 11 - owner.size() : 1, ' ');
  return line + members;
}

std::string StripMemberComment(const std::string& members) {
  const std::string t = " " + members + " ";
  return Trim(t.substr(0, t.find(" . ")));
}

// --- records, owners and variables -------------------------------------------------

void CheckOwner() {
  FrontEndState& f = Compiler().Front;
  f.OwnerRow = 0;
  f.OwnerText = SubstituteVariables(f.OwnerText);
  const std::vector<std::string> pieces = Split(Trim(f.OwnerText), '.');
  f.OwnerType = Upper(pieces[0]);
  f.OwnerId.clear();
  if (!IsRecordType(f.OwnerType)) {
    ReportCompileError("Invalid owner type: " + f.OwnerType);
    return;
  }
  if (pieces.size() < 2) {
    ReportCompileError("Owner " + f.OwnerType + " does not have an id");
    return;
  }
  f.OwnerId = Upper(pieces[1]);
  if (f.OwnerType == "VBL") {
    f.MemberText = Trim(SubstituteVariables(f.MemberText));
    DefineVariable(f.OwnerId, f.MemberText);
    return;
  }
  if ((f.OwnerType == "MAP" || f.OwnerType == "NAM") && f.OwnerId != "1") {
    ReportCompileError("Id for owner type " + f.OwnerType + " must = 1");
    return;
  }
  f.OwnerRow = FindMemberRcd(f.OwnerId, f.OwnerType);
  if (f.OwnerRow == 0)
    ReportCompileError("owner: " + f.OwnerType + "." + f.OwnerId + " has not been previously defined");
}

void ProcessMembers() {
  FrontEndState& f = Compiler().Front;
  const std::string text = Trim(f.MemberText);
  if (text.empty()) {
    ReportFatalError("No member info - Fatal error");
    return;
  }
  f.GroupNo = 1;
  f.TokenNo = 1;
  for (const std::string& raw : Split(text, ' ')) {
    if (f.RowLimitReached) return;
    if (raw.empty()) continue;
    f.MemberToken = SubstituteVariables(Trim(raw));
    const std::string& tok = f.MemberToken;
    if (tok.empty()) continue;
    if (tok[0] != '/') {
      if (tok.substr(0, 3) == "VBL") {
        ProcessMember();
      } else {
        const std::string head = Upper(tok.substr(0, 3));
        if (!IsRecordType(head)) {
          ReportCompileError("Warning - Invalid member type: " + head);
        } else {
          ProcessMember();
          if (f.RowNo + f.ColNo > 2) ++f.TokenNo;
        }
      }
    } else if (tok == "/") {
      if (f.TokenNo == 1) {
        ReportCompileError("Nebulous group home command(/)");
      } else {
        f.TokenNo = 1;
        ++f.GroupNo;
      }
    } else {
      SetSpacingOption(tok);
    }
  }
  if (f.GroupNo == 1 && f.TokenNo == 1)
    ReportCompileError("No valid groups for owner: " + f.OwnerType + "." + f.OwnerId);
}

void SetSpacingOption(const std::string& token) {
  FrontEndState& f = Compiler().Front;
  const std::string option = Upper(token.size() > 1 ? token.substr(1, 2) : std::string());
  const double n = ReadNumber(token.size() > 3 ? token.substr(3) : std::string());
  // An offset past 2^53 could not be written into the formula as the number
  // that was typed: it is refused as well.
  if (n == 0 || !IsExactWhole(n) || (option != "HS" && option != "VS")) {
    ReportCompileError("Invalid / option: " + token + "  Must be  /HSnn or /VSnn - will be ignored.");
    return;
  }
  const int64_t offset = core::RoundHalfEven(n);
  if (option == "VS")
    f.VOffset = offset;
  else
    f.HOffset = offset;
}

std::string SubstituteVariables(const std::string& text) {
  const FrontEndState& f = Compiler().Front;
  std::string t = text;
  for (int done = 0;; ++done) {
    const size_t open = t.find('[');
    if (open == std::string::npos) return t;
    const size_t close = t.find(']', open + 1);
    if (close == std::string::npos) {
      ReportCompileError("VBL id: " + t.substr(open, 12) + " has no end char: ]");
      return text;
    }
    const std::string name = Upper(t.substr(open + 1, close - open - 1));
    if (name.empty()) {
      ReportCompileError("VBL id: [] is not defined");
      return text;
    }
    const size_t index = FindVariable(name);
    if (index == 0) {
      ReportCompileError("VBL id: [" + name + "] not defined");
      return text;
    }
    if (done >= kMaxSubstitutions || t.size() > kMaxSubstitutedLength) {
      ReportCompileError("VBL id: [" + name + "] refers to itself - not substituted");
      return text;
    }
    t.replace(open, close - open + 1, f.VarValues[index - 1]);
  }
}

size_t FindVariable(const std::string& name) {
  const FrontEndState& f = Compiler().Front;
  const auto it = f.VarIndex.find(Upper(name));
  return it == f.VarIndex.end() ? 0 : it->second + 1;
}

void DefineVariable(const std::string& name, const std::string& value) {
  FrontEndState& f = Compiler().Front;
  const std::string key = Upper(name);
  if (const size_t index = FindVariable(key)) {
    f.VarValues[index - 1] = value;
    return;
  }
  f.VarIndex[key] = f.VarNames.size();
  f.VarNames.push_back(key);
  f.VarValues.push_back(value);
}

}  // namespace mapcompiler
