#include "core/markerpics.h"

#include "core/packfile.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace pf = platform::files;

std::string MarkerIndexFile(const std::string& blockId) {
  return pf::JoinPath(G().WorkDir, "mrk-" + blockId + ".TXT");
}

int WriteMarkerFile(const std::string& blockId, const std::vector<std::string>& lines) {
  const std::string name = "mrk-" + blockId + ".TXT";
  if (!pf::IsSafeName(name)) return kPackErrBadFileName;
  // The unpack leaves upper-case names: replace the file in whatever case it has.
  const int err = pf::WriteLines(pf::Resolve(MarkerIndexFile(blockId)), lines);
  if (err == 0) ++G().MarkerChgCount;
  return err;
}

int CollectPicSet(const std::string& key, std::vector<std::string>& collection) {
  collection.clear();
  if (key.empty()) return 0;
  const std::string& dir = G().PicDir;
  // The key comes from a typed id: it is matched as text, never as a pattern.
  const std::string single = key + ".jpg";
  if (pf::IsSafeName(single) && pf::IsFile(pf::JoinPath(dir, single)))
    collection.push_back(pf::FileName(pf::Resolve(pf::JoinPath(dir, single))));
  const std::string prefix = platform::UpperCase(key + "(");
  for (const std::string& name : pf::ListDir(dir)) {
    if (name.size() < prefix.size() || platform::UpperCase(name.substr(0, prefix.size())) != prefix) continue;
    if (collection.size() >= 9) {
      platform::MsgBox("Picture collection count > 9 for " + key);
      break;
    }
    collection.push_back(name);
  }
  return int(collection.size());
}

}  // namespace core
