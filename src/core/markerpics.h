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

}  // namespace core
