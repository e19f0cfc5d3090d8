#include "web/logic/site_build.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/loaders.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "pictures/logic/convert.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/recordfile.h"
#include "platform/system.h"
#include "platform/text.h"
#include "web/logic/area_lots.h"
#include "web/logic/cemetery_map.h"
#include "web/logic/help_pages.h"
#include "web/logic/home_page.h"
#include "web/logic/lot_index.h"
#include "web/logic/lot_markers.h"
#include "web/logic/lot_pages.h"
#include "web/logic/name_pages.h"
#include "web/logic/picture_pages.h"
#include "web/logic/web_dates.h"

namespace web {

namespace pf = platform::files;

namespace {

// Bumped when the pages this program writes change their form, so that a
// site built by an older one is built whole again.
constexpr int kSiteFormatLevel = 2;  // 2: lot page files keep the lot id's case

const std::string& CellOr(const std::vector<std::string>& v, int32_t i) {
  static const std::string empty;
  return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : empty;
}

std::int64_t EpochSeconds(const platform::LocalTime& t) {
  const QDateTime dt(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return dt.isValid() ? dt.toSecsSinceEpoch() : 0;
}

std::string Lower(const std::string& s) { return platform::LowerCase(s); }

std::string Fingerprint(const SiteBuild& b) {
  // The lines are hashed a block at a time: a line at a time, tens of
  // thousands of small pieces cost the hash more than their bytes.
  QCryptographicHash h(QCryptographicHash::Sha1);
  std::string text;
  text.reserve(64 * 1024 + 4096);
  auto add = [&h, &text](const std::string& s) {
    text += s;
    text += '\n';
    if (text.size() >= 64 * 1024) {
      h.addData(QByteArrayView(text.data(), qsizetype(text.size())));
      text.clear();
    }
  };
  add(std::to_string(kSiteFormatLevel));
  add(b.frame.cemeteryName);
  add(b.frame.siteKind);
  // The compiled map, as the pages draw and link it: a line a record, its
  // numbers as "%d" and "%.4f" print them (to_chars gives the same text,
  // several times faster than snprintf, which took most of a build after
  // one change).
  const core::StructureModelState& m = core::StructureModel();
  std::string row;
  auto whole = [&row](int32_t v) {
    char digits[16];
    row += ',';
    row.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  auto fixed4 = [&row](float v) {
    char digits[64];  // the widest float, 3.4e38, has 39 digits before the point
    row += ',';
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, double(v), std::chars_format::fixed, 4);
    row.append(digits, r.ec == std::errc() ? r.ptr : digits);
  };
  for (size_t r = 0; r < m.StrucTypes.size(); ++r) {
    row.assign(m.StrucTypes[r]).append(",").append(CellOr(m.StrucIds, int32_t(r))).append(",").append(
        CellOr(m.StrucAttrs, int32_t(r)));
    if (r < m.StrucRcds.size()) {
      const core::StrucRcd& c = m.StrucRcds[r];
      whole(c.OwnNo);
      whole(c.FirstMbr);
      whole(c.NextSib);
      fixed4(c.Xcoord);
      fixed4(c.Ycoord);
      fixed4(c.XSize);
      fixed4(c.YSize);
      whole(c.Levels);
    }
    add(row);
  }
  add("menu");
  for (const MenuEntry& e : b.frame.extraMenu) add(e.caption + "," + e.href);
  add(platform::UpperCase(platform::Trim(b.settings.firstLot)));
  add(platform::UpperCase(platform::Trim(b.settings.lastLot)));
  add(b.settings.doLotPics ? "lot pictures" : "no lot pictures");
  h.addData(QByteArrayView(text.data(), qsizetype(text.size())));
  return QString::fromLatin1(h.result().toHex()).toStdString();
}

// The leading number of a typed text, rounded (0 when it has none).
int LeadingWhole(const std::string& text) {
  const double v = core::Val(text);
  return core::RoundHalfEven32(v);
}

bool IsJpegFile(const std::string& path) {
  std::string bytes;
  if (pf::ReadAll(path, bytes) != 0 || bytes.size() < 3) return false;
  return static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF;
}

bool Progress(SiteBuild& b) { return b.progress && b.progress(BuildProgressText(b)); }

// Runs a long system call (deletes, the flush) beside the user-interface
// thread, which goes on serving the window through the progress hook; the
// work touches no state of the program.
int WhileServed(SiteBuild& b, const std::function<int()>& work) {
  std::future<int> done = std::async(std::launch::async, work);
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) Progress(b);
  return done.get();
}

// Waits for work begun beside the window, serving it meanwhile.
void ServedWait(SiteBuild& b, std::future<int>& work) {
  if (!work.valid()) return;
  while (work.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) Progress(b);
  work.get();
}

// Deletes files by their system paths. A delete may spend most of its time
// waiting for the disk (a file system mounted to tell the disk of the
// blocks it frees does so before the delete returns): several go at once,
// so that their waits overlap.
// Each by its exact path (platform/files, where a planned failure reaches
// it); one that fails stays, and what holds it is looked at afterwards.
void DeleteFiles(const std::vector<std::string>& paths) {
  constexpr size_t kDeleters = 8, kFilesEach = 32;
  std::atomic<size_t> next{0};
  auto work = [&paths, &next] {
    for (size_t i = next++; i < paths.size(); i = next++) (void)pf::DeleteExact(paths[i]);
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t k = 1; k < kDeleters && k * kFilesEach < paths.size(); ++k) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers to be had: those there are, and this thread, do it all.
  }
  work();
  for (std::thread& t : helpers) t.join();
}

// Old site folders moved aside whole, to be emptied beside the build: the
// paths of their files, then of the folders.
struct OldFolders {
  std::vector<std::string> files, dirs;
};

// Moves a folder of the old tree aside (".plotward-old-" + its name, beside
// it) when it holds nothing but visible files, listing them for the delete;
// a folder holding anything else stays for the delete in place. An aside
// folder left by a build that did not end is emptied first.
void MoveAside(OldFolders& out, const std::string& dir) {
  const std::string aside = pf::JoinPath(pf::ParentDir(dir), ".plotward-old-" + pf::FileName(dir));
  auto plainFiles = [](const std::string& folder, std::vector<std::string>& names) {
    if (pf::IsLinkAt(folder) || !pf::IsDirectory(folder)) return false;
    bool plain = true;
    // A listing that fails part-way is no proof of a plain folder.
    const int err = pf::ForEachSystemEntry(pf::SystemPath(folder), [&](int, const char* entry, unsigned char type) {
      const std::string n = entry;
      if (n == "." || n == "..") return true;
      const std::optional<std::string> name = pf::FromSystemPath(n);
      // The kind the listing tells, asked of the file only where it does not.
      const bool regular =
          name && (type == DT_REG || (type == DT_UNKNOWN && !pf::IsLinkAt(folder + "/" + *name) &&
                                      pf::IsFile(folder + "/" + *name)));
      if (n[0] == '.' || !regular) {
        plain = false;
        return false;
      }
      names.push_back(folder + "/" + *name);
      return true;
    });
    return plain && err == 0;
  };
  if (pf::IsLinkAt(aside) || pf::DirExists(aside)) {
    std::vector<std::string> left;
    if (!plainFiles(aside, left)) return;
    DeleteFiles(left);
    if (pf::RemoveDir(aside) != 0) return;
  }
  std::vector<std::string> files;
  if (!plainFiles(dir, files) || files.empty()) return;
  if (pf::MoveFile(dir, aside) != 0) return;
  for (std::string& path : files) out.files.push_back(aside + path.substr(dir.size()));
  out.dirs.push_back(aside);
}

// Empties the folders moved aside: their files, then the folders (one
// whose file could not go stays, hidden, for the next build).
int EmptyAside(const OldFolders& aside) {
  DeleteFiles(aside.files);
  for (const std::string& dir : aside.dirs) (void)pf::RemoveDirExact(dir);
  return 0;
}

}  // namespace

WebPaths SetWebPaths(const std::string& pubDir, const std::string& dataBaseName) {
  WebPaths p;
  p.pubDir = pubDir;
  const std::string db = Lower(dataBaseName);
  p.rootName = db + "-cem";
  p.rootDir = pf::JoinPath(pubDir, p.rootName);
  p.picsDir = pf::JoinPath(p.rootDir, "pics");
  p.dspPicsDir = pf::JoinPath(p.rootDir, "dsppics");
  p.lotsDir = pf::JoinPath(p.rootDir, "lots");
  p.miscDir = pf::JoinPath(p.rootDir, "misc");
  p.homePageDir = pf::JoinPath(pubDir, db + "-hpg");
  return p;
}

std::string DefaultPubDir() { return pf::JoinPath(platform::UserDataDir(), "web"); }

std::string PubDirOf(const std::string& stored) {
  const std::string dir = platform::Trim(stored);
  if (dir.empty() || dir[0] != '/') return DefaultPubDir();
  return pf::AbsolutePath(dir);
}

int32_t SmallMapHeightOf(int32_t width, double xSize, double ySize) {
  const long long h = core::Truncate(double(width) * ySize / xSize);
  return int32_t(std::clamp<long long>(h, 0, std::numeric_limits<int32_t>::max()));
}

bool IsLotInRange(const BuildSettings& s, const std::string& lotId) {
  // Asked once per lot and page: the two settings are trimmed and upper-cased
  // again only when their text differs from the last ones seen.
  struct Range {
    bool valid = false;
    std::string firstText, lastText, first, last;
  };
  thread_local Range r;
  if (!r.valid || r.firstText != s.firstLot || r.lastText != s.lastLot) {
    r.valid = false;
    r.first = platform::UpperCase(platform::Trim(s.firstLot));
    r.last = platform::UpperCase(platform::Trim(s.lastLot));
    r.firstText = s.firstLot;
    r.lastText = s.lastLot;
    r.valid = true;
  }
  const std::string& first = r.first;
  const std::string& last = r.last;
  if (first == "ALL") return true;
  const std::string id = platform::UpperCase(lotId);
  if (first.size() != id.size() || last.size() != id.size()) return false;
  return !(id < first) && !(last < id);
}

std::string CheckLotRange(const BuildSettings& s) {
  const std::string first = platform::UpperCase(platform::Trim(s.firstLot));
  if (first == "ALL") return "";
  if (first.empty()) return "Enter a First Lot Id, or ALL to build every lot.";
  if (platform::Trim(s.lastLot).empty())
    return "Enter a Last Lot Id: without one no lot is in the range (or enter ALL as the First Lot Id).";
  return "";
}

std::vector<LotEntry> BuildLotList() {
  const core::StructureModelState& m = core::StructureModel();
  // Each id upper-cased once, not at every comparison.
  struct Keyed {
    LotEntry lot;
    std::string upper;
  };
  std::vector<Keyed> keyed;
  for (int32_t r = core::kFirstRecordRow; size_t(r) < m.StrucTypes.size(); ++r)
    if (m.StrucTypes[size_t(r)] == "LOT") {
      const std::string& id = CellOr(m.StrucIds, r);
      keyed.push_back({{r, id}, platform::UpperCase(id)});
    }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.lot.id.size() != b.lot.id.size()) return a.lot.id.size() < b.lot.id.size();
    return a.upper < b.upper;
  });
  std::vector<LotEntry> lots;
  lots.reserve(keyed.size());
  for (Keyed& k : keyed) lots.push_back(std::move(k.lot));
  return lots;
}

void BuildReport::Note(const std::string& line) {
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

void BuildReport::Error(const std::string& line) {
  ++errors;
  Note(line);
}

namespace {

namespace records = platform::records;

// The kinds of the site folder's hidden records, and the most each may
// hold: a marker is a few short lines; the lists hold a line for every file
// of a site (a hundred thousand pictures stay well inside).
constexpr const char* kMarkerKind = "site";
constexpr const char* kPageRecordKind = "site-pages";
constexpr const char* kBuiltFilesKind = "site-files";
constexpr std::size_t kMaxMarkerBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxListBytes = std::size_t(64) << 20;

// A hidden record of the site folder as read: its lines when it is whole;
// for a file of the shape an earlier build of the program left (lines with
// no record head), its bytes, read where it is a plain file within the
// bound. bytes: what the marker's digest is of, in either shape.
struct SiteRecord {
  records::RecordProblem problem = records::RecordProblem::Missing;
  bool earlierShape = false;
  std::vector<std::string> lines;
  std::string bytes;
  int error = 0;  // a failed read's error number
};

SiteRecord ReadSiteRecord(const std::string& path, const char* kind, std::size_t maxBytes) {
  SiteRecord r;
  r.problem = records::ReadBytes(path, maxBytes, r.bytes, &r.error);
  if (r.problem != records::RecordProblem::None) return r;
  records::Record record;
  r.problem = records::Parse(r.bytes, kind, 1, record);
  if (r.problem == records::RecordProblem::None) {
    r.lines = std::move(record.lines);
  } else if (r.problem == records::RecordProblem::NotRecord) {
    // No record's head: an earlier build's plain lines, read as they are.
    r.problem = records::RecordProblem::None;
    r.earlierShape = true;
  }
  return r;
}

// The record's bytes, or false for a line it cannot hold (never one of
// these writers', whose names and values are encoded).
bool FormatSiteRecord(const char* kind, std::vector<std::string> lines, std::string& bytes) {
  records::Record record;
  record.kind = kind;
  record.lines = std::move(lines);
  return records::Format(record, bytes);
}

// The lines of the record's bytes in the earlier shape: the lists ended
// them in LF, the marker in CR LF (crlf: a CR before the LF goes too).
std::vector<std::string> EarlierLines(const std::string& bytes, bool crlf = false) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (crlf && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<SiteMarker> ReadSiteMarker(const std::string& rootDir) {
  if (!pf::IsDirectory(rootDir)) return std::nullopt;
  SiteRecord read = ReadSiteRecord(pf::JoinPath(rootDir, kSiteMarkerName), kMarkerKind, kMaxMarkerBytes);
  if (read.problem != records::RecordProblem::None) return std::nullopt;
  // The earlier shape wrote each value as it stood; a whole record encodes
  // them, so a value holding a line break keeps its line.
  const std::vector<std::string> lines = read.earlierShape ? EarlierLines(read.bytes, true) : std::move(read.lines);
  SiteMarker m;
  bool any = false;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (read.earlierShape) continue;
      return std::nullopt;
    }
    const std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (!read.earlierShape && !records::Decode(line.substr(eq + 1), value)) return std::nullopt;
    any = true;
    if (key == "database") m.database = value;
    else if (key == "kind") m.kind = value;
    else if (key == "start") m.start = value;
    else if (key == "errors") m.errors = std::atoi(value.c_str());
    else if (key == "fingerprint") m.fingerprint = value;
    else if (key == "state") m.state = value;
    else if (key == "firstlot") m.firstLot = value;
    else if (key == "lastlot") m.lastLot = value;
    else if (key == "pages") m.pageRecord = value;
    else if (key == "files") m.builtFiles = value;
    else if (key == "cleanup") m.cleanedUp = value == "done";
    else if (key == "sentto") m.sentTo = value;
  }
  if (!any) return std::nullopt;
  return m;
}

int WriteSiteMarker(const std::string& rootDir, const SiteMarker& m, bool flushFolder) {
  records::Record record;
  record.kind = kMarkerKind;
  const std::pair<const char*, std::string> fields[] = {
      {"database", m.database},        {"kind", m.kind},
      {"start", m.start},              {"errors", std::to_string(m.errors)},
      {"fingerprint", m.fingerprint},  {"state", m.state},
      {"firstlot", m.firstLot},        {"lastlot", m.lastLot},
      {"pages", m.pageRecord},         {"files", m.builtFiles},
      {"cleanup", m.cleanedUp ? "done" : ""}, {"sentto", m.sentTo},
  };
  for (const auto& [key, value] : fields) record.lines.push_back(std::string(key) + "=" + records::Encode(value));
  return records::Write(pf::JoinPath(rootDir, kSiteMarkerName), record, /*flush=*/true, flushFolder);
}

namespace {

std::string Sha1Hex(std::string_view bytes) {
  return QString::fromLatin1(
             QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha1)
                 .toHex())
      .toStdString();
}

}  // namespace

namespace {

void AppendMarked(std::string& text, char mark, std::uint64_t number) {
  char bytes[9];
  bytes[0] = mark;
  for (int k = 0; k < 8; ++k) bytes[k + 1] = char((number >> (8 * k)) & 0xFF);
  text.append(bytes, sizeof bytes);
}

}  // namespace

// Each piece starts with a byte that says what follows: below 254 a text
// of that many bytes (nearly every cell), 254 a text with its length in
// 8 bytes, 255 a number in 8 bytes. No two lists of pieces give the same text.
namespace {
// A digest holds this much text before it hashes it: a build makes
// hundreds of them side by side.
constexpr size_t kDigestBlock = 4 * 1024;
}  // namespace

PageDigest::PageDigest(std::string_view kind) : hash_(std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1)) {
  text_.reserve(kDigestBlock + 512);  // a block and the short piece that fills it
  Add(kind);
}

PageDigest::~PageDigest() = default;

void PageDigest::Pass() const {
  hash_->addData(QByteArrayView(text_.data(), qsizetype(text_.size())));
  text_.clear();
}

void PageDigest::Add(std::string_view piece) {
  if (piece.size() < 254) text_.push_back(char(piece.size()));
  else AppendMarked(text_, char(254), piece.size());
  if (piece.size() >= kDigestBlock) {
    // A whole page: hashed where it lies.
    Pass();
    hash_->addData(QByteArrayView(piece.data(), qsizetype(piece.size())));
    return;
  }
  text_.append(piece);
  if (text_.size() >= kDigestBlock) Pass();
}

void PageDigest::Add(std::int64_t number) {
  AppendMarked(text_, char(255), std::uint64_t(number));
  if (text_.size() >= kDigestBlock) Pass();
}

std::string PageDigest::Hex() const {
  Pass();
  return QString::fromLatin1(hash_->result().toHex()).toStdString();
}

std::optional<PageRecord> ReadPageRecord(const std::string& rootDir, const SiteMarker& marker) {
  if (marker.pageRecord.empty()) return std::nullopt;
  SiteRecord read = ReadSiteRecord(pf::JoinPath(rootDir, kPageRecordName), kPageRecordKind, kMaxListBytes);
  if (read.problem != records::RecordProblem::None || Sha1Hex(read.bytes) != marker.pageRecord) return std::nullopt;
  // Lines of "digest stagedAt name" (the name encoded in a whole record);
  // a line of another form spoils the record.
  const std::vector<std::string> lines = read.earlierShape ? EarlierLines(read.bytes) : std::move(read.lines);
  PageRecord record;
  for (const std::string& line : lines) {
    const size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos || a == 0 || b == a + 1 || b + 1 >= line.size()) return std::nullopt;
    RecordedPage page;
    page.digest = line.substr(0, a);
    const std::string stamp = line.substr(a + 1, b - a - 1);
    char* stop = nullptr;
    page.stagedAt = std::strtoll(stamp.c_str(), &stop, 10);
    if (!stop || *stop) return std::nullopt;
    std::string name = line.substr(b + 1);
    if (!read.earlierShape && !records::Decode(line.substr(b + 1), name)) return std::nullopt;
    record[name] = page;
  }
  return record;
}

int WritePageRecord(const std::string& rootDir, const PageRecord& record, std::string& digest) {
  std::vector<std::string> lines;
  lines.reserve(record.size());
  for (const auto& [name, page] : record)
    lines.push_back(page.digest + " " + std::to_string(page.stagedAt) + " " + records::Encode(name));
  std::string bytes;
  if (!FormatSiteRecord(kPageRecordKind, std::move(lines), bytes)) return pf::ErrorFromErrno(EINVAL);
  digest = Sha1Hex(bytes);
  // Unflushed: the build's one flush that follows writes it out.
  return pf::StageWhole(pf::JoinPath(rootDir, kPageRecordName), bytes.data(), bytes.size());
}

namespace {

// A name as a line of the list an earlier build wrote held it: a line
// break written "\n", a backslash "\\".
std::string UnlistedName(const std::string& listed) {
  std::string out;
  out.reserve(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] == '\\' && i + 1 < listed.size() && (listed[i + 1] == '\\' || listed[i + 1] == 'n')) {
      out += listed[++i] == 'n' ? '\n' : '\\';
      continue;
    }
    out += listed[i];
  }
  return out;
}

}  // namespace

int RecordBuiltFiles(const std::string& rootDir, SiteMarker& marker, std::string* failed) {
  std::vector<std::string> lines;
  for (const char* folder : {"", "lots", "dsppics", "pics", "misc"}) {
    const std::string dir = *folder ? pf::JoinPath(rootDir, folder) : rootDir;
    std::vector<std::string> names;
    if (const int err = pf::ListDirIfThere(dir, names)) {
      if (failed) *failed = dir;
      return err;
    }
    for (const std::string& name : names) {
      // A file the list leaves out is one an upload would send and then
      // take for no file of the build: a file it cannot give whole fails
      // the list (failed names it), never shortens it.
      const std::string path = pf::JoinPath(dir, name);
      pf::FileIdentity id;
      if (const int err = pf::StatAt(path, id)) {
        if (failed) *failed = path;
        return err;
      }
      lines.push_back(std::to_string(id.stamp.size) + " " +
                      records::Encode((*folder ? std::string(folder) + "/" : "") + name));
    }
  }
  const std::string list = pf::JoinPath(rootDir, kBuiltFilesName);
  std::string bytes;
  int err = FormatSiteRecord(kBuiltFilesKind, std::move(lines), bytes) ? 0 : pf::ErrorFromErrno(EINVAL);
  // Unflushed: the build's one flush that follows writes it out.
  if (!err) err = pf::StageWhole(list, bytes.data(), bytes.size());
  if (err) {
    if (failed) *failed = list;
    return err;
  }
  marker.builtFiles = Sha1Hex(bytes);
  return 0;
}

std::optional<BuiltFiles> ReadBuiltFiles(const std::string& rootDir, const SiteMarker& marker,
                                         BuiltFilesState* state) {
  BuiltFilesState ignored;
  BuiltFilesState& said = state ? *state : ignored;
  said = BuiltFilesState::None;
  if (marker.builtFiles.empty()) return std::nullopt;
  SiteRecord read = ReadSiteRecord(pf::JoinPath(rootDir, kBuiltFilesName), kBuiltFilesKind, kMaxListBytes);
  // Gone, damaged or another file is changed; there and unreadable is unread.
  said = read.problem == records::RecordProblem::Unreadable ? BuiltFilesState::Unread : BuiltFilesState::Changed;
  if (read.problem != records::RecordProblem::None || Sha1Hex(read.bytes) != marker.builtFiles) return std::nullopt;
  const std::vector<std::string> lines = read.earlierShape ? EarlierLines(read.bytes) : std::move(read.lines);
  BuiltFiles files;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 >= line.size()) return std::nullopt;
    char* stop = nullptr;
    const std::string size = line.substr(0, space);
    const long long n = std::strtoll(size.c_str(), &stop, 10);
    if (!stop || *stop || n < 0) return std::nullopt;
    std::string name;
    if (read.earlierShape) name = UnlistedName(line.substr(space + 1));
    else if (!records::Decode(line.substr(space + 1), name)) return std::nullopt;
    files[name] = n;
  }
  said = BuiltFilesState::Whole;
  return files;
}

bool PageStillSent(SiteBuild& b, const std::string& name, const std::string& digest) {
  if (b.settings.total) return false;
  const auto sent = b.sentPages.find(name);
  if (sent == b.sentPages.end() || sent->second.digest != digest || !(sent->second.stagedAt < b.markEpochSeconds))
    return false;
  b.madePages[name] = sent->second;
  ++b.keptPageCount;
  return true;
}

void RecordPage(SiteBuild& b, const std::string& name, const std::string& digest) {
  b.madePages[name] = {digest, b.startEpochSeconds};
}

bool BuiltEveryLot(const SiteMarker& marker) {
  return platform::UpperCase(platform::Trim(marker.firstLot)) == "ALL";
}

int32_t CountStagedFiles(const WebPaths& paths, int* error, std::string* failed) {
  int32_t n = 0;
  if (error) *error = 0;
  for (const std::string* dir : {&paths.rootDir, &paths.picsDir, &paths.dspPicsDir, &paths.lotsDir, &paths.miscDir}) {
    std::vector<std::string> names;
    if (const int err = pf::ListDirIfThere(*dir, names)) {
      if (error && !*error) {
        *error = err;
        if (failed) *failed = *dir;
      }
      continue;
    }
    n += int32_t(names.size());
  }
  return n;
}

PageWriters AllPageWriters() {
  PageWriters w;
  // Name pages, the home page, help and contact pages.
  w.namePages = WriteNamePages;
  w.homePage = WriteHomePage;
  w.helpPages = WriteHelpPages;
  w.contactPage = WriteContactPage;
  // Lot pages and the lot index.
  w.lotPage = WriteLotPage;
  w.lotIndex = [](SiteBuild& b) {
    WriteWarnPage(b);
    WriteLotIndexPage(b);
  };
  // The cemetery map page and the CEMETERY box of lot pages.
  w.mapPage = WriteCemMapPage;
  w.cemeteryBox = WriteCemeteryBox;
  // Markers and neighbouring lots on lot pages; picture pages.
  w.lotMarkers = WriteLotMarkers;
  w.areaLots = WriteAreaLots;
  w.picturePages = WritePicPage;
  return w;
}

bool IsLotChanged(const SiteBuild& b, int32_t lotRow) {
  if (b.settings.total) return true;
  const core::StructureModelState& m = core::StructureModel();
  const std::string& id = CellOr(m.StrucIds, lotRow);
  const std::int64_t mark = StampSeconds(b.mark);
  const core::TablesState& t = core::Tables();
  // Read through const grids: a cell reached for writing marks the grid
  // changed, and FindLotComment would index the table again for every lot.
  if (const core::TableGrid* lotcom = t.LotcomGrid; lotcom && t.LotcomCols.Update > 0 && t.LotcomCols.Update < lotcom->Cols()) {
    const int32_t row = core::FindLotComment(id);
    if (row > 0 && row < lotcom->Rows())
      if (std::optional<platform::LocalTime> stamp = ParseWebDate(lotcom->Text(row, t.LotcomCols.Update)))
        if (StampSeconds(*stamp) >= mark) return true;
  }
  // Pictures filed without a stamp: the lot's set, its burials' sets and
  // its markers' pictures, by their dates; none when no picture of the
  // folder is that new.
  if (b.picturesChanged && !*b.picturesChanged) return false;
  // The sets are collected quietly: the lot page says once a build which
  // set has more than nine.
  std::vector<std::string> names;
  std::vector<std::string> set;
  bool tooMany = false;
  core::CollectPicSetQuiet("L" + id, set, b.picListing, &tooMany);
  names.insert(names.end(), set.begin(), set.end());
  const core::TableGrid* graves = t.GrvGrid;
  // A folder with no burial pictures at all (no name begins with "OBT"):
  // the burials' ids need not be read.
  if (b.picListing.HasPrefix("OBT") && lotRow > 0 && size_t(lotRow) < m.StrucRcds.size() && graves && t.GrvCols.BurialId > 0 &&
      t.GrvCols.BurialId < graves->Cols()) {
    int32_t node = m.StrucRcds[size_t(lotRow)].FirstBurial;
    for (size_t steps = 0; node > 0 && size_t(node) < m.BurialNodes.size() && steps < m.BurialNodes.size(); ++steps) {
      const int32_t grave = m.BurialNodes[size_t(node)].GraveRow;
      if (grave > 0 && grave < graves->Rows()) {
        const std::string_view burial = platform::TrimView(graves->Text(grave, t.GrvCols.BurialId));
        if (!burial.empty()) {
          // The key in a buffer kept between burials: a build asks for every
          // burial of every lot.
          thread_local std::string key;
          key.assign("OBT").append(burial);
          set.clear();
          core::CollectPicSetQuiet(key, set, b.picListing, &tooMany);
          names.insert(names.end(), set.begin(), set.end());
        }
      }
      node = m.BurialNodes[size_t(node)].NextNode;
    }
  }
  const std::string prefix = "MRK" + platform::UpperCase(id) + "-";
  const auto& byKey = b.picListing.byKey;
  for (auto it = b.picListing.From(prefix); it != byKey.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (it->second >= 0 && size_t(it->second) < b.picListing.names.size())
      names.push_back(b.picListing.names[size_t(it->second)]);
  for (const std::string& name : names)
    if (std::optional<pf::FileStamp> s = pf::StampOf(pf::JoinPath(b.picDir, name)))
      if (s->modifiedNs / 1000000000 >= b.markEpochSeconds) return true;
  return false;
}

bool AnyPictureSinceMark(const SiteBuild& b) {
  auto since = [&b](const pf::FileStamp& s) { return s.modifiedNs / 1000000000 >= b.markEpochSeconds; };
  // Every picture is asked at every incremental build: each name as listed,
  // relative to the folder opened once (a stat of the whole path, after a
  // look for the name in another case, cost five times as much). A name
  // not found so (gone or renamed since the listing) is asked as StampOf
  // asks it.
  const int dir = pf::OpenForReading(pf::Resolve(b.picDir), O_DIRECTORY);
  struct CloseDir {
    int fd;
    ~CloseDir() {
      if (fd >= 0) ::close(fd);
    }
  } closeDir{dir};
  for (const std::string& name : b.picListing.names) {
    struct stat st;
    if (dir >= 0 && ::fstatat(dir, pf::SystemPath(name).c_str(), &st, 0) == 0) {
      if (S_ISREG(st.st_mode) &&
          since(pf::FileStamp{std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}))
        return true;
      continue;
    }
    if (std::optional<pf::FileStamp> s = pf::StampOf(pf::JoinPath(b.picDir, name)))
      if (since(*s)) return true;
  }
  return false;
}

bool StageFile(SiteBuild& b, const std::string& path, const std::string& bytes) {
  const int err = pf::StageWhole(path, bytes.data(), bytes.size());
  if (!err) return true;
  b.report.Error("Could not write " + path + ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
  return false;
}

bool StagePage(SiteBuild& b, const std::string& path, const WebPage& page) {
  return StageFile(b, path, page.Bytes());
}

bool StageCopy(SiteBuild& b, const std::string& source, const std::string& target) {
  std::string bytes;
  if (const int err = pf::ReadAll(source, bytes)) {
    b.report.Error("Could not read " + source + ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
    return false;
  }
  return StageFile(b, target, bytes);
}

std::string LotPageName(const std::string& lotId) {
  if (!pf::IsSafeId(lotId)) return "";
  return "lot-" + lotId + ".htm";
}

std::string PicPageName(const std::string& firstFile) {
  if (!core::PictureNameOk(firstFile)) return "";
  std::string key = core::StripPicIndex(firstFile);
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key.resize(dot);
  return key.empty() ? "" : key + ".htm";
}

const std::vector<std::string>& IconNames() {
  static const std::vector<std::string> names = {"htmlstone.png",   "htmlmonument.png", "htmltree.png",
                                                 "htmlplaque.png",  "htmlmarker.png",   "htmlsqmarker.png",
                                                 "htmlblankpic.png", "htmlxpic.png"};
  return names;
}

SiteBuild PrepareBuild(const BuildSettings& settings, const std::string& pubDir) {
  SiteBuild b;
  b.settings = settings;
  b.dataBasePath = core::StartUpValues().DataBasePath;
  b.dataBaseName = core::DatabaseFile().DataBaseName;
  b.workDir = core::StartUpValues().WorkDir;
  b.picDir = core::Options().PicDir;
  b.programDir = platform::ProgramDir();
  b.userDataDir = platform::UserDataDir();
  b.paths = SetWebPaths(pubDir, b.dataBaseName);
  b.start = platform::GetClock().Now();
  b.start.millisecond = 0;
  b.startEpochSeconds = EpochSeconds(b.start);
  b.mark = MarkOrDefault(core::Options().WebLastUpdate);
  b.markEpochSeconds = EpochSeconds(b.mark);
  b.frame.cemeteryName = core::Options().CemeteryName;
  b.frame.siteKind = core::Options().SiteKind;
  b.frame.dataBaseName = b.dataBaseName;
  b.frame.hasBackground = pf::IsFile(pf::JoinPath(b.workDir, b.dataBaseName + ".jpg"));
  const std::string menuFile = pf::JoinPath(b.userDataDir, "exmenu" + Lower(b.dataBaseName) + ".txt");
  std::vector<std::string> lines;
  if (pf::IsFile(menuFile) && pf::ReadLines(menuFile, lines) == 0) {
    std::vector<std::string> refused;
    b.frame.extraMenu = ParseExtraMenu(lines, refused);
    for (const std::string& line : refused)
      b.report.Note("Extra menu line left out (only relative, http, https and mailto links, without blanks or "
                    "control characters): " + line);
  }
  b.fingerprint = Fingerprint(b);
  return b;
}

// The steps of a build, in their order. A step that can end the build
// returns how it ended (its box shown, its note made); nullopt goes on.

std::optional<BuildOutcome> RefuseBeforeAnyChange(SiteBuild& b) {
  const core::StructureModelState& m = core::StructureModel();

  // Everything that can refuse the build does so before anything is deleted.
  if (const std::string refusal = CheckLotRange(b.settings); !refusal.empty()) {
    platform::MsgBox(refusal);
    return BuildOutcome::Refused;
  }
  const int32_t cem = m.CurCem;
  if (cem <= 0 || size_t(cem) >= m.StrucRcds.size() || !(m.StrucRcds[size_t(cem)].XSize > 0) ||
      !(m.StrucRcds[size_t(cem)].YSize > 0)) {
    platform::MsgBox("The map has no cemetery (CEM) record with a width and a height above 0." "\r\n"
                     "Correct the map configuration, then build again. Nothing was changed.");
    return BuildOutcome::Refused;
  }
  if (b.dataBaseName.empty() || !pf::IsPlainName(Lower(b.dataBaseName) + "-cem")) {
    platform::MsgBox("The database name can not name a web site folder.");
    return BuildOutcome::Refused;
  }
  b.picCompression = LeadingWhole(b.settings.compression);
  if (b.picCompression < 0 || b.picCompression > 100) {
    platform::MsgBox("Compression value must be from 0 and 100\r\nYours is invalid - 0 will be used which causes no "
                     "compression.");
    b.picCompression = 0;
  }
  return std::nullopt;
}

namespace {

// Ends the build at a stop asked for while pages are written.
using StopBuild = std::function<BuildOutcome()>;

// 1. The small map of the lot pages.
void SetSmallMap(SiteBuild& b, const core::StructureModelState& m) {
  const int32_t cem = m.CurCem;
  const core::StrucRcd& c = m.StrucRcds[size_t(cem)];
  b.smallMapWidth = 200;
  // The whole part, as the CEMETERY box's picture is cut: 200 x 715 / 3256 is 43.
  b.smallMapHeight = SmallMapHeightOf(b.smallMapWidth, c.XSize, c.YSize);
}

// 2. The staging tree: cleared only when it is this database's own, and
// only through folders the build makes itself. A link standing for one of
// them would have the build empty and fill whatever it points to.
std::optional<BuildOutcome> RefuseLinkedFolders(const WebPaths& p) {
  for (const std::string* dir : {&p.rootDir, &p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.miscDir, &p.homePageDir}) {
    if (pf::IsLinkAt(*dir)) {
      platform::MsgBox("The folder " + *dir + " is a link, not a folder of the web site." "\r\n"
                       "The build writes only into folders it makes: remove the link or choose another build "
                       "folder. Nothing was changed.");
      return BuildOutcome::Refused;
    }
  }
  return std::nullopt;
}

// Every folder the build clears, and the picture folder it publishes,
// must be readable: a folder that cannot be listed is never taken for an
// empty one.
// staged: the files of the staging tree (the marker not counted).
std::optional<BuildOutcome> ListStagingTree(SiteBuild& b, int32_t& staged) {
  const WebPaths& p = b.paths;
  int listErr = 0;
  std::string unlisted;
  staged = CountStagedFiles(p, &listErr, &unlisted);
  if (!listErr) {
    b.picListing = core::ListPicDir(b.picDir);
    if (b.picListing.error && !(b.picListing.error == pf::kPathNotFound && !pf::DirExists(b.picDir))) {
      listErr = b.picListing.error;
      unlisted = b.picDir;
    }
  }
  if (listErr) {
    platform::MsgBox("!!!!!  BUILD NOT COMPLETE !!!!!\r\n\r\nThe folder " + unlisted + " could not be listed." "\r\n" +
                     "Error " + std::to_string(listErr) + " - " + pf::ErrorText(listErr) + "\r\nNothing was changed.");
    return BuildOutcome::Refused;
  }
  return std::nullopt;
}

// A staging tree holding files is cleared only when this database's own
// build wrote it.
std::optional<BuildOutcome> RefuseForeignTree(const SiteBuild& b, const std::optional<SiteMarker>& marker,
                                              int32_t staged) {
  const WebPaths& p = b.paths;
  if (staged > 0 && (!marker || marker->database != b.dataBasePath)) {
    platform::MsgBox("The folder " + p.rootDir + " holds files that no web build of this database wrote." "\r\n"
                     "It is left as it is: choose another build folder.");
    return BuildOutcome::Refused;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BuildOutcome> ChooseTotalOrIncremental(SiteBuild& b, const std::optional<SiteMarker>& marker,
                                                     int32_t staged) {
  if (!b.settings.total) {
    if (!marker || marker->state != "complete") {
      b.settings.total = true;
      b.report.Note(marker ? "The last build of this site did not end: the whole site is built."
                           : "No earlier build of this site is known: the whole site is built.");
    } else if (marker->fingerprint != b.fingerprint) {
      b.settings.total = true;
      b.report.Note("The map, the cemetery name, the extra menu or the lot range changed since the last build: "
                    "the whole site is built.");
    } else if (staged > 0) {
      const platform::MsgResult r = platform::MsgBox(
          std::to_string(staged) +
              " staged files were never uploaded. OK builds the whole site; Cancel keeps them for 'Upload files "
              "not sent'.",
          platform::MsgButtons::OKCancel);
      if (r != platform::MsgResult::OK) return BuildOutcome::Cancelled;
      b.settings.total = true;
      b.report.Note("Files not uploaded were found: the whole site is built.");
    }
  }
  return std::nullopt;
}

namespace {

// What an incremental build takes from the last one: the pages the server
// holds, and whether any picture is newer than the last upload.
void ReuseFromLastBuild(SiteBuild& b, const std::optional<SiteMarker>& marker) {
  const WebPaths& p = b.paths;
  // The pages the server holds, as the last build recorded them: an
  // incremental build leaves out those that would come out the same.
  b.sentPages.clear();
  b.madePages.clear();
  b.keptPageCount = 0;
  if (!b.settings.total && marker)
    if (std::optional<PageRecord> record = ReadPageRecord(p.rootDir, *marker)) b.sentPages = std::move(*record);
  // Mostly no picture is newer than the last upload: then no lot changed
  // by its pictures, and no picture is copied for its date.
  b.picturesChanged.reset();
  if (!b.settings.total) b.picturesChanged = AnyPictureSinceMark(b);
}

// The default build folder, made with the user data folder it lies in.
void MakeDefaultBuildFolder(const SiteBuild& b) {
  const WebPaths& p = b.paths;
  if (p.pubDir == DefaultPubDir()) {
    core::MakeDirectory(b.userDataDir);
    core::MakeDirectory(p.pubDir);
  }
}

// The old tree goes file by file, by exact name; a disk busy elsewhere can
// hold each delete up, so they run several at once (DeleteFiles) and
// beside the window, which stays served (a stop asked for meanwhile is
// read once the new marker stands). The
// four folders, nearly all of the old files, are moved aside whole and
// emptied while the new pages are written; the build waits for that
// before its flush.
// aside: the folders moved aside; clearing: their emptying, begun here.
std::optional<BuildOutcome> ClearOldTree(SiteBuild& b, OldFolders& aside, std::future<int>& clearing) {
  const WebPaths& p = b.paths;
  for (const std::string* dir : {&p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.miscDir}) MoveAside(aside, *dir);
  std::vector<std::string> old;
  for (const std::string* dir : {&p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.rootDir, &p.miscDir}) {
    std::vector<std::string> names;
    if (const int err = pf::ListDirIfThere(*dir, names)) {
      // Read a moment ago: the build stops before it deletes or writes
      // anything; folders already moved aside stay there whole, for the
      // next build to clear.
      platform::MsgBox("!!!!!  BUILD NOT COMPLETE !!!!!\r\n\r\nThe folder " + *dir + " could not be listed." "\r\n" +
                       "Error " + std::to_string(err) + " - " + pf::ErrorText(err));
      return BuildOutcome::Refused;
    }
    for (const std::string& name : names) old.push_back(pf::JoinPath(*dir, name));
  }
  WhileServed(b, [&old] {
    DeleteFiles(old);
    return 0;
  });
  clearing = std::async(std::launch::async, [&aside] { return EmptyAside(aside); });
  // What is left of the old files goes; a folder emptied so stays as it is
  // (removing and making it again, as good as nothing after an upload that
  // sent everything, took a millisecond of every build).
  for (const std::string* dir : {&p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.rootDir, &p.miscDir}) {
    pf::RemoveAsideNamedFilesIn(*dir);
    core::KillFile(pf::JoinPath(*dir, "*"));
  }
  return std::nullopt;
}

// The folders of the site, made where the old tree left none.
std::optional<BuildOutcome> MakeSiteFolders(const WebPaths& p) {
  for (const std::string* dir : {&p.rootDir, &p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.miscDir}) {
    core::MakeDirectory(*dir);
    core::ClearFileAttr(*dir);
  }
  if (!pf::IsDirectory(p.rootDir)) {
    platform::MsgBox("Can not access that directory - select a different one.");
    return BuildOutcome::Refused;
  }
  return std::nullopt;
}

// The site folder's names sent to the disk after its marker was written
// (each marker of the build is written without a flush of its folder:
// this is that one flush, and its failure is heard); a folder that cannot
// be flushed ends the build with an error, so that the marker (which
// counts the errors) never passes for a clean build's.
void FlushSiteFolder(SiteBuild& b, const std::string& after) {
  if (const int err = pf::FlushFolderNames(b.paths.rootDir))
    b.report.Error("The site folder " + b.paths.rootDir + " could not be written out to the disk after " + after +
                   ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
}

// The marker of a build under way: the tree is this database's, and not
// complete until the build ends.
std::optional<BuildOutcome> WriteBuildingMarker(SiteBuild& b, SiteMarker& mine) {
  const WebPaths& p = b.paths;
  mine.database = b.dataBasePath;
  mine.kind = b.settings.total ? "total" : "incremental";
  mine.start = StampText(b.start);
  mine.fingerprint = b.fingerprint;
  mine.state = "building";
  // Lot ids are typed: a line break would end the marker's line.
  auto oneLine = [](std::string v) {
    for (char& c : v)
      if (c == '\r' || c == '\n') c = ' ';
    return v;
  };
  mine.firstLot = oneLine(b.settings.firstLot);
  mine.lastLot = oneLine(b.settings.lastLot);
  if (const int err = WriteSiteMarker(p.rootDir, mine, /*flushFolder=*/false)) {
    platform::MsgBox("Can not access that directory - select a different one.\r\nError " + std::to_string(err) +
                     " - " + pf::ErrorText(err));
    return BuildOutcome::Refused;
  }
  // Until the marker's name is on the disk a crash may bring back the last
  // build's marker, which takes this tree for that build's.
  FlushSiteFolder(b, "its building marker");
  return std::nullopt;
}

// 4. The home page beside the site folder.
void StageHomePage(SiteBuild& b) {
  const WebPaths& p = b.paths;
  if (b.settings.homePage) {
    core::MakeDirectory(p.homePageDir);
    core::ClearFileAttr(p.homePageDir);
    if (b.writers.homePage) b.writers.homePage(b);
  }
}

// 8. Icons and the background picture (total builds only).
void StageIconsAndBackground(SiteBuild& b) {
  const WebPaths& p = b.paths;
  if (b.settings.total) {
    for (const std::string& icon : IconNames()) {
      const std::string source = pf::JoinPath(pf::JoinPath(b.programDir, "web"), icon);
      if (!pf::IsFile(source)) b.report.Error("Icon file missing: " + source);
      else StageCopy(b, source, pf::JoinPath(p.miscDir, icon));
    }
    const std::string background = pf::JoinPath(b.workDir, b.dataBaseName + ".jpg");
    if (b.frame.hasBackground) StageCopy(b, background, pf::JoinPath(p.miscDir, Lower(b.dataBaseName) + ".jpg"));
  }
}

// 15. Lot pages of the lots in the range that changed, in map order.
std::optional<BuildOutcome> WriteLotPages(SiteBuild& b, const core::StructureModelState& m, const StopBuild& stop) {
  for (int32_t r = core::kFirstRecordRow; size_t(r) < m.StrucTypes.size(); ++r) {
    if (m.StrucTypes[size_t(r)] != "LOT") continue;
    if (!IsLotInRange(b.settings, CellOr(m.StrucIds, r)) || !IsLotChanged(b, r)) continue;
    if (!b.writers.lotPage) continue;
    core::SetCurrentRcd(r);
    b.writers.lotPage(b, r);
    if (Progress(b)) return stop();
  }
  return std::nullopt;
}

// 4-18. The pages before the pictures, each kind in its turn.
std::optional<BuildOutcome> WritePages(SiteBuild& b, const core::StructureModelState& m, const StopBuild& stop) {
  StageHomePage(b);
  StageIconsAndBackground(b);
  if (Progress(b)) return stop();

  // 12. The lot list; the picture folder was listed once for the whole
  // build before anything changed.
  b.lots = BuildLotList();

  // 13, 14. Map page, name pages (with the notice page).
  if (b.writers.mapPage) b.writers.mapPage(b);
  if (Progress(b)) return stop();
  if (b.writers.namePages) b.writers.namePages(b);
  if (Progress(b)) return stop();

  if (const std::optional<BuildOutcome> end = WriteLotPages(b, m, stop)) return end;

  // 16-18. Lot index, help pages (total builds), contact page.
  if (b.writers.lotIndex) b.writers.lotIndex(b);
  if (b.settings.total && b.writers.helpPages) b.writers.helpPages(b);
  if (b.writers.contactPage) b.writers.contactPage(b);
  if (Progress(b)) return stop();
  return std::nullopt;
}

// 19. The copied pictures re-encoded where asked (JPEG content only).
std::optional<BuildOutcome> ReencodeCopiedPictures(SiteBuild& b, const StopBuild& stop) {
  const WebPaths& p = b.paths;
  b.pictures.clear();
  const std::string scratch = pf::JoinPath(b.workDir, "wiatemp.jpg");
  std::vector<std::string> copied;
  if (const int err = pf::ListDir(p.picsDir, copied)) {
    b.report.Error("Could not list " + p.picsDir + ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
    return stop();
  }
  for (const std::string& name : copied) {
    const std::string file = pf::JoinPath(p.picsDir, name);
    if (b.picCompression != 0 && IsJpegFile(file)) {
      pf::DeleteFile(scratch);
      if (!pictures::ConvertImage(file, scratch, platform::pictures::kJpegFormatId, b.picCompression, "LZW")) {
        ++b.compressErrCount;
        b.report.Note("Could not re-encode " + name + ": " + pictures::Pictures().WiaErrorText);
      } else {
        // The re-encoded picture replaces the staged copy whole, or the copy stays.
        std::string bytes;
        int err = pf::ReadAll(scratch, bytes);
        pf::ReplacingFile f;
        if (!err) err = f.OpenExact(file, /*flush=*/false);
        if (!err) err = f.Write(bytes.data(), bytes.size());
        if (!err) err = f.Commit();
        if (err) {
          ++b.compressErrCount;
          b.report.Note("Could not re-encode " + name + ": error " + std::to_string(err) + " - " + pf::ErrorText(err));
        } else {
          ++b.compressCount;
        }
        pf::DeleteFile(scratch);
      }
      if (Progress(b)) return stop();
    }
    b.pictures.push_back(name);
  }
  if (b.compressErrCount > 0)
    b.report.Note(std::to_string(b.compressErrCount) + " pictures could not be re-encoded and stay as copied.");
  return std::nullopt;
}

// 20. Picture pages.
std::optional<BuildOutcome> WritePicturePages(SiteBuild& b, const StopBuild& stop) {
  if (b.writers.picturePages) {
    for (size_t at = 0; at < b.pictures.size();) {
      const size_t next = b.writers.picturePages(b, at);
      at = next > at ? next : at + 1;  // a writer that does not move on cannot hold the build
      if (Progress(b)) return stop();
    }
  }
  return std::nullopt;
}

// The pages left out as the server holds them, noted, and the record of
// the pages this build made.
void RecordPages(SiteBuild& b, SiteMarker& mine) {
  const WebPaths& p = b.paths;
  if (b.keptPageCount > 0)
    b.report.Note(std::to_string(b.keptPageCount) +
                  " pages came out as the server holds them since the last upload and were not staged again.");
  // The record of the pages, flushed with them; the marker names it.
  std::string record;
  if (const int err = WritePageRecord(p.rootDir, b.madePages, record))
    b.report.Error("Could not write " + pf::JoinPath(p.rootDir, kPageRecordName) + ": error " +
                   std::to_string(err) + " - " + pf::ErrorText(err));
  else
    mine.pageRecord = record;

  // The list of what the build wrote: an upload's clean-up keeps it all.
  // A file it cannot list ends the build with an error, and the marker
  // names no list: a shorter one would have the clean-up delete that file.
  std::string failed;
  if (const int err = RecordBuiltFiles(p.rootDir, mine, &failed))
    b.report.Error("Could not list " + failed + " in " + pf::JoinPath(p.rootDir, kBuiltFilesName) + ": error " +
                   std::to_string(err) + " - " + pf::ErrorText(err));
}

// 21. The totals of the site for the progress box.
void CountSiteTotals(SiteBuild& b) {
  const WebPaths& p = b.paths;
  b.siteFileCount = 0;
  b.siteByteCount = 0;
  for (const std::string* dir : {&p.rootDir, &p.picsDir, &p.dspPicsDir, &p.lotsDir, &p.miscDir}) {
    std::int64_t files = 0, bytes = 0;
    if (const int err = pf::FolderTotals(*dir, files, bytes))
      b.report.Error("Could not count the files of " + *dir + ": error " + std::to_string(err) + " - " +
                     pf::ErrorText(err));
    b.siteFileCount += files;
    b.siteByteCount += bytes;
  }
}

// 22. One flush of the whole tree, then the marker of a complete build.
void FlushAndMarkComplete(SiteBuild& b, SiteMarker& mine, std::future<int>& clearing) {
  const WebPaths& p = b.paths;
  // One flush of everything written, the old folders gone; the window
  // stays served meanwhile.
  ServedWait(b, clearing);
  if (const int err = WhileServed(b, [dir = p.rootDir] { return pf::SyncFileSystem(dir); }))
    b.report.Error("The site could not be written out to the disk: error " + std::to_string(err) + " - " +
                   pf::ErrorText(err));
  mine.state = "complete";
  mine.errors = b.report.errors;
  if (const int err = WriteSiteMarker(p.rootDir, mine, /*flushFolder=*/false)) {
    b.report.Error("Could not write " + pf::JoinPath(p.rootDir, kSiteMarkerName) + ": error " +
                   std::to_string(err) + " - " + pf::ErrorText(err));
    return;
  }
  // The marker's new name is on the disk only once its folder is flushed:
  // until then a crash may bring back the marker of a build under way. A
  // folder that cannot be flushed ends the build with an error, and the
  // marker says so too, so that no upload takes the build for a clean one;
  // that marker's own flush is tried too, and its failure told.
  const int errorsBefore = b.report.errors;
  FlushSiteFolder(b, "its marker");
  if (b.report.errors == errorsBefore) return;
  mine.errors = b.report.errors;
  if (const int err = WriteSiteMarker(p.rootDir, mine, /*flushFolder=*/false)) {
    b.report.Error("Could not write " + pf::JoinPath(p.rootDir, kSiteMarkerName) + ": error " +
                   std::to_string(err) + " - " + pf::ErrorText(err));
    return;
  }
  FlushSiteFolder(b, "its marker counted the errors");
}

}  // namespace

BuildOutcome BuildWebSite(SiteBuild& b) {
  const core::StructureModelState& m = core::StructureModel();
  const WebPaths& p = b.paths;

  // What is built, and whether it may be, decided before the old tree goes.
  if (const std::optional<BuildOutcome> end = RefuseBeforeAnyChange(b)) return *end;
  SetSmallMap(b, m);
  if (const std::optional<BuildOutcome> end = RefuseLinkedFolders(p)) return *end;
  int32_t staged = 0;
  if (const std::optional<BuildOutcome> end = ListStagingTree(b, staged)) return *end;
  const std::optional<SiteMarker> marker = ReadSiteMarker(p.rootDir);
  if (const std::optional<BuildOutcome> end = RefuseForeignTree(b, marker, staged)) return *end;
  if (const std::optional<BuildOutcome> end = ChooseTotalOrIncremental(b, marker, staged)) return *end;
  ReuseFromLastBuild(b, marker);

  // The old tree cleared and the marker of a build under way written. The
  // old folders are emptied while the pages are written, and a stop or the
  // end writes the marker again: both are held for the whole build.
  MakeDefaultBuildFolder(b);
  OldFolders aside;
  std::future<int> clearing;
  if (const std::optional<BuildOutcome> end = ClearOldTree(b, aside, clearing)) return *end;
  if (const std::optional<BuildOutcome> end = MakeSiteFolders(p)) return *end;
  SiteMarker mine;
  if (const std::optional<BuildOutcome> end = WriteBuildingMarker(b, mine)) return *end;
  const int32_t curLot = m.CurLot;
  struct RestoreLot {
    int32_t row;
    ~RestoreLot() {
      if (row > 0) core::SetCurrentRcd(row);
    }
  } restore{curLot};
  auto stop = [&] {
    ServedWait(b, clearing);
    mine.state = "incomplete";
    mine.errors = b.report.errors;
    // A marker that cannot be written leaves the one of a build under way:
    // no upload takes either for a finished build, and the box says so.
    if (const int err = WriteSiteMarker(p.rootDir, mine, /*flushFolder=*/false))
      b.report.Error("Could not write " + pf::JoinPath(p.rootDir, kSiteMarkerName) + ": error " +
                     std::to_string(err) + " - " + pf::ErrorText(err));
    else
      FlushSiteFolder(b, "its marker of a stopped build");
    b.report.Note("The build was stopped.");
    return BuildOutcome::Stopped;
  };
  if (Progress(b)) return stop();

  // The pages, the pictures, the record of the pages, then the totals and
  // the marker of a complete build.
  if (const std::optional<BuildOutcome> end = WritePages(b, m, stop)) return *end;
  if (const std::optional<BuildOutcome> end = ReencodeCopiedPictures(b, stop)) return *end;
  if (const std::optional<BuildOutcome> end = WritePicturePages(b, stop)) return *end;
  RecordPages(b, mine);
  CountSiteTotals(b);
  FlushAndMarkComplete(b, mine, clearing);
  b.finished = true;
  Progress(b);
  return BuildOutcome::Done;
}

std::string BuildProgressText(const SiteBuild& b) {
  std::string s = "----BUILD PROGRESS ----\r\n" + std::to_string(b.nameFileCount) + "     Name files\r\n" +
                  std::to_string(b.lotPageCount) + "     Lots\r\n" + std::to_string(b.picPageCount) + "     Pictures";
  if (b.picCompression > 0) {
    s += "\r\n" + std::to_string(b.compressCount) + "   Compressions";
    if (b.compressErrCount > 0) s += "(Errs: " + std::to_string(b.compressErrCount) + ")";
  }
  for (const std::string& line : b.report.lines) s += "\r\n" + line;
  if (b.finished) {
    char mb[32];
    std::snprintf(mb, sizeof mb, "%.3f", double(b.siteByteCount) / 1e6);
    s += "\r\nTotal files built:      " + std::to_string(b.siteFileCount);
    s += "\r\nTotal size:             " + std::string(mb) + " MB";
  }
  return s;
}

std::string BuildEndText(const SiteBuild& b) {
  if (b.report.errors == 0) return "The build was successful. \r\nSee the build progress box for details.";
  return "BUILD ENDED WITH " + std::to_string(b.report.errors) + " ERRORS\r\nSee the build progress box for details.";
}

}  // namespace web
