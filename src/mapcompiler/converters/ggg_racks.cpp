// GGG racks: a grid of lot numbers and spacers from which a group becomes
// blocks of at most 8 x 4 lots and an area becomes sections of at most
// 12 x 9 lots, each cut into such blocks, framed by a border box.
#include <algorithm>
#include <climits>
#include <set>

#include "core/numbers.h"
#include "mapcompiler/converters/ggg.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/text.h"

namespace mapcompiler {

using platform::UpperCase;

namespace {

const char* const kCrLf = "\r\n";
const std::string kTenBlanks(10, ' ');

// A cell is a spacer when it starts with "KK" in any case. That covers the numbered spacers
// ReadGggRack makes and the bare "KK" WriteGggBlockRows reads outside the rack.
bool IsSpacer(const std::string& cell) { return UpperCase(cell.substr(0, 2)) == "KK"; }

// Section extensions run through the character set from the first one;
// those that an id can hold are written.
bool IsExtension(unsigned char c) {
  // Digits, ":" and letters pass. ExpandGggArea skips the characters between those runs.
  return (c >= '0' && c <= ':') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Join(const std::vector<std::string>& names, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? separator : "") + names[i];
  return out;
}

// Adds the names of one band of the rack (rows row to row + band - 1) to
// the owner's list, after a "./." and the rack's vertical space where one
// is due since the last band written.
void AddBand(std::string& list, const std::vector<std::string>& names, const std::string& hs, const GggRack& rack,
             int32_t row, int32_t band, int32_t& lastRowWritten) {
  // A band whose blocks were all left out adds nothing and leaves lastRowWritten where it was.
  if (names.empty()) return;
  if (!list.empty()) {
    list += "./.";
    // With VS 5 and VSInterval 2, a band ending on row 4 is followed by "././Vs5." before the next
    // band's names. A band ending on row 3 is followed by "./." alone.
    if (lastRowWritten % rack.VSInterval == 0 && rack.VS > 0) list += "/Vs" + std::to_string(rack.VS) + ".";
  }
  list += Join(names, hs);
  lastRowWritten = row + band - 1;
}

// The border box line around the owners of a kind ("BLK", "SEC") from first
// to last, gap the variable of its margin.
std::string BoxAround(const std::string& name, const std::string& kind, const std::string& first,
                      const std::string& last, const std::string& gap) {
  // For name G, kind BLK, first G1, last G4 and gap GRPBW, the line is ten blanks and
  // "BOX.G;I=P1BLKG1-[GRPBW];W=RBLKG4-LBLKG1+2*[GRPBW];H=BBLKG4-TBLKG1+2*[GRPBW]".
  return kTenBlanks + "BOX." + name + ";I=P1" + kind + first + "-[" + gap + "]" + ";W=R" + kind + last + "-L" + kind +
         first + "+2*[" + gap + "]" + ";H=B" + kind + last + "-T" + kind + first + "+2*[" + gap + "]";
}

}  // namespace

std::vector<int32_t> CutIntoBands(int32_t n, int32_t m) {
  // k is the fewest bands of at most m and s the even share rounded up. k - 1 bands get s and the
  // last band the rest: n 10 with m 4 gives 4, 4, 2; n 9 gives 3, 3, 3; n 0 gives no band.
  const int32_t k = (n - 1) / m + 1;
  const int32_t s = (n + k - 1) / k;
  std::vector<int32_t> bands(static_cast<size_t>(k - 1), s);
  if (n - (k - 1) * s > 0) bands.push_back(n - (k - 1) * s);
  return bands;
}

void GggConverter::ReadGggRack(const std::string& key) {
  Rack = GggRack();
  std::string record;
  if (const int32_t i = FindGggLine(key)) {
    record = Records[i];
  } else {
    Findings.push_back(key + " not found in cnfig");
    // A missing rack record is replaced by a record that is only a key. The P check below then
    // falls back to P1, and the rack gets no lot items.
    record = key + "1";
  }
  SplitGggLine(record);
  const std::vector<std::string> members = Members;
  // The head member is "P" plus the first extension, then rows, columns, first lot, HS, VS and VS
  // interval, split on "/". The added slashes supply empty fields for any not given.
  std::vector<std::string> head = Split((members.empty() ? "" : members[0]) + "////////", '/');
  if (UpperCase(head[0].substr(0, 1)) != "P") {
    Findings.push_back("RAK body does not start with P rcd = " + record + "\rA value of P1 will be assumed.");
    head = Split("P1////////", '/');
  }
  bool capped = false;
  // Each head value is rounded half to even, raised to its least value and cut to the layout
  // range. HS and VS have no least value; negative ones add no spacing, since only values above 0
  // are written.
  auto value = [&](const std::string& text, long long least) {
    const long long v = std::max(least, core::RoundHalfEven(core::Val(text)));
    if (v > kLayoutMax || v < -kLayoutMax) capped = true;
    return static_cast<int32_t>(std::clamp<long long>(v, -kLayoutMax, kLayoutMax));
  };
  Rack.FirstExtension = head[0].substr(1);
  Rack.Rows = value(head[1], 1);
  Rack.Columns = value(head[2], 1);
  Rack.FirstLot = value(head[3], 1);
  Rack.HS = value(head[4], LLONG_MIN);
  Rack.VS = value(head[5], LLONG_MIN);
  Rack.VSInterval = value(head[6], 1);
  if (capped)
    Findings.push_back("A rack value beyond " + std::to_string(kLayoutMax) + " is cut to it: " + record);
  // Rows times columns is taken in 64 bits, since both may be at the cap.
  const long long cells = static_cast<long long>(Rack.Rows) * Rack.Columns;
  if (cells > kLayoutMax) {
    Findings.push_back("The rack of " + key + " has more than " + std::to_string(kLayoutMax) +
                       " cells and is not expanded: " + record);
    return;
  }

  // Lot numbers outside 1 to 32767 cannot be lots: their cells are spacers.
  std::vector<size_t> refused;
  long long lot = Rack.FirstLot;
  // A lot number outside the range becomes a numbered spacer, and its cell index is kept for the
  // row findings below.
  auto addLot = [&] {
    if (lot < 1 || lot > kLayoutMax) {
      refused.push_back(Rack.Cells.size());
      Rack.Cells.push_back("KK" + std::to_string(SpacerCounter++));
    } else {
      Rack.Cells.push_back(std::to_string(lot));
    }
  };
  // "+n" and "-n" move the running number and "L=n" sets it. "L" places it and counts up, "L-"
  // places it and counts down, and "S" places a spacer. With "L=101,L,L,S,+2,L" the cells are 101,
  // 102, a spacer and 105.
  for (size_t k = 1; k < members.size(); ++k) {
    const std::string m = UpperCase(members[k]);
    if (m.empty()) continue;
    const long long n = std::clamp<long long>(core::RoundHalfEven(core::Val(m.substr(1))), -kLayoutMax, kLayoutMax);
    if (m[0] == '+') {
      lot += n;
    } else if (m[0] == '-') {
      lot -= n;
    } else if (m.rfind("L=", 0) == 0) {
      lot = std::clamp<long long>(core::RoundHalfEven(core::Val(m.substr(2))), -kLayoutMax, kLayoutMax);
    } else if (m.rfind("L-", 0) == 0) {
      addLot();
      --lot;
    } else if (m[0] == 'L') {
      addLot();
      ++lot;
    } else if (m[0] == 'S') {
      Rack.Cells.push_back("KK" + std::to_string(SpacerCounter++));
    }
    // The running number is held within four times the cap, so repeated moves cannot overflow.
    lot = std::clamp<long long>(lot, -kLayoutMax * 4LL, kLayoutMax * 4LL);
  }
  // Too few cells are filled out with spacers. Surplus cells stay in Cells but lie past rows times
  // columns, where WriteGggBlockRows never reads.
  if (static_cast<long long>(Rack.Cells.size()) != cells) {
    Findings.push_back("Rak fields = " + std::to_string(Rack.Cells.size()) + ".  Does not = rows X cols\rRcd= " +
                       record);
    while (static_cast<long long>(Rack.Cells.size()) < cells)
      Rack.Cells.push_back("KK" + std::to_string(SpacerCounter++));
  }
  std::set<long long> rows;
  for (size_t c : refused)
    if (static_cast<long long>(c) < cells) rows.insert(static_cast<long long>(c) / Rack.Columns + 1);
  for (long long r : rows)
    Findings.push_back("Rack " + key + " row " + std::to_string(r) +
                       ": a lot number below 1 or above 32767 is left as a spacer");
  Rack.Usable = true;
}

std::string GggConverter::WriteGggBlockRows(int32_t rows, int32_t columns, int32_t firstRow, int32_t firstColumn) {
  auto cell = [&](int32_t row, int32_t column) -> std::string {
    // Cells are stored row by row. A position outside them reads as a bare spacer.
    const long long at = static_cast<long long>(row - 1) * Rack.Columns + column - 1;
    return at >= 0 && at < static_cast<long long>(Rack.Cells.size()) ? Rack.Cells[at] : "KK";
  };
  std::string out;
  bool started = false;
  int32_t s = 0;
  for (int32_t i = firstRow; i < firstRow + rows; ++i) {
    // s adds VS for each row after the block's first whose number plus one is a multiple of
    // VSInterval. With VS 5, VSInterval 2 and rows 1 to 4, row 3 adds 5, so rows 3 and 4 get "+5"
    // on their top.
    if (i > firstRow && (i + 1) % Rack.VSInterval == 0 && Rack.VS > 0) s += Rack.VS;
    std::string lots;
    int32_t d = 0, t = 0;
    for (int32_t j = 1; j <= columns; ++j) {
      const std::string here = cell(i, firstColumn + j - 1);
      const bool isLot = !IsSpacer(here);
      if (isLot) {
        lots += "." + here;
        if (!d) d = j;
      }
      if (Rack.HS > 0 && j != columns) {
        // "./HS" goes only between two adjacent lots. t adds HS for each column before the first
        // lot, which widens that lot's left offset.
        if (isLot && !IsSpacer(cell(i, firstColumn + j))) lots += "./HS" + std::to_string(Rack.HS);
        if (!d) t += Rack.HS;
      }
    }
    if (!d) {
      // A row of spacers alone has nothing to place; the block's name goes
      // on its first row that has lots.
      Findings.push_back("No valid lot id in line");
      continue;
    }
    // Only the first row written carries "BLK." and the block name. A block whose rows are all
    // spacers gives an empty text.
    const std::string begin = started ? kTenBlanks + "LOT" : "BLK." + BlockName + "    LOT";
    started = true;
    // Cells 101, 102, a spacer and 105 with HS 3 give "BLK.<name>
    // LOT.101./HS3.102.105;L=0;T=0". A first lot in column 3 after two spacers gives
    // ";L=2*WLTY1+6".
    std::string left = d == 1 ? ";L=0" : ";L=" + std::to_string(d - 1) + "*WLTY1";
    if (d != 1 && t > 0) left += "+" + std::to_string(t);
    std::string top;
    // On the block's first row s is still 0. Later rows count from firstRow, so a skipped row of
    // spacers still takes its height.
    if (i == firstRow) {
      top = ";T=" + std::to_string(s);
    } else {
      top = ";T=" + std::to_string(i - firstRow) + "*HLTY1";
      if (s > 0) top += "+" + std::to_string(s);
    }
    out += begin + lots + left + top + kCrLf;
  }
  return out;
}

std::string GggConverter::WriteGggBlocks(int32_t columns, int32_t rows, int32_t firstRow, int32_t firstColumn,
                                         int32_t firstBlock) {
  // Names within a band are joined by the horizontal space, or by "." when HS is not above 0.
  const std::string hs = Rack.HS > 0 ? "./HS" + std::to_string(Rack.HS) + "." : ".";
  std::string text, list;
  FirstBlockName.clear();
  LastBlockName.clear();
  int32_t number = firstBlock, row = firstRow, lastRowWritten = 0;
  // Rows are cut into bands of at most 4 and each band into blocks of at most 8 columns. A 6 x 10
  // rack gives four blocks of 3 x 5, numbered from firstBlock.
  for (int32_t band : CutIntoBands(rows, 4)) {
    std::vector<std::string> names;
    int32_t column = firstColumn;
    for (int32_t width : CutIntoBands(columns, 8)) {
      BlockName = OwnerName + std::to_string(number);
      const std::string blockRows = WriteGggBlockRows(band, width, row, column);
      if (blockRows.empty()) {
        Findings.push_back("Block " + BlockName + " has no lots and is not written");
      } else {
        names.push_back(BlockName);
        text += blockRows;
        if (FirstBlockName.empty()) FirstBlockName = BlockName;
        LastBlockName = BlockName;
      }
      // The number moves on for a block left out too, so written names keep their place in the
      // grid.
      ++number;
      column += width;
    }
    AddBand(list, names, hs, Rack, row, band, lastRowWritten);
    row += band;
  }
  // FirstBlockName and LastBlockName stay empty if no block was written, which both callers check.
  if (OwnerLine) *OwnerLine += list;
  return text;
}

std::string GggConverter::ExpandGggGroup(const std::string& key, const std::string& options) {
  const std::vector<std::string> parts = Split(key, '.');
  const std::string name = parts.size() > 1 ? parts[1] : "";
  ReadGggRack(UpperCase(key));
  // A group is expanded only from a section record, which sets OwnerLine. Without it nothing is
  // written.
  if (!Rack.Usable || !OwnerLine) return "";
  std::string extension = Rack.FirstExtension;
  // The first extension is the first block's number. It must round to 1 or more and is held to the
  // cap.
  long long first = core::RoundHalfEven(core::Val(extension));
  if (first < 1) {
    Findings.push_back("the beginnimg block extension must be numeric.\rand greater than zero \rvalue is " + extension +
                       " Record is " + key + "\rA value o0f one will be used");
    first = 1;
  }
  first = std::min<long long>(first, kLayoutMax);
  OwnerName = name;
  std::string list;
  std::string* section = OwnerLine;
  // OwnerLine points at a local list while the blocks are written, so "BLK." can be put before the
  // list on the section line.
  OwnerLine = &list;
  const std::string text = WriteGggBlocks(Rack.Columns, Rack.Rows, 1, 1, static_cast<int32_t>(first));
  OwnerLine = section;
  if (FirstBlockName.empty()) {
    Findings.push_back("Group " + key + " has no lots and is not written");
    return "";
  }
  // The box names the first and the last block written, as the section
  // record names them.
  *OwnerLine += "BLK." + list + options + kCrLf + BoxAround(name, "BLK", FirstBlockName, LastBlockName, "GRPBW") + " ";
  return text;
}

std::string GggConverter::ExpandGggArea(const std::string& key, const std::string& options) {
  const std::vector<std::string> parts = Split(key, '.');
  const std::string name = parts.size() > 1 ? parts[1] : "";
  ReadGggRack(UpperCase(key));
  if (!Rack.Usable) return "";
  std::string extension = Rack.FirstExtension;
  if (extension.size() > 1)
    Findings.push_back("The first section extension of " + key + " is " + extension +
                       "; only its first character is used");
  if (extension.empty()) {
    Findings.push_back("The first section extension of " + key + " is missing; 1 is used");
    extension = "1";
  }
  // Each section takes the next character from the first extension on. next stops at 255, so it
  // cannot wrap around.
  unsigned char next = static_cast<unsigned char>(extension[0]);
  const std::string hs = Rack.HS > 0 ? "./HS" + std::to_string(Rack.HS) + "." : ".";
  // The banner is written as lines starting with ".", the prefix CMT records get in
  // ConvertRecords.
  std::string text = std::string(kCrLf) + "." + kCrLf + "." + std::string(8, ' ') + "******** SECTION " + name +
                     " ********" + kCrLf + "." + kCrLf;
  std::string list, first, last;
  int32_t row = 1, lastRowWritten = 0, beyond = 0;
  std::string* owner = OwnerLine;
  for (int32_t band : CutIntoBands(Rack.Rows, 9)) {
    std::vector<std::string> names;
    int32_t column = 1;
    for (int32_t width : CutIntoBands(Rack.Columns, 12)) {
      const unsigned char ext = next;
      if (next < 255) ++next;
      // The extension is used up before it is checked, so skipped and empty sections both leave a
      // gap in the names. Skipped ones are counted for a single finding.
      if (!IsExtension(ext)) {
        ++beyond;
        column += width;
        continue;
      }
      const std::string section = name + static_cast<char>(ext);
      std::string line = "SEC." + section + "    BLK.";
      OwnerLine = &line;
      OwnerName = section;
      const std::string blocks = WriteGggBlocks(width, band, row, column, 1);
      column += width;
      if (FirstBlockName.empty()) {
        Findings.push_back("Section " + section + " has no lots and is not written");
        continue;
      }
      text += line + kCrLf + blocks;
      names.push_back(section);
      if (first.empty()) first = section;
      last = section;
    }
    AddBand(list, names, hs, Rack, row, band, lastRowWritten);
    row += band;
  }
  OwnerLine = owner;
  if (beyond)
    Findings.push_back("Area " + key + ": " + std::to_string(beyond) +
                       " sections would be named past \"Z\" and are not written");
  // The banner and any sections go into the cemetery's Definitions even when no section was
  // written.
  Definitions += text;
  if (first.empty()) {
    Findings.push_back("Area " + key + " has no lots and is not written");
    return "";
  }
  // The box names the first and the last section written.
  return "SEC." + list + options + kCrLf + BoxAround(name, "SEC", first, last, "SECBW");
}

}  // namespace mapcompiler
