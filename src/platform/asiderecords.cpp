#include "platform/asiderecords.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recordfile.h"

namespace platform::files::aside_records {

namespace {

constexpr std::string_view kKind = "aside";
constexpr int kVersion = 3;
// The head of the shape an earlier version wrote, its lines appended.
constexpr std::string_view kOldHead = "Plotward aside 2\n";
// How long after its record an aside recorded only by its name may have
// been made, and how far the clock may seem to go back in between.
constexpr std::int64_t kMadeWithinNs = 2'000'000'000;
constexpr std::int64_t kClockSlackNs = 10'000'000;

std::int64_t Nanoseconds(const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool Starts(std::string_view line, std::string_view word, std::string_view& rest) {
  if (line.substr(0, word.size()) != word) return false;
  rest = line.substr(word.size());
  return true;
}

// The earlier shape: head, folder, name, path, then "file" and "written"
// lines, each ending in LF; a last line cut short was never written.
Shape ParseOld(std::string_view text, Facts& facts) {
  std::vector<std::string> lines;
  for (size_t at = kOldHead.size(); at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Its first write stopped before the aside was made: nothing to prove.
  if (lines.size() < 3) return Shape::CutShort;
  if (lines.size() > 5) return Shape::Damaged;
  Facts f;
  f.folder = lines[0];
  f.name = lines[1];
  f.path = lines[2];
  std::string_view rest;
  if (lines.size() > 3) {
    if (!Starts(lines[3], "file ", rest)) return Shape::Damaged;
    f.fileLine = lines[3];
  }
  if (lines.size() > 4) {
    if (!Starts(lines[4], "written ", rest)) return Shape::Damaged;
    f.writtenLine = lines[4];
  }
  facts = std::move(f);
  return Shape::Whole;
}

}  // namespace

std::string Text(const Facts& facts) {
  records::Record r;
  r.kind = std::string(kKind);
  r.version = kVersion;
  r.lines = {"folder " + facts.folder, "name " + records::Encode(facts.name), "path " + records::Encode(facts.path)};
  if (!facts.fileLine.empty()) r.lines.push_back(facts.fileLine);
  if (!facts.writtenLine.empty()) r.lines.push_back(facts.writtenLine);
  std::string bytes;
  records::Format(r, bytes);  // every line is encoded or made of digits here
  return bytes;
}

Shape Parse(std::string_view bytes, Facts& facts) {
  if (bytes.empty()) return Shape::CutShort;
  if (bytes.substr(0, kOldHead.size()) == kOldHead) return ParseOld(bytes, facts);
  // A head whose first write stopped part-way.
  std::string head;
  records::Format(records::Record{std::string(kKind), kVersion, {}}, head);
  head.resize(head.find('\n') + 1);
  if (bytes.size() < head.size() && (head.substr(0, bytes.size()) == bytes || kOldHead.substr(0, bytes.size()) == bytes))
    return Shape::CutShort;
  records::Record r;
  switch (records::Parse(bytes, kKind, kVersion, r)) {
    case records::RecordProblem::None: break;
    case records::RecordProblem::CutShort: return Shape::CutShort;
    case records::RecordProblem::Damaged: return Shape::Damaged;
    default: return Shape::Other;
  }
  if (r.lines.size() < 3 || r.lines.size() > 5) return Shape::Damaged;
  Facts f;
  std::string_view rest;
  if (!Starts(r.lines[0], "folder ", rest)) return Shape::Damaged;
  f.folder = std::string(rest);
  if (!Starts(r.lines[1], "name ", rest) || !records::Decode(rest, f.name)) return Shape::Damaged;
  if (!Starts(r.lines[2], "path ", rest) || !records::Decode(rest, f.path)) return Shape::Damaged;
  for (size_t i = 3; i < r.lines.size(); ++i) {
    if (Starts(r.lines[i], "file ", rest) && f.fileLine.empty() && i == 3) f.fileLine = r.lines[i];
    else if (Starts(r.lines[i], "written ", rest) && !f.fileLine.empty()) f.writtenLine = r.lines[i];
    else return Shape::Damaged;
  }
  facts = std::move(f);
  return Shape::Whole;
}

std::string IdName(dev_t dev, ino_t ino) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%llx-%llx", static_cast<unsigned long long>(dev),
                static_cast<unsigned long long>(ino));
  return buf;
}

std::string FileLine(const struct statx& sx) {
  std::string line = "file " + IdName(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino) + " ";
  if (sx.stx_mask & STATX_BTIME) line += std::to_string(Nanoseconds(sx.stx_btime));
  else line += "-";
  return line;
}

std::string WrittenLine(const struct statx& sx) {
  return "written " + std::to_string(sx.stx_size) + " " + std::to_string(Nanoseconds(sx.stx_mtime));
}

bool Proves(const Facts& facts, const std::string& dirId, const std::string& sysName, const struct statx& sx) {
  if (facts.folder != dirId || facts.name != sysName) return false;
  if (!S_ISREG(sx.stx_mode) || sx.stx_uid != ::geteuid()) return false;
  if (facts.fileLine.empty()) {
    // Recorded before it was made, stopped before its identity was: only
    // the empty file made within moments of its record.
    const std::int64_t changed = Nanoseconds(sx.stx_ctime);
    return sx.stx_size == 0 && changed >= facts.madeNs - kClockSlackNs && changed <= facts.madeNs + kMadeWithinNs;
  }
  const std::string line = FileLine(sx);
  if (facts.fileLine != line) return false;
  if (line.back() != '-') return true;  // a birth time: nothing made later has it
  // No birth time kept: the size and time it was written with.
  return !facts.writtenLine.empty() && facts.writtenLine == WrittenLine(sx);
}

bool StandsFor(const Facts& facts, const std::string& dirId, const std::string& sysName, const struct statx& sx) {
  if (facts.folder != dirId || facts.name != sysName) return false;
  if (!S_ISREG(sx.stx_mode) || sx.stx_uid != ::geteuid() || facts.fileLine.empty()) return false;
  const std::string line = FileLine(sx);
  return facts.fileLine == line && line.back() == '-';
}

}  // namespace platform::files::aside_records
