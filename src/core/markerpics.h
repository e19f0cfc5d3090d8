#pragma once
// The block marker files in the work folder, which the database file carries,
// and the picture sets of the picture folder that record edits rename or
// delete.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace core {

// WorkDir + "/mrk-" + block id + ".TXT": one marker a line, comma-separated.
// A block without markers has no file.
std::string MarkerIndexFile(const std::string& blockId);

// Replaces a block's marker file (atomically, CR LF line ends) and counts the
// write in MarkerChgCount, so that the next SaveIfChanged saves the database
// even when no table changed. 0, or the error number (nothing is written for
// a block id that cannot be part of a file name).
int WriteMarkerFile(const std::string& blockId, const std::vector<std::string>& lines);

// Fills the collection with the picture set named by the key ("OBT" + burial
// id, "L" + lot id, ...): the key + ".jpg" when that file is in PicDir, then
// the files whose names begin with the key + "(" in folder order, at most 9
// in all; a 10th shows "Picture collection count > 9 for " + key. Names are
// as the folder spells them. Returns the count (0 for an empty key).
int CollectPicSet(const std::string& key, std::vector<std::string>& collection);
// The names of a picture folder listed once, for many CollectPicSet calls
// (a drawing asks for the set of every burial line it draws): the names in
// folder order, and their upper-case forms sorted for lookups by key.
struct PicDirListing {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, int32_t>> byKey;  // (upper-case name, index in names)
};
PicDirListing ListPicDir(const std::string& dir);
// CollectPicSet from such a listing, with the same result.
int CollectPicSet(const std::string& key, std::vector<std::string>& collection, const PicDirListing& listing);

// The first free name of a lot or burial picture set in PicDir: the key +
// ".jpg", then the key + "(1).jpg" to "(8).jpg"; each name is tested as it
// stands (no patterns). All nine taken: "" after a message.
std::string NextBurialPicName(const std::string& key);

// Sets a file's last-write time to a local date and time written
// "mm/dd/yyyy hh:mm:ss" (the access time stays). False when the file is
// missing, the text is no such time or the time cannot be set.
bool SetFileWriteTime(const std::string& path, const std::string& when);
// Copies a picture over the target and stamps the copy with the present
// time. 0, or the copy's error number (then nothing is stamped).
int CopyFileStamped(const std::string& source, const std::string& target);

// Shows a picture of PicDir in the big picture window; a name that is no
// file there gives "     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!".
void ShowBigPic(const std::string& name);

}  // namespace core
