#include "core/markerpics.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/packfile.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

std::string MarkerIndexFile(const std::string& blockId) {
  return pf::JoinPath(StartUpValues().WorkDir, "mrk-" + blockId + ".TXT");
}

int WriteMarkerFile(const std::string& blockId, const std::vector<std::string>& lines) {
  const std::string name = "mrk-" + blockId + ".TXT";
  if (!pf::IsSafeName(name)) return kPackErrBadFileName;
  // The unpack leaves upper-case names: replace the file in whatever case it has.
  const int err = pf::WriteLines(pf::Resolve(MarkerIndexFile(blockId)), lines);
  if (err == 0) ++DatabaseFile().MarkerChgCount;
  return err;
}

namespace {

// The numbered members of a set (indexes into names, in folder order) after
// the single one: at most 9 in all, a 10th said.
int AddNumbered(const std::string& key, const std::vector<std::string>& names, const std::vector<int32_t>& numbered,
                std::vector<std::string>& collection) {
  for (int32_t i : numbered) {
    if (collection.size() >= 9) {
      platform::MsgBox("Picture collection count > 9 for " + key);
      break;
    }
    collection.push_back(names[size_t(i)]);
  }
  return int(collection.size());
}

}  // namespace

PicDirListing ListPicDir(const std::string& dir) {
  PicDirListing out;
  out.names = pf::ListDir(dir);
  out.byKey.reserve(out.names.size());
  for (size_t i = 0; i < out.names.size(); ++i)
    out.byKey.emplace_back(platform::UpperCase(out.names[i]), static_cast<int32_t>(i));
  std::sort(out.byKey.begin(), out.byKey.end());
  return out;
}

int CollectPicSet(const std::string& key, std::vector<std::string>& collection) {
  if (key.empty()) {
    collection.clear();
    return 0;
  }
  // One set: only the names that belong to it are kept and ordered; sorting
  // every name for lookups pays only when many sets share one listing.
  const std::string single = key + ".jpg";
  const std::string upperSingle = pf::IsSafeName(single) ? platform::UpperCase(single) : std::string();
  const std::string prefix = platform::UpperCase(key + "(");
  auto inSet = [&](const std::string& name) {
    if (name.size() != upperSingle.size() && name.size() < prefix.size()) return false;
    const std::string upper = platform::UpperCase(name);
    return (!upperSingle.empty() && upper == upperSingle) || upper.compare(0, prefix.size(), prefix) == 0;
  };
  const std::vector<std::string> names = pf::ListFiles(Options().PicDir, inSet);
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
  collection.clear();
  if (key.empty()) return 0;
  // The key comes from a typed id: it is matched as text, never as a pattern.
  const std::string single = key + ".jpg";
  if (pf::IsSafeName(single)) {
    // The name as the folder spells it, the exact spelling first.
    const std::string upper = platform::UpperCase(single);
    const std::string* found = nullptr;
    for (auto it = std::lower_bound(listing.byKey.begin(), listing.byKey.end(), std::make_pair(upper, int32_t(-1)));
         it != listing.byKey.end() && it->first == upper; ++it) {
      const std::string& name = listing.names[size_t(it->second)];
      if (!found || name == single) found = &name;
      if (name == single) break;
    }
    if (found) collection.push_back(*found);
  }
  // The numbered ones in folder order.
  const std::string prefix = platform::UpperCase(key + "(");
  std::vector<int32_t> numbered;
  for (auto it = std::lower_bound(listing.byKey.begin(), listing.byKey.end(), std::make_pair(prefix, int32_t(-1)));
       it != listing.byKey.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    numbered.push_back(it->second);
  std::sort(numbered.begin(), numbered.end());
  return AddNumbered(key, listing.names, numbered, collection);
}

std::string NextBurialPicName(const std::string& key) {
  const std::string dir = Options().PicDir;
  for (int i = 0; i <= 8; ++i) {
    const std::string name = key + (i == 0 ? std::string() : "(" + std::to_string(i) + ")") + ".jpg";
    if (!pf::IsFile(pf::JoinPath(dir, name))) return name;
  }
  platform::MsgBox(platform::CrLines(
      {"There are more than 9 pictures for for this burial id.", "Picture will not be added"}));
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
  // The system takes its own spelling of the name, not the program's cp1252.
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
  // The big picture window comes later.
  platform::MsgBox("The big picture window is not available yet.");
}

}  // namespace core
