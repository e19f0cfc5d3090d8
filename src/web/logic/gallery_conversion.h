#pragma once
// Pictures for a web gallery: every picture of "<base>/frompics" becomes a
// JPEG of quality 30 numbered "img0001.jpg", "img0002.jpg" ... in
// "<base>/topics", and two caption lists name them: "<base>/besps.txt"
// ("{besps_c}0|img0001.jpg|caption|{/besps_c}") and "<base>/topics/labels.txt"
// ("img0001.jpg|caption|"). The caption is the source's name before its last
// ".", a "|" in it written as a blank.
//
// "topics" is emptied at each run, so only a folder this tool made (it
// leaves the marker ".plotward-gallery" there, a record naming that folder,
// so that a copy of it elsewhere is no folder of the tool's) is ever
// emptied; a folder holding other files is refused, with what its marker
// lacks. A picture that cannot be converted
// gets no number and no caption lines, and is named in the result.
#include <functional>
#include <string>
#include <vector>

namespace web {

inline constexpr int kGalleryQuality = 30;
inline constexpr const char* kGalleryMarkerName = ".plotward-gallery";

struct GalleryFolders {
  std::string base, from, to, tagFile, labelFile;
};
GalleryFolders GalleryFoldersOf(const std::string& base);

// "img" + n in four digits or more ("img0001.jpg", "img10000.jpg").
std::string GalleryPictureName(int n);
// The caption of a source file name: the name before its last "." (the
// whole name without one), every "|" a blank.
std::string GalleryCaption(const std::string& fileName);

struct GalleryResult {
  bool done = false;                // false: refused, nothing was changed (see message)
  std::string message;              // what to show the user
  int converted = 0;
  std::vector<std::string> failed;  // "name: reason", one per source not converted
};

// Converts the pictures of base's "frompics" in the order of
// platform::files::ListDir. between (when given) is called after each
// picture: the window yields there.
GalleryResult ConvertGallery(const std::string& base, const std::function<void()>& between = {});

// The window's text: the quality and where the pictures go.
std::string GalleryPromptText(const std::string& base);

}  // namespace web
