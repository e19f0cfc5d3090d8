// Struc rows of the front end: appending a member's row, chaining it under
// its owner, looking members up, and writing its attribute, its size
// formulas and its position formulas.
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/frontend_util.h"

namespace mapcompiler {

using namespace fe;

namespace {

// "type.id" into a buffer kept between calls, so a lookup allocates nothing.
const std::string& IndexKey(const std::string& type, const std::string& id) {
  static std::string key;
  key.assign(type);
  key += '.';
  key += id;
  return key;
}

// A type or id cell trimmed and upper-cased, as its reader (core::GetStrucType,
// core::GetStrucId) gives it: a view of the cell when its text is upper case
// already (as the front end writes every type and id), else the reader's
// text, held in `copy`. Valid until the grid changes.
std::string_view PlainCell(int32_t row, int32_t col, std::string& copy, std::string (*reader)(int32_t)) {
  const core::TableGrid& g = Struc();
  if (row < 0 || row >= g.Rows() || col <= 0 || col >= g.Cols()) return {};
  const std::string_view c = g.Text(row, col);
  const size_t b = c.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::string_view t = c.substr(b, c.find_last_not_of(' ') - b + 1);
  for (const char ch : t) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if ((u >= 'a' && u <= 'z') || u >= 0x80) {
      copy = reader(row);
      return copy;
    }
  }
  return t;
}

// A gap term after a reference: "+g", or g itself when it carries its sign.
void AddGap(std::string& formula, std::string_view gap) {
  if (gap.empty()) return;
  if (gap[0] != '-') formula += '+';
  formula += gap;
}

void AddOffset(std::string& formula, int64_t offset) {
  if (offset == 0) return;
  formula += offset > 0 ? '+' : '-';
  formula += std::to_string(offset > 0 ? offset : -offset);
}

// An empty formula is 0; one of digits only is written as a whole number:
// the digits without their leading zeros, however many there are.
std::string_view PositionCell(const std::string& formula) {
  for (char c : formula)
    if (c < '0' || c > '9') return formula;
  const size_t lead = formula.find_first_not_of('0');
  return lead == std::string::npos ? std::string_view("0") : std::string_view(formula).substr(lead);
}

// GetListItem without a copy: a view of the list's text.
std::string_view ListItem(const std::string& list, int32_t k) {
  if (list.find('/') == std::string::npos) return list;
  const int32_t index = k - 2;  // the first item is the gap before position 2
  if (index < 0) return {};
  size_t start = 0;
  for (int32_t i = 0; i < index; ++i) {
    const size_t slash = list.find('/', start);
    if (slash == std::string::npos) return {};
    start = slash + 1;
  }
  const size_t end = list.find('/', start);
  return std::string_view(list).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether t is one of the three-letter names (every member and record type
// is three letters): compared without measuring each name.
bool OneOf(const std::string& t, std::initializer_list<const char*> names) {
  if (t.size() != 3) return false;
  for (const char* n : names)
    if (t[0] == n[0] && t[1] == n[1] && t[2] == n[2]) return true;
  return false;
}

// The product of two struc cells' numbers as a size cell holds it. Every
// lot of a type asks for the same product: the last answer is kept with the
// two texts it came from and given again while both cells still hold them.
const std::string& CellProduct(int32_t graveRow, int32_t lotTypeRow, int32_t col) {
  const core::TableGrid& g = Struc();
  auto cell = [&g](int32_t row, int32_t c) -> std::string_view {
    if (row < core::kFirstRecordRow || row >= g.Rows() || c <= 0 || c >= g.Cols()) return {};
    return g.Text(row, c);
  };
  const std::string_view grave = cell(graveRow, col);
  const std::string_view lotType = cell(lotTypeRow, col);
  struct Kept {
    std::string grave, lotType, product;
    bool set = false;
  };
  static Kept kept[2];  // one per axis: the width and the height alternate
  Kept& k = kept[col & 1];
  if (!k.set || k.grave != grave || k.lotType != lotType) {
    k.product = PlainNumber(ReadNumber(grave) * ReadNumber(lotType));
    k.grave.assign(grave);
    k.lotType.assign(lotType);
    k.set = true;
  }
  return k.product;
}

// Size of a member drawn in lot-sized cells: grave cell size times the lot
// type's grave count in that direction.
void WriteSize(int32_t col, int32_t descriptor, const char* extent, int32_t lotTypeRow, int32_t graveRow) {
  const FrontEndState& f = Compiler().Front;
  const std::string& given = f.MemberDescriptors[descriptor];
  if (!given.empty())
    SetStrucCell(f.NewMemberRow, col, given);
  else if (OneOf(f.MemberType, {"BLK", "SEC", "CEM", "MAP"}))
    SetStrucCell(f.NewMemberRow, col, extent);
  else if (OneOf(f.MemberType, {"LOT", "SPC", "PIK", "BOX", "CIR", "LIN", "NAM", "IDX", "TXT"}))
    SetStrucCell(f.NewMemberRow, col, CellProduct(graveRow, lotTypeRow, col));
}

}  // namespace

// The grid keeps its cells' texts in one buffer: rows cut off leave their
// bytes to its next compaction, and rows appended are empty spans, so
// neither copies a text.
void fe::CutStrucRows(int32_t rows) { Struc().SetRows(rows); }

void fe::AppendStrucRows(int32_t count) {
  core::TableGrid& g = Struc();
  core::MarkTableChanged(g);
  const int32_t standard = g.RowHeight(5);
  const int32_t first = g.Rows();
  g.SetRows(first + count);
  for (int32_t r = first; r < first + count; ++r) {
    g.RowHeight(r) = standard;
    if (g.Cols() > 0) g.SetText(r, 0, "Dxxxxx");
    if (g.Cols() > 1) g.SetText(r, 1, std::to_string(r));
  }
}

bool AddStrucRow() {
  FrontEndState& f = Compiler().Front;
  core::TableGrid& g = Struc();
  const auto& c = Cols();
  int32_t row;
  if (g.Rows() >= 20) {
    if (f.LastStrucRow + 1 >= kMaxStrucRows) {
      if (!f.RowLimitReached)
        ReportFatalError("The structure would pass " + std::to_string(kMaxStrucRows) +
                         " rows - Fatal error");
      f.RowLimitReached = true;
      f.NewMemberRow = 0;
      return false;
    }
    // Rows come 500 at a time; the compile cuts the spare ones off at its end.
    if (g.Rows() - 1 <= f.LastStrucRow) AppendStrucRows(500);
    row = f.LastStrucRow + 1;
  } else {
    core::InsertRow(g, g.Rows() - 1, "D");
    row = g.Rows() - 1;
    for (int32_t col = 2; col < g.Cols(); ++col) g.SetText(row, col, "");
  }
  // A row of the same type as the row this compile added just before it
  // (rows 9 on are all of this compile) is no type's first row: the type's
  // first row is stored already.
  const bool firstOfTypeKnown = f.LastStrucRow >= core::kFirstRecordRow + 2 && f.LastStrucRow == row - 1 &&
                                c.Membertype > 0 && c.Membertype < g.Cols() &&
                                g.Text(row - 1, c.Membertype) == std::string_view(f.MemberType);
  f.LastStrucRow = row;
  f.NewMemberRow = row;
  SetStrucCell(row, c.Membertype, f.MemberType);
  if (f.MemberType == "LTY" && f.DefaultLotTypeId.empty()) {
    f.DefaultLotTypeId = f.MemberId;
    f.DefaultLotTypeRow = row;
  }
  SetStrucCell(row, c.mbrid, f.MemberId);
  SetStrucCell(row, c.OwnId, f.OwnerId);
  SetStrucCell(row, c.OwnerTyp, f.OwnerType);
  if (f.Running) {
    std::string typeScratch, idScratch;
    const std::string& type = core::LookupKey(f.MemberType, typeScratch);
    if (!firstOfTypeKnown) f.FirstOfType.Add(type, row);
    f.MemberIndex.Add(IndexKey(type, core::LookupKey(f.MemberId, idScratch)), row);
  }
  return true;
}

void LinkToOwner() {
  FrontEndState& f = Compiler().Front;
  if (f.OwnerId.empty() || f.MemberType == "LTY" || f.OwnerRow <= 0) return;
  const auto& c = Cols();
  const int32_t owner = f.OwnerRow, added = f.NewMemberRow;
  if (f.LastMember.size() <= static_cast<size_t>(owner)) f.LastMember.resize(owner + 1, 0);
  int32_t last = f.LastMember[owner];
  bool ownChain = true;
  if (last == 0 && !Trim(StrucCell(owner, c.FirstMbr)).empty()) {
    // A chain this compile did not start here: a lot, whose FirstMbr names
    // its lot type. Walk it as it stands (at most once round the table).
    ownChain = false;
    last = LinkCell(owner, c.FirstMbr);
    for (int32_t steps = 0; last > 0 && steps < Struc().Rows(); ++steps) {
      const int32_t next = LinkCell(last, c.NextSib);
      if (next == 0) break;
      last = next;
    }
  }
  if (last > 0)
    SetStrucCell(last, c.NextSib, std::to_string(added));
  else
    SetStrucCell(owner, c.FirstMbr, std::to_string(added));
  if (ownChain) f.LastMember[owner] = added;
  SetStrucCell(added, c.OwnNo, std::to_string(owner));
}

int32_t FindMemberRcd(const std::string& id, const std::string& type) {
  const FrontEndState& f = Compiler().Front;
  std::string typeScratch, idScratch;
  const std::string& t = core::LookupKey(type, typeScratch);
  const std::string& i = core::LookupKey(id, idScratch);
  if (f.Running) {
    if (i.empty()) return f.FirstOfType.Find(t);
    return f.MemberIndex.Find(IndexKey(t, i));
  }
  const core::TableGrid* g = core::Tables().StrucGrid;
  if (!g) return 0;
  for (int32_t r = core::kFirstRecordRow; r < g->Rows(); ++r)
    if (core::GetStrucType(r) == t && (i.empty() || core::GetStrucId(r) == i)) return r;
  return 0;
}

void SetMemberAttr() {
  const FrontEndState& f = Compiler().Front;
  const std::string& a = f.MemberDescriptors[kDescA];
  if (!a.empty()) SetStrucCell(f.NewMemberRow, Cols().attr, a);
}

void SetMemberWidth(int32_t lotTypeRow, int32_t graveRow) {
  WriteSize(Cols().XSize, kDescW, "MMR", lotTypeRow, graveRow);
}

void SetMemberHeight(int32_t lotTypeRow, int32_t graveRow) {
  WriteSize(Cols().YSize, kDescH, "MMB", lotTypeRow, graveRow);
}

void PlaceMember() {
  const FrontEndState& f = Compiler().Front;
  const auto& d = f.MemberDescriptors;
  // The reference and how to sit against it; a later rule wins.
  int32_t ref = 0;
  bool below = false, rowGap = false, colGap = false;
  if (f.GroupNo >= 2) ref = f.GroupAnchor, below = true;
  if (f.TokenNo > 1) ref = f.TokenAnchor, below = false;
  if (f.RowNo > 1) ref = f.PrevRowFirst, below = true, rowGap = true;
  if (f.ColNo > 1) ref = f.PrevMember, below = false, rowGap = false, colGap = true;

  // Kept from one member to the next, so a formula is built in room it has.
  static std::string top, left;
  top.clear();
  left.clear();
  if (ref > 0) {
    const auto& c = Cols();
    std::string typeCopy, idCopy;
    const std::string_view type = PlainCell(ref, c.Membertype, typeCopy, core::GetStrucType);
    const std::string_view id = PlainCell(ref, c.mbrid, idCopy, core::GetStrucId);
    top += below ? 'B' : 'T';
    top += type;
    top += id;
    left += below ? 'L' : 'R';
    left += type;
    left += id;
    if (rowGap) AddGap(top, ListItem(d[kDescVG], f.RowNo));
    if (colGap) AddGap(left, ListItem(d[kDescHG], f.ColNo));
  }
  if (f.RowNo == 1 && f.ColNo == 1) {
    const bool firstToken = f.GroupNo == 1 && f.TokenNo == 1;
    if (!d[kDescT].empty())
      top = d[kDescT];
    else if (firstToken)
      top.clear();
    if (!d[kDescL].empty())
      left = d[kDescL];
    else if (firstToken)
      left.clear();
  }
  AddOffset(left, f.HOffset);
  AddOffset(top, f.VOffset);
  SetStrucCell(f.NewMemberRow, Cols().Ycoord, PositionCell(top));
  SetStrucCell(f.NewMemberRow, Cols().Xcoord, PositionCell(left));
}

std::string GetListItem(const std::string& list, int32_t k) { return std::string(ListItem(list, k)); }

}  // namespace mapcompiler
