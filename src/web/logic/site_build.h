#pragma once
// The build of the static web site: the staging tree under the build
// folder, the values every page writer shares, and BuildWebSite, which
// runs the page writers in their fixed order. The tree is written through
// an unflushed exact-path writer and flushed once at the end (the old
// tree's four folders, moved aside whole, are emptied meanwhile); a marker file
// ".plotward-site" in the site folder names the database and the build
// that wrote it, so a later build knows whether the files it finds there
// are its own and what the last upload has not sent yet.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/markerpics.h"
#include "platform/clock.h"
#include "web/logic/lot_page_layout.h"
#include "web/logic/page_frame.h"

class QCryptographicHash;

namespace web {

struct LotPartsCache;  // web/logic/lot_parts_cache.h

struct CemeteryMapCache;  // web/logic/cemetery_map.h

// The folders of the site, all generated names in lower case.
struct WebPaths {
  std::string pubDir;       // the build folder (WebPubDir)
  std::string rootName;     // <database>-cem
  std::string rootDir, picsDir, dspPicsDir, lotsDir, miscDir;
  std::string homePageDir;  // <pubDir>/<database>-hpg
};
WebPaths SetWebPaths(const std::string& pubDir, const std::string& dataBaseName);
// The build folder when none is stored: the user's data folder + "/web".
std::string DefaultPubDir();
// The build folder of a stored WebPubDir: the default for an empty value or
// one that is no absolute path here (a drive letter stored elsewhere).
std::string PubDirOf(const std::string& stored);

// The window's settings, taken once when the build starts.
struct BuildSettings {
  bool total = true;
  bool doLotPics = false;
  bool funeralDirector = false, memo = false;  // columns of the name pages
  bool homePage = false;
  std::string firstLot = "ALL", lastLot;
  std::string cemeteryWidth = "960";
  std::string compression = "0";
};

// The height of the lot pages' small cemetery map: width x YSize / XSize,
// the whole part (a fraction is cut off, never rounded up).
int32_t SmallMapHeightOf(int32_t width, double xSize, double ySize);

// Lot ranges: "ALL" (any case) as the first id takes every lot; else the
// lot must have the length of both ids and lie between them.
bool IsLotInRange(const BuildSettings& s, const std::string& lotId);
// "" when the range can be built, else the message refusing it.
std::string CheckLotRange(const BuildSettings& s);

// A lot of the lot list: its structure row and its whole id.
struct LotEntry {
  int32_t row = 0;
  std::string id;
};
// The LOT records in the order of the lot index: shorter ids first, then
// by the id in upper case (7, 12, 023456, 123456).
std::vector<LotEntry> BuildLotList();

// The report of a build: every line once; errors counted.
struct BuildReport {
  std::vector<std::string> lines;
  int errors = 0;
  void Note(const std::string& line);
  void Error(const std::string& line);
};

// The marker file of a site folder.
inline constexpr const char* kSiteMarkerName = ".plotward-site";
// The record of the pages a build staged, beside the marker (see
// PageStillSent).
inline constexpr const char* kPageRecordName = ".plotward-pages";
struct SiteMarker {
  std::string database;     // the database file the build was made from
  std::string kind;         // "total" or "incremental"
  std::string start;        // the build's start, "mm/dd/yyyy hh:mm:ss"
  int errors = 0;
  std::string fingerprint;  // of what a change of forces a total build
  std::string state;        // "building", "complete" or "incomplete"
  // The lot range built ("ALL" and "" for every lot); both empty in a
  // marker that does not say, whose lots are then taken as a range.
  std::string firstLot, lastLot;
  // The digest of the page record the build wrote ("" when it wrote none):
  // a record is taken only beside the marker that names it.
  std::string pageRecord;
  // The digest of the list of the files the build wrote (kBuiltFilesName;
  // "" when it kept none), and whether an upload has taken the clean-up of
  // the remote site that this build allows: at most one ever does, in
  // whatever window or run of the program.
  std::string builtFiles;
  bool cleanedUp = false;
  // Where the files of this build sent so far went: "user@host:port/folder
  // .../site" (never the password), written before the first send. A
  // build's staged files leave the stage as they are sent, so an upload
  // to any other place could send only the rest.
  std::string sentTo;
};
// The list of the files a finished build staged, beside the marker: a
// record of lines "size path", the path under the site folder
// ("lots/lot-7.htm") encoded (platform::records::Encode). The list an
// earlier build wrote (plain lines, a line break in a path written "\n"
// and a backslash "\\") is still read.
inline constexpr const char* kBuiltFilesName = ".plotward-files";
using BuiltFiles = std::map<std::string, std::int64_t>;
// Lists the staged tree (the build's files, nothing sent yet) into the
// list, unflushed, and names its digest in marker. 0 or an error number,
// the folder or file it failed on in failed: a file whose size cannot be
// read fails the list, which never leaves a file of the build out.
[[nodiscard]] int RecordBuiltFiles(const std::string& rootDir, SiteMarker& marker, std::string* failed = nullptr);
// What stands where the marker names a list.
enum class BuiltFilesState {
  None,     // the marker names no list: the build kept none
  Whole,    // the list the build wrote
  Unread,   // the list could not be read
  Changed,  // the file is not the one the build wrote (edited or damaged)
};
// The list of the build of this marker; nullopt when it kept none, or the
// file is not the one the marker names (state, when given, tells which).
std::optional<BuiltFiles> ReadBuiltFiles(const std::string& rootDir, const SiteMarker& marker,
                                         BuiltFilesState* state = nullptr);
// Whether the build of this marker wrote the pages of every lot: only then
// may an upload's clean-up delete lot pages and pictures it did not write.
bool BuiltEveryLot(const SiteMarker& marker);
std::optional<SiteMarker> ReadSiteMarker(const std::string& rootDir);
// flushFolder false: the marker is flushed, and the site folder's names
// are left to the caller's own checked flush (the build's, which ends
// with an error when it fails).
int WriteSiteMarker(const std::string& rootDir, const SiteMarker& marker, bool flushFolder = true);
// The staged files of a site folder and its four folders (the marker not
// counted): what the last upload has not sent.
// error (when given): the first folder that could not be listed, named in
// failed; such a folder is not counted.
int32_t CountStagedFiles(const WebPaths& paths, int* error = nullptr, std::string* failed = nullptr);

// A page a build staged: the digest of everything the page was made from
// and the start of the build that staged it (seconds since 1970).
struct RecordedPage {
  std::string digest;
  std::int64_t stagedAt = 0;
};
// By the page's path under the site folder ("index.htm", "cemmap.jpg").
using PageRecord = std::map<std::string, RecordedPage>;
// The page record of a site folder, when the marker names it (its digest);
// nullopt when there is none, it cannot be read or it is not the one named.
std::optional<PageRecord> ReadPageRecord(const std::string& rootDir, const SiteMarker& marker);
// Writes the record; its digest (for the marker) into digest. 0 or an error number.
int WritePageRecord(const std::string& rootDir, const PageRecord& record, std::string& digest);

// The digest of a page's makings, put together piece by piece: each piece
// goes in with its kind and length, so no two lists of pieces give the same text.
class PageDigest {
 public:
  explicit PageDigest(std::string_view kind);
  ~PageDigest();
  PageDigest(const PageDigest&) = delete;
  PageDigest& operator=(const PageDigest&) = delete;
  void Add(std::string_view piece);
  void Add(std::int64_t number);
  std::string Hex() const;  // SHA-1 of the pieces, in hex

 private:
  // The text is hashed as it grows, a block at a time: a digest of
  // megabytes of cells never holds them all.
  void Pass() const;
  mutable std::string text_;
  std::unique_ptr<QCryptographicHash> hash_;
};

struct LotPagesState;  // lot_pages.cpp
struct SiteBuild;

// The writers of the page kinds a build runs. The program builds with every
// one (AllPageWriters); a test may leave some empty, and a build skips an
// empty one.
struct PageWriters {
  std::function<void(SiteBuild&)> homePage, mapPage, namePages, lotIndex, helpPages, contactPage;
  // Writes the lot's page and counts it in lotPageCount.
  std::function<void(SiteBuild&, int32_t lotRow)> lotPage;
  // Writes the picture page(s) from a position of SiteBuild::pictures and
  // returns the next position.
  std::function<size_t(SiteBuild&, size_t position)> picturePages;
  // The pieces of a lot page that come from the markers, the neighbouring
  // lots and the cemetery map; the lot page writer calls them in this order.
  // areaLots sets the layout's window edges.
  std::function<void(SiteBuild&, WebPage&, const LotPageLayout&, int32_t lotRow)> lotMarkers;
  std::function<void(SiteBuild&, WebPage&, LotPageLayout&, int32_t lotRow)> areaLots;
  std::function<void(SiteBuild&, WebPage&, const LotPageLayout&, int32_t lotRow)> cemeteryBox;
};
// Every page writer of the program.
PageWriters AllPageWriters();

// Everything one build shares.
struct SiteBuild {
  BuildSettings settings;
  WebPaths paths;
  std::string dataBasePath, dataBaseName, workDir, picDir, programDir, userDataDir;
  platform::LocalTime start;
  platform::LocalTime mark;     // the last upload (WebLastUpdate)
  std::int64_t markEpochSeconds = 0;
  FrameValues frame;
  std::string fingerprint;

  int32_t smallMapWidth = 200, smallMapHeight = 0;
  int mapBorder = 3, labelHeight = 19, topMargin = 40, namePageSize = 100;
  std::string iconBase = "15";
  int areaMapWidth = 200, areaMapHeight = 360;
  int picCompression = 0, compressCount = 0, compressErrCount = 0;
  int32_t nameFileCount = 0, lotPageCount = 0, picPageCount = 0;
  std::int64_t siteFileCount = 0, siteByteCount = 0;
  std::vector<LotEntry> lots;           // the lot list
  std::vector<std::string> pictures;    // the files of pics, after the picture pass
  std::set<std::string> stagedPictures; // names of pics staged so far (StagePictureOnce)
  core::PicDirListing picListing;       // the picture folder, listed once a build
  // Whether a picture of the listing is dated at or after the mark, asked
  // once an incremental build (AnyPictureSinceMark); unset, each lot's
  // pictures are asked.
  std::optional<bool> picturesChanged;
  BuildReport report;
  bool finished = false;
  std::shared_ptr<LotPagesState> lotPagesState;  // the lot pages' own state for this build
  // What the marker, neighbouring-lot and picture page writers learn once a build.
  std::shared_ptr<LotPartsCache> lotParts;
  // The cemetery map's state for this build, made at its first use.
  std::shared_ptr<CemeteryMapCache> cemeteryMap;
  // The pages the server holds as the last build's record says
  // (incremental builds only), and the record this build writes.
  PageRecord sentPages, madePages;
  std::int64_t startEpochSeconds = 0;
  int32_t keptPageCount = 0;  // pages left out as sent already

  // The page writers this build runs.
  PageWriters writers = AllPageWriters();

  // Called with the progress text; returns true when the build must stop.
  std::function<bool(const std::string&)> progress;
};


// A lot changed since the last upload: a total build takes every lot; else
// its update stamp, or the date of a picture of its sets (L, OBT of its
// burials, MRK), is at or after the mark.
bool IsLotChanged(const SiteBuild& b, int32_t lotRow);

// Whether a page of the site folder need not be staged again: only in an
// incremental build, when the last complete build's record holds the page
// made from the same digest, staged by a build that started before the
// last complete upload (the mark): the server holds that page, and a page
// made now would be the same. The page keeps its record entry then. The
// stage is emptied only by uploads, and the mark moves only when an upload
// sent everything, so a page deleted from the stage by hand, or a build
// never sent, is made again; a changed setting, template, row or program
// (each writer puts its own form level in the digest) changes the digest.
bool PageStillSent(SiteBuild& b, const std::string& name, const std::string& digest);
// Records a page staged by this build with its digest.
void RecordPage(SiteBuild& b, const std::string& name, const std::string& digest);

// Whether a picture of the build's listing is dated at or after the mark.
bool AnyPictureSinceMark(const SiteBuild& b);

// Writes a file of the site (pages, copied pictures): unflushed, by its
// exact path. A failure is reported (once) and counted; false then.
bool StageFile(SiteBuild& b, const std::string& path, const std::string& bytes);
bool StagePage(SiteBuild& b, const std::string& path, const WebPage& page);
bool StageCopy(SiteBuild& b, const std::string& source, const std::string& target);
// "lot-" + the structure id as the map spells it + ".htm" (servers tell
// cases apart); "" for an id no file may be named after. Every lot page
// file and every link to one is named by it.
std::string LotPageName(const std::string& lotId);
// The picture page of the set whose first file (as the picture folder spells
// it) is given: its set key without the extension + ".htm", "L12.htm" for
// L12(2).jpg; "" for a name no picture may have.
std::string PicPageName(const std::string& firstFile);

// The eight icons of the misc folder, in their copying order.
const std::vector<std::string>& IconNames();

// The settings and folders of the open database, and its extra menu
// (user data folder + "/exmenu" + database + ".txt").
SiteBuild PrepareBuild(const BuildSettings& settings, const std::string& pubDir);

enum class BuildOutcome { Refused, Cancelled, Stopped, Done };
// Builds the site (messages through platform::MsgBox); the current lot is
// the same afterwards.
BuildOutcome BuildWebSite(SiteBuild& b);

// Steps of BuildWebSite. A step that ends the build returns how (its box
// shown, its note made); nullopt lets the build go on.
// The refusals before anything changes: a lot range that cannot be built,
// a map without a cemetery record of a width and a height, a database name
// that cannot name the site folder. A compression out of 0 to 100 is said
// and taken as 0.
std::optional<BuildOutcome> RefuseBeforeAnyChange(SiteBuild& b);
// An incremental build asked for is built whole when the last build is not
// known, did not end or was made from another map, name, menu or lot range;
// staged files never uploaded are asked about (Cancelled keeps them).
std::optional<BuildOutcome> ChooseTotalOrIncremental(SiteBuild& b, const std::optional<SiteMarker>& marker,
                                                     int32_t staged);

// The progress box: the counters, then the report and, once the build is
// done, the totals.
std::string BuildProgressText(const SiteBuild& b);
// The message that ends a build.
std::string BuildEndText(const SiteBuild& b);

}  // namespace web
