#include "core/strucmodel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numbers.h"
#include "core/struccells.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {

namespace {

std::string Key(const std::string& s) { return platform::UpperCase(platform::Trim(s)); }

// A row read from a link cell: rounded to a whole number; anything that is
// not a row of the table is no link.
int32_t LinkCell(const TableGrid& g, int32_t row, int32_t col, int32_t rows) {
  if (col <= 0 || col >= g.Cols()) return 0;
  const double v = std::nearbyint(Val(g.Text(row, col)));  // ties to even
  if (!(v > 0 && v < rows)) return 0;
  return static_cast<int32_t>(v);
}

float NumberCell(const TableGrid& g, int32_t row, int32_t col) {
  if (col <= 0 || col >= g.Cols()) return 0;
  return static_cast<float>(Val(g.Text(row, col)));
}

// GetStrucId and GetStrucType (the cell trimmed and upper-cased) into the
// array's string, copied once: a whole table's ids and types are read at
// every build, and they are upper case already.
void AssignTrimmedUpper(std::string& out, int32_t row, int32_t col) {
  const TableGrid* g = Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) {
    out.clear();
    return;
  }
  const std::string_view c = g->Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    out.clear();
    return;
  }
  const std::string_view t = c.substr(b, c.find_last_not_of(' ') - b + 1);
  for (const char ch : t) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if ((u >= 'a' && u <= 'z') || u >= 0x80) {
      out = platform::UpperCase(std::string(t));
      return;
    }
  }
  out.assign(t);
}

// A link of the arrays as a walk may follow it.
int32_t Safe(int32_t link) {
  return link > 0 && static_cast<size_t>(link) < StructureModel().StrucRcds.size() ? link : 0;
}

}  // namespace

std::string RewriteGraveList(const std::string& attr) {
  std::string t;
  for (char c : attr)
    if (c != '-') t += c;
  t = platform::UpperCase(t);
  std::string out = "/";
  if (t.empty()) return out;
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t p = t.find('/', start);
    items.push_back(t.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  for (size_t i = 1; i + 1 < items.size(); ++i) out += (items[i] + "---").substr(0, 3) + "/";
  return out;
}

namespace {

// The older rotation form "ROT/angle/x/y" (with a "$" somewhere) becomes
// "ROT.angle.x.y": the first "$" goes, the first four "/" become ".".
bool HasOldRotation(const std::string& attr) {
  // "ROT/" in any case, looked for without an upper-cased copy: every row's
  // attribute comes here on every build.
  for (size_t p = attr.find('/', 3); p != std::string::npos; p = attr.find('/', p + 1))
    if (platform::UpperCase(attr.substr(p - 3, 3)) == "ROT") return true;
  return false;
}

void RewriteRotation(std::string& attr) {
  if (!HasOldRotation(attr)) return;
  const size_t dollar = attr.find('$');
  if (dollar != std::string::npos) attr.erase(dollar, 1);
  int n = 0;
  for (char& c : attr) {
    if (n == 4) break;
    if (c == '/') {
      c = '.';
      ++n;
    }
  }
}

// One row of the grid into the arrays, as a build reads it: links outside
// the table are none, numbers are the cells' leading numbers, an LTY's grave
// list and an older rotation rewritten.
void ReadStrucRow(const TableGrid& g, int32_t r, int32_t rows) {
  auto& model = StructureModel();
  const StrucColumns& c = model.StrucCols;
  StrucRcd& rc = model.StrucRcds[r];
  rc.FirstMbr = LinkCell(g, r, c.FirstMbr, rows);
  rc.OwnNo = LinkCell(g, r, c.OwnNo, rows);
  rc.NextSib = LinkCell(g, r, c.NextSib, rows);
  rc.XSize = NumberCell(g, r, c.XSize);
  rc.YSize = NumberCell(g, r, c.YSize);
  rc.Xcoord = NumberCell(g, r, c.Xcoord);
  rc.Ycoord = NumberCell(g, r, c.Ycoord);
  AssignTrimmedUpper(model.StrucIds[r], r, c.mbrid);
  model.StrucAttrs[r] = GetStrucAttr(r);
  AssignTrimmedUpper(model.StrucTypes[r], r, c.Membertype);
  rc.Levels = GetLotLevels(r);
  if (model.StrucTypes[r] == "LTY") model.StrucAttrs[r] = RewriteGraveList(model.StrucAttrs[r]);
  RewriteRotation(model.StrucAttrs[r]);
}

void SetCell(TableGrid& g, int32_t row, int32_t col, const std::string& text) {
  if (col > 0 && col < g.Cols()) g.SetText(row, col, text);
}

// Rows that the member chains reach more than once: a chain that leads
// back into itself, or one that runs into another owner's chain. A drawing
// shows each row once (render::StrucVisitScope), so these are the rows it
// leaves out somewhere. A lot's first member is its lot type, which every lot
// of that type shares: lots are no owners here. A chain stops at its first
// row reached before, so the check is one pass over the table.
std::vector<int32_t> RowsInTwoChains() {
  const auto& s = StructureModel();
  const auto& rcds = s.StrucRcds;
  std::vector<uint8_t> reached(rcds.size(), 0);
  std::vector<int32_t> rows;
  for (size_t r = kFirstRecordRow; r < rcds.size(); ++r) {
    if (s.StrucTypes[r] == "LOT") continue;
    for (int32_t m = Safe(rcds[r].FirstMbr); m > 0; m = Safe(rcds[size_t(m)].NextSib)) {
      if (reached[size_t(m)]) {
        rows.push_back(m);
        break;
      }
      reached[size_t(m)] = 1;
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// One message for the whole table, naming the first rows.
void ReportDamagedChains(const std::vector<int32_t>& rows) {
  if (rows.empty()) return;
  constexpr size_t kNamed = 10;
  std::string list;
  for (size_t i = 0; i < rows.size() && i < kNamed; ++i) list += (i ? ", " : "") + std::to_string(rows[i]);
  if (rows.size() > kNamed) list += " and " + std::to_string(rows.size() - kNamed) + " more";
  platform::MsgBox(platform::CrLines({"!!! MAP STRUCTURE DAMAGED !!!", "",
                                      "Struc rows reached by more than one member chain: " + list,
                                      "The map shows each of them once. Compile the map again to mend it."}));
}

}  // namespace

void OpenStrucTable() {
  TableGrid& g = LoadTable("struc");
  auto& tables = Tables();
  auto& model = StructureModel();
  tables.StrucGrid = &g;
  StrucColumns& c = model.StrucCols;
  c.Rcdno = FindColumn(g, "Rcdno");
  c.Membertype = FindColumn(g, "Membertype");
  c.mbrid = FindColumn(g, "mbrid");
  c.attr = FindColumn(g, "attr");
  c.OwnerTyp = FindColumn(g, "OwnerTyp");
  c.OwnId = FindColumn(g, "OwnId");
  c.Xcoord = FindColumn(g, "Xcoord");
  c.Ycoord = FindColumn(g, "Ycoord");
  c.XSize = FindColumn(g, "XSize");
  c.YSize = FindColumn(g, "YSize");
  c.FirstMbr = FindColumn(g, "FirstMbr");
  c.NextSib = FindColumn(g, "NextSib");
  c.OwnNo = FindColumn(g, "OwnNo");
  MarkTableSaved(g);
}

void BuildStrucArrays() {
  auto& tables = Tables();
  auto& model = StructureModel();
  const TableGrid* g = tables.StrucGrid;
  const int32_t rows = g ? std::max(g->Rows(), kFirstRecordRow) : kFirstRecordRow;
  model.StrucRcds.assign(rows, StrucRcd{});
  model.StrucIds.assign(rows, std::string());
  model.StrucTypes.assign(rows, std::string());
  model.StrucAttrs.assign(rows, std::string());
  model.SectionCount = 0;
  model.LotNumberLength = 9;
  for (int32_t r = kFirstRecordRow; g && r < g->Rows(); ++r) {
    ReadStrucRow(*g, r, rows);
    const std::string& type = model.StrucTypes[r];
    if (type == "CEM") {
      ReadLotMask(r);
      model.CurCem = r;
    } else if (type == "SEC") {
      ++model.SectionCount;
    } else if (type == "IDX") {
      model.IdxRcd = r;
    }
  }
  IndexStrucIds();
  ReportDamagedChains(RowsInTwoChains());
}

void RereadStrucNumbers() { RereadStruc(true); }

void RereadStrucAttrs() { RereadStruc(false); }

void RereadStruc(bool numbers) {
  auto& model = StructureModel();
  const TableGrid* g = Tables().StrucGrid;
  const int32_t rows = g ? std::max(g->Rows(), kFirstRecordRow) : kFirstRecordRow;
  // A table of another length is another structure: read it whole.
  if (size_t(rows) != model.StrucRcds.size() || model.StrucIds.size() != model.StrucRcds.size()) {
    BuildStrucArrays();
    return;
  }
  model.LotNumberLength = 9;
  const StrucColumns& c = model.StrucCols;
  for (int32_t r = kFirstRecordRow; g && r < g->Rows(); ++r) {
    StrucRcd& rc = model.StrucRcds[r];
    if (numbers) {
      rc.XSize = NumberCell(*g, r, c.XSize);
      rc.YSize = NumberCell(*g, r, c.YSize);
      rc.Xcoord = NumberCell(*g, r, c.Xcoord);
      rc.Ycoord = NumberCell(*g, r, c.Ycoord);
    }
    rc.FirstBurial = 0;
    rc.SearchBits = 0;
    model.StrucAttrs[r] = GetStrucAttr(r);
    rc.Levels = GetLotLevels(r);
    const std::string& type = model.StrucTypes[r];
    if (type == "CEM") ReadLotMask(r);
    if (type == "LTY") model.StrucAttrs[r] = RewriteGraveList(model.StrucAttrs[r]);
    RewriteRotation(model.StrucAttrs[r]);
  }
  StructureChanged();
}

// The short-id rule folded into the index: a query q that does not start
// with a digit 1-9 and has no "0" second also matches q[0] + "0" + q[1..].
// Seen from a stored id X, X answers the query X itself and, when X[1] is
// "0" (and X[0] no digit 1-9, X[2] no "0"), the query X without that "0".
// Rows go in ascending order and the first entry of a key stays, so each
// query's entry is the first row the scan would meet: one lookup per query.
void StructureChanged() { StructureModel().Generation = NewStructureGeneration(); }

void IndexStrucIds() {
  auto& s = StructureModel();
  // Whoever remakes the id index has changed the arrays.
  StructureChanged();
  StrucIdIndex& ix = s.StrucIndex;
  const size_t n = std::min(s.StrucTypes.size(), s.StrucIds.size());
  ix.firsts.Clear();
  ix.ids.Clear();
  // Every row gives one id, some a short form as well.
  ix.ids.Reserve(n + n / 4);
  std::string key;
  for (size_t r = kFirstRecordRow; r < n; ++r) {
    const std::string& type = s.StrucTypes[r];
    const int32_t row = static_cast<int32_t>(r);
    // The first entry of a key stays: rows come in ascending order. A row
    // of the type of the row before it is no first one (members of a type
    // mostly come in runs).
    if (r == kFirstRecordRow || type != s.StrucTypes[r - 1]) ix.firsts.Add(type, row);
    const std::string& x = s.StrucIds[r];
    ix.ids.Add(StrucIdIndex::IdKey(type, x, key), row);
    if (x.size() >= 2 && x[1] == '0' && !(x[0] >= '1' && x[0] <= '9') && (x.size() < 3 || x[2] != '0')) {
      StrucIdIndex::IdKey(type, std::string_view(x).substr(0, 1), key);
      key.append(x, 2);
      ix.ids.Add(key, row);
    }
  }
  ix.rows = s.StrucTypes.size();
}

int32_t FindStrucRcd(const std::string& id, const std::string& type) {
  auto& s = StructureModel();
  if (s.StrucIndex.rows != s.StrucTypes.size()) IndexStrucIds();
  std::string typeScratch, idScratch;
  const std::string& t = LookupKey(type, typeScratch);
  const std::string& i = LookupKey(id, idScratch);
  if (i.empty()) return s.StrucIndex.firsts.Find(t);
  std::string key;  // a short type and id fit in the string itself
  return s.StrucIndex.ids.Find(StrucIdIndex::IdKey(t, i, key));
}

std::string FindStrucIds(const std::string& text, const std::string& type) {
  auto& s = StructureModel();
  const std::string t = Key(type), x = Key(text);
  std::string out;
  int found = 0;
  const size_t n = std::min(s.StrucTypes.size(), s.StrucIds.size());
  for (size_t r = kFirstRecordRow; r < n && found < 6; ++r) {
    if (s.StrucTypes[r] != t || s.StrucIds[r].find(x) == std::string::npos) continue;
    if (found++) out += ",";
    out += s.StrucIds[r];
  }
  return out;
}

int32_t TryFindFirstLot(int32_t row) {
  auto& s = StructureModel();
  if (s.StrucRcds.empty()) return 0;
  // Depth first: a SEC or BLK is searched before its later siblings, and a
  // container without a lot passes on to them. Each step visits one member;
  // a table of n rows has fewer than n members to visit, so more steps than
  // that means a cycle and the search gives up.
  const size_t limit = s.StrucRcds.size();
  size_t steps = 0;
  std::vector<int32_t> resume;  // the next sibling of each container entered
  int32_t m = Safe(s.StrucRcds[Safe(row)].FirstMbr);
  for (;;) {
    if (m <= 0) {
      if (resume.empty()) return 0;
      m = resume.back();
      resume.pop_back();
      continue;
    }
    if (steps++ >= limit) return 0;
    const std::string& type = s.StrucTypes[m];
    if (type == "LOT") return m;
    if (type == "SEC" || type == "BLK") {
      resume.push_back(Safe(s.StrucRcds[m].NextSib));
      m = Safe(s.StrucRcds[m].FirstMbr);
    } else {
      m = Safe(s.StrucRcds[m].NextSib);
    }
  }
}

int32_t FindFirstLot(int32_t row) {
  const int32_t lot = TryFindFirstLot(row);
  if (lot > 0) return lot;
  platform::MsgBox("!!! NO FIRST LOT FOUND - CHECK CONFIG !!!");
  platform::EndProgram(1, "no first lot in the map");
}

int32_t SetStrucRcd(int32_t owner, int32_t row, const std::string& type, const std::string& id,
                    const std::string& attr, const std::string& xcoord, const std::string& ycoord,
                    const std::string& xsize, const std::string& ysize) {
  auto& model = StructureModel();
  TableGrid* g = Tables().StrucGrid;
  // The arrays must stand for the grid as it is: a row is read back from it.
  if (!g || model.StrucRcds.size() != static_cast<size_t>(std::max(g->Rows(), kFirstRecordRow))) return 0;
  const int32_t rows = g->Rows();
  const bool ownerOk = owner >= kFirstRecordRow && owner < rows;
  if (row != 0 && (row < kFirstRecordRow || row >= rows)) return 0;
  if (row == 0 && !ownerOk) return 0;
  const StrucColumns& c = model.StrucCols;
  if (row == 0) {
    AppendRows(*g, "1");
    row = g->Rows() - 1;
    const size_t n = static_cast<size_t>(g->Rows());
    model.StrucRcds.resize(n);
    model.StrucIds.resize(n);
    model.StrucTypes.resize(n);
    model.StrucAttrs.resize(n);
    SetCell(*g, row, c.Rcdno, std::to_string(row));
    SetCell(*g, row, c.Membertype, platform::UpperCase(platform::Trim(type)));
    SetCell(*g, row, c.mbrid, platform::UpperCase(platform::Trim(id)));
    SetCell(*g, row, c.OwnNo, std::to_string(owner));
    SetCell(*g, row, c.OwnerTyp, GetStrucType(owner));
    SetCell(*g, row, c.OwnId, GetStrucId(owner));
    // The new row is reached by no chain yet, so putting it first, or after
    // the last member, keeps every chain free of loops and joins. The walk
    // to the last member is bounded: a chain already damaged into a loop
    // ends where it meets a row for the second time.
    StrucRcd& o = model.StrucRcds[owner];
    int32_t last = 0;
    if (Key(type) == "MRK" && o.FirstMbr > 0) {
      std::vector<uint8_t> seen(n, 0);
      for (int32_t m = Safe(o.FirstMbr); m > 0 && !seen[size_t(m)]; m = Safe(model.StrucRcds[size_t(m)].NextSib)) {
        seen[size_t(m)] = 1;
        last = m;
      }
    }
    if (last > 0) {
      model.StrucRcds[last].NextSib = row;
      SetCell(*g, last, c.NextSib, std::to_string(row));
    } else {
      SetCell(*g, row, c.NextSib, o.FirstMbr > 0 ? std::to_string(o.FirstMbr) : std::string());
      o.FirstMbr = row;
      SetCell(*g, owner, c.FirstMbr, std::to_string(row));
    }
  }
  SetCell(*g, row, c.attr, attr);
  SetCell(*g, row, c.Xcoord, xcoord);
  SetCell(*g, row, c.Ycoord, ycoord);
  SetCell(*g, row, c.XSize, xsize);
  SetCell(*g, row, c.YSize, ysize);
  ReadStrucRow(*g, row, g->Rows());
  MarkTableChanged(*g);
  IndexStrucIds();
  return row;
}

int32_t StrucOwner(int32_t row) {
  const int32_t r = Safe(row);
  return r ? Safe(StructureModel().StrucRcds[r].OwnNo) : 0;
}

void SetCurrentRcd(int32_t row) {
  auto& s = StructureModel();
  if (row <= 0 || static_cast<size_t>(row) >= s.StrucRcds.size()) return;
  s.PaneRcds[0] = row;
  s.PaneRcds[1] = StrucOwner(StrucOwner(row));
  s.PaneRcds[2] = StrucOwner(s.PaneRcds[1]);
  s.CurLot = row;
  s.CurBlk = StrucOwner(s.CurLot);
  s.CurSec = StrucOwner(s.CurBlk);
  s.CurCem = StrucOwner(s.CurSec);
  s.CurMap = StrucOwner(s.CurCem);
  SplitLevels(s.StrucRcds[row].Levels);
}

const std::string& LookupKey(const std::string& s, std::string& scratch) {
  bool plain = s.empty() || (s.front() != ' ' && s.back() != ' ');
  for (size_t i = 0; plain && i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    plain = !((c >= 'a' && c <= 'z') || c >= 0x80);
  }
  if (plain) return s;
  scratch = Key(s);
  return scratch;
}

}  // namespace core
