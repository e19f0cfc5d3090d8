#pragma once
// The block marker files in the work folder, which the database file carries,
// and the picture sets of the picture folder that record edits rename or
// delete.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
[[nodiscard]] int WriteMarkerFile(const std::string& blockId, const std::vector<std::string>& lines);

// --- Marker files ------------------------------------------------------
// A line: mrktyp, picname, xcd, ycd, refpic and a reserved field, separated
// by commas (four and five fields occur too). A marker is known by its
// block and its place (xcd, ycd); of several at one place the first line
// is the one the map selects and the one every change below acts on.

// The fields of a marker line split at ","; fields a short line lacks read
// as empty, so there are always at least six.
std::vector<std::string> SplitMarkerLine(const std::string& line);
// A place field as the map reads it: its leading number, whole (halves to
// the even neighbour); a field that is no number reads 0.
int32_t MarkerPlace(std::string_view field);
// The fields of a line at the place (x, y).
bool MarkerLineAt(const std::vector<std::string>& fields, int32_t x, int32_t y);
// A text as a marker field: commas and control characters left out.
std::string MarkerFieldText(const std::string& text);

// The lines of a block's marker file: 0, or the error number
// (files::kFileNotFound when the block has no markers; an id that cannot be
// part of a file name names no file).
[[nodiscard]] int ReadMarkerFile(const std::string& blockId, std::vector<std::string>& lines);

// The lines of a block's marker file as ReadMarkerFile reads them, kept
// between calls: a map drawn again (every click on a pane, every preview)
// reads only the files changed since. A file is read again after
// WriteMarkerFile wrote it and whenever its device, inode, size or
// modification time differ from the read kept, as another program's write
// makes them differ. Null when the block has no marker file (none, an id
// that names no file, a file that cannot be read). The lines never change
// once handed out; a later write makes a new set.
std::shared_ptr<const std::vector<std::string>> KeptMarkerLines(const std::string& blockId);
// Forgets every kept marker file: the work folder was filled anew (a
// database unpacked into it).
void ForgetKeptMarkerFiles();

// Rewrites a block's marker file: every line that is not blank goes through
// edit, which may change it or answer false to leave it out; blank lines
// are left out unless keepBlankLines. A file that cannot be read shows
// missingMessage (nothing when empty) and changes nothing; a failed write
// shows failedMessage with the error and changes nothing. True when written.
bool RewriteMarkerFile(const std::string& blockId, const std::string& missingMessage,
                       const std::string& failedMessage, const std::function<bool(std::string& line)>& edit,
                       bool keepBlankLines = false);
// The rewrite that acts on the first line at (x, y): change gets its fields
// (at least six) and answers false to leave the marker out; the line is
// written back as six fields. Every other line stays as it was.
bool RewriteMarkerAt(const std::string& blockId, int32_t x, int32_t y, const std::string& missingMessage,
                     const std::string& failedMessage,
                     const std::function<bool(std::vector<std::string>& fields)>& change);

// Appends a marker to the current block's file (created when missing):
// mrktyp + ",," + x + "," + y + "," + flag. The flag "SNAP" first moves the
// place to the corner of the current lot in the quadrant (1 upper left, 2
// upper right, 3 lower left, 4 lower right, any other 1) and is written
// empty. False after a message when nothing was added.
bool AddMarkerRcd(const std::string& mrktyp, int32_t x, int32_t y, const std::string& flag,
                  int32_t hitQuadrant = 1);
// The marker at the old place moves to the new one.
bool MoveMarker(const std::string& blkid, int32_t newxcd, int32_t newycd, int32_t oldxcd, int32_t oldycd);
// Every marker's refpic other than "RETAKE" is emptied.
bool ClrMarkerRef(const std::string& blkid);
// The marker at the place is removed.
bool DeleteMarker(const std::string& blkid, int32_t oldxcd, int32_t oldycd);
// The marker at the place gets the picname and the refpic ("KEEPOLD" keeps
// its own).
bool UpdateMarkerPicname(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& picname,
                         const std::string& refpic);
// The picture mover's write of a marker's picture name: the first line at
// the place gets the picname, its refpic kept; a block without a marker
// file says "Missing Marker index file - update not done".
bool UpdateMarkerPic(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& picname);
// The marker at the place gets the type.
bool UpdateMarkerType(const std::string& blkid, int32_t oldxcd, int32_t oldycd, const std::string& mrktyp);
// True when a marker lies at the place; reads only, says nothing.
bool FindMarkerRcd(const std::string& blkid, int32_t oldxcd, int32_t oldycd);

// --- Picture names -------------------------------------------------------

// An id (lot, grave, burial) that may become part of a picture name:
// files::IsSafeId (which refuses an id ending in "."), and none of
// : < > | , or quotes. Every picture name made of ids it takes ("L" + lot,
// "G" + lot + "-" + grave, "OBT" + burial, "MRK..." and the numbered set
// names, each + ".jpg") passes PictureNameOk: the id check and the picture
// name check agree.
bool PictureIdOk(const std::string& id);
// What (e.g. "Burial") + " id may not hold ...": the characters
// PictureIdOk refuses.
std::string BadPictureIdMessage(const std::string& what);
// A picture name read from a marker file or a set that names a file of
// PicDir: files::IsSafeName, none of * ? [ ] : " < > | , and "(" only as the
// set index "(d)" right before the extension.
bool PictureNameOk(const std::string& name);
// The name without its set index: "(" digits ")" taken out ("L12(3).jpg"
// gives "L12.jpg"); any other name unchanged.
std::string StripPicIndex(const std::string& name);
// The first free marker picture name base + "-" + n + ".jpg", n = 1 to 9,
// in PicDir; "" after a message when all nine are taken or the base holds a
// character no picture name may hold.
std::string NextMarkerPicName(const std::string& base);
// The one check of a file before it is filed as a picture (the marker
// window, the mass load, the picture mover): a file whose picture format
// and size can be read. A zero-byte file or text named ".jpg" is none.
bool IsPictureFile(const std::string& path);
// "Invalid picture selected." with the refused file's path on a line of
// its own (CR LF).
std::string InvalidPictureMessage(const std::string& path);
// Deletes one picture of PicDir by its exact name (never a pattern): 0, or
// the error number (52 for a name PictureNameOk refuses).
int DeletePicture(const std::string& name);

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
  // The listing's error number (0: read whole); names are empty then. A
  // command that acts on what the folder holds stops on it.
  int error = 0;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, int32_t>> byKey;  // (upper-case name, index in names)
  // The first entry of byKey whose name is not before upper (an upper-case
  // name or prefix): the entries of that name, or beginning with that
  // prefix, start there. Found without copying upper.
  std::vector<std::pair<std::string, int32_t>>::const_iterator From(std::string_view upper) const;
  // Whether some name begins with the upper-case prefix.
  bool HasPrefix(std::string_view upperPrefix) const;
};
// The folder read now, whatever listing is kept: a command that publishes
// or acts on what the folder holds (a web build) reads it itself, and stops
// on a listing that fails.
PicDirListing ListPicDir(const std::string& dir);
// The listing kept between calls, without a copy of its names, shared: a lot
// window's map asks for it at every load, the record form at every showing.
// It is read again whenever the folder may have changed since.
std::shared_ptr<const PicDirListing> SharedPicDirListing(const std::string& dir);
// CollectPicSet from such a listing, with the same result.
int CollectPicSet(const std::string& key, std::vector<std::string>& collection, const PicDirListing& listing);
// The same without the box: tooMany (when given) says whether a 10th file
// was left out. A null tooMany shows the box as CollectPicSet does.
int CollectPicSetQuiet(const std::string& key, std::vector<std::string>& collection, const PicDirListing& listing,
                       bool* tooMany);

// The first free name of a lot or burial picture set in PicDir: the key +
// ".jpg", then the key + "(1).jpg" to "(8).jpg"; each name is tested as it
// stands (no patterns). All nine taken, or a key PictureIdOk refuses: ""
// after a message.
std::string NextBurialPicName(const std::string& key);

// Sets a file's last-write time to a local date and time written
// "mm/dd/yyyy hh:mm:ss" (the access time stays). False when the file is
// missing, the text is no such time or the time cannot be set.
bool SetFileWriteTime(const std::string& path, const std::string& when);
// Copies a picture over the target and stamps the copy with the present
// time. 0, or the copy's error number (then nothing is stamped).
[[nodiscard]] int CopyFileStamped(const std::string& source, const std::string& target);

// Shows a picture of PicDir in the big picture window; a name that is no
// file there gives "     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!".
void ShowBigPic(const std::string& name);
// The same for a picture given by its full path, in the picture folder or
// not (a picture mover's source folder): the big picture window gathers no
// picture set for a file outside the picture folder.
void ShowBigPicFile(const std::string& path);

}  // namespace core
