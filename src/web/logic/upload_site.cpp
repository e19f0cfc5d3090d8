#include "web/logic/upload_site.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "platform/files.h"
#include "platform/recordfile.h"

namespace web {
namespace files = platform::files;
using platform::ftp::Failure;

namespace {
const std::string kCrLf = "\r\n";
// The site folder's own folders, in the order they are sent.
const char* const kSiteFolders[] = {"lots", "dsppics", "pics", "misc"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Megabytes(std::int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(bytes) / 1e6);
  return buf;
}

// The plain files of a folder that are staged for sending: dot files (the
// build's marker, asides) are not part of the site.
// A folder that is not there has none; one that cannot be read is an
// error (error set), never a folder with nothing left to send.
std::vector<std::string> StagedNames(const std::string& folder, int& error) {
  std::vector<std::string> names;
  if ((error = files::ListDirIfThere(folder, names))) return {};
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.empty() || n[0] == '.'; }),
              names.end());
  return names;
}
// The site file a ".NAME.part" (a send cut short) stands for: NAME; ""
// when name is no such part.
std::string PartOf(const std::string& name) {
  if (name.size() > 6 && name[0] == '.' && EndsWith(name, ".part")) return name.substr(1, name.size() - 6);
  return std::string();
}

// The staged plain files of the site folder and its four folders, by their
// path under the site folder ("lots/lot-7.htm"), with their sizes. 0, or
// the error of a folder that could not be listed; a link anywhere in the
// tree is an error too (link names it): the upload sends and deletes only
// what the build staged in folders it made, never what a link reaches.
// links (when given): a link is no error but listed there, neither counted
// nor looked into: what the end of an upload says of a link that appeared
// in the stage while it ran.
int StagedTree(const std::string& siteFolder, BuiltFiles& staged, std::string* link = nullptr,
               std::vector<std::string>* links = nullptr) {
  staged.clear();
  std::vector<std::string> kinds{""};
  for (const char* f : kSiteFolders) kinds.push_back(f);
  auto linkAt = [link](const std::string& path) {
    if (!files::IsLinkAt(path)) return false;
    if (link) *link = path;
    return true;
  };
  for (const auto& kind : kinds) {
    const std::string folder = kind.empty() ? siteFolder : files::JoinPath(siteFolder, kind);
    if (links && linkAt(folder)) {
      links->push_back(folder);
      continue;
    }
    std::vector<std::string> entries;
    int error = linkAt(folder) ? files::kPathFileAccess : files::ListDirIfThere(folder, entries, "*", true);
    // The marker and the build's list are written and read by the upload too.
    if (kind.empty()) entries.insert(entries.end(), {kSiteMarkerName, kBuiltFilesName});
    std::set<std::string> linked;
    for (size_t i = 0; i < entries.size() && !error; ++i)
      if (linkAt(files::JoinPath(folder, entries[i]))) {
        if (!links) error = files::kPathFileAccess;
        else {
          links->push_back(files::JoinPath(folder, entries[i]));
          linked.insert(entries[i]);
        }
      }
    std::vector<std::string> names;
    if (!error) names = StagedNames(folder, error);
    if (error) {
      staged.clear();
      return error;
    }
    for (const auto& name : names) {
      if (linked.count(name)) continue;
      auto st = files::StampOf(files::JoinPath(folder, name));
      staged[kind.empty() ? name : kind + "/" + name] = st ? st->size : 0;
    }
  }
  return 0;
}

}  // namespace


bool IsSiteFileName(const std::string& kind, const std::string& name) {
  // Only a name the build could have written: a server that takes a
  // backslash or ":" as a separator would read "x\..\y.htm" as a file
  // outside the folder, and a control byte cannot go into a command.
  if (!files::IsSafeName(name) || name.find(':') != std::string::npos) return false;
  if (name[0] == '.') {
    // ".NAME.part", left by a send cut short, of a site file's NAME.
    const std::string part = PartOf(name);
    return !part.empty() && part[0] != '.' && IsSiteFileName(kind, part);
  }
  std::string n = Lower(name);
  if (kind.empty()) return EndsWith(n, ".htm") || EndsWith(n, ".jpg");
  if (kind == "lots") return n.rfind("lot-", 0) == 0 && EndsWith(n, ".htm");
  if (kind == "dsppics") return EndsWith(n, ".htm");
  if (kind == "pics") return EndsWith(n, ".jpg");
  if (kind == "misc") return EndsWith(n, ".htm") || EndsWith(n, ".jpg") || EndsWith(n, ".png");
  return false;
}

bool CleanUpMayDelete(const SiteMarker& marker, const std::string& kind, const std::string& name) {
  if (BuiltEveryLot(marker)) return true;
  // A build of a lot range wrote the pages of those lots only: the pages of
  // the others stay published, and so do the pictures, which no name ties
  // to a lot for sure.
  if (kind == "pics" || kind == "dsppics") return false;
  if (kind != "lots") return true;
  std::string page = PartOf(name);
  if (page.empty()) page = name;
  if (page.size() < 8) return false;
  BuildSettings range;
  range.firstLot = marker.firstLot;
  range.lastLot = marker.lastLot;
  return !range.firstLot.empty() && IsLotInRange(range, page.substr(4, page.size() - 8));
}

std::string CheckUploadFields(const UploadSettings& s, int& field) {
  auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
  if (blank(s.webHome)) {
    field = 0;
    return "Host name is empty - fix and try again.";
  }
  if (blank(s.user)) {
    field = 1;
    return "user id  is empty - fix and try again.";
  }
  if (s.password.empty()) {
    field = 2;
    return "Password is empty - fix and try again.";
  }
  // A line break pasted into a box would end its command and send the rest
  // to the server as a command of its own: nothing is sent.
  if (const int unsafe = platform::ftp::UnsafeLoginField(s.webHome, s.user, s.password); unsafe >= 0) {
    const char* const names[] = {"Host", "User Id", "Password"};
    field = unsafe;
    return std::string("The ") + names[unsafe] +
           " box holds a control character (a line break or a tab) - fix and try again.";
  }
  field = -1;
  return "";
}

std::int64_t StagedFileCount(const std::string& siteFolder, std::int64_t* bytes) {
  BuiltFiles staged;
  if (bytes) *bytes = 0;
  if (StagedTree(siteFolder, staged)) return -1;
  if (bytes)
    for (const auto& [name, size] : staged) *bytes += size;
  return std::int64_t(staged.size());
}

std::string UploadDestination(const UploadSettings& s) {
  const std::optional<platform::ftp::HostAddress> address = platform::ftp::ParseHostAddress(s.webHome);
  if (!address) return "";
  std::string host = Lower(address->host);
  const size_t bracket = host.rfind(']'), colon = host.rfind(':');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) host += ":21";
  std::string place = s.user + "@" + host;
  // The folders the upload enters, as it enters them.
  for (size_t i = 0; i < address->folders.size() && i < 5 && !address->folders[i].empty(); ++i)
    place += "/" + address->folders[i];
  return place + "/" + s.siteName;
}

std::string ResendElsewhereText(const std::string& sentTo, const std::string& destination, std::int64_t gone) {
  const std::string files = std::to_string(gone) + (gone == 1 ? " file" : " files");
  const std::string where = sentTo.empty() ? files + (gone == 1 ? " of this build is" : " of this build are") +
                                                 " no longer staged, and no upload recorded where they went"
                            : gone < 0     ? "Files of this build were sent to " + sentTo
                                           : "The " + files + " of this build sent so far went to " + sentTo;
  return where + "; this upload goes to " + destination + "." + kCrLf +
         "Only the rest is still staged: build the site again to send all of it there. Nothing was sent.";
}

std::string StagedLinkText(const std::string& siteFolder) {
  BuiltFiles staged;
  std::string link;
  if (StagedTree(siteFolder, staged, &link) == 0 || link.empty()) return "";
  return "The staged web site holds a link: " + link + "\r\n" +
         "The upload sends only files the build staged in its own folders: remove the link and build again. "
         "Nothing was sent.";
}

namespace {

// Names as a server that ignores case compares them: every letter of code
// page 1252 that has a lower-case pair folds to it (the site's names are
// written in that code page): A-Z, the accented capitals from 0xC0 to 0xDE
// but the multiplication sign, and the four the page keeps elsewhere:
// Š (0x8A), Œ (0x8C), Ž (0x8E) and Ÿ (0x9F), whose small letters are 0x9A,
// 0x9C, 0x9E and 0xFF.
unsigned char FoldByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return out;
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The kind of folder of a path under the site folder and its name:
// "lots/lot-7.htm" is ("lots", "lot-7.htm").
std::pair<std::string, std::string> KindAndName(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// A new token: 128 bits from the system's random source, in hex.
std::string NewToken() {
  std::random_device random;
  std::string hex;
  char buf[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(random()));
    hex += buf;
  }
  return hex;
}

// The tokens kept beside the site folder (a record of kind "upload-tokens"):
// one line "token<TAB>destination" per place an upload of this site
// recorded what it put there. The destination names the login and the
// folder: it stays here, never on the server.
constexpr const char* kTokensKind = "upload-tokens";
constexpr std::size_t kTokensMaxBytes = std::size_t(1) << 20;
std::string TokensPath(const std::string& siteFolder) {
  return files::JoinPath(files::ParentDir(siteFolder), kUploadTokensName);
}

// The token kept for destination ("" when none is); 0 or the error of a
// file that is there and cannot be read, with why in words. all: every
// other place's line, to write back.
int KeptToken(const std::string& siteFolder, const std::string& destination, std::string& token, std::string& why,
              std::vector<std::pair<std::string, std::string>>* all = nullptr) {
  token.clear();
  namespace records = platform::records;
  const std::string path = TokensPath(siteFolder);
  records::Record record;
  int error = 0;
  const records::RecordProblem problem = records::Read(path, kTokensKind, 1, kTokensMaxBytes, record, &error);
  std::vector<std::pair<std::string, std::string>> kept;
  if (problem == records::RecordProblem::Missing) return 0;
  if (problem == records::RecordProblem::None) {
    for (const std::string& line : record.lines) {
      const size_t tab = line.find('\t');
      std::string place;
      if (tab == std::string::npos || !records::Decode(std::string_view(line).substr(tab + 1), place)) {
        why = "a line of it is not a token and a place";
        return files::kPathFileAccess;
      }
      kept.push_back({line.substr(0, tab), place});
    }
  } else if (problem == records::RecordProblem::NotRecord) {
    // The shape an earlier version wrote: "token destination" lines.
    std::vector<std::string> lines;
    if (const int err = files::ReadLines(path, lines)) {
      why = files::ErrorText(err);
      return err;
    }
    for (const std::string& line : lines)
      if (const size_t space = line.find(' '); space != std::string::npos)
        kept.push_back({line.substr(0, space), line.substr(space + 1)});
  } else {
    why = problem == records::RecordProblem::Unreadable ? files::ErrorText(error) : records::ProblemText(problem);
    return error ? error : files::kPathFileAccess;
  }
  for (auto& [t, place] : kept) {
    if (place == destination) token = t;
    else if (all) all->push_back({t, place});
  }
  return 0;
}

// Keeps token for destination in place of any other, flushed before the
// record that repeats it goes to the server.
int KeepToken(const std::string& siteFolder, const std::string& destination, const std::string& token,
              std::string& why) {
  std::string old;
  std::vector<std::pair<std::string, std::string>> others;
  if (const int err = KeptToken(siteFolder, destination, old, why, &others)) return err;
  platform::records::Record record;
  record.kind = kTokensKind;
  for (const auto& [t, place] : others) record.lines.push_back(t + "\t" + platform::records::Encode(place));
  record.lines.push_back(token + "\t" + platform::records::Encode(destination));
  const int err = platform::records::Write(TokensPath(siteFolder), record);
  if (err) why = files::ErrorText(err);
  return err;
}

constexpr const char* kRecordKind = "site-upload";
// The first line of the record an earlier version kept on the server.
constexpr const char* kEarlierRecordHead = "PlotWard site upload record 1";

}  // namespace

std::string DestinationCheck(const std::string& token, const std::string& destination) {
  const QByteArray mac = QMessageAuthenticationCode::hash(QByteArray::fromStdString(destination),
                                                          QByteArray::fromStdString(token), QCryptographicHash::Sha256);
  return mac.toHex().toStdString();
}

std::string BytesHash(const std::string& bytes) { return files::WholeBytesHash(bytes); }

namespace {
// Version 2 keeps each file's bytes by their whole-content hash
// (platform::files::WholeFileHash's, 32 hex digits): "sent<TAB>size<TAB>
// hash<TAB>path" for bytes an upload put there, "sending<TAB>..." for
// bytes an upload was about to send, and, for what an earlier version
// recorded and is still there as it was, its "file<TAB>size<TAB>time<TAB>
// path" (size and time "-" where the server showed none). An encoded value
// holds no TAB, so a path with blanks, ':' or any byte the build may write
// fits. A path may have more than one line: any of its contents is this
// site's.
constexpr int kRecordVersion = 2;

platform::records::Record PublishedRecordOf(const PublishedRecord& record) {
  namespace records = platform::records;
  records::Record r;
  r.kind = kRecordKind;
  r.version = kRecordVersion;
  r.lines.push_back("check\t" + record.check);
  for (const auto& [path, contents] : record.files)
    for (const RecordedFile& file : contents) {
      const std::string size = file.size < 0 ? std::string("-") : std::to_string(file.size);
      if (file.hash.empty())
        r.lines.push_back("file\t" + size + "\t" + (file.time.empty() ? std::string("-") : records::Encode(file.time)) +
                          "\t" + records::Encode(path));
      else
        r.lines.push_back(std::string(file.sending ? "sending" : "sent") + "\t" + size + "\t" + file.hash + "\t" +
                          records::Encode(path));
    }
  return r;
}

bool IsHexText(const std::string& text, size_t size) {
  return text.size() == size && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Adds a content to a path's, once.
void AddContent(std::vector<RecordedFile>& contents, const RecordedFile& file) {
  for (const RecordedFile& kept : contents)
    if (kept.size == file.size && kept.hash == file.hash && kept.time == file.time) return;
  contents.push_back(file);
}
}  // namespace

std::string PublishedRecordBytes(const PublishedRecord& record) {
  std::string bytes;
  // Every value is encoded: no line holds a line break.
  (void)platform::records::Format(PublishedRecordOf(record), bytes);
  return bytes;
}

std::optional<PublishedRecord> ParsePublishedRecord(const std::string& bytes, std::string* why) {
  namespace records = platform::records;
  auto refuse = [why](const std::string& text) -> std::optional<PublishedRecord> {
    if (why) *why = text;
    return std::nullopt;
  };
  if (bytes.rfind(kEarlierRecordHead, 0) == 0)
    return refuse("it is of the shape an earlier version wrote, which named the login and the folder for every "
                  "visitor to read; this upload puts one of its own in its place");
  records::Record r;
  if (const records::RecordProblem problem = records::Parse(bytes, kRecordKind, kRecordVersion, r);
      problem != records::RecordProblem::None)
    return refuse("it is " + records::ProblemText(problem));
  PublishedRecord record;
  for (size_t i = 0; i < r.lines.size(); ++i) {
    const std::string& line = r.lines[i];
    std::vector<std::string> fields;
    for (size_t at = 0; fields.size() < 5;) {
      const size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (i == 0) {
      if (fields.size() != 2 || fields[0] != "check" || !IsHexText(fields[1], 64))
        return refuse("its first line is no check of its place");
      record.check = fields[1];
      continue;
    }
    const std::string lineNo = std::to_string(i + 2);
    RecordedFile file;
    std::string path;
    const bool earlier = fields.size() == 4 && fields[0] == "file";
    const bool hashed = fields.size() == 4 && (fields[0] == "sent" || fields[0] == "sending");
    if ((!earlier && !hashed) || !records::Decode(fields[3], path) ||
        (earlier && fields[2] != "-" && !records::Decode(fields[2], file.time)) || (hashed && !IsHexText(fields[2], 32)))
      return refuse("line " + lineNo + " of it is not a file of the site");
    if (hashed) {
      file.hash = fields[2];
      file.sending = fields[0] == "sending";
    }
    // Bytes recorded by their hash always have a count.
    if (fields[1] != "-" || hashed) {
      if (fields[1].empty() || fields[1].size() > 18 || fields[1].find_first_not_of("0123456789") != std::string::npos)
        return refuse("line " + lineNo + " of it holds no size");
      file.size = std::stoll(fields[1]);
    }
    // Only a plain name in a folder of the site: a record is never a way
    // to name a file elsewhere. A name the clean-up would not delete (one
    // with ':', which a server may read as a separator) is held all the
    // same: it is a file of the site, kept.
    const auto [kind, name] = KindAndName(path);
    const bool siteFolder =
        kind.empty() || std::find(std::begin(kSiteFolders), std::end(kSiteFolders), kind) != std::end(kSiteFolders);
    if (!siteFolder || !files::IsSafeName(name) || name[0] == '.')
      return refuse("it names a file outside the site's folders (" + records::Encode(path) + ")");
    AddContent(record.files[path], file);
  }
  if (record.check.empty()) return refuse("its first line is no check of its place");
  return record;
}

SiteUpload::SiteUpload(UploadState& state, UploadSettings settings)
    : state_(state), settings_(std::move(settings)) {}

SiteUpload::~SiteUpload() = default;

void SiteUpload::Abort(bool byUser, bool closeRequested) {
  state_.UploadAbort = true;
  if (byUser) state_.UploadUserAbort = true;
  if (closeRequested) state_.UploadCloseRequested = true;
  if (session_) session_->Cancel();
}

std::string SiteUpload::ProgressText() const {
  std::string t = "----UPLOAD PROGRESS ----" + kCrLf;
  t += std::to_string(state_.UploadFilesSent) + " of " + std::to_string(siteFiles_) + "     Files Sent" + kCrLf;
  t += Megabytes(state_.UploadBytesSent) + " of " + Megabytes(siteBytes_) + " MB" + "     Sent" + kCrLf;
  t += std::to_string(state_.UploadErrorCount) + "    Non FatalErrors";
  return t;
}

void SiteUpload::ShowProgress() {
  if (onProgress) onProgress(ProgressText());
}

void SiteUpload::ShowLog() {
  if (onLog) onLog(log_.Screen());
}

void SiteUpload::CountStaged() {
  BuiltFiles staged;
  (void)StagedTree(settings_.siteFolder, staged);
  std::int64_t bytes = 0;
  for (const auto& [name, size] : staged) bytes += size;
  if (built_) {
    // The build's own list tells what the site is, whatever windows or
    // runs of the program lie between: what of it is no longer staged went.
    std::int64_t sent = 0, sentBytes = 0, extra = 0, extraBytes = 0;
    for (const auto& [name, size] : *built_)
      if (!staged.count(name)) {
        ++sent;
        sentBytes += size;
      }
    for (const auto& [name, size] : staged)
      if (!built_->count(name)) {
        ++extra;
        extraBytes += size;
      }
    state_.UploadFilesSent = sent;
    state_.UploadBytesSent = sentBytes;
    siteFiles_ = std::int64_t(built_->size()) + extra;
    std::int64_t all = 0;
    for (const auto& [name, size] : *built_) all += size;
    siteBytes_ = all + extraBytes;
    return;
  }
  // What was sent since the build and what is still staged make the site.
  siteFiles_ = state_.UploadFilesSent + std::int64_t(staged.size());
  siteBytes_ = state_.UploadBytesSent + bytes;
}

UploadOutcome SiteUpload::Run() {
  UploadOutcome out;
  if (!CheckBeforeStart(out)) return out;
  out.started = true;
  state_.UploadAbort = false;
  state_.UploadUserAbort = false;
  state_.UploadRunning = true;
  state_.UploadErrorCount = 0;
  state_.LoginFailed = false;
  state_.StorageFull = false;
  state_.ServerLost = false;
  state_.FirstFailure.clear();
  failedSends_ = 0;
  refusedSends_ = 0;
  otherSendFailure_ = false;
  CountStaged();
  ShowProgress();
  OpenSession(platform::ftp::ParseHostAddress(settings_.webHome)->host);
  RunUpload();
  commands_->Run({FtpOp::Quit, "", ""});
  EndOutcome(out);
  state_.UploadRunning = false;
  state_.UploadAbort = false;
  state_.UploadUserAbort = false;
  session_.reset();
  return out;
}

bool SiteUpload::CheckBeforeStart(UploadOutcome& out) {
  int field = -1;
  std::string check = CheckUploadFields(settings_, field);
  if (!check.empty()) {
    out.message = check;
    out.field = field;
    return false;
  }
  if (!platform::ftp::ParseHostAddress(settings_.webHome)) {
    out.message = "Host name is not valid - fix and try again.";
    return false;
  }
  marker_ = ReadSiteMarker(settings_.siteFolder);
  if (!marker_ || !(marker_->state == "complete")) {
    // A build that stopped part way left a tree that is not the site.
    out.message = "The staged web site is not a finished build - build it again before uploading.";
    return false;
  }
  if (std::string link = StagedLinkText(settings_.siteFolder); !link.empty()) {
    out.message = link;
    return false;
  }
  built_ = ReadBuiltFiles(settings_.siteFolder, *marker_, &builtState_);
  // The staged site holds only what no upload has sent: what left it went
  // where the marker says, and an upload elsewhere would send the rest
  // alone. Told before anything is sent.
  destination_ = UploadDestination(settings_);
  BuiltFiles staged;
  if (const int err = StagedTree(settings_.siteFolder, staged)) {
    // What is still staged cannot be told from what went.
    out.message = "The staged web site " + settings_.siteFolder + " could not be listed: error " +
                  std::to_string(err) + " - " + files::ErrorText(err) + kCrLf + "Nothing was sent.";
    return false;
  }
  std::int64_t gone = 0;
  if (built_) {
    for (const auto& [name, size] : *built_) gone += staged.count(name) ? 0 : 1;
  } else if (!marker_->sentTo.empty()) {
    // Without the build's list only the record of a send tells, not how
    // many went.
    gone = -1;
  }
  if (gone != 0 && marker_->sentTo != destination_) {
    out.message = ResendElsewhereText(marker_->sentTo, destination_, gone);
    return false;
  }
  return true;
}

void SiteUpload::OpenSession(const std::string& host) {
  platform::ftp::Settings s;
  s.host = host;
  s.user = settings_.user;
  s.password = settings_.password;
  s.passive = settings_.passive;
  s.secure = settings_.secure;
  s.stallTimeoutMs = settings_.stallTimeoutMs;
  session_ = std::make_unique<platform::ftp::Session>(s);
  session_->SetYield([this] {
    if (yield) yield();
  });
  commands_ = std::make_unique<FtpCommands>(*session_, state_, log_);
  commands_->onError = [this] { ShowProgress(); };
  commands_->onStatus = [this](const std::string& text) {
    ShowLog();
    if (onStatus) onStatus(text);
  };
  commands_->wait = [this](double seconds) {
    if (wait) return wait(seconds) && !state_.UploadAbort;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (state_.UploadAbort) return false;
      if (yield) yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !state_.UploadAbort;
  };
}

void SiteUpload::EndOutcome(UploadOutcome& out) {
  // The files still staged, a link among them named and counted as not
  // sent: a link found in the stage is no reason the files cannot be
  // counted, and no upload of this build can send it.
  BuiltFiles staged;
  std::vector<std::string> links;
  const bool counted = StagedTree(settings_.siteFolder, staged, nullptr, &links) == 0;
  for (const std::string& link : links)
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) {
      log_.Write("Not sent: " + link + " is a link, not a file the build staged.", true);
      links_.push_back(link);
    }
  log_.Close();
  ShowLog();
  // Every file went and the server was seen to hold it: a clean-up that
  // followed does not change that.
  out.complete = allSent_;
  if (out.complete) {
    out.newLastUpdate = marker_->start;
    if (onProgress) onProgress(ProgressText() + kCrLf + "Web Update Time: " + out.newLastUpdate);
    out.message = CompleteMessage();
    return;
  }
  ShowProgress();
  // The status line ends on the upload, not on the quit that followed it,
  // which completes even when nothing was sent.
  const std::string status = "Upload status:  " + std::string(state_.UploadUserAbort ? "Aborted" : "Upload not complete");
  if (onStatus) onStatus(state_.Status = status);
  if (!missing_.empty()) {
    out.message = MissingMessage() + PartNamesText();
    return;
  }
  if (!unsized_.empty() || !otherSize_.empty()) {
    out.message = UnconfirmedMessage() + PartNamesText();
    return;
  }
  std::string failure = state_.FirstFailure;
  if (!unlistedFolder_.empty())
    failure = "The remote folder " + unlistedFolder_ +
              " could not be listed: whether the server holds every file of the build is not known, and no remote "
              "file was deleted.";
  const std::int64_t notSent = counted ? std::int64_t(staged.size() + links.size()) : -1;
  // Every file left was refused by its name, and the upload went on to the
  // end: sending them again as they are meets the same refusal.
  const bool namesRefused =
      !state_.UploadAbort && refusedSends_ > 0 && !otherSendFailure_ && notSent == std::int64_t(refusedSends_);
  out.message = EndMessage(state_.UploadUserAbort, failure, notSent, links, namesRefused) + PartNamesText();
}

std::string SiteUpload::CompleteMessage() const {
  std::string m = "Upload complete - all files were sent.";
  const std::int64_t sent = std::int64_t(sentSizes_.size());
  m += kCrLf + Plural(sent, "file was", "files were") + " sent by this upload; the server holds " +
       (built_ ? "all " + Plural(std::int64_t(built_->size()), "file", "files") + " of the build."
               : "every file it sent.");
  if (cleanedUpNow_) {
    m += kCrLf + Plural(removed_, "old file of this site was", "old files of this site were") +
         " removed from the server (named in the upload log)";
    // What the first box said is not known stays not known here.
    if (!deleteNotKnown_.empty())
      m += "; whether " + deleteNotKnown_ +
           " was removed too is not known (the upload was aborted while the server deleted it, and did not answer "
           "when asked)";
    if (notDeleted_ > 0)
      m += "; " + Plural(std::int64_t(notDeleted_), "other old file is", "other old files are") +
           " still on the server";
    m += ".";
  }
  m += RecordText();
  if (!keptChanged_.empty())
    m += kCrLf + Plural(std::int64_t(keptChanged_.size()), "file", "files") +
         " of an earlier upload kept: changed on the server since (named in the upload log).";
  if (!keptUnproven_.empty())
    m += kCrLf + Plural(std::int64_t(keptUnproven_.size()), "file", "files") +
         " of an earlier upload kept: the server did not send " + (keptUnproven_.size() == 1 ? "it" : "them") +
         " to compare " + (keptUnproven_.size() == 1 ? "its" : "their") + " bytes with the record's (the first: " +
         firstUnproven_ + "; named in the upload log).";
  if (!keptNoHash_.empty())
    m += kCrLf + Plural(std::int64_t(keptNoHash_.size()), "file", "files") +
         " of an earlier upload kept: the record holds no hash of " + (keptNoHash_.size() == 1 ? "its" : "their") +
         " bytes, only what the server showed (as an earlier version noted it), and a server's size and time "
         "prove nothing (named in the upload log).";
  if (!keptCase_.empty())
    m += kCrLf + Plural(std::int64_t(keptCase_.size()), "file", "files") +
         " of an earlier upload kept: named as a file of this build but for case (named in the upload log).";
  return m + PartNamesText();
}

std::string SiteUpload::PartNamesText() const {
  if (partRefusal_.empty()) return "";
  return kCrLf + "The server refuses names beginning with \".\" (" + partRefusal_ +
         "): the files went under their own names instead of first to \".NAME.part\", so each old copy was written "
         "over as its new one came.";
}

std::string SiteUpload::RecordText() const {
  const std::string record = settings_.siteName + "/" + kPublishedName;
  if (!recordUnkept_.empty()) {
    // The site went; only the record of it could not: no clean-up, and
    // what to change for one.
    std::string m = kCrLf + "The record of this site's uploads could not be kept on the server (" + record +
                    "): " + recordUnkept_ + ". No remote file was removed";
    // Refused while files of other names went: it is the leading ".".
    if (!recordRefusal_.empty() && !partRefusal_.empty())
      m += ": the server refuses names beginning with \".\" for writing. Allow them there for this login "
           "(pure-ftpd: ProhibitDotFilesWrite set to no) for an upload to remove this site's old files";
    m += ".";
    if (!keptNotOurs_.empty())
      m += kCrLf + Plural(std::int64_t(keptNotOurs_.size()), "other file", "other files") +
           " on the server kept (named in the upload log).";
    return m;
  }
  const std::string kept = keptNotOurs_.empty() ? std::string()
                                                : kCrLf + Plural(std::int64_t(keptNotOurs_.size()), "other file",
                                                                 "other files") +
                                                      " on the server kept: ";
  const char* them = keptNotOurs_.size() == 1 ? "it" : "them";
  switch (recordState_) {
    case RecordState::Trusted:
      // The record shows what uploads put there and the server showed
      // whole; a file it does not list is no proof of anything else.
      return kept.empty() ? "" : kept + "not in the record of what uploads of this site put there (named in the "
                                        "upload log).";
    case RecordState::None:
      // Why no clean-up ran: in the server's own words.
      return kept.empty() ? "" : kept + "the server holds no record of an earlier upload of this site here (" +
                                     recordWhy_ + "; named in the upload log).";
    case RecordState::Untrusted:
    case RecordState::Blocked:
      break;
  }
  std::string m = kCrLf + "The record of this site's uploads on the server (" + record +
                  ") could not be trusted: " + recordWhy_ + ". No file it lists was removed.";
  if (!kept.empty()) m += kept + "no record that can be trusted shows an upload of this site put " + them +
                          " there (named in the upload log).";
  return m;
}

std::string SiteUpload::UnconfirmedMessage() const {
  // Sent whole, as far as this side knows, but the server does not show
  // it: no missing file is claimed, and no "all files were sent" either.
  std::string m = "   ------- UPLOAD NOT CONFIRMED ----" + kCrLf +
                  "Every file was sent, but the server does not show that it holds all of them whole:";
  if (!unsized_.empty())
    m += kCrLf + "it shows no size for " + Plural(std::int64_t(unsized_.size()), "file", "files") +
         " of the build (the first: " + unsized_.front() + "), and gives none when asked.";
  if (!otherSize_.empty())
    m += kCrLf + "it lists " + Plural(std::int64_t(otherSize_.size()), "file", "files") +
         " of the build with sizes other than the bytes sent (the first: " + otherSizeExample_ +
         "), as a server that counts in blocks does, and gives no size in bytes when asked.";
  return m + kCrLf + "No remote file was deleted (all named in the upload log). Look at the files on the server; " +
         "build the site again and upload it to send them again.";
}

std::string SiteUpload::MissingMessage() const {
  // Sent, yet not on the server (its folder emptied or moved since): the
  // stage no longer holds them, so only a new build can send them.
  std::string named;
  for (size_t i = 0; i < missing_.size() && i < 5; ++i) named += (i ? ", " : "") + missing_[i];
  if (missing_.size() > 5) named += ", ...";
  const bool one = missing_.size() == 1;
  return "   ------- UPLOAD INCOMPLETE ----" + kCrLf + "The server does not hold " +
         Plural(std::int64_t(missing_.size()), "file", "files") + " of the build that an upload sent: " + named +
         " (all named in the upload log)." + kCrLf + (one ? "It is" : "They are") +
         " no longer staged: build the site again (Build Total Web) and upload it to put " + (one ? "it" : "them") +
         " back.";
}

void SiteUpload::ForgetLastUpload() {
  allSent_ = false;
  keptAfterSend_.clear();
  sentNow_.clear();
  sentSizes_.clear();
  links_.clear();
  remote_.reset();
  unlistedFolder_.clear();
  seen_.clear();
  missing_.clear();
  unsized_.clear();
  otherSize_.clear();
  otherSizeExample_.clear();
  noSize_ = noModTime_ = false;
  removed_ = 0;
  cleanedUpNow_ = false;
  deleteNotKnown_.clear();
  notDeleted_ = 0;
  keptNotOurs_.clear();
  keptChanged_.clear();
  keptCase_.clear();
  keptNoHash_.clear();
  keptUnproven_.clear();
  firstUnproven_.clear();
  proven_.clear();
  changed_.clear();
  hashes_.clear();
  hashedStamps_.clear();
  seenAs_.clear();
  recordWritten_ = false;
  recordUnkept_.clear();
  recordRefusal_.clear();
  partRefusal_.clear();
  stale_.clear();
  staleCount_ = 0;
}

void SiteUpload::RunUpload() {
  ++state_.UploadsSinceBuild;
  ForgetLastUpload();
  bool logIsLink = false;
  if (const int err = log_.Start(settings_.logPath, &logIsLink); err != 0 && message)
    message(LogNotWrittenText(settings_.logPath, err, logIsLink));
  log_.StartLine("Log Start Time:  " + LogTime());
  ShowLog();
  DecideCleanUp();
  if (!ConnectUploadHost()) return;
  if (!EnterRemoteFolder(settings_.siteName)) {
    state_.UploadAbort = true;
    return;
  }
  if (!RecordDestination()) return;
  ReadPublishedRecord();
  HashStaged();
  RecordSending();
  SendFolder(settings_.siteFolder, "");
  for (const char* f : kSiteFolders) SendFolder(files::JoinPath(settings_.siteFolder, f), f);
  SayKeptAfterSend();
  // Every file went (a listing of the stage that failed after the last
  // send does not change that); "all sent" waits for the server to show them.
  if (!state_.UploadAbort && failedSends_ == 0 &&
      StagedFileCount(settings_.siteFolder) == std::int64_t(keptAfterSend_.size()))
    LookAtTheServer();
  // Connected and in the site folder: the log ends with its end line however
  // the sends ended.
  log_.Write("Log End Time:  " + LogTime(), true);
  ShowLog();
}

void SiteUpload::LookAtTheServer() {
  if (!ListRemoteSite()) return;
  CheckRemoteSite();
  if (state_.UploadAbort) return;
  allSent_ = missing_.empty() && unsized_.empty() && otherSize_.empty();
  // A record that is there and could not be read is neither replaced nor
  // acted on.
  if (recordState_ == RecordState::Blocked) return;
  ChooseStale();
  if (state_.UploadAbort) return;
  // A record that could not be kept there before the sends cannot be now:
  // the end box says why, and nothing is deleted.
  if (!recordUnkept_.empty()) return;
  const RecordedFiles files = RecordAfterSend();
  const bool trusted = recordState_ == RecordState::Trusted;
  if (!WritePublishedRecord(files) || !trusted) return;
  record_ = files;
  // Stale pages go only once the whole new site is on the server.
  if (cleanUp_ && allSent_) CleanUpRemote();
}

void SiteUpload::DecideCleanUp() {
  // The clean-up follows the box at upload time, and only after a total
  // build that had no errors and kept the list of what it wrote: a smaller
  // tree would delete pages that the server still needs. The marker tells
  // whether an upload took it already; the window's count only whether to
  // say why there is none.
  cleanUp_ = false;
  if (!settings_.buildTotalBox || marker_->cleanedUp) return;
  const bool total = marker_->kind == "total";
  if (total && marker_->errors == 0 && built_) {
    cleanUp_ = true;
  } else if (state_.UploadsSinceBuild == 1 && message) {
    const std::string list = files::JoinPath(settings_.siteFolder, kBuiltFilesName);
    message(!total                 ? "The last build was not a total build - no remote files will be deleted."
            : marker_->errors != 0 ? "The last build ended with errors - no remote files will be deleted."
            : builtState_ == BuiltFilesState::Changed
                ? "The list of the files the last build wrote (" + list +
                      ") is not the one the build wrote: it was changed or damaged - no remote files will be "
                      "deleted."
            : builtState_ == BuiltFilesState::Unread
                ? "The list of the files the last build wrote (" + list +
                      ") could not be read - no remote files will be deleted."
                : "The last build kept no list of the files it wrote - no remote files will be deleted.");
  }
}

void SiteUpload::SayKeptAfterSend() {
  if (keptAfterSend_.empty() || !message) return;
  message(keptAfterSend_.size() == 1
              ? "1 file was sent but could not be removed from the staged site (" + firstKeptError_ +
                    "): the next upload sends it again."
              : std::to_string(keptAfterSend_.size()) +
                    " files were sent but could not be removed from the staged site (the first: " + firstKeptError_ +
                    "): the next upload sends them again.");
}

bool SiteUpload::RecordDestination() {
  if (marker_->sentTo == destination_) return true;
  // Before the first send: a file that leaves the stage has a record of
  // where it went, in whatever window or run of the program follows.
  SiteMarker sending = *marker_;
  sending.sentTo = destination_;
  if (const int err = WriteSiteMarker(settings_.siteFolder, sending)) {
    if (message)
      message("The file " + files::JoinPath(settings_.siteFolder, kSiteMarkerName) + " could not be written: error " +
              std::to_string(err) + " - " + files::ErrorText(err) + kCrLf +
              "It records where the files are sent: nothing was sent.");
    state_.UploadAbort = true;
    return false;
  }
  marker_ = sending;
  return true;
}

void SiteUpload::ReadPublishedRecord() {
  record_.reset();
  recordState_ = RecordState::None;
  recordWhy_.clear();
  const std::string where = settings_.siteName + "/" + kPublishedName;
  const std::string tokens = TokensPath(settings_.siteFolder);
  std::string why;
  std::vector<std::pair<std::string, std::string>> otherPlaces;
  if (KeptToken(settings_.siteFolder, destination_, token_, why, &otherPlaces)) {
    recordState_ = RecordState::Blocked;
    recordWhy_ = "the file " + tokens + " that ties it to this site could not be read (" + why + ")";
    if (message)
      message("The file " + tokens + " could not be read: " + why + kCrLf +
              "It ties the record on the server to this site: no remote file will be deleted.");
    return;
  }
  auto blocked = [&](const std::string& reason) {
    // A record that is there and cannot be read is not replaced: what it
    // lists would be forgotten.
    recordState_ = RecordState::Blocked;
    recordWhy_ = reason;
    log_.Write("The record " + where + " on the server could not be read: " + reason, true);
    if (message && !state_.UploadAbort)
      message("The record of this site's uploads on the server (" + where + ") could not be read: " + reason + kCrLf +
              "No remote file will be deleted.");
  };
  auto untrusted = [&](const std::string& reason) {
    recordState_ = RecordState::Untrusted;
    recordWhy_ = reason;
    log_.Write("The record " + where + " on the server could not be trusted: " + reason +
                   ". No file it lists will be deleted.",
               true);
  };
  // Asked for by its name, never looked for in a listing: a server may
  // leave dot names out of its listings. Its size first: a record larger
  // than any site's list of its own files is not fetched at all.
  const platform::ftp::Result sized = commands_->RunWithRetry({FtpOp::Size, kPublishedName, ""});
  if (state_.UploadAbort) return;
  if (sized.ok && commands_->AnsweredSize() > kPublishedMaxBytes)
    return blocked("it is " + std::to_string(commands_->AnsweredSize()) + " bytes, larger than " +
                   std::to_string(kPublishedMaxBytes >> 20) +
                   " MB, more than any site's list of its own files; it was not fetched");
  FtpCommand fetch{FtpOp::Fetch, kPublishedName, ""};
  fetch.maxBytes = kPublishedMaxBytes;
  const platform::ftp::Result got = commands_->RunWithRetry(fetch);
  if (state_.UploadAbort) return;
  if (!got.ok) {
    if (got.tooLarge)
      return blocked("it is larger than " + std::to_string(kPublishedMaxBytes >> 20) +
                     " MB, more than any site's list of its own files; the transfer was stopped there");
    if (!sized.ok && got.failure == Failure::Refused) {
      // Neither its size nor the file: none there, a first upload here.
      recordWhy_ = "asked for " + where + ", it answered \"" + got.info.serverLine + "\"";
      log_.Write("No record " + where + " on the server: " + got.info.Text(), true);
      return;
    }
    return blocked(sized.ok ? "the server gives its size but refused to send it (" + got.info.Text() + ")"
                            : got.info.Text());
  }
  std::optional<PublishedRecord> record = ParsePublishedRecord(commands_->TakeFetched(), &why);
  if (!record) return untrusted(why);
  const bool ours = !token_.empty() && record->check == DestinationCheck(token_, destination_);
  if (!ours)
    for (const auto& [token, place] : otherPlaces)
      if (record->check == DestinationCheck(token, place))
        return untrusted("it is the record of the uploads of this site to another place (" + place +
                         "): the site folder on the server was copied or moved here");
  if (token_.empty())
    return untrusted("no token for this place is kept beside the site folder (" + tokens +
                     "): it was lost (the program installed again, the site folder moved) or the uploads that wrote "
                     "the record ran on another computer");
  if (!ours)
    return untrusted("it does not match the token kept beside the site folder for this place: another copy of the "
                     "program wrote it");
  record_ = std::move(record->files);
  recordState_ = RecordState::Trusted;
}

bool SiteUpload::ListRemoteSite() {
  // Every folder of the remote site, before anything is said or deleted.
  remote_.reset();
  ShownFiles listed;
  auto unlisted = [this](const std::string& where) {
    unlistedFolder_ = where;
    return false;
  };
  unlistedFolder_.clear();
  if (!commands_->ListRemoteFolder()) return unlisted(settings_.siteName);
  const std::vector<platform::ftp::ListedEntry> top = commands_->RemoteEntries();
  for (const auto& e : top)
    if (!e.name.empty() && e.name.back() != '/') listed[e.name] = {e.size, e.time};
  for (const char* kind : kSiteFolders) {
    const bool folder =
        std::any_of(top.begin(), top.end(), [kind](const auto& e) { return e.name == std::string(kind) + "/"; });
    // A listing of bare names does not tell a folder from a file.
    const bool bare = std::any_of(top.begin(), top.end(), [kind](const auto& e) { return e.name == kind; });
    if (!folder && !bare) continue;
    if (!commands_->Run({FtpOp::Cd, kind, ""}).ok) {
      if (bare && !folder && !state_.UploadAbort) continue;  // a file of that name
      return unlisted(settings_.siteName + "/" + kind);
    }
    listed.erase(kind);  // a folder, listed by its bare name
    const bool ok = commands_->ListRemoteFolder();
    const std::vector<platform::ftp::ListedEntry> entries = commands_->RemoteEntries();
    commands_->Run({FtpOp::CdUp, "", ""});
    if (!ok) return unlisted(settings_.siteName + "/" + kind);
    for (const auto& e : entries)
      if (!e.name.empty() && e.name.back() != '/') listed[std::string(kind) + "/" + e.name] = {e.size, e.time};
  }
  remote_ = std::move(listed);
  return true;
}

void SiteUpload::CheckRemoteSite() {
  seen_.clear();
  seenAs_.clear();
  missing_.clear();
  unsized_.clear();
  otherSize_.clear();
  otherSizeExample_.clear();
  // What the server must hold: the build's files and what this upload sent,
  // with the size sent (the build's own where this upload did not send it).
  BuiltFiles expected = sentSizes_;
  if (built_) expected.insert(built_->begin(), built_->end());
  // The listed names as a server that ignores case finds them (the first
  // spelling of each), looked up once per file of a large site.
  std::map<std::string, ShownFiles::const_iterator> folded;
  for (auto it = remote_->cbegin(); it != remote_->cend(); ++it) folded.emplace(Folded(it->first), it);
  // Each file of the build found, by its name as the server spells it; a
  // size the listing does not show as sent, and a time it does not show,
  // are asked of the server by name.
  struct Found {
    std::string path, ours;
    std::int64_t size;
  };
  std::vector<Found> found;
  std::set<std::string> askSize, askTime;
  for (const auto& [path, size] : expected) {
    // The name as sent, else the spelling that differs only in case: a
    // server that ignores case keeps the spelling it had.
    ShownFiles::const_iterator at = remote_->find(path);
    if (at == remote_->cend())
      if (const auto f = folded.find(Folded(path)); f != folded.end()) at = f->second;
    if (at == remote_->cend()) {
      missing_.push_back(path);
      log_.Write("Not on the server: " + settings_.siteName + "/" + path, true);
      continue;
    }
    found.push_back({at->first, path, size});
    if (at->second.size != size) askSize.insert(at->first);
    if (at->second.time.empty()) askTime.insert(at->first);
  }
  const ShownFiles listed = *remote_;
  const std::set<std::string> answered = AskServer(askSize, askTime);
  for (const auto& [path, ours, size] : found) {
    const ShownFile& shown = (*remote_)[path];
    if (shown.size == size) {
      seen_[path] = {size, shown.time};
      seenAs_[path] = ours;
      continue;
    }
    const std::int64_t inListing = listed.at(path).size;
    if (answered.count(path)) {
      // The server's own count in bytes is another: not the file sent.
      missing_.push_back(path);
      log_.Write("Not on the server: " + settings_.siteName + "/" + path + " (" + std::to_string(shown.size) +
                     " bytes there, " + std::to_string(size) + " sent)",
                 true);
    } else if (inListing < 0) {
      unsized_.push_back(path);
      log_.Write("Not confirmed: " + settings_.siteName + "/" + path + " (the server shows no size for it)", true);
    } else {
      if (otherSize_.empty())
        otherSizeExample_ = path + ": listed as " + std::to_string(inListing) + ", " + std::to_string(size) +
                            " bytes sent";
      otherSize_.push_back(path);
      log_.Write("Not confirmed: " + settings_.siteName + "/" + path + " (listed with size " +
                     std::to_string(inListing) + ", " + std::to_string(size) + " bytes sent)",
                 true);
    }
  }
}

std::set<std::string> SiteUpload::AskServer(const std::set<std::string>& sizes, const std::set<std::string>& times) {
  std::set<std::string> answered;
  // Folder by folder, as the server holds them.
  std::map<std::string, std::set<std::string>> byKind;
  for (const std::set<std::string>* paths : {&sizes, &times})
    for (const std::string& path : *paths) byKind[KindAndName(path).first].insert(path);
  auto unknownCommand = [](const platform::ftp::Result& r) {
    return r.info.replyCode >= 500 && r.info.replyCode <= 504;
  };
  for (const auto& [kind, paths] : byKind) {
    if (state_.UploadAbort) break;
    const bool sizesLeft = !noSize_ && std::any_of(paths.begin(), paths.end(), [&](auto& p) { return sizes.count(p); });
    const bool timesLeft = !noModTime_ && std::any_of(paths.begin(), paths.end(), [&](auto& p) { return times.count(p); });
    if (!sizesLeft && !timesLeft) continue;
    if (!kind.empty() && !commands_->Run({FtpOp::Cd, kind, ""}).ok) continue;
    for (const std::string& path : paths) {
      if (state_.UploadAbort) break;
      const std::string name = KindAndName(path).second;
      ShownFile& shown = (*remote_)[path];
      if (sizes.count(path) && !noSize_) {
        const platform::ftp::Result r = commands_->RunWithRetry({FtpOp::Size, name, ""});
        if (r.ok) {
          shown.size = commands_->AnsweredSize();
          answered.insert(path);
        } else if (unknownCommand(r)) {
          noSize_ = true;
        }
      }
      if (times.count(path) && !noModTime_ && !state_.UploadAbort) {
        const platform::ftp::Result r = commands_->RunWithRetry({FtpOp::ModTime, name, ""});
        if (r.ok) shown.time = commands_->AnsweredTime();
        else if (unknownCommand(r)) noModTime_ = true;
      }
    }
    if (!kind.empty() && !state_.UploadAbort) commands_->Run({FtpOp::CdUp, "", ""});
  }
  return answered;
}

bool SiteUpload::WritePublishedRecord(const RecordedFiles& files, bool said, std::string* why) {
  // A record this copy of the program cannot prove is its own is replaced
  // by one with a new token, kept here before the record goes; one this
  // upload wrote already goes on with its token.
  const std::string token =
      (recordState_ == RecordState::Trusted || recordWritten_) && !token_.empty() ? token_ : NewToken();
  auto failed = [this, said, why](const std::string& reason) {
    if (why) *why = reason;
    if (said && message)
      message("The record of what this site has on the server could not be written: " + reason + kCrLf +
              "No remote file was deleted.");
    return false;
  };
  if (token != token_) {
    std::string kept;
    if (KeepToken(settings_.siteFolder, destination_, token, kept))
      return failed(TokensPath(settings_.siteFolder) + " - " + kept);
    token_ = token;
  }
  PublishedRecord record;
  record.check = DestinationCheck(token_, destination_);
  record.files = files;
  // A scratch copy, gone once sent: it needs no flush.
  const std::string local = files::JoinPath(files::ParentDir(settings_.logPath), ".plotward-published");
  if (const int err = platform::records::Write(local, PublishedRecordOf(record), /*flush=*/false))
    return failed(local + " - error " + std::to_string(err) + " - " + files::ErrorText(err));
  const platform::ftp::Result r = commands_->RunWithRetry({FtpOp::Send, kPublishedName, local});
  (void)files::DeleteFile(local);
  if (!r.ok) {
    // A refusal in the server's own words, as the box repeats them.
    if (r.failure == Failure::Refused && !r.info.serverLine.empty()) {
      recordRefusal_ = r.info.serverLine;
      return state_.UploadAbort ? false : failed(recordRefusal_);
    }
    return state_.UploadAbort ? false : failed(r.info.Text());
  }
  recordWritten_ = true;
  return true;
}

void SiteUpload::HashStaged() {
  // A record that is there and could not be read gets nothing written.
  if (state_.UploadAbort || recordState_ == RecordState::Blocked) return;
  BuiltFiles staged;
  if (StagedTree(settings_.siteFolder, staged)) return;
  for (const auto& [path, size] : staged) {
    if (state_.UploadAbort) return;
    const std::string local = files::JoinPath(settings_.siteFolder, path);
    const std::optional<files::FileStamp> stamp = files::StampOf(local);
    RecordedFile file;
    file.sending = true;
    // A file that cannot be read now fails its send too; it is recorded
    // when it goes.
    if (!stamp || files::WholeFileHash(local, file.size, file.hash)) continue;
    hashes_[path] = file;
    hashedStamps_[path] = {stamp->size, stamp->modifiedNs};
    if (yield) yield();
  }
}

void SiteUpload::RecordSending() {
  // A record that is there and could not be read is not replaced: the
  // files go, and nothing is deleted.
  if (state_.UploadAbort || recordState_ == RecordState::Blocked || hashes_.empty()) return;
  RecordedFiles files = recordState_ == RecordState::Trusted && record_ ? *record_ : RecordedFiles();
  for (const auto& [path, file] : hashes_) AddContent(files[path], file);
  // The server's own words on the record, failed here, are the end box's:
  // it is not asked again, and the site goes all the same.
  const std::string failureBefore = state_.FirstFailure;
  std::string why;
  if (WritePublishedRecord(files, /*said=*/false, &why) || state_.UploadAbort) return;
  state_.FirstFailure = failureBefore;
  recordUnkept_ = why;
  log_.Write("The record " + settings_.siteName + "/" + kPublishedName + " could not be kept on the server (" + why +
                 "): the files are sent, and no remote file will be deleted.",
             true);
}

bool SiteUpload::ConnectUploadHost() {
  auto address = platform::ftp::ParseHostAddress(settings_.webHome);
  // A refused login is named by the end message, as any first failure.
  commands_->ListRemoteFolder();
  if (state_.UploadAbort) return false;
  for (size_t i = 0; i < address->folders.size() && i < 5 && !state_.UploadAbort; ++i) {
    const std::string& folder = address->folders[i];
    if (folder.empty()) break;
    // A listing of bare names does not tell a folder from a file: a name
    // listed so is entered if it can be.
    const bool bare = !commands_->RemoteFolderListed(folder) && commands_->RemoteFileListed(folder);
    if ((!bare && !commands_->RemoteFolderListed(folder)) ||
        (!commands_->Run({FtpOp::Cd, folder, ""}).ok && bare && !state_.UploadAbort)) {
      if (message) message(folder + " subdirectory does not exist." + kCrLf + "Upload terminating.");
      state_.UploadAbort = true;
      return false;
    }
    if (state_.UploadAbort) return false;
    commands_->ListRemoteFolder();
  }
  return !state_.UploadAbort;
}

bool SiteUpload::EnterRemoteFolder(const std::string& name) {
  // A listing of bare names does not tell a folder from a file: a name
  // listed so is tried as the folder before one is made.
  bool entered = !commands_->RemoteFolderListed(name) && commands_->RemoteFileListed(name) &&
                 commands_->Run({FtpOp::Cd, name, ""}).ok;
  if (!entered && !commands_->RemoteFolderListed(name)) {
    commands_->RunWithRetry({FtpOp::MkDir, name, ""});
    if (state_.UploadAbort) return false;
  }
  if (!entered) commands_->Run({FtpOp::Cd, name, ""});
  if (state_.UploadAbort) return false;
  commands_->ListRemoteFolder();
  if (state_.UploadAbort) return false;
  std::string dir = state_.RemoteWorkDir;
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) {
    if (message) message("Bad Web remote directory");
  } else {
    dir = dir.substr(slash + 1);
  }
  if (dir != name) {
    if (message) message("We are not in the right directory - Upload terminating.");
    state_.UploadAbort = true;
    return false;
  }
  return true;
}

void SiteUpload::CleanUpRemote() {
  // Taken once for this build: recorded before the first delete, so no
  // later upload, in this window or after a restart, takes it again.
  SiteMarker taken = *marker_;
  taken.cleanedUp = true;
  if (const int err = WriteSiteMarker(settings_.siteFolder, taken)) {
    if (message)
      message("The file " + files::JoinPath(settings_.siteFolder, kSiteMarkerName) +
              " could not be written: error " + std::to_string(err) + " - " + files::ErrorText(err) + kCrLf +
              "No remote file was deleted. Every file of the build was sent.");
    return;
  }
  marker_ = taken;
  cleanedUpNow_ = true;
  removed_ = std::int64_t(DeleteStale(stale_, staleCount_));
}

void SiteUpload::ChooseStale() {
  // What goes: a file the record shows an upload of this site put here,
  // that the build did not write (its own list, not what is staged now:
  // every file sent has left the stage), that is not staged to go either
  // and that this upload did not send, each compared as a server that
  // ignores case compares names; and of that only a file whose bytes,
  // fetched now, are bytes the record holds. The server's size of a file
  // may show it changed and spare its fetch; its time proves nothing
  // either way (its clock moves, its listing shows minutes or only the
  // day), so an edit however small or quick stays, and an untouched page
  // goes whatever the clock did.
  BuiltFiles staged;
  (void)StagedTree(settings_.siteFolder, staged);
  std::set<std::string> build, folded;
  for (const BuiltFiles* list : {&staged, &sentSizes_})
    for (const auto& [path, size] : *list) build.insert(path);
  for (const auto& [path, file] : seen_) build.insert(path);
  if (built_)
    for (const auto& [path, size] : *built_) build.insert(path);
  build.insert(sentNow_.begin(), sentNow_.end());
  for (const std::string& path : build) folded.insert(Folded(path));
  auto keep = [this](std::vector<std::string>& list, const std::string& path, const std::string& why) {
    list.push_back(path);
    log_.Write("Kept on the server (" + why + "): " + settings_.siteName + "/" + path, true);
  };
  const RecordedFiles none;
  const RecordedFiles& record = record_ ? *record_ : none;
  // The bytes are compared only where the clean-up runs: elsewhere nothing
  // is deleted, and the record keeps what it held.
  const bool cleaning = cleanUp_ && allSent_ && recordState_ == RecordState::Trusted && recordUnkept_.empty();
  std::vector<std::string> toProve;
  std::set<std::string> askSize;
  for (const auto& [path, shown] : *remote_) {
    const auto [kind, name] = KindAndName(path);
    if (build.count(path) || (kind.empty() && (name == kPublishedName || PartOf(name) == kPublishedName))) continue;
    const auto recorded = record.find(path);
    if (recorded == record.end()) {
      keep(keptNotOurs_, path,
           recordState_ == RecordState::Trusted ? "not in the record of what uploads of this site put there"
                                                : "no record that can be trusted shows an upload of this site put it there");
      continue;
    }
    if (folded.count(Folded(path))) {
      keep(keptCase_, path, "its name differs only in case from a file of this build");
      continue;
    }
    const std::vector<RecordedFile>& contents = recorded->second;
    if (std::none_of(contents.begin(), contents.end(), [](const RecordedFile& f) { return !f.hash.empty(); })) {
      keep(keptNoHash_, path, "the record holds no hash of its bytes, only its size and time, which prove nothing");
      continue;
    }
    if (!IsSiteFileName(kind, name)) {
      // Recorded, yet of no shape the clean-up sends a DELE for (a ':' a
      // server may read as a separator): it stays, and the log says so.
      log_.Write("Kept on the server (a name the clean-up does not delete): " + settings_.siteName + "/" + path, true);
      continue;
    }
    if (!cleaning || !CleanUpMayDelete(*marker_, kind, name)) continue;
    toProve.push_back(path);
    // A listing in blocks shows another size for every file: SIZE counts bytes.
    if (std::none_of(contents.begin(), contents.end(),
                     [&shown](const RecordedFile& f) { return !f.hash.empty() && f.size == shown.size; }))
      askSize.insert(path);
  }
  // A size in bytes that no recorded content has shows a change: that file
  // is not fetched.
  const std::set<std::string> sized = askSize.empty() ? std::set<std::string>() : AskServer(askSize, {});
  std::vector<std::string> fetch;
  for (const std::string& path : toProve) {
    const std::vector<RecordedFile>& contents = record.at(path);
    const std::int64_t size = (*remote_)[path].size;
    if (sized.count(path) && std::none_of(contents.begin(), contents.end(), [size](const RecordedFile& f) {
          return !f.hash.empty() && f.size == size;
        })) {
      changed_.insert(path);
      keep(keptChanged_, path, "changed since an upload of this site put it there: another size");
      continue;
    }
    fetch.push_back(path);
  }
  if (!fetch.empty()) ProveBytes(fetch);
  // By folder, the site folder first, as the upload sends them.
  auto& doomed = stale_;
  doomed = {{"", {}}};
  for (const char* f : kSiteFolders) doomed.push_back({f, {}});
  staleCount_ = 0;
  for (const std::string& path : toProve) {
    if (!proven_.count(path)) continue;
    const auto [kind, name] = KindAndName(path);
    for (auto& [folder, names] : doomed)
      if (folder == kind) {
        names.push_back(name);
        ++staleCount_;
      }
  }
  doomed.erase(std::remove_if(doomed.begin(), doomed.end(), [](const auto& f) { return f.second.empty(); }),
               doomed.end());
}

void SiteUpload::ProveBytes(const std::vector<std::string>& paths) {
  // Folder by folder, as the server holds them.
  std::map<std::string, std::vector<std::string>> byKind;
  for (const std::string& path : paths) byKind[KindAndName(path).first].push_back(path);
  for (const auto& [kind, inFolder] : byKind) {
    if (state_.UploadAbort) return;
    if (!kind.empty() && !commands_->Run({FtpOp::Cd, kind, ""}).ok) {
      for (const std::string& path : inFolder) {
        keptUnproven_.push_back(path);
        log_.Write("Kept on the server (its folder could not be entered to fetch it): " + settings_.siteName + "/" +
                       path,
                   true);
      }
      continue;
    }
    for (const std::string& path : inFolder) {
      if (state_.UploadAbort) return;
      const std::vector<RecordedFile>& contents = record_->at(path);
      std::int64_t largest = 0;
      for (const RecordedFile& f : contents)
        if (!f.hash.empty()) largest = std::max(largest, f.size);
      // Never more than the largest content recorded: a larger file is
      // not one of them, and is not read to its end.
      FtpCommand fetch{FtpOp::Fetch, KindAndName(path).second, ""};
      fetch.maxBytes = largest;
      const platform::ftp::Result got = commands_->RunWithRetry(fetch);
      if (state_.UploadAbort) return;
      if (!got.ok && !got.tooLarge) {
        if (firstUnproven_.empty()) firstUnproven_ = path + ": " + got.info.Text();
        keptUnproven_.push_back(path);
        log_.Write("Kept on the server (it could not be fetched to compare its bytes with the record's: " +
                       got.info.Text() + "): " + settings_.siteName + "/" + path,
                   true);
        continue;
      }
      const std::string bytes = got.ok ? commands_->TakeFetched() : std::string();
      const std::string hash = got.ok ? BytesHash(bytes) : std::string();
      const auto match = std::find_if(contents.begin(), contents.end(), [&](const RecordedFile& f) {
        return got.ok && !f.hash.empty() && f.size == std::int64_t(bytes.size()) && f.hash == hash;
      });
      if (match == contents.end()) {
        changed_.insert(path);
        keptChanged_.push_back(path);
        log_.Write("Kept on the server (changed since an upload of this site put it there: its bytes are not the "
                   "ones sent): " + settings_.siteName + "/" + path,
                   true);
        continue;
      }
      proven_[path] = *match;
      if (match->sending)
        log_.Write("Its bytes are the ones an upload that was cut short was sending: " + settings_.siteName + "/" +
                       path,
                   true);
    }
    if (!kind.empty() && !state_.UploadAbort) commands_->Run({FtpOp::CdUp, "", ""});
  }
}

RecordedFiles SiteUpload::RecordAfterSend() const {
  RecordedFiles files;
  for (const auto& [path, shown] : seen_) {
    const auto as = seenAs_.find(path);
    const std::string ours = as == seenAs_.end() ? path : as->second;
    RecordedFile sent;
    sent.size = shown.size;
    // Sent by this upload: the bytes hashed before the send, of the size
    // the server shows.
    if (const auto h = hashes_.find(ours); sentSizes_.count(ours) && h != hashes_.end() && h->second.size == shown.size)
      sent.hash = h->second.hash;
    if (!sent.hash.empty()) {
      files[path] = {sent};
      continue;
    }
    // Sent by an earlier upload of this build: what the record holds of it
    // of that size (one cut short recorded what it was about to send). A
    // file whose bytes no record holds is kept with its size alone, and
    // is never deleted.
    std::vector<RecordedFile> kept;
    if (record_)
      for (const std::string& key : {path, ours})
        if (const auto at = record_->find(key); at != record_->end())
          for (const RecordedFile& f : at->second)
            if (!f.hash.empty() && f.size == shown.size) AddContent(kept, f);
    if (kept.empty()) kept.push_back(sent);
    files[path] = kept;
  }
  if (!record_) return files;
  for (const auto& [path, contents] : *record_) {
    if (files.count(path) || changed_.count(path)) continue;
    const auto at = remote_->find(path);
    if (at == remote_->end()) continue;  // gone from the server
    if (const auto p = proven_.find(path); p != proven_.end()) {
      files[path] = {p->second};
      continue;
    }
    std::vector<RecordedFile> kept;
    for (const RecordedFile& f : contents)
      // An earlier version's size and time stay only while the server
      // shows them so: they never decide a delete, and the box says so.
      if (!f.hash.empty() || (f.size >= 0 && !f.time.empty() && at->second.size == f.size && at->second.time == f.time))
        AddContent(kept, f);
    if (!kept.empty()) files[path] = kept;
  }
  return files;
}

size_t SiteUpload::DeleteStale(const std::vector<std::pair<std::string, std::vector<std::string>>>& doomed,
                               size_t total) {
  size_t deleted = 0;
  // A delete cut short by an abort may have been done by the server all the
  // same: the folder is asked, and only what the answer shows is counted.
  std::string cutShort;
  std::int64_t quietMs = 0;
  std::vector<std::string> gone;
  for (const auto& [kind, names] : doomed) {
    if (state_.UploadAbort) break;
    if (!kind.empty() && !commands_->Run({FtpOp::Cd, kind, ""}).ok) continue;
    for (const auto& name : names) {
      if (state_.UploadAbort) break;
      const platform::ftp::Result r = commands_->RunWithRetry({FtpOp::Delete, name, ""});
      if (r.ok) {
        ++deleted;
        gone.push_back(kind.empty() ? name : kind + "/" + name);
      } else if (r.failure == Failure::Aborted) {
        cutShort = kind.empty() ? name : kind + "/" + name;
        quietMs = r.quietMs;
        break;
      }
    }
    // After an abort the session stays in the folder: the one asked about.
    if (!kind.empty() && cutShort.empty()) commands_->Run({FtpOp::CdUp, "", ""});
    if (!cutShort.empty()) break;
  }
  bool cutShortKnown = cutShort.empty();
  if (!cutShort.empty()) {
    if (const std::optional<bool> asked = AskDeleted(KindAndName(cutShort).second, quietMs)) {
      cutShortKnown = true;
      if (*asked) ++deleted;
    }
  }
  // What the end box repeats: a delete whose end is not known, and how
  // many of the rest stay.
  if (!cutShortKnown) deleteNotKnown_ = cutShort;
  notDeleted_ = total - deleted - (cutShortKnown ? 0 : 1);
  // The record no longer lists what went (a record that still does names
  // only files that are not there).
  if (!gone.empty() && !state_.UploadAbort) {
    RecordedFiles files = *record_;
    for (const std::string& path : gone) files.erase(path);
    if (WritePublishedRecord(files)) record_ = files;
  }
  if ((deleted < total || !cutShortKnown) && message) {
    std::string said = "The clean-up deleted " + std::to_string(deleted) + " of the " + std::to_string(total) +
                       " remote files the build did not write";
    if (!cutShortKnown)
      said += "; whether " + cutShort + " was deleted too is not known (the upload was aborted while the server "
              "deleted it, and did not answer when asked)";
    message(said + "; the others are still on the server (see the upload log)." + kCrLf +
            "Every file of the build was sent.");
  }
  return deleted;
}

std::optional<bool> SiteUpload::AskDeleted(const std::string& name, std::int64_t quietMs) {
  // Only a server still answering at the abort is asked, and for a second
  // at most: the user asked to stop, not to wait.
  constexpr std::int64_t kAnsweringMs = 1000;
  if (quietMs >= kAnsweringMs) return std::nullopt;
  std::vector<std::string> names;
  log_.Write("(Command: dir)  ", false);
  const platform::ftp::Result r = session_->List(names, long(kAnsweringMs));
  if (!r.ok) {
    log_.Write("     (" + std::string(r.failure == Failure::Aborted ? "Aborted" : r.info.Text()) + ")  (" +
                   LogDateTime() + ")    ----ERROR-----   ",
               true);
    return std::nullopt;
  }
  log_.Write("     Operation Complete  (" + LogDateTime() + ")", true);
  ShowLog();
  return std::find(names.begin(), names.end(), name) == names.end();
}

void SiteUpload::SendFolder(const std::string& localFolder, const std::string& kind) {
  if (state_.UploadAbort) return;
  // A folder the build did not make has nothing to send.
  if (!kind.empty() && !files::IsDirectory(localFolder)) return;
  if (!kind.empty() && !EnterRemoteFolder(kind)) return;
  int listErr = 0;
  const std::vector<std::string> names = StagedNames(localFolder, listErr);
  if (listErr) {
    if (message)
      message("The folder " + localFolder + " could not be listed: " + files::ErrorText(listErr) + kCrLf +
              "Upload terminating.");
    state_.UploadAbort = true;
    return;
  }
  for (const auto& name : names) {
    if (state_.UploadAbort) break;
    std::string path = files::JoinPath(localFolder, name);
    // Never a link: its target is no file the build staged, to send or
    // delete. It stays, and the log and the end of the upload name it.
    if (files::IsLinkAt(path)) {
      ++failedSends_;
      log_.Write("Not sent: " + path + " is a link, not a file the build staged.", true);
      links_.push_back(path);
      continue;
    }
    // Sent by this upload: whatever the build's list says, the clean-up
    // that follows never deletes it.
    const std::string rel = kind.empty() ? name : kind + "/" + name;
    sentNow_.insert(rel);
    auto stamp = files::StampOf(path);
    // Bytes changed since they were hashed are hashed again: the record
    // after the send holds what went.
    if (const auto hashed = hashedStamps_.find(rel);
        stamp && recordState_ != RecordState::Blocked &&
        (hashed == hashedStamps_.end() ||
         hashed->second != std::pair<std::int64_t, std::int64_t>(stamp->size, stamp->modifiedNs))) {
      RecordedFile file;
      file.sending = true;
      if (files::WholeFileHash(path, file.size, file.hash) == 0) hashes_[rel] = file;
      else hashes_.erase(rel);
      hashedStamps_[rel] = {stamp->size, stamp->modifiedNs};
    }
    auto r = commands_->RunWithRetry({FtpOp::Send, name, path});
    if (r.ok) {
      sentSizes_[rel] = stamp ? stamp->size : r.bytes;
      // Sent means every byte went: only now does the staged copy go. One
      // that will not go stays staged and goes again with the next upload.
      if (const int err = files::DeleteFile(path)) {
        if (keptAfterSend_.empty()) firstKeptError_ = path + " - " + files::ErrorText(err);
        keptAfterSend_.push_back(path);
      }
      ++state_.UploadFilesSent;
      state_.UploadBytesSent += stamp ? stamp->size : r.bytes;
    } else if (r.failure != Failure::Aborted) {
      ++failedSends_;
      if (r.failure == Failure::Refused || r.failure == Failure::Unsafe) ++refusedSends_;
      else otherSendFailure_ = true;
    }
    ShowProgress();
  }
  if (partRefusal_.empty()) partRefusal_ = session_->PartRefusal();
  if (!kind.empty()) commands_->Run({FtpOp::CdUp, "", ""});
  if (!state_.UploadAbort) commands_->ListRemoteFolder();
}

std::string EndMessage(bool userAbort, const std::string& firstFailure, std::int64_t notSent,
                       const std::vector<std::string>& links, bool namesRefused) {
  std::string m = userAbort ? "   ------- UPLOAD ABORTED ----" : "   ------- UPLOAD INCOMPLETE ----";
  if (!firstFailure.empty()) m += kCrLf + "First failure: " + firstFailure;
  for (const std::string& link : links)
    m += kCrLf + "Not sent: " + link + " is a link, not a file the build staged; it stays where it is.";
  // -1: a staged folder could not be listed, so no count can be given.
  if (notSent < 0) m += kCrLf + "The staged files could not be counted: a folder of the site could not be listed.";
  else m += kCrLf + std::to_string(notSent) + (notSent == 1 ? " file was not sent." : " files were not sent.");
  m += kCrLf + "See Upload Progress box for details.";
  // A stage holding a link is refused by every upload: only a new build
  // without it can be sent.
  if (!links.empty())
    return m + kCrLf + "Remove the link and build the site again: an upload sends only files the build staged.";
  // An advice that would fail the same way again is none.
  if (namesRefused)
    return m + kCrLf + (notSent == 1 ? "It was refused for its name" : "Each of them was refused for its name") +
           " (see the upload log): sent again as " + (notSent == 1 ? "it is" : "they are") +
           ", the same refusal comes. Change what refuses " + (notSent == 1 ? "it" : "them") +
           " first (the names the server allows, the rights of this login, a name holding a control character); "
           "then hit the upload files not sent button.";
  return m + kCrLf + "To send files not uploaded hit the" + kCrLf + "upload files not sent button.";
}

std::string UploadCaptionAtOpen(const std::string& siteFolder) {
  auto marker = ReadSiteMarker(siteFolder);
  if (marker && (marker->state == "complete") && StagedFileCount(siteFolder) > 0) return "Upload files not sent";
  return "";
}

}  // namespace web
