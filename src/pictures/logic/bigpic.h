#pragma once
// What the big picture window decides without its widgets: the picture's
// size on the screen, which picture set its numbered labels step through,
// and the texts and answers of its Compress command.
#include <cstdint>
#include <string>

namespace pictures {

// The picture as large as the work area allows: the image no wider than the
// work width less a side margin on each side, no higher than the work
// height less the margins above and below it, at its own proportions,
// enlarged or shrunk. The window holds the image and the margins round it.
struct BigPictureFit {
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t windowWidth = 0, windowHeight = 0;
  bool shown = false;  // false for a picture or a room without area
};
BigPictureFit FitBigPicture(int32_t workWidth, int32_t workHeight, int32_t sideMargin, int32_t topMargin,
                            int32_t bottomMargin, int32_t pictureWidth, int32_t pictureHeight);

// The picture set whose members the numbered labels show, for the shown
// file: kind 'L' (the lot set, LotPicSet) for names beginning with "L",
// 'B' (BurialPicSet) for names beginning with "W", 0 for every other file
// and for a file outside the picture folder (a picture in a source folder
// named like a lot picture gathers nothing of PicDir). The key is the base
// name without a one-digit set index: "L12" for "L12(3).jpg".
struct PicSetLabels {
  char kind = 0;
  std::string key;
  std::string baseName;  // the shown file's name without folder and extension
};
PicSetLabels BigPicSetKey(const std::string& shownPath, const std::string& picDir);
// Whether a member of the set is the shown picture (its label is red):
// the member is the base name + ".jpg", letter case counting.
bool IsShownMember(const std::string& member, const std::string& baseName);

// "&Compress": the question with the picture's size, and the answer read.
std::string CompressPrompt(int64_t bytes);
// quality 1 to 100, or 0 with the message to show ("" for an empty answer,
// which ends the command silently).
struct CompressAnswer {
  int quality = 0;
  std::string message;
};
CompressAnswer ReadCompressQuality(const std::string& answer);
// The Yes/No question before the re-encoded copy replaces the shown file.
// A file outside the picture folder (a camera's photograph in a source
// folder) is named, and the question says that the file itself will be
// written over; No keeps it. outsideFile is "" for a file of the picture
// folder.
std::string CompressQuestion(int64_t beforeBytes, int64_t afterBytes, const std::string& outsideFile = "");
// Whether path is a file directly in the picture folder.
bool InPictureFolder(const std::string& path, const std::string& picDir);
// The scratch file of re-encoding: WorkDir + "/wiatemp.jpg".
std::string CompressScratchFile();

// "      !!! PICTURE FILE ERROR !!!" with the error number, its description
// and the file.
std::string PictureFileError(int number, const std::string& description, const std::string& path);

}  // namespace pictures
