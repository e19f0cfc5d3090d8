#include "core/markerpics.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

std::string MarkerIndexFile(const std::string& blockId) {
  return pf::JoinPath(StartUpValues().WorkDir, "mrk-" + blockId + ".TXT");
}

namespace {

// The marker files read through KeptMarkerLines, by their path in upper
// case (a block id and its file may differ in case; a write under either
// spelling forgets the one entry), each with the identity of the file it
// was read from. A file replaced whole gets a new inode; one written in
// place a new time. The program's own writes forget their entry outright,
// so that two writes of the same size within one tick of the file system's
// clock, which may even reuse an inode, are never taken for the file read
// before them.
struct KeptMarkerFile {
  pf::FileIdentity identity;
  std::string resolved;  // the path Resolve gave at the read
  std::shared_ptr<const std::vector<std::string>> lines;
};
using KeptMarkerFileMap = std::unordered_map<std::string, KeptMarkerFile>;
KeptMarkerFileMap& KeptMarkerFiles() {
  static KeptMarkerFileMap kept;
  return kept;
}
// Far more than a cemetery has blocks: the bound only stops a run that
// opens database after database from growing without end.
constexpr size_t kMaxKeptMarkerFiles = 8192;

std::string KeptFileKey(const std::string& blockId) { return platform::UpperCase(MarkerIndexFile(blockId)); }

const StateResetRegistration kResetKeptMarkerFiles([] { ForgetKeptMarkerFiles(); });

}  // namespace

int WriteMarkerFile(const std::string& blockId, const std::vector<std::string>& lines) {
  const std::string name = "mrk-" + blockId + ".TXT";
  if (!pf::IsSafeName(name)) return kPackErrBadFileName;
  // Forgotten before the write, failed or not: a half-done write may have
  // changed the file too.
  KeptMarkerFiles().erase(KeptFileKey(blockId));
  // The unpack leaves upper-case names: replace the file in whatever case it has.
  const int err = pf::WriteLines(pf::Resolve(MarkerIndexFile(blockId)), lines);
  if (err == 0) ++DatabaseFile().MarkerChgCount;
  return err;
}

void ForgetKeptMarkerFiles() { KeptMarkerFiles().clear(); }

// --- Marker files ---------------------------------------------------------

std::vector<std::string> SplitMarkerLine(const std::string& line) {
  std::vector<std::string> f = platform::Split(line, ',');
  if (f.size() < 6) f.resize(6);
  return f;
}

int32_t MarkerPlace(std::string_view field) {
  // A plain whole number, as every writer writes it, is read directly: a
  // map reads the places of all its markers at every drawing.
  size_t i = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (negative) ++i;
  if (i < field.size() && field.size() - i <= 9) {
    int32_t n = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) n = n * 10 + (field[i] - '0');
    if (i == field.size()) return negative ? -n : n;
  }
  return RoundHalfEven32(Val(field));
}

bool MarkerLineAt(const std::vector<std::string>& fields, int32_t x, int32_t y) {
  return fields.size() >= 4 && MarkerPlace(fields[2]) == x && MarkerPlace(fields[3]) == y;
}

std::string MarkerFieldText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    if (c != ',' && c >= 0x20 && c != 0x7F) out.push_back(char(c));
  return out;
}

int ReadMarkerFile(const std::string& blockId, std::vector<std::string>& lines) {
  lines.clear();
  if (!pf::IsSafeName("mrk-" + blockId + ".TXT")) return kPackErrBadFileName;
  return pf::ReadLines(pf::Resolve(MarkerIndexFile(blockId)), lines);
}

std::shared_ptr<const std::vector<std::string>> KeptMarkerLines(const std::string& blockId) {
  if (!pf::IsSafeName("mrk-" + blockId + ".TXT")) return nullptr;
  const std::string path = MarkerIndexFile(blockId);
  const std::string key = KeptFileKey(blockId);
  KeptMarkerFileMap& kept = KeptMarkerFiles();
  const auto it = kept.find(key);
  // The file as it was read, still found where it was (a lot window draws
  // its block's markers at every load): told without resolving the name
  // again, with the same check of the file's identity.
  if (it != kept.end()) {
    const std::optional<pf::FileIdentity> identity = pf::IdentityWhereResolved(path, it->second.resolved);
    if (identity && it->second.identity == *identity) return it->second.lines;
  }
  // The unpack leaves upper-case names, which Resolve finds by listing the
  // folder: inside a drawing's round that is done once while the folder
  // stays as it was.
  const std::string resolved = pf::ResolveInRound(path);
  if (it != kept.end() && it->second.resolved == resolved) {
    const std::optional<pf::FileIdentity> identity = pf::IdentityAt(resolved);
    if (identity && it->second.identity == *identity) return it->second.lines;
  }
  auto lines = std::make_shared<std::vector<std::string>>();
  std::optional<pf::FileIdentity> identity;
  if (pf::ReadLinesAt(resolved, *lines, identity) != 0) {
    if (it != kept.end()) kept.erase(it);
    return nullptr;
  }
  // A file written while it was read is not kept: the next call reads it
  // again.
  if (identity) {
    if (kept.size() >= kMaxKeptMarkerFiles && it == kept.end()) kept.clear();
    kept[key] = KeptMarkerFile{*identity, resolved, lines};
  } else if (it != kept.end()) {
    kept.erase(it);
  }
  return lines;
}

namespace {

bool Blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// Whether a line lies at the place, read without splitting it: a search
// looks at every line of a file of thousands.
bool LineAt(std::string_view line, int32_t x, int32_t y) {
  const size_t a = line.find(',');
  const size_t b = a == std::string_view::npos ? a : line.find(',', a + 1);
  if (b == std::string_view::npos) return x == 0 && y == 0;  // no place fields: both read 0
  const size_t c = line.find(',', b + 1);
  if (MarkerPlace(line.substr(b + 1, c == std::string_view::npos ? c : c - b - 1)) != x) return false;
  if (c == std::string_view::npos) return y == 0;
  const size_t d = line.find(',', c + 1);
  return MarkerPlace(line.substr(c + 1, d == std::string_view::npos ? d : d - c - 1)) == y;
}

// The message of a marker file that could not be written, with its error.
void SayNotWritten(const std::string& message, int err) {
  platform::MsgBox(platform::CrLines({message, "File error: " + std::to_string(err) + " - " + pf::ErrorText(err)}));
}

std::string SixFields(const std::vector<std::string>& f) {
  return f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "," + f[5];
}

}  // namespace

bool RewriteMarkerFile(const std::string& blockId, const std::string& missingMessage,
                       const std::string& failedMessage, const std::function<bool(std::string& line)>& edit,
                       bool keepBlankLines) {
  std::vector<std::string> lines;
  if (ReadMarkerFile(blockId, lines) != 0) {
    if (!missingMessage.empty()) platform::MsgBox(missingMessage);
    return false;
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::string& line : lines) {
    if (Blank(line)) {
      if (keepBlankLines) out.push_back(std::move(line));
      continue;
    }
    if (edit(line)) out.push_back(std::move(line));
  }
  if (const int err = WriteMarkerFile(blockId, out)) {
    SayNotWritten(failedMessage, err);
    return false;
  }
  return true;
}

bool RewriteMarkerAt(const std::string& blockId, int32_t x, int32_t y, const std::string& missingMessage,
                     const std::string& failedMessage,
                     const std::function<bool(std::vector<std::string>& fields)>& change) {
  bool done = false;
  return RewriteMarkerFile(blockId, missingMessage, failedMessage, [&](std::string& line) {
    if (done || !LineAt(line, x, y)) return true;
    std::vector<std::string> f = SplitMarkerLine(line);
    done = true;
    if (!change(f)) return false;
    // The place the line is at after the change (the one it was matched at
    // unless the change moved it) survives the cleaning of its fields: a
    // control byte inside a place field would otherwise join the digits
    // around it into another number.
    const int32_t px = MarkerPlace(f[2]), py = MarkerPlace(f[3]);
    for (std::string& field : f) field = MarkerFieldText(field);
    if (MarkerPlace(f[2]) != px) f[2] = std::to_string(px);
    if (MarkerPlace(f[3]) != py) f[3] = std::to_string(py);
    line = SixFields(f);
    return true;
  });
}

namespace {

constexpr char kMissing[] = "Missing Marker index file - ";
constexpr char kNotWritten[] = "Marker index file not written - ";

}  // namespace

bool AddMarkerRcd(const std::string& mrktyp, int32_t x, int32_t y, const std::string& flag, int32_t hitQuadrant) {
  const StructureModelState& m = StructureModel();
  const auto valid = [&](int32_t row) { return row > 0 && size_t(row) < m.StrucRcds.size() && size_t(row) < m.StrucIds.size(); };
  const std::string missing = std::string(kMissing) + "add not done";
  if (!valid(m.CurBlk)) {
    platform::MsgBox(missing);
    return false;
  }
  std::string refpic = flag;
  if (flag == "SNAP") {
    refpic.clear();
    if (valid(m.CurLot)) {
      const StrucRcd& lot = m.StrucRcds[size_t(m.CurLot)];
      const bool right = hitQuadrant == 2 || hitQuadrant == 4, lower = hitQuadrant == 3 || hitQuadrant == 4;
      x = RoundHalfEven32(double(lot.Xcoord) + (right ? double(lot.XSize) : 0));
      y = RoundHalfEven32(double(lot.Ycoord) + (lower ? double(lot.YSize) : 0));
    }
  }
  const std::string& blockId = m.StrucIds[size_t(m.CurBlk)];
  std::vector<std::string> lines;
  const int read = ReadMarkerFile(blockId, lines);
  if (read != 0 && read != pf::kFileNotFound) {
    platform::MsgBox(missing);
    return false;
  }
  // Appended as a line of its own, whether the last line ended or not.
  lines.push_back(MarkerFieldText(mrktyp) + ",," + std::to_string(x) + "," + std::to_string(y) + "," +
                  MarkerFieldText(refpic));
  if (const int err = WriteMarkerFile(blockId, lines)) {
    SayNotWritten(std::string(kNotWritten) + "add not done", err);
    return false;
  }
  return true;
}

bool MoveMarker(const std::string& blkid, int32_t newxcd, int32_t newycd, int32_t oldxcd, int32_t oldycd) {
  return RewriteMarkerAt(blkid, oldxcd, oldycd, std::string(kMissing) + "move not done",
                         std::string(kNotWritten) + "move not done", [&](std::vector<std::string>& f) {
                           f[2] = std::to_string(newxcd);
                           f[3] = std::to_string(newycd);
                           return true;
                         });
}

bool ClrMarkerRef(const std::string& blkid) {
  return RewriteMarkerFile(blkid, std::string(kMissing) + "Clear not done", std::string(kNotWritten) + "Clear not done",
                           [](std::string& line) {
                             std::vector<std::string> f = SplitMarkerLine(line);
                             if (f[4] == "RETAKE") return true;
                             f[4].clear();
                             line = SixFields(f);
                             return true;
                           });
}

bool DeleteMarker(const std::string& blkid, int32_t oldxcd, int32_t oldycd) {
  return RewriteMarkerAt(blkid, oldxcd, oldycd, std::string(kMissing) + "move nat done",
                         std::string(kNotWritten) + "delete not done", [](std::vector<std::string>&) { return false; });
}

bool UpdateMarkerPicname(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& picname,
                         const std::string& refpic) {
  return RewriteMarkerAt(blkid, oldxcd, oldycd, std::string(kMissing) + "move not done",
                         std::string(kNotWritten) + "update not done", [&](std::vector<std::string>& f) {
                           f[1] = picname;
                           if (refpic != "KEEPOLD") f[4] = refpic;
                           return true;
                         });
}

bool UpdateMarkerPic(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& picname) {
  return RewriteMarkerAt(blkid, oldxcd, oldycd, std::string(kMissing) + "update not done",
                         std::string(kNotWritten) + "update not done", [&](std::vector<std::string>& f) {
                           f[1] = picname;
                           return true;
                         });
}

bool UpdateMarkerType(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& mrktyp) {
  return RewriteMarkerAt(blkid, oldxcd, oldycd, std::string(kMissing) + "move not done",
                         std::string(kNotWritten) + "update not done", [&](std::vector<std::string>& f) {
                           f[0] = mrktyp;
                           return true;
                         });
}

bool FindMarkerRcd(const std::string& blkid, int32_t oldxcd, int32_t oldycd) {
  if (!pf::IsSafeName("mrk-" + blkid + ".TXT")) return false;
  // Looked through as read, line by line (CR, LF or CR LF).
  std::string bytes;
  if (pf::ReadAll(pf::Resolve(MarkerIndexFile(blkid)), bytes) != 0) return false;
  const std::string_view all(bytes);
  for (size_t at = 0; at < all.size();) {
    size_t end = at;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n') ++end;
    const std::string_view line = all.substr(at, end - at);
    if (line.find_first_not_of(' ') != std::string_view::npos && LineAt(line, oldxcd, oldycd)) return true;
    at = end + (end + 1 < all.size() && all[end] == '\r' && all[end + 1] == '\n' ? 2 : 1);
  }
  return false;
}

// --- Picture names -----------------------------------------------------------

bool PictureIdOk(const std::string& id) {
  return pf::IsSafeId(id) && id.find_first_of(":<>|,\"'") == std::string::npos;
}

std::string BadPictureIdMessage(const std::string& what) {
  return what + " id may not hold / \\ * ? [ ] ( ) : < > | , or quotes, nor end in \".\"";
}

bool PictureNameOk(const std::string& name) {
  if (!pf::IsSafeName(name) || name.find_first_of("*?[]:\"<>|,") != std::string::npos) return false;
  const size_t open = name.find('(');
  if (open == std::string::npos) return name.find(')') == std::string::npos;
  // Only the set index, right before the extension: "OBT5(2).jpg", and
  // only after a key whose own picture name is a safe name too (".(1)."
  // would stand for "..").
  const size_t dot = name.rfind('.');
  return open > 0 && open + 3 == dot && std::isdigit(static_cast<unsigned char>(name[open + 1])) &&
         name.find(')') == open + 2 && name.find_first_of("()", open + 3) == std::string::npos &&
         pf::IsSafeName(StripPicIndex(name));
}

std::string StripPicIndex(const std::string& name) {
  const size_t open = name.find('(');
  if (open == std::string::npos) return name;
  size_t end = open + 1;
  while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
  if (end == open + 1 || end >= name.size() || name[end] != ')') return name;
  return name.substr(0, open) + name.substr(end + 1);
}

namespace {

// The message for an id that no picture name may hold.
void SayBadId(const std::string& key) {
  const bool burial = key.compare(0, 3, "OBT") == 0;
  platform::MsgBox(BadPictureIdMessage(burial ? "Burial" : "Lot"));
}

}  // namespace

std::string NextMarkerPicName(const std::string& base) {
  if (!PictureIdOk(base)) {
    SayBadId(base);
    return std::string();
  }
  const std::string& dir = Options().PicDir;
  for (int n = 1; n <= 9; ++n) {
    const std::string name = base + "-" + std::to_string(n) + ".jpg";
    if (!pf::IsFile(pf::JoinPath(dir, name))) return name;
  }
  platform::MsgBox("There is more than 9 pictures for this marker.\r\nPicture will not be added");
  return std::string();
}

bool IsPictureFile(const std::string& path) {
  return pf::IsFile(path) && platform::pictures::ReadPictureSize(pf::Resolve(path)).isValid();
}

std::string InvalidPictureMessage(const std::string& path) {
  return "Invalid picture selected.\r\n" + path;
}

int DeletePicture(const std::string& name) {
  if (!PictureNameOk(name)) return 52;
  return pf::DeleteFile(pf::JoinPath(Options().PicDir, name));
}

namespace {

// The numbered members of a set (indexes into names, in folder order) after
// the single one: at most 9 in all, a 10th said.
int AddNumbered(const std::string& key, const std::vector<std::string>& names, const std::vector<int32_t>& numbered,
                std::vector<std::string>& collection, bool* tooMany = nullptr) {
  for (int32_t i : numbered) {
    if (collection.size() >= 9) {
      // A caller that collects many sets in one run (a web build) reports
      // once per key itself instead of a box per call.
      if (tooMany) *tooMany = true;
      else platform::MsgBox("Picture collection count > 9 for " + key);
      break;
    }
    collection.push_back(names[size_t(i)]);
  }
  return int(collection.size());
}

}  // namespace

namespace {

PicDirListing ListPicDirNow(const std::string& dir) {
  PicDirListing out;
  out.error = pf::ListDir(dir, out.names);
  out.byKey.reserve(out.names.size());
  for (size_t i = 0; i < out.names.size(); ++i)
    out.byKey.emplace_back(platform::UpperCase(out.names[i]), static_cast<int32_t>(i));
  std::sort(out.byKey.begin(), out.byKey.end());
  return out;
}

// The picture folder's listing kept between CollectPicSet calls:
// every showing of the record form asks for two sets and every lot load for
// more, and the folder may hold thousands of pictures. The listing is taken
// again whenever the folder's state (FileState: device, inode, size,
// modification and change time) differs from the one it was taken at:
// adding, removing or renaming a picture moves both times, and a tool that
// sets the modification time back still moves the change time. It is kept only when a change made after the
// listing began cannot carry the times it was taken at (KeepableTimes).
struct KeptPicDir {
  std::string resolved;  // the folder as Resolve spelled it
  FileState folder;
  std::shared_ptr<const PicDirListing> listing;
};
KeptPicDir& KeptPicDirListing() {
  static KeptPicDir kept;
  return kept;
}
const StateResetRegistration kResetKeptPicDir([] { KeptPicDirListing() = KeptPicDir{}; });

std::shared_ptr<const PicDirListing> PicDirNames(const std::string& dir) {
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  const std::string resolved = dir.empty() ? dir : pf::Resolve(dir);
  struct stat st {};
  const bool folder =
      !resolved.empty() && ::stat(pf::SystemPath(resolved).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  KeptPicDir& kept = KeptPicDirListing();
  if (folder && kept.listing && kept.resolved == resolved && kept.folder == FileState::Of(st))
    return kept.listing;
  auto listing = std::make_shared<const PicDirListing>(ListPicDirNow(dir));
  if (folder && !listing->error && KeepableTimes(st, began))
    kept = KeptPicDir{resolved, FileState::Of(st), listing};
  else
    kept = KeptPicDir{};
  return listing;
}

}  // namespace

std::vector<std::pair<std::string, int32_t>>::const_iterator PicDirListing::From(std::string_view upper) const {
  return std::lower_bound(byKey.begin(), byKey.end(), upper,
                          [](const std::pair<std::string, int32_t>& entry, std::string_view k) {
                            return std::string_view(entry.first) < k;
                          });
}

bool PicDirListing::HasPrefix(std::string_view upperPrefix) const {
  const auto it = From(upperPrefix);
  return it != byKey.end() && std::string_view(it->first).substr(0, upperPrefix.size()) == upperPrefix;
}

PicDirListing ListPicDir(const std::string& dir) { return ListPicDirNow(dir); }
std::shared_ptr<const PicDirListing> SharedPicDirListing(const std::string& dir) { return PicDirNames(dir); }

int CollectPicSet(const std::string& key, std::vector<std::string>& collection) {
  if (key.empty()) {
    collection.clear();
    return 0;
  }
  const std::string single = key + ".jpg";
  const std::string upperSingle = pf::IsSafeName(single) ? platform::UpperCase(single) : std::string();
  const std::string prefix = platform::UpperCase(key + "(");
  // The set's names in folder order, found in the kept listing by their
  // upper-case forms (the single name and the prefix are matched as text).
  const std::shared_ptr<const PicDirListing> listing = PicDirNames(Options().PicDir);
  std::vector<int32_t> members;
  if (!upperSingle.empty())
    for (auto it = listing->From(upperSingle); it != listing->byKey.end() && it->first == upperSingle; ++it)
      members.push_back(it->second);
  for (auto it = listing->From(prefix); it != listing->byKey.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (it->first != upperSingle) members.push_back(it->second);
  std::sort(members.begin(), members.end());
  std::vector<std::string> names;
  names.reserve(members.size());
  for (int32_t i : members) names.push_back(listing->names[size_t(i)]);
  collection.clear();
  const std::string* found = nullptr;
  std::vector<int32_t> numbered;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string upper = platform::UpperCase(names[i]);
    if (!upperSingle.empty() && upper == upperSingle && (!found || *found != single)) found = &names[i];
    if (upper.compare(0, prefix.size(), prefix) == 0) numbered.push_back(static_cast<int32_t>(i));
  }
  if (found) collection.push_back(*found);
  return AddNumbered(key, names, numbered, collection);
}

int CollectPicSet(const std::string& key, std::vector<std::string>& collection, const PicDirListing& listing) {
  return CollectPicSetQuiet(key, collection, listing, nullptr);
}

int CollectPicSetQuiet(const std::string& key, std::vector<std::string>& collection, const PicDirListing& listing,
                       bool* tooMany) {
  if (tooMany) *tooMany = false;
  collection.clear();
  if (key.empty()) return 0;
  // The key upper-cased once: the single name and the numbered ones'
  // prefix are the key with an ending.
  std::string upper = key;
  platform::UpperCaseInPlace(upper);
  const size_t keyLength = upper.size();
  // Both the single file and the numbered ones begin with the key: a key no
  // name of the folder begins with has no set, and most ids have none (a
  // web build asks for every lot and every burial).
  if (!listing.HasPrefix(upper)) return 0;
  // The key comes from a typed id: it is matched as text, never as a pattern.
  const std::string single = key + ".jpg";
  if (pf::IsSafeName(single)) {
    // The name as the folder spells it, the exact spelling first.
    upper += ".JPG";
    const std::string* found = nullptr;
    for (auto it = listing.From(upper); it != listing.byKey.end() && it->first == upper; ++it) {
      const std::string& name = listing.names[size_t(it->second)];
      if (!found || name == single) found = &name;
      if (name == single) break;
    }
    if (found) collection.push_back(*found);
    upper.resize(keyLength);
  }
  // The numbered ones in folder order.
  upper += '(';
  std::vector<int32_t> numbered;
  for (auto it = listing.From(upper); it != listing.byKey.end() && it->first.compare(0, upper.size(), upper) == 0; ++it)
    numbered.push_back(it->second);
  std::sort(numbered.begin(), numbered.end());
  return AddNumbered(key, listing.names, numbered, collection, tooMany);
}

std::string NextBurialPicName(const std::string& key) {
  if (!PictureIdOk(key)) {
    SayBadId(key);
    return std::string();
  }
  const std::string& dir = Options().PicDir;
  for (int i = 0; i <= 8; ++i) {
    const std::string name = key + (i == 0 ? std::string() : "(" + std::to_string(i) + ")") + ".jpg";
    if (!pf::IsFile(pf::JoinPath(dir, name))) return name;
  }
  platform::MsgBox("There are more than 9 pictures for for this burial id.\r\nPicture will not be added");
  return std::string();
}

bool SetFileWriteTime(const std::string& path, const std::string& when) {
  if (!pf::IsFile(path)) return false;
  int mo = 0, d = 0, y = 0, h = 0, mi = 0, se = 0;
  char end = 0;
  if (std::sscanf(when.c_str(), "%d/%d/%d %d:%d:%d%c", &mo, &d, &y, &h, &mi, &se, &end) != 6)
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1900 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      se < 0 || se > 59)
    return false;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = se;
  t.tm_isdst = -1;
  const std::time_t at = std::mktime(&t);
  // mktime rolls a day past the month's end over; such a text is no date.
  if (at == static_cast<std::time_t>(-1) || t.tm_mday != d || t.tm_mon != mo - 1) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = at;
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, pf::SystemPath(pf::Resolve(path)).c_str(), times, 0) == 0;
}

int CopyFileStamped(const std::string& source, const std::string& target) {
  const int err = pf::CopyFile(source, target);
  if (err != 0) return err;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%m/%d/%Y %H:%M:%S", &local);
  SetFileWriteTime(target, when);
  return 0;
}

void ShowBigPic(const std::string& name) {
  const std::string path = pf::JoinPath(Options().PicDir, name);
  if (name.empty() || !pf::IsSafeName(name) || !pf::IsFile(path)) {
    platform::MsgBox("     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!");
    return;
  }
  RecordEdits().BigPicFile = path;
  Windows().ShowBigPicture();
}

void ShowBigPicFile(const std::string& path) {
  if (path.empty() || !pf::IsFile(path)) {
    platform::MsgBox("     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!");
    return;
  }
  RecordEdits().BigPicFile = path;
  Windows().ShowBigPicture();
}

}  // namespace core
