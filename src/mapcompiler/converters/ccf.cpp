/*
 * Turns the lines of a layout file into map configuration text, with findings for every record or
 * item it has to change or leave out. ConvertCcfText runs the stages in a fixed order on one
 * CcfConverter. ReadRecords sorts the records by type. BuildSegments lays lots along survey line
 * segments, and ComputeLotHeights then sizes each lot against the other segments. RotateLots,
 * ComputeGraveGrids, BuildBlocks and BuildSections follow, and WriteText writes the result. Each
 * stage relies on the positions and sizes left by the one before it. Lookups into segments, lots
 * and blocks use 1-based indices, where 0 means not found.
 */
#include "mapcompiler/converters/ccf.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

#include "core/numbers.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace mapcompiler {

using platform::Trim;
using platform::UpperCase;

namespace {

const char* const kCrLf = "\r\n";
// The compiler keeps at most this many lot types.
constexpr size_t kMaxLotTypes = 1000;

// Saturates rather than wraps, so a position summed in long long that passes the int32 range ends
// at INT32_MAX or INT32_MIN.
int32_t ToInt32(long long v) {
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The fields of a BLK or SEC record (type) whose name the configuration can
// use for an owner (noun: "block", "section"); none, after a finding, when
// the record cannot be one.
std::vector<std::string> OwnerFields(const std::string& rec, const char* type, const char* noun,
                                     std::vector<std::string>& findings) {
  // f[1] is the owner's name; from f[2] on come the names of its members (lot ids for a block,
  // block names for a section).
  std::vector<std::string> f = Split(rec, ' ');
  if (f.size() < 2 || f[1].empty()) {
    findings.push_back(std::string("A ") + type + " record needs its name; left out: " + rec);
    return {};
  }
  if (!IsConfigId(f[1])) {
    findings.push_back(std::string("The configuration cannot name this ") + noun + "; left out: " + rec);
    return {};
  }
  return f;
}

}  // namespace

// Linear interpolation between (sttx, stty) and (endx, endy). For example, 0,100 to 1200,160 gives
// 130 at x 600. Callers keep to segments with endx different from sttx: EndSegment drops the lots
// of a zero-length segment, and ComputeLotHeights only uses a segment whose span holds the x.
float CcfSegment::YAt(float x) const {
  return static_cast<float>(stty) + static_cast<float>(endy - stty) * (x - static_cast<float>(sttx)) /
                                        static_cast<float>(endx - sttx);
}

void CcfRect::Take(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The first rectangle taken becomes the bounds exactly; later ones only widen them. x1 and y1
  // are taken as the low corner.
  if (Empty) {
    MinX = x1, MinY = y1, MaxX = x2, MaxY = y2;
    Empty = false;
    return;
  }
  MinX = std::min(MinX, x1);
  MinY = std::min(MinY, y1);
  MaxX = std::max(MaxX, x2);
  MaxY = std::max(MaxY, y2);
}

void CcfRect::Take(const CcfRect& r) {
  // An empty rectangle leaves the bounds as they are, so a block with no kept lot adds nothing to
  // its section.
  if (!r.Empty) Take(r.MinX, r.MinY, r.MaxX, r.MaxY);
}

// --- stage 1: records ------------------------------------------------------------

void CcfConverter::ReadRecords(const std::vector<std::string>& lines) {
  const std::vector<std::string> kept = ReadLayoutRecords(lines, " ", false, Findings);
  for (const std::string& rec : kept) {
    // The record type is its first three characters in any case; everything else about a record is
    // read from its blank-separated fields.
    const std::string type = UpperCase(rec.substr(0, 3));
    const std::vector<std::string> fields = Split(rec, ' ');
    if (type == "SIZ") {
      if (fields.size() < 2)
        Findings.push_back("A SIZ record needs its mode; left out: " + rec);
      else
        SizeMode = UpperCase(fields[1]);
    } else if (type == "CMT") {
      // The comment text goes out behind ". ", the marker the compiler cuts comments at, so it
      // stays a comment in the written text.
      HeadText += ". " + rec.substr(3) + kCrLf;
    } else if (type == "ROT") {
      Rotate = true;
    } else if (type == "MAP") {
      HeadText += rec + kCrLf;
    } else if (type == "SQU") {
      // Turns on the edge correction of ComputeLotHeights; 48 is also the left-edge x it looks
      // for.
      EdgeCorrection = 48;
    } else if (type == "GRV") {
      if (fields.size() < 4) {
        Findings.push_back("A GRV record needs a width, a height and a direction; left out: " + rec);
        continue;
      }
      // GRV sizes are read as inches directly, not as feet.inches like getinches. The last GRV
      // record gives the defaults that the first LIN record starts with.
      const int32_t w = Inches(core::Val(fields[1]), rec), h = Inches(core::Val(fields[2]), rec);
      if (w <= 0 || h <= 0) {
        Findings.push_back("Grave width and height must be above 0; left out: " + rec);
        continue;
      }
      DefaultGraveWidth = w;
      DefaultGraveHeight = h;
      DefaultDirection = UpperCase(fields[3]);
    } else if (type == "LIN") {
      LinRecords.push_back(rec);
    } else if (type == "BLK") {
      BlkRecords.push_back(rec);
    } else if (type == "SEC") {
      SecRecords.push_back(rec);
    } else {
      Findings.push_back("Bad config line type: " + rec);
    }
  }
}

// --- distances ----------------------------------------------------------------------

int32_t CcfConverter::Inches(double value, const std::string& text) {
  // Rounds half to even, then caps at plus or minus kLayoutMax with a finding rather than failing.
  const long long v = core::RoundHalfEven(value);
  if (v > kLayoutMax || v < -kLayoutMax) {
    const int32_t capped = v > 0 ? kLayoutMax : -kLayoutMax;
    Findings.push_back("Distance out of range, " + std::to_string(capped) + " used: " + text);
    return capped;
  }
  return static_cast<int32_t>(v);
}

// Reads "feet.inches" with an optional reference "X+" in front, and returns inches. "10.6" is 12 ×
// 10 + 6 = 126. A reference L names a segment. P names a lot's left x or, for any other kind, its
// rounded upper-left y. Q is P's x plus the lot's width. A bare "P3" becomes "P3+0", the reference
// itself. An unknown reference letter or a failed lookup leaves the reference at 0.
int32_t CcfConverter::getinches(const std::string& value, const std::string& kind) {
  std::string s = UpperCase(value);
  if (!s.empty() && (s[0] == 'P' || s[0] == 'L' || s[0] == 'Q') && s.find('+') == std::string::npos) s += "+0";
  double reference = 0;
  std::string distance = s;
  const size_t plus = s.find('+');
  if (plus != std::string::npos) {
    const std::string ref = Trim(s.substr(0, plus));
    distance = Trim(s.substr(plus + 1));
    const char k = ref.empty() ? '\0' : ref[0];
    const std::string name = ref.empty() ? "" : ref.substr(1);
    if (k == 'L') {
      // Survey lines are named with their "L" ("L1", its bends "L1-2").
      if (const int32_t i = FindCcfSegment(ref)) {
        const CcfSegment& seg = Segments[i - 1];
        if (kind == "sttx")
          reference = seg.sttx;
        else if (kind == "stty")
          reference = seg.stty;
        else if (kind == "endy")
          reference = seg.endy;
        else
          Findings.push_back("Bad inches expression type: " + kind);
      }
    } else if (k == 'P' || k == 'Q') {
      if (const int32_t i = FindCcfLot(name)) {
        const CcfLot& lot = Lots[i - 1];
        if (kind == "sttx")
          reference = static_cast<double>(lot.sttx) + (k == 'Q' ? lot.Width : 0);
        else
          reference = static_cast<double>(core::RoundHalfEven(lot.ulysgl));
      } else {
        Findings.push_back("Invalid lot id in getinches - lotid: " + name);
      }
    }
  }
  const size_t dot = distance.find('.');
  double v;
  // The part after the dot is read as inches of its own, so "10.06" is 126 as well.
  if (dot == std::string::npos)
    v = reference + 12 * core::Val(distance);
  else
    v = reference + 12 * core::Val(distance.substr(0, dot)) + core::Val(distance.substr(dot + 1, 99));
  return Inches(v, value);
}

int32_t CcfConverter::FindCcfSegment(const std::string& name) {
  // Unlike the lot and block lookups, a missing segment is reported here, so callers need not
  // report it again.
  const auto it = segmentIndex_.find(UpperCase(name));
  if (it != segmentIndex_.end()) return it->second;
  Findings.push_back("Invalid line id: " + name);
  return 0;
}

int32_t CcfConverter::FindCcfLot(const std::string& id) const {
  const auto it = lotIndex_.find(UpperCase(id));
  return it == lotIndex_.end() ? 0 : it->second;
}

int32_t CcfConverter::FindCcfBlock(const std::string& name) const {
  const auto it = blockIndex_.find(UpperCase(name));
  return it == blockIndex_.end() ? 0 : it->second;
}

// --- stage 2: segments and lots ---------------------------------------------------

void CcfConverter::BuildSegments() {
  // LIN records are converted in file order, so an L or P reference can only find segments and
  // lots made earlier, in this record or a previous one.
  for (const std::string& rec : LinRecords) ConvertLinRecord(rec);
}

void CcfConverter::EndSegment(size_t segment, size_t firstLot) {
  // Called once a segment's endx is known. Each lot added since firstLot gets the y of the
  // segment's line at its left and right edges. On a zero-length segment those lots are dropped
  // instead, with one finding.
  const CcfSegment& seg = Segments[segment];
  bool named = false;
  for (size_t i = firstLot; i < Lots.size(); ++i) {
    CcfLot& lot = Lots[i];
    if (lot.Dropped) continue;
    if (seg.endx == seg.sttx) {
      if (!named) Findings.push_back("Line " + seg.Name + " has lots but no length; its lots are left out");
      named = true;
      lot.Dropped = true;
      continue;
    }
    lot.ulysgl = seg.YAt(static_cast<float>(lot.sttx));
    lot.urysgl = seg.YAt(static_cast<float>(lot.sttx) + static_cast<float>(lot.Width));
  }
}

void CcfConverter::AddLotItem(const std::vector<std::string>& parts, int32_t position, int32_t width,
                              const std::string& record) {
  // parts holds the id, the width and an optional grave layout "direction.rows.cols.ids". An empty
  // id is numbered from AutoLotNumber. Segment is the 0-based index of the segment being built.
  CcfLot lot;
  lot.Id = Trim(parts[0]);
  if (lot.Id.empty()) lot.Id = std::to_string(++AutoLotNumber);
  lot.Segment = static_cast<int32_t>(Segments.size()) - 1;
  lot.sttx = position;
  lot.Width = width;
  lot.Direction = DefaultDirection.empty() ? 'U' : DefaultDirection[0];
  lot.DefaultGraveWidth = DefaultGraveWidth;
  lot.DefaultGraveHeight = DefaultGraveHeight;
  const std::string where = "lot " + lot.Id + " in: " + record;
  if (width <= 0) {
    Findings.push_back("A lot needs a width above 0; left out: " + where);
    lot.Dropped = true;
  } else if (!IsConfigId(lot.Id)) {
    Findings.push_back("The configuration cannot name this lot id; left out: " + where);
    lot.Dropped = true;
  } else if (FindCcfLot(lot.Id)) {
    // Lot ids are unique in the configuration; blocks name the first.
    Findings.push_back("A lot id given twice; the later lot is left out: " + where);
    lot.Dropped = true;
  }
  // Example: "D.2.3" gives direction D, 2 rows and 3 columns. "D.2" keeps the default grid, and
  // rows of 0 or none leave GR unset, so ComputeGraveGrids sizes the grid. The grave ids come
  // upper-cased and cannot hold a dot.
  if (parts.size() > 2 && !lot.Dropped) {
    const std::vector<std::string> p = Split(UpperCase(parts[2]), '.');
    if (Trim(parts[2]).empty()) {
      Findings.push_back("An empty grave layout part; the defaults are used for " + where);
    } else {
      if (!p[0].empty()) lot.Direction = p[0][0];
      const long long rows = p.size() > 1 ? core::RoundHalfEven(core::Val(p[1])) : 0;
      const long long cols = p.size() > 2 ? core::RoundHalfEven(core::Val(p[2])) : 0;
      if (p.size() > 3) lot.GraveIds = Trim(p[3]);
      if (rows > 0 && p.size() < 3) {
        Findings.push_back("Grave rows given without columns; the defaults are used for " + where);
      } else if (rows > 0 && cols <= 0) {
        Findings.push_back("Grave columns must be above 0; left out: " + where);
        lot.Dropped = true;
      } else if (rows * cols > kLayoutMax) {
        Findings.push_back("More than " + std::to_string(kLayoutMax) + " graves; left out: " + where);
        lot.Dropped = true;
      } else if (rows > 0) {
        lot.GR = static_cast<int32_t>(rows);
        lot.GC = static_cast<int32_t>(cols);
      }
    }
  }
  // Dropped lots are kept and indexed as well, so later lookups find them and skip them. emplace
  // keeps the first lot on a repeated id.
  lotIndex_.emplace(UpperCase(lot.Id), static_cast<int32_t>(Lots.size()) + 1);
  Lots.push_back(std::move(lot));
}

void CcfConverter::ConvertLinRecord(const std::string& record) {
  const std::vector<std::string> fields = Split(record, ' ');
  // The record still goes on: with a full head it makes a segment with no lots, whose endx equals
  // its sttx.
  if (fields.size() < 2) Findings.push_back("Less than 2 fields in cfg line\r" + record);
  // head is "type,name,start x,start y,end y". Each later field is an item "id,width[,...]" placed
  // at the running position along the line.
  const std::vector<std::string> head = Split(fields[0], ',');
  if (head.size() < 5) {
    Findings.push_back("A LIN record needs a name, a start x, a start y and an end y; left out: " + record);
    return;
  }
  CcfSegment first;
  first.Name = UpperCase(Trim(head[1]));
  first.sttx = getinches(head[2], "sttx");
  first.stty = getinches(head[3], "stty");
  first.endy = getinches(head[4], "endy");
  Segments.push_back(first);
  segmentIndex_.emplace(first.Name, static_cast<int32_t>(Segments.size()));

  size_t segment = Segments.size() - 1;
  long long position = first.sttx;
  int32_t adjustment = 0, step = 0, segmentNumber = 1;
  size_t firstLot = Lots.size();
  for (size_t f = 1; f < fields.size(); ++f) {
    const std::vector<std::string> parts = Split(fields[f], ',');
    const std::string id = Trim(parts[0]);
    if (parts.size() < 2) {
      Findings.push_back("An item needs its width; left out: " + fields[f] + " in: " + record);
      continue;
    }
    // Every item's second part is read as a width first. The options below reset w to 0 so that
    // they take no room.
    int32_t w = getinches(parts[1], "width");
    const std::string upper = UpperCase(id);
    // An item not starting with "/" is a lot. Any "/" item other than the three options below only
    // takes up its width, which leaves a gap.
    if (id.empty() || id[0] != '/') {
      AddLotItem(parts, ToInt32(position), w, record);
    } else if (upper.rfind("/GRV", 0) == 0) {
      // "/GRV,dir.width.height" changes the grave defaults for the lots that follow. Its sizes are
      // inches directly, and a missing part keeps the current default.
      const std::vector<std::string> p = Split(UpperCase(parts[1]), '.');
      const int32_t gw = p.size() > 1 ? Inches(core::Val(p[1]), fields[f]) : DefaultGraveWidth;
      const int32_t gh = p.size() > 2 ? Inches(core::Val(p[2]), fields[f]) : DefaultGraveHeight;
      if (gw <= 0 || gh <= 0) {
        Findings.push_back("Grave width and height must be above 0; left out: " + fields[f] + " in: " + record);
      } else {
        if (!p[0].empty()) DefaultDirection = p[0];
        DefaultGraveWidth = gw;
        DefaultGraveHeight = gh;
      }
      w = 0;
    } else if (upper.rfind("/NL", 0) == 0) {
      // "/NL,y" bends the line. The current segment ends here at y, and a new segment starts from
      // that point and keeps the old end y. Its name is the current segment's name plus "-" and
      // the count, so L1 gives L1-2, then L1-2-3.
      const int32_t keptEndy = Segments[segment].endy;
      Segments[segment].endy = getinches(parts[1], "stty");
      Segments[segment].endx = ToInt32(position);
      EndSegment(segment, firstLot);
      ++segmentNumber;
      CcfSegment next;
      next.Name = Segments[segment].Name + "-" + std::to_string(segmentNumber);
      next.sttx = ToInt32(position);
      next.stty = Segments[segment].endy;
      next.endy = keptEndy;
      Segments.push_back(next);
      segmentIndex_.emplace(next.Name, static_cast<int32_t>(Segments.size()));
      segment = Segments.size() - 1;
      firstLot = Lots.size();
      w = 0;
    } else if (upper.rfind("/ADJ", 0) == 0) {
      // "/ADJ,total[,step]" spreads total inches over the following items, step by step; the step
      // defaults to the total. A total of 0 or less turns the spreading off.
      const int32_t newStep = parts.size() > 2 ? getinches(parts[2], "width") : w;
      if (w > 0 && newStep <= 0) {
        Findings.push_back("An adjustment step must be above 0; left out: " + fields[f] + " in: " + record);
      } else {
        adjustment = w;
        step = newStep;
      }
      w = 0;
    }
    position += w;
    // One step of the adjustment per item, so that the gap is spread over
    // the items that follow.
    if (adjustment > 0) {
      // Example: /ADJ,0.5,0.2 adds 2 here, then 2 after the next item and 1 after the one after
      // that, so the last step is cut to what is left.
      step = std::min(step, adjustment);
      position += step;
      adjustment -= step;
    }
  }
  // The last segment, whether bent or not, ends at the final position.
  Segments[segment].endx = ToInt32(position);
  EndSegment(segment, firstLot);
}

// --- stage 3: heights, rotation, grave grids ------------------------------------------

void CcfConverter::ComputeLotHeights() {
  // Every segment other than the lot's own, and whose span holds the lot's left x, gives a lower
  // edge. The smallest positive depth from the lot's upper edge wins.
  for (CcfLot& lot : Lots) {
    if (lot.Dropped) continue;
    std::optional<int32_t> height;
    for (size_t k = 0; k < Segments.size(); ++k) {
      const CcfSegment& seg = Segments[k];
      if (static_cast<int32_t>(k) == lot.Segment || !(seg.sttx <= lot.sttx && lot.sttx < seg.endx)) continue;
      lot.llysgl = seg.YAt(static_cast<float>(lot.sttx));
      lot.lrysgl = seg.YAt(static_cast<float>(lot.sttx) + static_cast<float>(lot.Width));
      long long top, bottom;
      if (SizeMode == "AVG") {
        top = core::RoundHalfEven((static_cast<double>(lot.ulysgl) + lot.urysgl) / 2);
        bottom = core::RoundHalfEven((static_cast<double>(lot.llysgl) + lot.lrysgl) / 2);
      } else {
        top = core::FloorInt(static_cast<double>(std::max(lot.ulysgl, lot.urysgl)) + 0.99);
        bottom = core::FloorInt(static_cast<double>(std::min(lot.llysgl, lot.lrysgl)));
      }
      lot.stty = ToInt32(top);
      const long long h = bottom - top;
      if (h > 0 && (!height || h < *height)) height = ToInt32(h);
    }
    if (!height) {
      Findings.push_back("Config lot: " + lot.Id + " height not computed.  120 will be used.");
      height = 120;
    }
    lot.Height = *height;
    // Only after an SQU record. Example: stty 1800 and height 120 give floor(1920 / 3684 × 48) =
    // 25, so a lot starting at x 48 widens 25 to the left, and a lot ending at 2928 narrows by 25.
    if (EdgeCorrection > 0 && lot.stty != 0) {
      // The layout's left edge at 48 inches leans out, and its right edge at
      // 2928 inches leans in, by 48 inches over 3684 inches of depth.
      const int32_t h = ToInt32(core::FloorInt((static_cast<double>(lot.stty) + lot.Height) / 3684 * 48));
      if (lot.sttx == EdgeCorrection) {
        lot.Width += h;
        lot.sttx -= h;
      }
      if (lot.sttx + lot.Width == 2928) lot.Width -= h;
    }
    // The extents over the kept lots; RotateLots uses TotalHeight.
    TotalWidth = std::max(TotalWidth, lot.sttx + lot.Width);
    TotalHeight = std::max(TotalHeight, lot.stty + lot.Height);
  }
}

void CcfConverter::RotateLots() {
  if (!Rotate) return;
  for (CcfLot& lot : Lots) {
    if (lot.Dropped) continue;
    // A quarter turn with the new x counted back from TotalHeight. With TotalHeight 1000, a lot at
    // 200,300 that is 100 wide and 50 high becomes 50 wide and 100 high at 650,200.
    const int32_t oldSttx = lot.sttx, oldStty = lot.stty;
    std::swap(lot.Width, lot.Height);
    lot.sttx = TotalHeight - oldStty - lot.Width;
    lot.stty = oldSttx;
  }
}

void CcfConverter::ComputeGraveGrids() {
  for (CcfLot& lot : Lots) {
    if (lot.Dropped) continue;
    // With no rows given, the default grave size is capped at the lot's size and the leftover is
    // spread over the graves. Example: height 130 with graves 48 high gives 2 rows of 48 + 34 / 2
    // = 65.
    if (lot.GR < 1) {
      const int32_t gw = std::min(lot.DefaultGraveWidth, lot.Width), gh = std::min(lot.DefaultGraveHeight, lot.Height);
      if (gw <= 0 || gh <= 0) {
        Findings.push_back("Lot " + lot.Id + " has no room for a grave; left out");
        lot.Dropped = true;
        continue;
      }
      lot.GR = lot.Height / gh;
      lot.GH = gh + (lot.Height - gh * lot.GR) / lot.GR;
      lot.GC = std::max(1, lot.Width / gw);
      lot.GW = gw + (lot.Width - gw * lot.GC) / lot.GC;
      if (static_cast<long long>(lot.GR) * lot.GC > kLayoutMax) {
        Findings.push_back("Lot " + lot.Id + " would hold more than " + std::to_string(kLayoutMax) +
                           " graves; left out");
        lot.Dropped = true;
        continue;
      }
    } else {
      // With rows and columns given, the sizes are the lot's divided by them, rounded half to
      // even.
      lot.GH = core::RoundHalfEven32(static_cast<double>(lot.Height) / lot.GR);
      lot.GW = core::RoundHalfEven32(static_cast<double>(lot.Width) / lot.GC);
    }
    // The lot is snapped to its grid, so its size can shrink or grow by the rounding: height 130
    // over 3 rows becomes 3 × 43 = 129.
    lot.Height = lot.GH * lot.GR;
    lot.Width = lot.GW * lot.GC;
    if (!lot.GraveIds.empty()) continue;
    std::string ids = "/";
    // "U" numbers the graves 1 to GR × GC in order. Any other direction numbers each column from
    // its highest down, so 2 rows and 3 columns give "/2/1/4/3/6/5/".
    if (lot.Direction == 'U') {
      for (int32_t k = 1; k <= lot.GR * lot.GC; ++k) ids += std::to_string(k) + "/";
    } else {
      for (int32_t i = 1; i <= lot.GC; ++i)
        for (int32_t k = i * lot.GR; k >= i * lot.GR - lot.GR + 1; --k) ids += std::to_string(k) + "/";
    }
    lot.GraveIds = ids;
  }
}

// --- blocks and sections -------------------------------------------------------------

void CcfConverter::BuildBlocks() {
  // A block's rectangle is the union of its kept lots. A lot named in two blocks is listed and
  // moves to the later block, but it stays inside the earlier block's rectangle.
  for (const std::string& rec : BlkRecords) {
    const std::vector<std::string> f = OwnerFields(rec, "BLK", "block", Findings);
    if (f.empty()) continue;
    Blocks.push_back(CcfBlock{f[1], {}, 0});
    const int32_t b = static_cast<int32_t>(Blocks.size());
    // On a repeated block name the index keeps the first block, so sections name that one.
    blockIndex_.emplace(UpperCase(f[1]), b);
    for (size_t k = 2; k < f.size(); ++k) {
      // An unknown lot id is listed. A dropped lot is skipped without a finding, since its drop
      // was already listed.
      const int32_t i = FindCcfLot(f[k]);
      if (!i) {
        Findings.push_back("Invalid lot id in block - lotid: " + f[k] + " block: " + f[1]);
        continue;
      }
      CcfLot& lot = Lots[i - 1];
      if (lot.Dropped) continue;
      if (lot.Block)
        Findings.push_back("lot: " + f[k] + " configured in 2 blocks: " + f[1] + " and " + Blocks[lot.Block - 1].Name);
      lot.Block = b;
      Blocks[b - 1].Rect.Take(lot.sttx, lot.stty, lot.sttx + lot.Width, lot.stty + lot.Height);
    }
  }
}

void CcfConverter::BuildSections() {
  // A section's rectangle is the union of its blocks' rectangles. A block named in two sections
  // moves to the later one.
  for (const std::string& rec : SecRecords) {
    const std::vector<std::string> f = OwnerFields(rec, "SEC", "section", Findings);
    if (f.empty()) continue;
    Sections.push_back(CcfSection{f[1], {}});
    const int32_t s = static_cast<int32_t>(Sections.size());
    for (size_t k = 2; k < f.size(); ++k) {
      const int32_t b = FindCcfBlock(f[k]);
      if (!b) {
        Findings.push_back("Invalid blk id in sec - blkid: " + f[k] + " sec: " + f[1]);
        continue;
      }
      CcfBlock& block = Blocks[b - 1];
      if (block.Section)
        Findings.push_back("Blk: " + block.Name + " configured in 2 secs: " + f[1] + " and " +
                           Sections[block.Section - 1].Name);
      block.Section = s;
      Sections[s - 1].Rect.Take(block.Rect);
    }
  }
}

// --- output ------------------------------------------------------------------------------

std::string CcfConverter::WriteText() {
  // Which lots each block writes, in the order the text writes them: a lot
  // of no block goes to the first block whose rectangle holds it. A block
  // that ends up with no lot, and a section with no such block, would be an
  // empty owner, which the compiler refuses: they are left out and listed.
  std::vector<std::vector<int32_t>> blockLots(Blocks.size());
  std::vector<std::vector<int32_t>> sectionBlocks(Sections.size());
  for (size_t s = 0; s < Sections.size(); ++s) {
    for (size_t b = 0; b < Blocks.size(); ++b) {
      if (Blocks[b].Section != static_cast<int32_t>(s) + 1) continue;
      const CcfRect& r = Blocks[b].Rect;
      if (r.Empty) continue;
      for (size_t i = 0; i < Lots.size(); ++i) {
        CcfLot& lot = Lots[i];
        // Sections go in order, and each block in turn claims the lots that are its own or have no
        // block yet, if they lie wholly inside its rectangle. A claimed lot is then no longer open
        // to later blocks.
        if (lot.Dropped || (lot.Block != 0 && lot.Block != static_cast<int32_t>(b) + 1)) continue;
        if (lot.sttx >= r.MinX && lot.stty >= r.MinY && lot.sttx + lot.Width <= r.MaxX &&
            lot.stty + lot.Height <= r.MaxY) {
          lot.Block = static_cast<int32_t>(b) + 1;
          blockLots[b].push_back(static_cast<int32_t>(i));
        }
      }
      if (!blockLots[b].empty()) sectionBlocks[s].push_back(static_cast<int32_t>(b));
    }
  }

  // The MAP and CMT lines come first, in their file order.
  std::string out = HeadText;
  // Lots of the same grid share one lot type, named after the first of them.
  std::map<std::tuple<int32_t, int32_t, int32_t, int32_t, std::string>, std::string> types;
  std::vector<std::string> lotType(Lots.size());
  for (size_t i = 0; i < Lots.size(); ++i) {
    const CcfLot& lot = Lots[i];
    if (lot.Dropped) continue;
    // Lot types are made for every kept lot, including lots that no block writes. Each new grid
    // writes its LTY line once.
    const auto [it, added] = types.emplace(std::make_tuple(lot.GC, lot.GR, lot.GW, lot.GH, lot.GraveIds), lot.Id);
    lotType[i] = it->second;
    if (!added) continue;
    out += "     LTY." + lot.Id + ";GC=" + std::to_string(lot.GC) + ";GR=" + std::to_string(lot.GR) +
           ";GW=" + std::to_string(lot.GW) + ";GH=" + std::to_string(lot.GH) + ";A=" + lot.GraveIds + kCrLf;
  }
  // Only a finding: the text is written with every lot type anyway.
  if (types.size() > kMaxLotTypes)
    Findings.push_back("The lots need " + std::to_string(types.size()) + " lot types; the configuration allows " +
                       std::to_string(kMaxLotTypes));

  // One cemetery 1 holds every written section, each placed at its rectangle's corner with its top
  // shifted by 100, the height given to NAM.1 on the same line.
  out += std::string("CEM.1 NAM.1;W=WCEM1;H=100") + kCrLf;
  for (size_t s = 0; s < Sections.size(); ++s) {
    if (sectionBlocks[s].empty()) continue;
    const CcfRect& r = Sections[s].Rect;
    out += "        SEC." + Sections[s].Name + ";L=" + std::to_string(r.MinX) + ";T=" + std::to_string(r.MinY + 100) +
           kCrLf;
  }
  for (size_t s = 0; s < Sections.size(); ++s) {
    if (sectionBlocks[s].empty()) continue;
    const CcfRect& sr = Sections[s].Rect;
    out += "SEC." + Sections[s].Name + kCrLf;
    // Blocks are placed relative to their section's corner, and lots relative to their block's
    // corner, each lot naming the type it was given above.
    for (int32_t b : sectionBlocks[s]) {
      const CcfRect& br = Blocks[b].Rect;
      out += "        BLK." + Blocks[b].Name + ";L=" + std::to_string(br.MinX - sr.MinX) +
             ";T=" + std::to_string(br.MinY - sr.MinY) + kCrLf;
    }
    for (int32_t b : sectionBlocks[s]) {
      const CcfRect& br = Blocks[b].Rect;
      out += "BLK." + Blocks[b].Name + "   " + kCrLf;
      for (int32_t i : blockLots[b]) {
        const CcfLot& lot = Lots[i];
        out += "      LOT." + lot.Id + "/" + lotType[i] + ";L=" + std::to_string(lot.sttx - br.MinX) +
               ";T=" + std::to_string(lot.stty - br.MinY) + kCrLf;
      }
    }
  }

  // Filled after the claiming above, so these list only lots that no block took and blocks or
  // sections that wrote nothing.
  for (const CcfLot& lot : Lots)
    if (!lot.Dropped && lot.Block == 0) LotsNotInBlocks.push_back(lot.Id);
  for (size_t b = 0; b < Blocks.size(); ++b) {
    if (Blocks[b].Section == 0)
      BlocksNotInSecs.push_back(Blocks[b].Name);
    else if (blockLots[b].empty())
      BlocksNotInSecs.push_back(Blocks[b].Name + " (no lots)");
  }
  for (size_t s = 0; s < Sections.size(); ++s)
    if (sectionBlocks[s].empty()) BlocksNotInSecs.push_back("SEC " + Sections[s].Name + " (no blocks)");
  return out;
}

CcfConversion ConvertCcfText(const std::vector<std::string>& lines) {
  // The stage order matters: heights need the segments' line ys, rotation needs TotalHeight, grave
  // grids need the final sizes, and blocks need the final positions.
  CcfConverter c;
  c.ReadRecords(lines);
  c.BuildSegments();
  c.ComputeLotHeights();
  c.RotateLots();
  c.ComputeGraveGrids();
  c.BuildBlocks();
  c.BuildSections();
  CcfConversion result;
  result.Text = c.WriteText();
  result.Findings = std::move(c.Findings);
  result.LotsNotInBlocks = std::move(c.LotsNotInBlocks);
  result.BlocksNotInSecs = std::move(c.BlocksNotInSecs);
  return result;
}

std::string ConvertCcfFile() {
  const std::optional<CcfConversion> c = ConvertLayoutFile(ConvertCcfText);
  // Without a conversion there is no text and no message is shown.
  if (!c) return "";
  std::vector<std::string> lots{"Lots not included in blocks"}, blocks{"Blks not included in secs"};
  lots.insert(lots.end(), c->LotsNotInBlocks.begin(), c->LotsNotInBlocks.end());
  blocks.insert(blocks.end(), c->BlocksNotInSecs.begin(), c->BlocksNotInSecs.end());
  // The two lists are shown, each under its heading, before the text is returned.
  platform::MsgBox(platform::CrLines(lots));
  platform::MsgBox(platform::CrLines(blocks));
  return c->Text;
}

}  // namespace mapcompiler
