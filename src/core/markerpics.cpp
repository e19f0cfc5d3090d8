#include "core/markerpics.h"

#include <algorithm>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/packfile.h"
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
  return CollectPicSet(key, collection, ListPicDir(Options().PicDir));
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
  for (int32_t i : numbered) {
    if (collection.size() >= 9) {
      platform::MsgBox("Picture collection count > 9 for " + key);
      break;
    }
    collection.push_back(listing.names[size_t(i)]);
  }
  return int(collection.size());
}

}  // namespace core
