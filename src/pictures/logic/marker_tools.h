#pragma once
// The developer's marker tools. The mass load behind the marker window's
// "AddMultiples" turns a folder of photographs into head stones in a
// diagonal row from the selected marker, each with its picture filed under
// the lot and grave it stands at. The level-31 conversion behind the main
// window's "Convert Picture File Lvl31" gives head stones, plaques and
// monuments the grave, obituary and monument pictures of the older picture
// names as marker pictures, or (a trial) only reports what it would do.
//
// Neither tool yields to the window system while it runs, and neither shows
// a box per marker: what went wrong with one marker goes into its log or
// report line and into one message at the end.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "render/request.h"

namespace pictures {

// --- distances ----------------------------------------------------------------

// x degrees in radians, with pi as 3.14159265358979.
double DegToRad(double x);
// The north-south distance in inches between two latitudes in degrees.
double LatToInches(double lat1, double lat2);
// The east-west distance in inches between two longitudes at a latitude;
// the third argument is not read.
double LonToInches(double lat, double lon1, double lat2, double lon2);
// A picture's position as "latitude/longitude" in decimal degrees. Positions
// are not read from the pictures: every picture answers the same fixed text.
std::string GetPicGps(const std::string& path);

// --- the mass load's places -------------------------------------------------------

// One step of the running position: latitude + 0.000006 and longitude -
// 0.000004, each written with 10 decimals, and the step's offsets in inches
// from the base position (lat0, lon0): dy north-south, dx east-west halved,
// each negative when the new text sorts after the base's.
struct GpsStep {
  std::string Lat, Lon;
  double Dy = 0, Dx = 0;
};
GpsStep StepGpsPosition(const std::string& lat, const std::string& lon, const std::string& lat0,
                        const std::string& lon0);

// The reference a mass-loaded stone keeps of its picture's name: the four
// characters before the extension ("IMG_1234.jpg" gives "1234"), fewer for
// a shorter name ("a.jpg" gives "a"), commas taken out.
std::string MassLoadReference(const std::string& pictureName);

// --- the mass load ------------------------------------------------------------------

extern const char kNoMarkerSelected[];
extern const char kNoPictureSelected[];
extern const char kMassLoadFromPicDir[];
// The scratch files in the work folder: the list of the folder's pictures
// (a record only) and the log of the load.
extern const char kMassLoadListFile[];
extern const char kMassLoadLogFile[];

struct MassLoadResult {
  int32_t Pictures = 0;    // .jpg files in the folder
  int32_t Added = 0;       // head stones added
  int32_t Copied = 0;      // of those, with their picture filed
  int32_t CopyFailed = 0;  // of those, whose picture could not be copied
  int32_t Refused = 0;     // .jpg files that hold no picture: no stone
  bool BaseDeleted = false;
  bool Stopped = false;    // a place fell outside the base block, or a write failed
};

// "AddMultiples" on the selected marker of hit (the base). choosePicture
// asks for one picture of the folder to load ("" when cancelled). One
// OK/Cancel question gives the count before anything changes. Each picture
// of the folder (*.jpg in any case, in case-blind name order) becomes a
// "STONE" at its stepped place, moved on by (6, 12) while a marker lies
// there; its picture is copied to the next free marker picture name of the
// lot and grave under it (the lot stamped) and its reference kept in refpic.
// A place whose lot is in another block stops the load there with a
// message; the stones added so far stay, and so does the base. Only a load
// that ran through and added a stone deletes the base marker (its picture
// stays in the picture folder; the log names it). A copy that fails leaves
// its stone without picture and one message at the end says so. A .jpg
// file that holds no picture (core::IsPictureFile) gets no stone: the
// question, the log ("Refused " + name + ": not a picture") and the closing
// message name it. Nothing is selected afterwards.
MassLoadResult MassLoadMarkers(render::HitResult& hit, const std::function<std::string()>& choosePicture);

// --- the level-31 conversion -------------------------------------------------------------

extern const char kWhatIf[];  // "WHATIF": a trial, which writes only its report
extern const char kAttPic[];  // "ATTPIC": the conversion

// The main window's question before the conversion; Yes is a trial.
std::string ConvertPicFileQuestion();

// Finds the lot and grave at a place (whole inches of the marker's block);
// false when no lot is there.
using GraveLookup = std::function<bool(int32_t x, int32_t y, std::string& lotId, std::string& graveId)>;

// One run of the conversion. The picture folder is listed once; the run
// keeps the names as its moves (or, in a trial, the moves it would make)
// leave them.
struct MarkerConversion {
  explicit MarkerConversion(const std::string& mode);
  bool Trial() const { return !Real; }
  bool Has(const std::string& name) const;

  bool Real = false;
  int32_t MarkerPicsAdded = 0;    // "CHANGE#" markers so far
  std::string MarkerDisposition;  // of the line converted last
  int32_t NoFreeName = 0;         // markers whose grave has nine marker pictures
  int32_t NotMoved = 0;           // pictures a move failed for
  int32_t BlocksNotWritten = 0;
  std::set<std::string> Names;    // the picture folder's names, upper case
  int ListError = 0;              // the picture folder could not be listed: nothing may be done
  struct Move {
    std::string From, To;
  };
  std::vector<Move> BlockMoves;   // the pictures moved for the block in hand
};

// One marker line converted: the line to write back, with the disposition
// in run.MarkerDisposition. A "STONE" or "PLAQ" takes "G" + lot + "-" + grave
// + ".jpg" or, lacking it, "O" + ...; a "MONU" takes "M" + lot + ".jpg"; the
// lot and grave are those 12 inches above the marker's place. The picture
// moves to the next free "MRK" + lot + "-" + grave + "-" + n + ".jpg" and
// the line's picname becomes that name; nothing else of the line changes,
// and nothing at all when no picture moved. A converted stone whose grave
// below still has its G picture sets that picture aside as "GG" + its name
// (never over an existing one).
std::string ConvertMarkerLine(MarkerConversion& run, const std::string& line, const GraveLookup& lookup);

// The lot and grave at a place of a block: the lot made current, its id and
// the grave cell's id there.
bool LocateMarkerGrave(int32_t blockRow, int32_t x, int32_t y, std::string& lotId, std::string& graveId);

// Every line of a block's marker file converted, its report lines added. A
// real run writes the file only when a line changed; when it cannot, the
// block's pictures go back to their old names.
void ConvertBlockMarkers(MarkerConversion& run, int32_t blockRow, std::vector<std::string>& report);

struct ConversionOutcome {
  int32_t Added = 0;
  int32_t NoFreeName = 0;
  int32_t NotMoved = 0;
  std::string ReportPath;
  std::string Message;  // the closing message
};
// Every block in structure order, then a "LEFTOVER FILE " line for each
// picture whose name begins neither with "MRK" nor with "L"; the report goes
// to the work folder as the database's base name + "mrkolay.txt".
ConversionOutcome ConvertMarkerPics(const std::string& mode);

}  // namespace pictures
