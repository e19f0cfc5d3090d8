#include "platform/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"

namespace platform::zip {

const char kEmptyZip[22] = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace pf = platform::files;

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && EqualsNoCase(s.substr(s.size() - end.size()), end);
}

std::string Upper(std::string s) { return UpperCase(s); }

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// A file read for the archive in pieces, so that the work yields (and can
// be cancelled) inside a large entry too, not only between entries.
struct PackCount {
  std::uint64_t total = 0, done = 0;
};

struct FileSource {
  std::string path;  // the system's bytes
  std::string name;  // cp1252, for the planned failures of files.h
  const ZipWatch* watch = nullptr;
  PackCount* count = nullptr;
  int fd = -1;
  struct stat st {};
  zip_error_t error;
};

zip_int64_t FileSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* f = static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      // Never through a link: one put in the folder since it was listed
      // could name anything anywhere.
      f->fd = pf::OpenSystemFile(f->path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0, pf::FaultStep::Open, f->name);
      if (f->fd < 0) {
        zip_error_set(&f->error, ZIP_ER_OPEN, errno);
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_READ: {
      if (f->watch->cancelled && f->watch->cancelled()) {
        zip_error_set(&f->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      // Pieces of 1 MB at most: one is read and packed well inside the
      // time between two yields.
      const size_t want = static_cast<size_t>(std::min<zip_uint64_t>(len, 1 << 20));
      ssize_t n;
      do n = ::read(f->fd, data, want);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&f->error, ZIP_ER_READ, errno);
        return -1;
      }
      f->count->done += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
      if (f->watch->progress && n > 0 && f->count->total > 0)
        f->watch->progress(std::min(1.0, double(f->count->done) / double(f->count->total)));
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      if (f->fd >= 0) ::close(f->fd);
      f->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      if (::lstat(f->path.c_str(), &f->st) != 0) {
        zip_error_set(&f->error, ZIP_ER_READ, errno);
        return -1;
      }
      auto* zs = static_cast<zip_stat_t*>(data);
      zip_stat_init(zs);
      zs->size = static_cast<zip_uint64_t>(f->st.st_size);
      zs->mtime = f->st.st_mtime;
      zs->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f->error, data, len);
    case ZIP_SOURCE_FREE:
      if (f->fd >= 0) ::close(f->fd);
      zip_error_fini(&f->error);
      delete f;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source_t* NewFileSource(zip_t* za, const std::string& path, const ZipWatch& watch, PackCount& count) {
  auto* f = new FileSource;
  f->path = pf::SystemPath(path);
  f->name = path;
  f->watch = &watch;
  f->count = &count;
  zip_error_init(&f->error);
  zip_source_t* src = zip_source_function(za, FileSourceCallback, f);
  if (!src) {
    zip_error_fini(&f->error);
    delete f;
  }
  return src;
}

// libzip writes its aside file private to the user; the archive gets the
// permissions a plain create would give.
void PlainPermissions(const std::string& archive) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pf::SystemPath(archive).c_str(), 0666 & ~mask);
}

// A failure's entry: what stands in the way where a name was taken, else
// the folder.
std::string InTheWay(int err, const std::string& folder, const pf::ReplacedOutcome& replaced) {
  return err == pf::kFileExists && !replaced.inTheWay.empty() ? replaced.inTheWay : folder;
}
// A failure's reason; a name taken says what to do.
std::string InTheWayText(int err, const pf::ReplacedOutcome& replaced) {
  if (err != pf::kFileExists || replaced.inTheWay.empty()) return pf::ErrorText(err);
  return pf::ErrorText(err) + ": something of this name, and of each name a folder is kept under beside it, stands "
                              "in the way; move it elsewhere or rename it, then unzip again";
}

ZipOutcome Fail(ZipOutcome o, const std::string& entry, const std::string& reason) {
  o.status = ZipStatus::Failed;
  o.entry = entry;
  o.reason = reason;
  return o;
}

// The archive written in its stage, put in place: flushed, renamed over
// the old one, and the folder flushed, so that it is on disk before anyone
// is told it is there. 0 or the error number.
int PutArchiveInPlace(const std::string& written, const std::string& archive) {
  int err = pf::PlannedFault(pf::FaultStep::Flush, archive);
  if (!err) {
    const int fd = pf::OpenForReading(written, O_NOFOLLOW);
    if (fd < 0) return pf::ErrorFromErrno(errno);
    err = pf::SyncFd(fd);
    ::close(fd);
  }
  if (!err) err = pf::RenameEntry(written, archive);
  if (!err) err = pf::PlannedFault(pf::FaultStep::Flush, pf::ParentDir(archive));
  if (err) return pf::ErrorFromErrno(err);
  return pf::SyncFolder(pf::ParentDir(archive));
}

// Packs the named files of folder into archive. An archive without
// entries is the empty record (libzip writes none). libzip writes into a
// hidden stage folder of the program's own beside the archive (its own
// temporary file too), so that a zip killed half-way leaves nothing but a
// stage with its record, which the next zip removes.
ZipOutcome Pack(const std::string& folder, const std::vector<std::string>& names, const std::string& given,
                const ZipWatch& watch) {
  ZipOutcome o;
  o.marker = 2;
  const std::string& archive = given;
  const std::string parent = pf::ParentDir(archive);
  const std::string archiveName = pf::FileName(archive);
  // What zips killed half-way left: their stages, known by the record each
  // carries (libzip's own temporary file was written inside one). A stage
  // that cannot be looked for is no reason to stop this zip, which writes
  // a stage of its own.
  (void)pf::RemoveOwnStages(parent, archiveName, o.leftovers, &o.kept);
  if (names.empty()) {
    std::string reason;
    if (MakeEmptyZip(archive, &reason) != 0) return Fail(o, archive, reason);
    o.marker = 4;
    o.status = ZipStatus::Done;
    return o;
  }
  int err = 0;
  // It holds the archive alone, and libzip's temporary file while the
  // archive is written ("NAME.XXXXXX" beside it): a file put into it by
  // hand is never taken with it.
  const std::vector<std::string> copies = {archiveName, archiveName + ".XXXXXX"};
  const std::string stage = pf::MakeOwnStage(parent, archiveName, err, &copies);
  if (stage.empty()) return Fail(o, archive, pf::ErrorText(err));
  struct StageGuard {
    std::string path;
    ~StageGuard() { (void)pf::RemoveOwnStage(path); }  // a stage left is removed by the next zip
  } guard{stage};
  const std::string written = pf::JoinPath(stage, archiveName);
  int code = 0;
  zip_t* za = zip_open(pf::SystemPath(written).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) return Fail(o, archive, ZipErrorText(code));
  // The sources report the bytes read and look for a cancel as they go.
  PackCount count;
  for (const std::string& name : names) {
    struct stat st;
    if (::stat(pf::SystemPath(pf::JoinPath(folder, name)).c_str(), &st) == 0) count.total += std::uint64_t(st.st_size);
  }
  for (const std::string& name : names) {
    const std::string path = pf::JoinPath(folder, name);
    zip_source_t* src = NewFileSource(za, path, watch, count);
    if (!src) {
      std::string reason = zip_strerror(za);
      zip_discard(za);
      return Fail(o, path, reason);
    }
    const zip_int64_t at = zip_file_add(za, pf::SystemPath(name).c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
      zip_source_free(src);
      std::string reason = zip_strerror(za);
      zip_discard(za);
      return Fail(o, path, reason);
    }
    // Pictures are compressed already: deflating them again saves nothing
    // and takes most of the time.
    if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpeg"))
      zip_set_file_compression(za, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    else
      zip_set_file_compression(za, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 0);
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(at), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
    ++o.entries;
    if (EndsWithNoCase(name, ".JPG")) ++o.jpgs;
  }
  o.marker = 3;
  if (zip_close(za) != 0) {
    const zip_error_t* err = zip_get_error(za);
    const bool cancelled = zip_error_code_zip(err) == ZIP_ER_CANCELLED;
    std::string reason = zip_error_strerror(const_cast<zip_error_t*>(err));
    zip_discard(za);
    if (cancelled) {
      o.status = ZipStatus::Cancelled;
      return o;
    }
    return Fail(o, archive, reason);
  }
  PlainPermissions(written);
  if ((err = PutArchiveInPlace(written, archive))) return Fail(o, archive, pf::ErrorText(err));
  o.marker = 4;
  o.status = ZipStatus::Done;
  return o;
}

struct EntryPlan {
  zip_uint64_t index = 0;
  std::string name;  // cp1252, as written
  zip_uint64_t size = 0;
  time_t mtime = 0;
};

// Why the archive's entry cannot be unpacked ("" when it can); plan filled.
std::string CheckEntry(zip_t* za, zip_uint64_t i, const std::string& folderName, EntryPlan& plan,
                       std::string& shownName, bool& skip) {
  skip = false;
  const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
  if (!raw) return zip_strerror(za);
  shownName = raw;
  const std::optional<std::string> name = pf::FromSystemPath(raw);
  if (!name) return "the name has no spelling in this program's character set";
  shownName = *name;
  std::string stripped;
  const std::string problem = EntryNameProblem(*name, folderName, stripped);
  if (!problem.empty()) return problem;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0) return zip_strerror(za);
  if (stripped.empty()) {  // the archive's own folder entry
    skip = true;
    return std::string();
  }
  if (opsys == ZIP_OPSYS_UNIX) {
    // Permissions alone, without a file type (Python's writestr gives
    // 0600), are a plain file's.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return S_ISLNK(mode) ? "a link" : S_ISDIR(mode) ? "a folder" : "not a plain file";
  }
  if (attributes & 0x10) return "a folder";  // the DOS folder bit
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, i, 0, &st) != 0) return zip_strerror(za);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return "encrypted";
  if (!(st.valid & ZIP_STAT_SIZE)) return "no size given";
  plan.index = i;
  plan.name = stripped;
  plan.size = st.size;
  plan.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
  return std::string();
}

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += w;
    size -= static_cast<size_t>(w);
  }
  return 0;
}

// Reads one entry into a new file of the stage; "" or why not.
std::string UnpackEntry(zip_t* za, const EntryPlan& plan, const std::string& stage, const ZipWatch& watch,
                        std::uint64_t& done, std::uint64_t total, bool& cancelled) {
  zip_file_t* zf = zip_fopen_index(za, plan.index, 0);
  if (!zf) return zip_strerror(za);
  const std::string path = pf::SystemPath(pf::JoinPath(stage, plan.name));
  const int fd = pf::OpenSystemFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666,
                                    pf::FaultStep::Write, pf::JoinPath(stage, plan.name));
  if (fd < 0) {
    const int err = errno;
    zip_fclose(zf);
    return pf::ErrorText(pf::ErrorFromErrno(err));
  }
  std::vector<char> buffer(1 << 16);
  std::uint64_t written = 0;
  std::string problem;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n < 0) {
      problem = zip_file_strerror(zf);
      break;
    }
    if (n == 0) break;
    written += static_cast<std::uint64_t>(n);
    if (written > plan.size) {
      problem = "longer than the archive says";
      break;
    }
    if (const int err = WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
      problem = pf::ErrorText(pf::ErrorFromErrno(err));
      break;
    }
    done += static_cast<std::uint64_t>(n);
    if (watch.progress && total > 0) watch.progress(double(done) / double(total));
    if (watch.cancelled && watch.cancelled()) {
      cancelled = true;
      break;
    }
  }
  if (problem.empty() && !cancelled && written != plan.size) problem = "shorter than the archive says";
  zip_fclose(zf);
  if (::close(fd) != 0 && problem.empty()) problem = pf::ErrorText(pf::ErrorFromErrno(errno));
  if (problem.empty() && !cancelled && plan.mtime > 0) {
    const struct timespec times[2] = {{plan.mtime, 0}, {plan.mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  return problem;
}

ZipOutcome Unpack(const std::string& archive, const std::string& target, const ZipWatch& watch) {
  ZipOutcome o;
  o.marker = 1;
  int code = 0;
  zip_t* za = zip_open(pf::SystemPath(pf::Resolve(archive)).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) return Fail(o, archive, ZipErrorText(code));
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};
  const std::string folder = pf::Resolve(target);
  const std::string folderName = pf::FileName(folder);
  const std::string parent = pf::ParentDir(folder);
  const zip_int64_t count = zip_get_num_entries(za, 0);
  std::vector<EntryPlan> plans;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    EntryPlan plan;
    std::string shown;
    bool skip = false;
    const std::string problem = CheckEntry(za, static_cast<zip_uint64_t>(i), folderName, plan, shown, skip);
    if (!problem.empty()) return Fail(o, shown, problem);
    if (skip) continue;
    if (!seen.insert(Upper(plan.name)).second) return Fail(o, shown, "a second entry of that name (in any case)");
    total += plan.size;
    plans.push_back(plan);
  }
  o.marker = 2;
  struct statvfs vfs;
  if (::statvfs(pf::SystemPath(parent.empty() ? std::string(".") : parent).c_str(), &vfs) == 0) {
    const std::uint64_t room = std::uint64_t(vfs.f_bavail) * std::uint64_t(vfs.f_frsize);
    if (total > room)
      return Fail(o, archive,
                  "not enough room: " + std::to_string(total) + " bytes to unzip, " + std::to_string(room) + " free");
  }
  // An unzip stopped between its two renames left the earlier folder set
  // aside: it takes its name back first. Stale stages go only once this
  // unzip is whole in place.
  int err = pf::PutBackReplaced(folder, {}, &o.replaced, watch.written);
  // The folder set aside holds what the program did not put there: it
  // stays as it is, and is named.
  if (err == pf::kPathFileAccess)
    return Fail(o, pf::ReplacedFolder(folder),
                "an earlier unzip set this folder aside, and it now holds files this program did not put there; "
                "it was left as it is: move those files out, then unzip again");
  if (err) return Fail(o, InTheWay(err, folder, o.replaced), InTheWayText(err, o.replaced));
  // It holds the archive's entries alone: a file put into it by hand is
  // never taken with it.
  std::vector<std::string> copies;
  for (const EntryPlan& plan : plans) copies.push_back(plan.name);
  const std::string stage = pf::MakeOwnStage(parent, folderName, err, &copies);
  if (stage.empty()) return Fail(o, folder, pf::ErrorText(err));
  std::uint64_t done = 0;
  for (const EntryPlan& plan : plans) {
    bool cancelled = false;
    const std::string problem = UnpackEntry(za, plan, stage, watch, done, total, cancelled);
    if (cancelled) {
      (void)pf::RemoveOwnStage(stage);  // one left is removed by the next unzip
      o.status = ZipStatus::Cancelled;
      return o;
    }
    if (!problem.empty()) {
      (void)pf::RemoveOwnStage(stage);
      return Fail(o, plan.name, problem);
    }
    ++o.entries;
    if (EndsWithNoCase(plan.name, ".JPG")) ++o.jpgs;
  }
  o.marker = 3;
  // Every unzipped file on disk before the previous folder goes: the swap
  // removes what of it is proved the program's (carrying or keeping the
  // rest), and after that the archive's copy is the only other one.
  if ((err = pf::FlushFolder(stage))) {
    (void)pf::RemoveOwnStage(stage);
    return Fail(o, folder, pf::ErrorText(err));
  }
  std::string leftAs;
  bool newInPlace = false;
  if ((err = pf::SwapInStage(stage, folder, "", {}, &leftAs, &newInPlace, &o.replaced, watch.written))) {
    (void)pf::RemoveOwnStage(stage);
    if (newInPlace) {
      // Each folder said with what it holds: the next unzip finds this one
      // in place and removes the one set aside.
      o.unzippedInPlace = true;
      return Fail(o, folder,
                  pf::ErrorText(err) + "; the unzipped files are in the folder, but the disk did not confirm its "
                                       "name; the folder it held is now " +
                      leftAs + " (the next unzip removes it)");
    }
    if (!leftAs.empty())
      return Fail(o, folder,
                  pf::ErrorText(err) + "; the folder it held could not be put back under its name and is now " +
                      leftAs + " (the next unzip puts it back)");
    return Fail(o, InTheWay(err, folder, o.replaced), InTheWayText(err, o.replaced));
  }
  // What unzips killed half-way left, once this one is whole in place; one
  // that cannot be looked for now is looked for by the next.
  (void)pf::RemoveOwnStages(parent, folderName, o.leftovers, &o.kept);
  o.marker = 4;
  o.status = ZipStatus::Done;
  return o;
}

void Report(const std::string& action, const std::string& archive, const ZipOutcome& o) {
  std::string text;
  if (action == "UNZIP")
    text = CrLines({"!!!!!  UNZIP FAILED !!!!!", "", "Archive: " + archive, "Entry: " + o.entry,
                    "Error reason: " + o.reason, "",
                    o.unzippedInPlace ? "The unzipped files are in the folder." : "Nothing was unzipped."});
  else
    text = "Error position: " + std::to_string(o.marker) + "\r\n" + o.entry + ": " + o.reason;
  MsgBox(text, MsgButtons::OK, "error", 0, MsgIcon::Exclamation);
}

}  // namespace

int MakeEmptyZip(const std::string& path, std::string* reason) {
  const int err = pf::AtomicReplace(path, std::string(kEmptyZip, sizeof kEmptyZip));
  if (err && reason) *reason = pf::ErrorText(err);
  return err;
}

void AddZipExtension(std::string& archive) {
  if (!EndsWithNoCase(archive, ".ZIP")) archive += ".ZIP";
}

std::string EntryNameProblem(const std::string& name, const std::string& folderName, std::string& strippedName) {
  strippedName.clear();
  std::string n = name;
  const size_t slash = n.find('/');
  if (slash != std::string::npos) {
    // Other tools put a folder's files under the folder's name.
    if (!EqualsNoCase(n.substr(0, slash), folderName)) return "not a plain file name";
    n = n.substr(slash + 1);
    if (n.empty()) return std::string();  // the folder itself
  }
  if (n.find_first_of("/\\") != std::string::npos) return "not a plain file name";
  if (n.size() >= 2 && n[1] == ':') return "not a plain file name";
  if (!pf::IsPlainName(n)) return "not a plain file name";
  strippedName = n;
  return std::string();
}

ZipOutcome ZipUnzip(const std::string& action, std::string& source, std::string& target, const ZipWatch& watch,
                    bool quiet) {
  ZipOutcome o;
  if (source.empty() || target.empty()) return o;
  const std::string act = Upper(action);
  std::string archive;
  if (act == "ZIPFILE") {
    AddZipExtension(target);
    archive = target;
    o = Pack(pf::ParentDir(pf::Resolve(source)), {pf::FileName(pf::Resolve(source))}, target, watch);
  } else if (act == "ZIPFOLDER") {
    AddZipExtension(target);
    archive = target;
    // A folder that cannot be listed is a failure, never an empty archive
    // over the old one.
    // A link in the folder is skipped and counted, never followed.
    std::vector<std::string> names;
    std::int32_t links = 0;
    if (!pf::IsDirectory(source))
      o = Fail(o, source, pf::ErrorText(pf::kPathNotFound));
    else if (const int err = pf::ListPlainFiles(source, names, links))
      o = Fail(o, source, pf::ErrorText(err));
    else
      o = Pack(pf::Resolve(source), names, target, watch);
    o.links = links;
  } else if (act == "UNZIP") {
    AddZipExtension(source);
    archive = source;
    o = Unpack(source, target, watch);
  } else {
    return o;
  }
  if (o.status == ZipStatus::Failed && !quiet) Report(act, archive, o);
  return o;
}

}  // namespace platform::zip
