#include "mapcompiler/builder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/strucmodel.h"
#include "core/struccells.h"
#include "core/tablegrid.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/listener.h"
#include "mapcompiler/number.h"
#include "mapcompiler/placement.h"
#include "mapcompiler/compiler_state.h"
#include "platform/text.h"
#include "core/tables_state.h"
#include "core/strucmodel_state.h"

namespace mapcompiler {

namespace {

// The status label's first line, followed by a carriage return and what is built.
std::string BuildingStatus(const std::string& rest) {
  std::string text = "---BUILDING CEMETERY STRUCTURE TABLE---\r";
  text += rest;
  return text;
}

// The loop guard: a value of a mile or more, or still changing at this pass.
constexpr float kLoopSizeLimit = 63360;
constexpr int kLoopPassLimit = 50;

// The owner types in the order they are rebuilt: blocks before the sections
// that hold them, sections before cemeteries, cemeteries before the map.
constexpr const char* kOwnerTypes[] = {"BLK", "SEC", "CEM", "MAP"};

// The four quantities of a member in the order they are evaluated.
struct Quantity {
  const char* name;
  std::string (*formula)(int32_t row);
  float core::StrucRcd::*field;
  int32_t core::StrucColumns::*column;
};
// Where the top position stands among them.
constexpr size_t kTopQuantity = 3;
const Quantity kQuantities[] = {
    {kQuantityWidth, core::GetStrucXSize, &core::StrucRcd::XSize, &core::StrucColumns::XSize},
    {kQuantityHeight, core::GetStrucYSize, &core::StrucRcd::YSize, &core::StrucColumns::YSize},
    {kQuantityLeft, core::GetStrucXcoord, &core::StrucRcd::Xcoord, &core::StrucColumns::Xcoord},
    {kQuantityTop, core::GetStrucYcoord, &core::StrucRcd::Ycoord, &core::StrucColumns::Ycoord},
};

int MaxPasses() { return Compiler().MaxPasses > 0 ? Compiler().MaxPasses : 99; }

int32_t RowCount() { return int32_t(core::StructureModel().StrucRcds.size()); }

std::string Named(int32_t row) {
  const auto& s = core::StructureModel();
  return s.StrucTypes[row] + "." + s.StrucIds[row];
}

std::string GridCell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  return g->Text(row, col);
}

void SetGridCell(int32_t row, int32_t col, std::string text) {
  core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return;
  g->SetText(row, col, std::move(text));
}

// The members of a record in chain order. A chain from a damaged table
// cannot hold more members than the table has rows, so the walk stops there.
std::vector<int32_t> Members(int32_t owner) {
  const auto& rcds = core::StructureModel().StrucRcds;
  std::vector<int32_t> out;
  for (int32_t m = rcds[owner].FirstMbr; m > 0 && m < int32_t(rcds.size()) && out.size() < rcds.size();
       m = rcds[m].NextSib)
    out.push_back(m);
  return out;
}

// A single rounded half to even; from 2^23 on it is whole already. Not a
// number at all (a cell never rebuilt can hold "1E999"): 0.
float Whole(float v) {
  if (!std::isfinite(v)) return 0;
  // Most values are whole already; a zero comes out without its sign, as
  // the rounding gives it.
  if (v == std::trunc(v)) return v + 0.0f;
  return std::fabs(v) >= 8388608.0f ? v : float(core::RoundHalfEven(v));
}

// A formula's value as the build keeps it: a whole number of inches. A
// formula that overflows the single has no value: it counts 0, and the
// owner lists it (OutOfRangeFormula).
float WholeInches(float v, const std::string& formula) {
  if (std::isfinite(v)) return Whole(v);
  CompilerState& m = Compiler();
  if (m.OutOfRangeFormula.empty())
    m.OutOfRangeFormula = "Expression: " + formula + " in " + Named(m.BuildMember) + " " + m.BuildQuantity +
                          " Column is out of range - 0 will be used";
  return 0;
}

// A value as a cell shows it: whole numbers plainly, a fraction read from a
// cell (a grave cell of 4.5) as the shortest text of the single-precision
// value; never with an exponent, which other readers of the structure table
// do not take.
std::string ValueText(float v) {
  // A whole number below 10^15 is its digits (as PlainNumberText writes it).
  if (std::fabs(v) < 1e15f && v == std::trunc(v)) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    return std::string(buf, r.ptr);
  }
  if (v == std::trunc(v)) return core::PlainNumberText(v);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  double d = v;
  std::from_chars(buf, r.ptr, d);
  return core::PlainNumberText(d);
}

// A number cell as the finish writes it: value "<" formula, built in the
// cell's own text. The value becomes what the cell reads as (a whole number
// is itself, but for the sign of a zero; a fraction is read back), so the
// structure model need not read the cell again. False when there is no such
// cell: then only reading the table gives the model's value.
bool SetValueCell(int32_t row, int32_t col, float& value, const std::string& formula) {
  core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return false;
  // One buffer for every cell of the finish, written by hand: most cells
  // are longer than a string holds without its own room. Its size is only
  // ever grown; the cell is its first `end` bytes.
  static std::string cell;
  constexpr size_t kWholeDigits = 24;
  if (std::fabs(value) < 1e15f && value == std::trunc(value)) {
    if (cell.size() < kWholeDigits + 1 + formula.size()) cell.resize(kWholeDigits + 1 + formula.size());
    char* const p = cell.data();
    char* end = std::to_chars(p, p + kWholeDigits, static_cast<long long>(value)).ptr;
    if (value == 0) value = 0;
    *end++ = '<';
    if (!formula.empty()) std::memcpy(end, formula.data(), formula.size());
    g->SetText(row, col, std::string_view(p, static_cast<size_t>(end - p) + formula.size()));
    return true;
  }
  std::string text = ValueText(value);
  value = static_cast<float>(core::Val(text));
  text += '<';
  text += formula;
  g->SetText(row, col, text);
  return true;
}

// A formula cell's text as the quantity's reader (core::GetStrucXSize and
// its kin) gives it, trimmed and from behind any "<", as a view of the cell
// when that text needs no upper-casing; a view without data (not even an
// empty one) when it does. Every cell of every member is read at every
// build, and most are the text the last build kept.
std::string_view PlainFormulaCell(int32_t row, int32_t col) {
  static const char kEmpty = 0;
  const core::TableGrid* g = core::Tables().StrucGrid;
  if (!g || row < 0 || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string_view(&kEmpty, 0);
  const std::string_view c = g->Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string_view(&kEmpty, 0);
  std::string_view t(c.data() + b, c.find_last_not_of(' ') - b + 1);
  if (const size_t lt = t.find('<'); lt != std::string_view::npos) t = t.substr(lt + 1, 999);
  for (const char ch : t) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if ((u >= 'a' && u <= 'z') || u >= 0x80) return std::string_view();
  }
  return t.data() ? t : std::string_view(&kEmpty, 0);
}

// Digits alone, at least one.
bool DigitsOnly(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The four formula cells of each row, as the passes read them, kept for the
// finish, which writes each row's values before them: no cell is written
// between the two, so the texts are the same. Only while BuildStrucTable runs.
// Each text stays until the row's next reading, with the formula read from
// it (none for digits alone): a formula depends on its text alone (what it
// finds is looked up again in every structure), so a map compiled again
// reads only the formulas whose text changed.
struct ReadCells {
  std::vector<std::array<std::string, 4>> formulas;
  std::vector<std::array<ReadFormula, 4>> read;
  std::vector<uint8_t> have;
};
ReadCells* gReadCells = nullptr;

// The store is kept from one build to the next, so a map compiled again
// (the editor's usual round) finds its room made; a build started while one
// runs gets its own.
class ReadCellsScope {
 public:
  ReadCellsScope() : saved_(gReadCells) {
    static ReadCells kept;
    ReadCells& cells = saved_ == &kept ? own_ : kept;
    const size_t rows = core::StructureModel().StrucRcds.size();
    cells.formulas.resize(rows);
    cells.read.resize(rows);
    cells.have.assign(rows, 0);
    gReadCells = &cells;
  }
  ~ReadCellsScope() { gReadCells = saved_; }
  ReadCellsScope(const ReadCellsScope&) = delete;
  ReadCellsScope& operator=(const ReadCellsScope&) = delete;

 private:
  ReadCells* saved_;
  ReadCells own_;
};

// Restores the compile's listener when the build ends, however it ends.
class ListenerScope {
 public:
  explicit ListenerScope(CompileListener& l) : saved_(Compiler().Listener) { Compiler().Listener = &l; }
  ~ListenerScope() { Compiler().Listener = saved_; }
  ListenerScope(const ListenerScope&) = delete;
  ListenerScope& operator=(const ListenerScope&) = delete;

 private:
  CompileListener* saved_;
};

}  // namespace

void BuildStrucTable(CompileListener& listener) {
  ListenerScope scope(listener);
  CompilerState& m = Compiler();
  m.BuildAborted = false;
  m.OutOfRangeFormula.clear();
  m.PassCount = 0;
  core::BuildStrucArrays();
  ReadCellsScope cells;
  Listener().Progress(BuildingStatus("++ "));
  for (const char* type : kOwnerTypes) {
    if (m.BuildAborted) break;
    SizeOwners(type);
  }
  FinishStrucTable();
  m.BuildMember = 0;
  m.BuildQuantity.clear();
}

std::string SizeOwners(const std::string& type) {
  const auto& s = core::StructureModel();
  for (int32_t r = core::kFirstRecordRow; r < RowCount(); ++r) {
    if (s.StrucTypes[r] != type) continue;
    if (s.StrucRcds[r].FirstMbr == 0) {
      ReportFatalError("Owner " + type + "." + s.StrucIds[r] + " Has no members - fatal error");
      return std::string();
    }
    // An owner that does not settle is listed and left with the values of
    // its last pass, and the later owners of the type with the values read
    // from their cells.
    if (RebuildOwner(r).empty()) return std::string();
  }
  return "OK";
}

std::string RebuildOwner(int32_t owner) {
  auto& s = core::StructureModel();
  CompilerState& m = Compiler();
  const int maxPasses = MaxPasses();
  const std::vector<int32_t> members = Members(owner);
  // The formulas do not change during the build: read each cell once, and
  // each formula into its pieces once.
  // The texts are those kept for the finish, or held here for a member
  // without a place there; the room is reserved, so the pointers stay good.
  std::vector<std::string> own;
  std::vector<const std::string*> formulas;
  // A formula of digits alone (most sizes, many places) is that number: it
  // is kept as the number, without a read formula.
  struct Prepared {
    const FormulaExpression* expression;
    float number;
  };
  std::vector<Prepared> read;
  std::vector<ReadFormula> ownRead;  // the read formulas of the texts held here
  formulas.reserve(members.size() * std::size(kQuantities));
  read.reserve(formulas.capacity());
  own.reserve(formulas.capacity());
  ownRead.reserve(formulas.capacity());
  ReadCells* kept = gReadCells;
  for (const int32_t mbr : members) {
    const bool keep = kept && size_t(mbr) < kept->have.size();
    for (size_t qi = 0; qi < std::size(kQuantities); ++qi) {
      const FormulaExpression* expression = nullptr;
      if (keep) {
        std::string& text = kept->formulas[size_t(mbr)][qi];
        ReadFormula& last = kept->read[size_t(mbr)][qi];
        if (!kept->have[size_t(mbr)]) {
          const int32_t column = s.StrucCols.*kQuantities[qi].column;
          if (const std::string_view plain = PlainFormulaCell(mbr, column); plain.data() && plain == text) {
            // The text the last build read, without making it again.
            if (!last && !DigitsOnly(text)) last = ReadFormulaText(text);
          } else {
            std::string now = plain.data() ? std::string(plain) : kQuantities[qi].formula(mbr);
            if (now != text || !last) {
              text = std::move(now);
              last = DigitsOnly(text) ? nullptr : ReadFormulaText(text);
            }
          }
        }
        formulas.push_back(&text);
        expression = last.get();
      } else {
        own.push_back(kQuantities[qi].formula(mbr));
        formulas.push_back(&own.back());
        if (!DigitsOnly(own.back())) {
          ownRead.push_back(ReadFormulaText(own.back()));
          expression = ownRead.back().get();
        }
      }
      const std::string& text = *formulas.back();
      read.push_back(DigitsOnly(text) ? Prepared{nullptr, static_cast<float>(ReadNumber(text))}
                                      : Prepared{expression, 0});
    }
    if (keep) kept->have[size_t(mbr)] = 1;
  }
  static const std::string kNames[] = {kQuantities[0].name, kQuantities[1].name, kQuantities[2].name,
                                       kQuantities[3].name};
  m.OutOfRangeFormula.clear();
  m.PassCount = 0;
  int changes = 1;
  while (changes > 0 && m.PassCount < maxPasses && !m.BuildAborted) {
    ++m.PassCount;
    changes = 0;
    const std::string* const* formula = formulas.data();
    const Prepared* expression = read.data();
    for (const int32_t mbr : members) {
      core::StrucRcd& rc = s.StrucRcds[mbr];
      for (size_t qi = 0; qi < std::size(kQuantities); ++qi) {
        const Quantity& q = kQuantities[qi];
        m.BuildMember = mbr;
        const float raw = expression->expression
                              ? EvalFormula(mbr, expression->expression, qi == kTopQuantity)
                              : expression->number;
        // The quantity's name is written where a message may name it, not
        // for every value.
        if (!std::isfinite(raw)) m.BuildQuantity = kNames[qi];
        const float value = WholeInches(raw, **formula);
        ++formula;
        ++expression;
        float& stored = rc.*q.field;
        // Only a value that changes to a mile or more, or late in the passes,
        // asks the question; its cell is read only then.
        if (value != stored && !(value < kLoopSizeLimit && m.PassCount < kLoopPassLimit)) {
          m.BuildQuantity = kNames[qi];
          CheckConfigLoop(value, stored, GridCell(mbr, s.StrucCols.*q.column));
        }
        if (m.BuildAborted) break;
        if (value != stored) {
          stored = value;  // seen by every later formula, in this pass and the next
          ++changes;
        }
      }
      if (m.BuildAborted) break;
      // The owner grows to hold the member; it never shrinks here.
      core::StrucRcd& own = s.StrucRcds[owner];
      if (rc.Xcoord + rc.XSize > own.XSize) {
        own.XSize = rc.Xcoord + rc.XSize;
        ++changes;
      }
      if (rc.Ycoord + rc.YSize > own.YSize) {
        own.YSize = rc.Ycoord + rc.YSize;
        ++changes;
      }
    }
  }
  // The last quantity evaluated, as the loop left it: an unstopped pass ends
  // on the last member's top.
  if (!m.BuildAborted && m.PassCount > 0 && !members.empty()) m.BuildQuantity = kNames[kTopQuantity];
  const int passes = m.PassCount;
  m.PassCount = 0;  // messages from here on are listed whatever the pass
  // An overflow is listed whichever pass met it first.
  if (!m.OutOfRangeFormula.empty()) {
    ReportCompileError(m.OutOfRangeFormula);
    m.OutOfRangeFormula.clear();
  }
  if (m.BuildAborted) {
    ReportFatalError("Possible configuration loop in " + Named(m.BuildMember) + " " + m.BuildQuantity +
                     " Column - compile stopped - fatal error");
    return std::string();
  }
  if (changes > 0) {
    ReportCompileError("Max map rebuild passes (" + std::to_string(maxPasses) +
                       ") exceeded - Program will contunue");
    return std::string();
  }
  Listener().Progress(
      BuildingStatus(s.StrucTypes[owner] + " " + s.StrucIds[owner] + "\rPasses: " + std::to_string(passes)));
  return "OK";
}

void CheckConfigLoop(float newValue, float oldValue, const std::string& cellText) {
  CompilerState& m = Compiler();
  if (newValue == oldValue) return;
  if (newValue < kLoopSizeLimit && m.PassCount < kLoopPassLimit) return;
  // Asked for every such value: a Yes goes on to the next one.
  if (m.BuildAborted) return;
  const int32_t mbr = m.BuildMember;
  const auto& s = core::StructureModel();
  const bool known = mbr > 0 && mbr < RowCount();
  const std::string question =
      "----- POSSIBLE CONFIGURATION LOOP !!!!!!!!! -----\r\rThe current column is the " + m.BuildQuantity +
      " Column\rThe current value>formula is " + ValueText(newValue) + ">" + cellText +
      "\rThe current type.id is " + (known ? s.StrucTypes[mbr] : std::string()) + "." +
      (known ? s.StrucIds[mbr] : std::string()) + "\rContinue?";
  if (!Listener().AskConfigLoop(question)) m.BuildAborted = true;
}

std::string FinishStrucTable() {
  auto& s = core::StructureModel();
  const int32_t rows = RowCount();
  // Turned blocks first, so that every shifted member is written shifted
  // wherever its row lies.
  for (int32_t r = core::kFirstRecordRow; r < rows; ++r)
    if (BlockRotation(r) != 0) RotateBlock(r);
  const core::StrucColumns& c = s.StrucCols;
  bool known = true;
  for (int32_t r = core::kFirstRecordRow; r < rows; ++r) {
    core::StrucRcd& rc = s.StrucRcds[r];
    // Read every formula before writing: the readers read the same cells.
    std::array<std::string, 4> read;
    const std::array<std::string, 4>* f = &read;
    if (gReadCells && size_t(r) < gReadCells->have.size() && gReadCells->have[size_t(r)]) {
      f = &gReadCells->formulas[size_t(r)];  // stays for the next build
    } else {
      read = {core::GetStrucXSize(r), core::GetStrucYSize(r), core::GetStrucXcoord(r), core::GetStrucYcoord(r)};
    }
    known = SetValueCell(r, c.XSize, rc.XSize, (*f)[0]) && known;
    known = SetValueCell(r, c.YSize, rc.YSize, (*f)[1]) && known;
    known = SetValueCell(r, c.Xcoord, rc.Xcoord, (*f)[2]) && known;
    known = SetValueCell(r, c.Ycoord, rc.Ycoord, (*f)[3]) && known;
    SetGridCell(r, c.attr, s.StrucAttrs[r]);
    SetGridCell(r, c.Rcdno, std::to_string(r));
  }
  // Only sizes, places and attributes were written since the build began:
  // ids, types and links stand as the first reading left them, and the
  // numbers as the cells were written, when every row's cells were.
  core::RereadStruc(!known);
  return "OK";
}

void RotateBlock(int32_t block) {
  auto& s = core::StructureModel();
  if (block < core::kFirstRecordRow || block >= RowCount()) return;
  const double angle = BlockRotation(block);
  if (angle == 0) return;
  const std::vector<int32_t> members = Members(block);
  if (members.empty()) return;  // nothing to shift (and listed as an owner without members)
  // Within a quarter turn one axis needs the shift: a negative angle carries
  // content to the left, a positive one upward. Beyond it both may.
  const bool wide = angle > 90 || angle < -90;
  const bool shiftX = angle < 0 || wide, shiftY = angle > 0 || wide;
  float minLeft = 999999, minTop = 999999;
  for (const int32_t mbr : members) {
    if (shiftX) minLeft = std::min(minLeft, Whole(GetRotatedLeft(block, mbr)));
    if (shiftY) minTop = std::min(minTop, Whole(GetRotatedTop(block, mbr)));
  }
  if (!shiftX) minLeft = 0;
  if (!shiftY) minTop = 0;
  for (const int32_t mbr : members) {
    s.StrucRcds[mbr].Xcoord -= minLeft;
    s.StrucRcds[mbr].Ycoord -= minTop;
  }
  // The attribute becomes "ROT." angle "." x "." y, the centre telling the
  // drawing where the unturned origin went; it replaces the block's whole
  // attribute text.
  s.StrucAttrs[block] = "ROT." + core::NumberText(angle) + "." + ValueText(-minLeft) + "." + ValueText(-minTop) +
                        (angle < 0 || wide ? "." : "");
  core::StructureChanged();
}

}  // namespace mapcompiler
