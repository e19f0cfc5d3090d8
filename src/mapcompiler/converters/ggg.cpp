// Reading a GGG file, the repeat syntax, the main pass and the cemetery,
// section and block records. Racks, groups and areas are in ggg_racks.cpp.
#include "mapcompiler/converters/ggg.h"

#include "core/numbers.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/text.h"

namespace mapcompiler {

using platform::Trim;
using platform::UpperCase;

namespace {

const char* const kCrLf = "\r\n";
// Continuation lines start with these ten blanks, so their items line up under the items after a
// key padded by Pad10.
const std::string kTenBlanks(10, ' ');
// A record's repeats may not make it longer than this.
constexpr size_t kMaxRecordBytes = 1 << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text cut or filled with blanks to exactly ten characters.
std::string Pad10(const std::string& s) {
  // Keys are cut or padded to ten characters, so the items of a record's first line start in the
  // same column as those of its continuation lines.
  std::string out = s.substr(0, 10);
  out.resize(10, ' ');
  return out;
}

// Record types and member kinds are compared on their first three characters in capitals, so "cem"
// matches "CEM".
std::string FirstThree(const std::string& s) { return UpperCase(s.substr(0, 3)); }

}  // namespace

void GggConverter::ReadRecords(const std::vector<std::string>& lines) {
  // A line that starts with "," continues the record above, its members
  // joined on directly.
  std::vector<std::string> marked = lines;
  for (std::string& line : marked)
    if (!line.empty() && line[0] == ',') line.insert(0, " ");
  std::vector<std::string> kept = ReadLayoutRecords(marked, "", true, Findings);
  for (std::string& r : kept) {
    Records.push_back(std::move(r));
    const std::string& stored = Records.back();
    // Each record is indexed under its key: the text before the first blank, in capitals, or the
    // whole record when it has no blank. A key defined by several records lists all of them in
    // file order.
    definitions_[UpperCase(stored.substr(0, stored.find(' ')))].push_back(static_cast<int32_t>(Records.size()) - 1);
  }
}

void GggConverter::ConvertRecords() {
  // Slot 0 is the empty entry Records starts with, so the scan begins at 1.
  for (size_t i = 1; i < Records.size(); ++i) {
    const std::string rec = Records[i];
    const std::string type = FirstThree(rec);
    // SEC, BLK, GRP and ARA records are reached only through the keys a CEM record names, so here
    // they are passed over. Comment, LTY, VBL and MAP records are copied with their own prefixes.
    if (type == "CMT")
      Output += ". " + rec.substr(3) + kCrLf;
    else if (type == "LTY")
      Output += "    " + rec + kCrLf;
    else if (type == "VBL" || type == "MAP")
      Output += rec + kCrLf;
    else if (type == "CEM")
      ConvertGggCemetery(rec);
    else if (type != "SEC" && type != "BLK" && type != "GRP" && type != "ARA")
      Findings.push_back("Bad config line type: " + rec);
  }
}

int32_t GggConverter::FindGggLine(const std::string& key) const {
  const auto it = definitions_.find(key);
  // An empty key never matches. A key with several records gives the first of them.
  return it == definitions_.end() || key.empty() ? 0 : it->second.front();
}

// --- repeats ---------------------------------------------------------------------------

int GggConverter::ExpandRepeatGroups(std::string& text) {
  // The balance check stops at the first ")" that has no open "(". That leaves depth at -1, so
  // such a record is refused just as an unclosed "(" is.
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) break;
  }
  if (depth != 0) {
    Findings.push_back("Expreesion parenthesis do not match: " + record_);
    return -1;
  }
  std::string s = " " + text;
  size_t from = 0;
  for (;;) {
    const size_t first = s.find('(', from);
    if (first == std::string::npos) break;
    // Nothing before the first "(" changes any more, so the next search
    // starts there.
    from = first;
    size_t open = first;
    const size_t close = s.find(')', open);
    // close is the first ")", and open moves to the last "(" before it, so the innermost group is
    // expanded first: " 2(L,3(S))" becomes " 2(L,S,S,S)" and then " L,S,S,S,L,S,S,S".
    for (size_t q = s.find('(', open + 1); q != std::string::npos && q < close; q = s.find('(', open + 1)) open = q;
    size_t start = open;
    while (start > 0 && IsDigit(s[start - 1])) --start;
    // The count is the run of digits just before "(". A group with none, as in "(L,S)", counts 0
    // and gets a finding.
    const double n = start < open ? core::Val(s.substr(start, open - start)) : 0;
    if (n < 1) {
      Findings.push_back("Bad expression repeat count: " + record_);
      return -1;
    }
    if (n > kLayoutMax) {
      Findings.push_back("A repeat count above " + std::to_string(kLayoutMax) + "; the record adds nothing: " + record_);
      return -1;
    }
    const size_t count = static_cast<size_t>(n);
    const std::string body = s.substr(open + 1, close - open - 1);
    // The length after the swap is the text less the count and the group, plus count copies of the
    // body, each counted with a comma.
    if (s.size() - (close + 1 - start) + count * (body.size() + 1) > kMaxRecordBytes) {
      Findings.push_back("The repeats make the record longer than 1 MB; it adds nothing: " + record_);
      return -1;
    }
    std::string copies;
    copies.reserve(count * (body.size() + 1));
    for (size_t k = 0; k < count; ++k) {
      if (k) copies += ',';
      copies += body;
    }
    s.replace(start, close + 1 - start, copies);
  }
  text = s.substr(1);
  return 0;
}

int GggConverter::ExpandRepeatItems(std::string& text) {
  // Every blank-separated field starts an item of its own and the item
  // keeps its blank: "3X Y" repeats "X ".
  std::string s = ",";
  for (char c : text) {
    s += c;
    if (c == ' ') s += ',';
  }
  // The leading comma gives Split an empty first item that the loop skips. The closing ", " makes
  // a last item of one blank, which is never repeated.
  s += ", ";
  const std::vector<std::string> items = Split(s, ',');
  std::string out = ",";
  for (size_t i = 1; i < items.size(); ++i) {
    const std::string& item = items[i];
    const bool last = i + 1 == items.size();
    size_t digits = 0;
    while (digits < item.size() && IsDigit(item[digits])) ++digits;
    // Only a digit prefix counts: "4L" is four "L" items, while "L4" and "0L" are kept as written.
    const double n = digits ? core::Val(item.substr(0, digits)) : 0;
    if (n > kLayoutMax) {
      Findings.push_back("A repeat count above " + std::to_string(kLayoutMax) + "; the record adds nothing: " + record_);
      return -1;
    }
    if (n >= 1 && !last) {
      const std::string rest = item.substr(digits) + ",";
      if (out.size() + static_cast<size_t>(n) * rest.size() > kMaxRecordBytes) {
        Findings.push_back("The repeats make the record longer than 1 MB; it adds nothing: " + record_);
        return -1;
      }
      // Each copy carries its own comma, so the "4L" in "KEY 4L,S" gives "L,L,L,L,".
      for (int k = 0; k < static_cast<int>(n); ++k) out += rest;
    } else {
      out += item;
      if (!last) out += ',';
    }
  }
  std::string joined;
  joined.reserve(out.size());
  // A comma right after a blank is dropped, so blanks separate fields again: ",KEY ,L" becomes
  // ",KEY L".
  for (size_t i = 0; i < out.size(); ++i) {
    joined += out[i];
    if (out[i] == ' ' && i + 1 < out.size() && out[i + 1] == ',') ++i;
  }
  // The added first comma and last blank are cut: "KEY 4L,S" ends as "KEY L,L,L,L,S,".
  text = joined.size() >= 2 ? joined.substr(1, joined.size() - 2) : "";
  return 0;
}

void GggConverter::SplitGggLine(const std::string& record) {
  record_ = record;
  std::string text = record;
  // Groups are expanded before items, so a count in front of a group is used up there and the item
  // pass sees plain members.
  if (ExpandRepeatGroups(text) != 0 || ExpandRepeatItems(text) != 0) {
    // The finding names the record; it keeps its key and adds no member.
    Expanded.clear();
    Fields = Split(Trim(record) + " ", ' ');
    KeyParts = Split(Fields[0], ',');
    Members.clear();
    return;
  }
  Expanded = text;
  // The added blank keeps Fields[1] present for a record that is only a key.
  Fields = Split(Trim(text) + " ", ' ');
  KeyParts = Split(Fields[0], ',');
  // Members are the comma-separated items of the second blank-separated field. Any later fields
  // stay only in Fields.
  Members = Split(Fields[1], ',');
}

// --- cemetery, section and block records ---------------------------------------------------

std::string GggConverter::NextLot() {
  // LotCounter runs across the whole cemetery record, so lot ids do not repeat within it. Past the
  // cap the finding is made once, and the empty id tells ConvertGggBlock to skip the member.
  if (LotCounter > kLayoutMax) {
    if (!lotsCapped_)
      Findings.push_back("More than " + std::to_string(kLayoutMax) +
                         " lots in one cemetery record; the further lots are left out");
    lotsCapped_ = true;
    return "";
  }
  return "LOT." + std::to_string(LotCounter++);
}

void GggConverter::ConvertGggCemetery(const std::string& record) {
  // Lot and spacer numbers, the cap flag and Definitions start afresh for each cemetery record.
  LotCounter = 1;
  SpacerCounter = 1;
  lotsCapped_ = false;
  Definitions.clear();
  SplitGggLine(record);
  // Members is copied because the nested SplitGggLine calls for sections, areas and racks
  // overwrite it.
  const std::vector<std::string> members = Members;
  std::string finished, line = Pad10(UpperCase(KeyParts[0]));
  for (const std::string& m : members) {
    std::string item = m;
    if (FirstThree(m) == "ARA") {
      const size_t semi = m.find(';');
      const std::string options = semi == std::string::npos ? "" : m.substr(semi);
      // An area member is replaced by its section list and box on a new continuation line. Its
      // section definitions go straight into Definitions.
      item = kCrLf + kTenBlanks + ExpandGggArea(m.substr(0, semi), options);
    }
    // The line is wrapped before an item once it is past 60 characters, so a line may run over by
    // one item.
    if (line.size() > 60) {
      finished += line + kCrLf;
      line = kTenBlanks;
    }
    line += item + " ";
    // Section definitions are gathered in member order and written after all of the cemetery's own
    // lines.
    if (FirstThree(m) == "SEC") Definitions += ConvertGggSection(UpperCase(m));
  }
  Output += finished + line + kCrLf + Definitions;
}

std::string GggConverter::ConvertGggSection(const std::string& key) {
  std::string line = Pad10(key), pending, defs;
  const auto it = definitions_.find(key);
  // A key with no record gives just the padded key and a blank line, with no finding.
  if (it == definitions_.end()) return line + kCrLf + kCrLf;
  const std::vector<int32_t> records = it->second;
  for (int32_t r : records) {
    SplitGggLine(Records[r]);
    // Copied for the same reason as in ConvertGggCemetery: the rack reading in ExpandGggGroup
    // replaces Members.
    const std::vector<std::string> members = Members;
    for (const std::string& m : members) {
      if (FirstThree(m) == "GRP") {
        // Members before a group are flushed first, because ExpandGggGroup appends its "BLK." list
        // and box to line itself through OwnerLine.
        if (!pending.empty()) {
          line += pending + kCrLf + kTenBlanks;
          pending.clear();
        }
        const size_t semi = m.find(';');
        OwnerLine = &line;
        const std::string blocks =
            ExpandGggGroup(m.substr(0, semi), semi == std::string::npos ? "" : m.substr(semi));
        OwnerLine = nullptr;
        // The group's block definitions follow those gathered so far, each addition set off by
        // line breaks.
        defs = kCrLf + defs + blocks + kCrLf;
        continue;
      }
      if (pending.size() > 60) {
        line += pending + kCrLf;
        pending = kTenBlanks;
      }
      pending += m + " ";
      if (FirstThree(m) == "BLK") defs += ConvertGggBlock(UpperCase(m));
    }
  }
  return line + pending + kCrLf + defs + kCrLf;
}

std::string GggConverter::ConvertGggBlock(const std::string& key) {
  std::string finished, line = Pad10(key);
  const auto it = definitions_.find(key);
  if (it != definitions_.end()) {
    const std::vector<int32_t> records = it->second;
    for (int32_t r : records) {
      SplitGggLine(Records[r]);
      const std::vector<std::string> members = Members;
      for (const std::string& m : members) {
        std::string item = m;
        // Members starting with "L" become numbered "LOT.n" ids and members starting with ">" are
        // dropped. Everything else is copied as written.
        if (!m.empty() && m[0] != '/' && (m[0] == 'L' || m[0] == 'l')) {
          item = NextLot();
          if (item.empty()) continue;
        } else if (!m.empty() && m[0] == '>') {
          continue;
        }
        if (line.size() > 60) {
          finished += line + kCrLf;
          line = kTenBlanks;
        }
        line += item + " ";
      }
    }
  }
  return finished + line + kCrLf;
}

GggConversion ConvertGggText(const std::vector<std::string>& lines) {
  GggConverter c;
  c.ReadRecords(lines);
  c.ConvertRecords();
  return GggConversion{std::move(c.Output), std::move(c.Findings)};
}

std::string ConvertGggFile() {
  const std::optional<GggConversion> c = ConvertLayoutFile(ConvertGggText);
  // An empty text stands for no conversion when ConvertLayoutFile gives nothing.
  return c ? c->Text : "";
}

}  // namespace mapcompiler
