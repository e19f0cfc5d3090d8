/*
 * Decides which files of the picture folder are staged into the site's pics folder, and which
 * picture page names each set. Copies go through StageCopy. b.stagedPictures keeps a name from
 * being staged twice in one build. The build's mark and b.picListing are only read here.
 * SetPageName and PicDirSpelling both read the same listing.
 */
#include "web/logic/picture_copy.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"
#include "web/logic/site_build.h"

namespace web {

namespace pf = platform::files;

bool CopyPicIfChanged(SiteBuild& b, const std::string& source, const std::string& target) {
  if (!b.settings.total) {
    // The same test that decides whether a lot changed, on the mark taken
    // once when the build started.
    const std::optional<pf::FileStamp> s = pf::StampOf(source);
    // Nanoseconds are cut to whole seconds: a file modified in an earlier second than the mark is
    // skipped, and one modified in the mark's second or later is copied. A source with no stamp
    // goes on to StageCopy.
    if (s && s->modifiedNs / 1000000000 < b.markEpochSeconds) return false;
  }
  return StageCopy(b, source, target);
}

void StagePictureOnce(SiteBuild& b, const std::string& name, bool onlyWhenChanged) {
  if (b.stagedPictures.count(name)) return;
  const std::string source = pf::JoinPath(b.picDir, name);
  const std::string target = pf::JoinPath(b.paths.picsDir, name);
  const bool staged = onlyWhenChanged ? CopyPicIfChanged(b, source, target) : StageCopy(b, source, target);
  // One left out as unchanged stays open for a caller that wants it always.
  if (staged || !onlyWhenChanged) b.stagedPictures.insert(name);
}

std::vector<std::string> PublishedPictureSet(SiteBuild& b, const std::string& key) {
  std::vector<std::string> set;
  bool tooMany = false;
  core::CollectPicSetQuiet(key, set, b.picListing, &tooMany);
  if (tooMany) b.report.Note("Picture collection count > 9 for " + key + ": the first 9 are published.");
  // Names that core::PictureNameOk refuses are dropped after the set is collected, so a published
  // set can hold fewer than nine.
  std::erase_if(set, [](const std::string& name) { return !core::PictureNameOk(name); });
  return set;
}

std::string PicDirSpelling(const core::PicDirListing& listing, const std::string& name) {
  const std::string upper = platform::UpperCase(name);
  const std::string* found = nullptr;
  // Walks every listed name with the same upper-cased key. An exact spelling wins and ends the
  // walk; otherwise the first match is kept. Indexes outside names are skipped.
  for (auto it = listing.From(upper); it != listing.byKey.end() && it->first == upper; ++it) {
    if (it->second < 0 || size_t(it->second) >= listing.names.size()) continue;
    const std::string& n = listing.names[size_t(it->second)];
    if (!found || n == name) found = &n;
    if (n == name) break;
  }
  return found ? *found : std::string();
}

std::string SetPageName(const core::PicDirListing& listing, const std::string& pictureName) {
  if (!core::PictureNameOk(pictureName)) return "";
  std::string key = core::StripPicIndex(pictureName);
  const size_t dot = key.rfind('.');
  if (dot != std::string::npos) key.resize(dot);
  std::vector<std::string> set;
  bool tooMany = false;
  core::CollectPicSetQuiet(key, set, listing, &tooMany);
  // Named after the set's first file. If the listing gives an empty set, the picture's own name is
  // used.
  return PicPageName(set.empty() ? pictureName : set.front());
}

}  // namespace web
