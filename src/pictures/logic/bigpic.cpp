/*
 * Holds the big picture window's calculations and texts, kept apart from its widgets. It covers
 * the fitted size of the picture and window, the picture-set key read from the shown file's name,
 * Compress's prompt, answer and question, the test for a file in the picture folder, the scratch
 * path, and the picture file error text.
 */
#include "pictures/logic/bigpic.h"

#include <algorithm>

#include "core/filehelpers.h"
#include "core/numbers.h"
#include "core/startup_state.h"
#include "lots/logic/record_pictures.h"
#include "platform/files.h"

namespace pictures {

namespace pf = platform::files;

// The box is the work area less both side margins and the top and bottom margins. With a 1000x800
// work area, a side margin of 20, top 60 and bottom 20, the box is 960x720. The picture's own size
// within the box comes from lots::FitPicture. If that gives 960x540, the window is 1000x620.
BigPictureFit FitBigPicture(int32_t workWidth, int32_t workHeight, int32_t sideMargin, int32_t topMargin,
                            int32_t bottomMargin, int32_t pictureWidth, int32_t pictureHeight) {
  BigPictureFit f;
  // 64-bit sums: margins from a window and a work area from the screen
  // never overflow, whatever they hold.
  const int64_t boxWidth = int64_t(workWidth) - 2 * int64_t(sideMargin);
  const int64_t boxHeight = int64_t(workHeight) - int64_t(topMargin) - int64_t(bottomMargin);
  // With no room left, every size stays 0 and shown stays false.
  if (boxWidth <= 0 || boxHeight <= 0) return f;
  const lots::PictureFit fit = lots::FitPicture(int(boxWidth), int(boxHeight), pictureWidth, pictureHeight);
  if (!fit.shown) return f;
  f.imageWidth = fit.width;
  f.imageHeight = fit.height;
  f.windowWidth = int32_t(2 * int64_t(sideMargin) + fit.width);
  f.windowHeight = int32_t(int64_t(topMargin) + fit.height + bottomMargin);
  f.shown = true;
  return f;
}

// Only names starting with an upper-case L or W get a kind. In "L12(3).jpg" the parentheses hold
// one character, so the key is "L12". In "L12(34)" the ")" is not two places after "(", so the key
// stays "L12(34)".
PicSetLabels BigPicSetKey(const std::string& shownPath, const std::string& picDir) {
  PicSetLabels labels;
  labels.baseName = core::GetFileBaseName(shownPath);
  const std::string& name = labels.baseName;
  if (name.empty() || (name[0] != 'L' && name[0] != 'W')) return labels;
  // Only the picture folder's own files belong to its sets.
  if (!InPictureFolder(shownPath, picDir)) return labels;
  labels.kind = name[0] == 'L' ? 'L' : 'B';
  labels.key = name;
  const size_t open = name.find('(');
  if (open != std::string::npos) {
    const size_t close = name.find(')');
    // A one-digit index is dropped; a longer one stays part of the key.
    if (close != std::string::npos && close == open + 2) labels.key = name.substr(0, open);
  }
  return labels;
}

// The comparison is exact and case-sensitive: "L12.JPG" does not match "L12".
bool IsShownMember(const std::string& member, const std::string& baseName) { return member == baseName + ".jpg"; }

// Integer division truncates the size, so 15999 bytes shows as "15 KB".
std::string CompressPrompt(int64_t bytes) {
  return "            --- PICTURE COMPRESSION VALUE ---\r\r"
         "This specifies the percent (1 to 100) of compression\r\n"
         "to apply to the picture\r"
         "The lower the number the higher the compression.\r\n"
         "Current picture size is " +
         std::to_string(bytes / 1000) + " KB";
}

// The answer is rounded half to even before the range test. "2.5" gives 2, "100.5" gives 100 and
// is accepted, and "0.5" gives 0, which is refused as less than 1.
CompressAnswer ReadCompressQuality(const std::string& answer) {
  CompressAnswer a;
  if (answer.empty()) return a;
  const long long q = core::RoundHalfEven(core::Val(answer));
  if (q < 1)
    a.message = "Value less than 1 - try again";
  else if (q > 100)
    a.message = "Value more than 100 - try again";
  else
    a.quality = int(q);
  return a;
}

std::string CompressQuestion(int64_t beforeBytes, int64_t afterBytes, const std::string& outsideFile) {
  const std::string sizes = "Image size     Before: (" + std::to_string(beforeBytes / 1000) + " KB)    After: (" +
                            std::to_string(afterBytes / 1000) + " KB)\r\n";
  if (outsideFile.empty()) return sizes + "Do you want to make the change permanent?";
  return sizes + "This picture is not in the picture folder:\r\n" + outsideFile +
         "\r\nYes writes the compressed copy over this file; its full-size bytes are not kept.\r\n"
         "No leaves the file as it is.\r\n"
         "Do you want to replace this file?";
}

// Only the folder directly holding the file is compared, after both paths are resolved, so a file
// in a subfolder of PicDir is outside it. An empty PicDir matches nothing.
bool InPictureFolder(const std::string& path, const std::string& picDir) {
  return !picDir.empty() && pf::Resolve(pf::ParentDir(path)) == pf::Resolve(picDir);
}

std::string CompressScratchFile() { return pf::JoinPath(core::StartUpValues().WorkDir, "wiatemp.jpg"); }

// The parts are separated by bare carriage returns, as in the other message texts of this file.
std::string PictureFileError(int number, const std::string& description, const std::string& path) {
  return "      !!! PICTURE FILE ERROR !!!\r\rError: " + std::to_string(number) + " - " + description +
         "\rFile: " + path;
}

}  // namespace pictures
