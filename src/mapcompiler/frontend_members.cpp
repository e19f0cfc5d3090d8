// Member tokens: descriptors, id lists and ranges, and the members they add.
#include <algorithm>
#include <initializer_list>

#include "mapcompiler/compiler.h"
#include "mapcompiler/frontend_util.h"

namespace mapcompiler {

using namespace fe;

namespace {

const char* const kDefaultGraveIds = "/1/2/3/4/5/6/7/8/9/10/11/12/";
// A stack of lots is coded as level * 10 + count, so it holds at most 9.
constexpr int32_t kMaxLevels = 9;

bool IsIdLead(char c) { return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z'); }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether t is one of the three-letter names (every member and record type
// is three letters): compared without measuring each name.
bool OneOf(const std::string& t, std::initializer_list<const char*> names) {
  if (t.size() != 3) return false;
  for (const char* n : names)
    if (t[0] == n[0] && t[1] == n[1] && t[2] == n[2]) return true;
  return false;
}

bool ShapeType(const std::string& t) { return OneOf(t, {"IDX", "NAM", "TXT", "PIK", "BOX", "CIR", "LIN"}); }

// The checks and defaults of an LTY token; P names the lot type as written.
void CheckLotTypeDescriptors(const std::string& p) {
  auto& d = Compiler().Front.MemberDescriptors;
  if (ReadNumber(d[kDescGC]) == 0) {
    ReportCompileError(p + "Invalid value for GC option - Value of 2 will be used");
    d[kDescGC] = d[kDescW] = "2";
  }
  if (ReadNumber(d[kDescGR]) == 0) {
    ReportCompileError(p + "Invalid value for GR option - Value of 2 will be used");
    d[kDescGR] = d[kDescH] = "2";
  }
  if (ReadNumber(d[kDescGH]) == 0) {
    ReportCompileError(p + "Invalid value for GH option - Value of  40 will be used");
    d[kDescGH] = "40";
  }
  if (ReadNumber(d[kDescGW]) == 0) {
    ReportCompileError(p + "Invalid value for GW option - Value of  120 will be used");
    d[kDescGW] = "120";
  }
  std::string& a = d[kDescA];
  if (a.empty()) {
    ReportCompileError(p + "No value for A option - value of " + kDefaultGraveIds + " will be used");
    a = kDefaultGraveIds;
  }
  const double slashes = static_cast<double>(std::count(a.begin(), a.end(), '/'));
  if (slashes != ReadNumber(d[kDescGC]) * ReadNumber(d[kDescGR]) + 1)
    ReportCompileError(p + "No of grave ids does not match no of graves configured.");
  const size_t first = a.find('/'), last = a.rfind('/');
  if (first == std::string::npos || first == last) return;
  for (const std::string& id : Split(a.substr(first + 1, last - first - 1), '/')) {
    if (id.empty()) {
      ReportCompileError(p + "Blank grave id.");
    } else if (ReadNumber(id) == 0) {
      if (id.size() >= 2)
        ReportCompileError(p + "Non numeric grave id must be single letter.");
      else if (id != "*" && !IsLetter(id[0]))
        ReportCompileError(p + "Non numeric grave id must be in range A to Z.");
    }
  }
}

// A new row of the token: the next member goes below the row's first.
void StartNewRow() {
  FrontEndState& f = Compiler().Front;
  ++f.RowNo;
  f.ColNo = 1;
  f.PrevRowFirst = f.RowFirst;
  f.RowFirst = 0;
  f.PrevMember = 0;
}

// The lots of the row so far become the levels of one stack: the j-th of n
// gets "LVLS." j "." n. Past nine levels the code cannot hold the stack; the
// lots after the ninth are listed once and keep their attribute as written,
// which names no level.
void WriteLevels() {
  FrontEndState& f = Compiler().Front;
  const int32_t count = f.RowMemberCount;
  if (count > kMaxLevels) {
    if (count == kMaxLevels + 1)
      ReportCompileError("More than 9 levels in a row of group: " + f.MemberToken +
                         " - the lots after the 9th are not stacked");
    return;
  }
  int32_t row = f.RowFirst;
  for (int32_t j = 1; j <= count && row > 0; ++j) {
    SetStrucCell(row, Cols().attr, "LVLS." + std::to_string(j) + "." + std::to_string(count));
    row = LinkCell(row, Cols().NextSib);
  }
}

}  // namespace

void ProcessMember() {
  FrontEndState& f = Compiler().Front;
  auto& d = f.MemberDescriptors;
  const std::vector<std::string> idPart = Split(Split(f.MemberToken, ';')[0], '.');
  f.MemberType = Upper(idPart[0]);
  const std::vector<std::string> items(idPart.begin() + 1, idPart.end());
  ParseDescriptors();
  f.IdList.clear();

  if (f.MemberType == "VBL") {
    DefineVariable(items.empty() ? std::string() : Upper(items[0]), d[kDescA]);
    return;
  }
  if (f.MemberType != "BLK" && HasAttrItem(Upper(d[kDescA]), "ROT")) {
    ReportCompileError("Rotate option only allowed ON blocKs.");
    d[kDescA].clear();
  }
  if (f.MemberType != "LOT" && HasAttrItem(Upper(d[kDescA]), "LVLS")) {
    ReportCompileError("Levels option only allowed ON lots.");
    d[kDescA].clear();
  }
  if (ShapeType(f.MemberType)) {
    if (d[kDescW].empty()) {
      ReportCompileError("No W option on " + f.MemberType + " in group " + f.MemberToken +
                         " - Value of 120 will be used");
      d[kDescW] = "120";
    }
    if (d[kDescH].empty()) {
      ReportCompileError("No H option on " + f.MemberType + " in group " + f.MemberToken +
                         " - Value of 36 will be used");
      d[kDescH] = "36";
    }
  }
  if (f.MemberType == "LTY") CheckLotTypeDescriptors("LTYP: " + (items.empty() ? std::string() : items[0]));

  for (const std::string& item : items) {
    const std::string id = Upper(item);
    if (id.empty())
      ReportCompileError("period with no member id in group: " + f.MemberToken + " of owner: " + f.OwnerText +
                         " is invalid");
    else
      ExpandIdRange(id);
  }

  f.RowNo = 1;
  f.ColNo = 1;
  f.PrevMember = f.RowFirst = f.PrevRowFirst = 0;
  f.RowMemberCount = 0;
  f.ColsPerRow = WholeNumber(d[kDescCOLS]);
  if (f.ColsPerRow == 0) f.ColsPerRow = 999;
  const bool levels = HasAttrItem(d[kDescA], "LVLS");

  for (const std::string& entry : f.IdList) {
    if (f.RowLimitReached) break;
    if (entry.empty() || entry[0] != '/') {
      const size_t slash = entry.find('/');
      f.MemberId = entry.substr(0, slash);
      f.MemberLotType = slash == std::string::npos ? std::string() : entry.substr(slash + 1);
      // An empty id finds any record of the type, so it is a repeat once the
      // type has a record, and invalid before.
      if (FindMemberRcd(f.MemberId, f.MemberType) != 0) {
        ReportCompileError("Member:" + f.MemberType + "." + f.MemberId + " defined more than once");
        continue;
      }
      if (f.MemberId.empty() || !IsIdLead(f.MemberId[0])) {
        ReportCompileError("Id:" + f.MemberId + " in group: " + f.MemberToken + " of owner: " + f.OwnerText +
                           " is invalid");
        continue;
      }
      AddMember();
      if (f.NewMemberRow == 0) break;  // the structure is full
      f.PrevMember = f.NewMemberRow;
      if (f.ColNo == 1) {
        f.RowFirst = f.NewMemberRow;
        f.RowMemberCount = 1;
      } else {
        ++f.RowMemberCount;
      }
      if (levels) WriteLevels();
      if (f.RowNo == 1) f.TokenAnchor = f.NewMemberRow;
      if (f.ColNo == 1 && f.TokenNo == 1) f.GroupAnchor = f.NewMemberRow;
      if (++f.ColNo > f.ColsPerRow) StartNewRow();
    } else if (entry == "/") {
      if (f.ColNo == 1)
        ReportCompileError("Nebulous member home command(/)");
      else
        StartNewRow();
    } else {
      SetSpacingOption(entry);
    }
  }

  if (f.RowNo == 1 && f.ColNo == 1) {
    ReportCompileError("Group " + f.MemberToken + " has no valid ids");
    return;
  }
  if (f.MemberType != "LTY") return;
  if (f.LotTypeCount >= kMaxLotTypes) {
    ReportFatalError("over 1000 lot types - Fatal error");
    return;
  }
  ++f.LotTypeCount;
  if (f.LotTypeRecords.size() <= static_cast<size_t>(f.LotTypeCount)) f.LotTypeRecords.resize(f.LotTypeCount + 1);
  // The grave cells go to the token's last id, whether or not that one was
  // added: "LTY.A.B" after "LTY.B" gives the existing B a second grave cell
  // record (listed as a repeat) and A none.
  f.LotTypeRecords[f.LotTypeCount] =
      "LTY." + f.MemberId + " GRV." + f.MemberId + ";H=" + d[kDescGH] + ";W=" + d[kDescGW];
}

void ParseDescriptors() {
  FrontEndState& f = Compiler().Front;
  auto& d = f.MemberDescriptors;
  d.fill(std::string());
  const std::string& t = f.MemberType;
  const bool placed = !OneOf(t, {"MAP", "LTY", "GRV"});
  const bool sized = ShapeType(t) || t == "GRV";
  const bool grouped = OneOf(t, {"SEC", "BLK", "LOT"});
  const std::vector<std::string> pieces = Split(f.MemberToken, ';');
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string piece = pieces[i].empty() ? std::string(" ") : pieces[i];
    const std::vector<std::string> parts = Split(piece, '=');
    if (parts.size() < 2) {
      ReportCompileError(piece + " descriptor has no equal sign");
      continue;
    }
    const std::string name = Upper(parts[0]);
    const std::string value = name == "A" ? parts[1] : Upper(parts[1]);
    bool ok = true;
    if (name == "L" && placed) {
      d[kDescL] = value;
    } else if (name == "T" && placed) {
      d[kDescT] = value;
    } else if (name == "I" && placed) {
      d[kDescI] = d[kDescT] = d[kDescL] = value;
    } else if (name == "W" && sized) {
      d[kDescW] = value;
    } else if (name == "H" && sized) {
      d[kDescH] = value;
    } else if (name == "GC" && t == "LTY") {
      d[kDescGC] = d[kDescW] = value;
    } else if (name == "GR" && t == "LTY") {
      d[kDescGR] = d[kDescH] = value;
    } else if (name == "GW" && t == "LTY") {
      d[kDescGW] = value;
    } else if (name == "GH" && t == "LTY") {
      d[kDescGH] = value;
    } else if (name == "A") {
      d[kDescA] = value;
    } else if (name == "LTY" && t == "LOT") {
      d[kDescLTY] = value;
    } else if (name == "HG" && grouped) {
      d[kDescHG] = value;
    } else if (name == "VG" && grouped) {
      d[kDescVG] = value;
    } else if (name == "COLS" && grouped) {
      d[kDescCOLS] = value;
    } else {
      ok = false;
    }
    if (!ok) ReportCompileError(name + " descriptor not allowed on member type " + t);
  }
}

void ExpandIdRange(const std::string& item) {
  FrontEndState& f = Compiler().Front;
  if ((!item.empty() && item[0] == '/') || item.find('-') == std::string::npos) {
    f.IdList.push_back(item);
    return;
  }
  const std::vector<std::string> parts = Split(item, '-');
  std::string start = parts[0], end = parts[1], lotType;
  if (end.empty() || end[0] == '/') {
    ReportCompileError("No ending range in: " + f.MemberToken + " of owner: " + f.OwnerText);
    end = start;
  }
  // Also an end taken from the start: "A1/B-" ends at "A1" with the type B,
  // and the start, still "A1/B", is no id a range can step.
  if (const size_t slash = end.find('/'); slash != std::string::npos) {
    lotType = end.substr(slash + 1);
    end = end.substr(0, slash);
  }
  if (end.size() < start.size()) end.insert(0, start.size() - end.size(), '0');
  if (start.size() < end.size()) start.insert(0, end.size() - start.size(), '0');
  if (start.empty()) {  // "-" alone: no id at all
    f.IdList.push_back(std::string());
    return;
  }
  // The prefix: the longest common beginning shorter than the whole.
  size_t p = 0;
  while (p + 1 < start.size() && start[p] == end[p]) ++p;
  const std::string prefix = start.substr(0, p), startRest = start.substr(p), endRest = end.substr(p);

  bool letters = false;
  long long first = 0, span = 0;
  if (ReadNumber(startRest) == 0 && startRest[0] != '0') {
    auto az = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (startRest.size() == 1 && az(startRest[0]) && az(endRest[0])) {
      letters = true;
      first = startRest[0];
      span = endRest[0] - startRest[0];
    } else {
      ReportCompileError(startRest.size() == 1 ? "Non numeric Lot id must be between A & Z  - A will be used"
                                               : "If Last charactar alpha, stt and end must be =  - A will be used");
      f.IdList.push_back("A");
      return;
    }
  } else {
    const double from = ReadNumber(startRest), to = ReadNumber(endRest);
    // An id is written back from its number: past 2^53 the ids would not
    // be the numbers written.
    if (!IsExactWhole(from) || !IsExactWhole(to)) {
      ReportCompileError("Id range number too large in: " + f.MemberToken + " of owner: " + f.OwnerText +
                         " - the range is not used");
      return;
    }
    first = core::RoundHalfEven(from);
    span = core::RoundHalfEven(to - static_cast<double>(first));
  }
  if (span > 999) {
    ReportCompileError("Id range > 999 - 1 will be used");
    span = 0;
  }
  // A falling range has no limit of its own; the structure's row limit ends
  // it. So many ids always reach that limit (they are all different, and
  // each is either a new row or a repeat of a row already there), so the
  // rest are not made: a range of invalid ids could otherwise list errors
  // without end.
  long long count = (span < 0 ? -span : span) + 1;
  if (count > kMaxStrucRows) {
    ReportCompileError("Id range of more than " + std::to_string(kMaxStrucRows) + " ids in: " + f.MemberToken +
                       " of owner: " + f.OwnerText + " - the rest is not used");
    count = kMaxStrucRows;
  }
  const long long step = span < 0 ? -1 : 1;
  for (long long k = 0; k < count; ++k) {
    const long long v = first + step * k;
    std::string id;
    if (letters) {
      id = prefix + static_cast<char>(v);
    } else {
      std::string digits = std::to_string(v);
      if (digits.size() < startRest.size()) digits.insert(0, startRest.size() - digits.size(), '0');
      id = prefix + digits;
      id.erase(0, id.find_first_not_of('0') == std::string::npos ? id.size() : id.find_first_not_of('0'));
    }
    f.IdList.push_back(lotType.empty() ? id : id + "/" + lotType);
  }
}

void AddMember() {
  FrontEndState& f = Compiler().Front;
  const auto& d = f.MemberDescriptors;
  if (!AddStrucRow()) return;
  LinkToOwner();
  SetMemberAttr();
  const std::string name = f.MemberLotType.empty() ? d[kDescLTY] : f.MemberLotType;
  int32_t lotType = f.DefaultLotTypeRow;
  if (!name.empty()) {
    if (const int32_t row = FindMemberRcd(Upper(name), "LTY"))
      lotType = row;
    else
      ReportCompileError("Could not find Lot Type: " + name + " - Default will be used");
  }
  const int32_t grave = lotType > 0 ? LinkCell(lotType, Cols().FirstMbr) : 0;
  if (f.MemberType == "LOT") SetStrucCell(f.NewMemberRow, Cols().FirstMbr, lotType > 0 ? std::to_string(lotType) : "");
  SetMemberWidth(lotType, grave);
  SetMemberHeight(lotType, grave);
  if (f.MemberType != "LTY" && f.MemberType != "GRV") {
    PlaceMember();
    f.HOffset = f.VOffset = 0;
  }
}

}  // namespace mapcompiler
