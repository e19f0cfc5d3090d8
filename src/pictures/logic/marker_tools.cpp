/*
 * Holds two batch jobs on marker pictures and the arithmetic they need. MassLoadMarkers lays a row
 * of STONE markers out from the selected marker, one for each picture in a chosen folder. It steps
 * a latitude and longitude pair with StepGpsPosition, turns each step into inches, copies each
 * picture under the next free marker name and logs every step in the work folder.
 * ConvertMarkerPics walks each block's marker file through ConvertBlockMarkers and
 * ConvertMarkerLine, moving grave, obit or monument pictures to marker picture names. A
 * MarkerConversion carries the folder's upper-cased names and the run's counts; in a trial only
 * that name set changes, and a block's moves are undone newest first when its file cannot be
 * written.
 */
#include "pictures/logic/marker_tools.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/recordedits.h"
#include "core/startup_state.h"
#include "core/struccells.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "pictures/logic/marker_commands.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "render/cells.h"
#include "render/drawing_state.h"
#include "render/hittest.h"
#include "render/rotation.h"

namespace pictures {
namespace pf = platform::files;

namespace {

// Row 0, negative rows and rows past the end of StrucIds give an empty id.
std::string Id(int32_t row) {
  const auto& ids = core::StructureModel().StrucIds;
  return row > 0 && size_t(row) < ids.size() ? ids[size_t(row)] : std::string();
}

// Joined with the startup CrLf; every message, question and summary here is built through it.
std::string Lines(const std::vector<std::string>& lines) {
  return platform::Join(lines, core::StartUpValues().CrLf);
}

// Whole inches rounded half to even, for the log.
std::string Whole(double v) { return std::to_string(core::RoundHalfEven32(v)); }

// Ten fixed decimals, so each stepped latitude and longitude text keeps one format from step to
// step.
std::string Decimals10(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  return buf;
}

// A case-insensitive prefix test; a string shorter than the prefix never matches.
bool StartsNoCase(const std::string& s, const char* prefix) {
  const std::string p(prefix);
  return s.size() >= p.size() && platform::EqualsNoCase(s.substr(0, p.size()), p);
}

}  // namespace

// --- distances ----------------------------------------------------------------

double DegToRad(double x) { return x * 3.14159265358979 / 180.0; }

// Degrees over 360 times the circumference, then times 5280 and 12, which turn miles into inches.
double LatToInches(double lat1, double lat2) {
  return std::fabs(lat1 - lat2) * core::StartUpValues().EarthCircumference / 360.0 * 5280.0 * 12.0;
}

// As for latitude, with the circumference scaled by the cosine of lat; the second latitude is not
// used.
double LonToInches(double lat, double lon1, double /*lat2*/, double lon2) {
  return std::fabs(lon1 - lon2) * (core::StartUpValues().EarthCircumference * std::cos(DegToRad(lat))) / 360.0 *
         5280.0 * 12.0;
}

std::string GetPicGps(const std::string& /*path*/) { return "00.00000000/00.00000000"; }

// --- the mass load's places -------------------------------------------------------

GpsStep StepGpsPosition(const std::string& lat, const std::string& lon, const std::string& lat0,
                        const std::string& lon0) {
  GpsStep s;
  // Each call moves on from the previous step's texts by fixed amounts, and Dy and Dx are measured
  // from the start point (lat0, lon0); Dx is halved.
  s.Lat = Decimals10(core::Val(lat) + 0.000006);
  s.Lon = Decimals10(core::Val(lon) - 0.000004);
  const double a0 = core::Val(lat0), o0 = core::Val(lon0);
  s.Dy = LatToInches(a0, core::Val(s.Lat));
  if (s.Lat > lat0) s.Dy = -s.Dy;
  s.Dx = LonToInches(a0, o0, a0, core::Val(s.Lon)) / 2;
  if (s.Lon > lon0) s.Dx = -s.Dx;
  return s;
}

std::string MassLoadReference(const std::string& pictureName) {
  // The base name without its extension, cut to its last four characters: IMG_0123.JPG gives 0123;
  // a base of four characters or fewer is used whole.
  const size_t dot = pictureName.rfind('.');
  const std::string base = dot == std::string::npos ? pictureName : pictureName.substr(0, dot);
  return core::MarkerFieldText(base.substr(base.size() > 4 ? base.size() - 4 : 0));
}

// --- the mass load ------------------------------------------------------------------

const char kNoMarkerSelected[] = "No marker selected. Select one and retry.";
const char kNoPictureSelected[] = "No picture selected - Try again";
const char kMassLoadFromPicDir[] = "Pictures for a mass load may not come from the picture folder.";
// Both files go to the work folder: the accepted pictures with their latitude and longitude, and
// the log of each step.
const char kMassLoadListFile[] = "GPSimglist.txt";
const char kMassLoadLogFile[] = "GPSmassld.txt";

namespace {

// Whether two paths name one folder (any case, through links).
bool SameFolder(const std::string& a, const std::string& b) {
  // Empty paths never match; resolved absolute paths are compared as text first, then by the
  // filesystem, where an error counts as different.
  if (a.empty() || b.empty()) return false;
  const std::string ra = pf::Resolve(pf::AbsolutePath(a)), rb = pf::Resolve(pf::AbsolutePath(b));
  if (ra == rb) return true;
  std::error_code ec;
  return std::filesystem::equivalent(pf::SystemPath(ra), pf::SystemPath(rb), ec) && !ec;
}

}  // namespace

MassLoadResult MassLoadMarkers(render::HitResult& hit, const std::function<std::string()>& choosePicture) {
  MassLoadResult r;
  // A negative x, -999 included, is refused the same way as no selection.
  if (!HasSelection(hit) || hit.SelMrkXcd < 0) {
    platform::MsgBox(kNoMarkerSelected);
    return r;
  }
  // Copied before the loop, which passes hit to FindLotAtPoint for every stone.
  const int32_t bx = hit.SelMrkXcd, by = hit.SelMrkYcd;
  const std::string baseBlock = hit.SelMrkBlkid;
  const std::string chosen = choosePicture ? choosePicture() : std::string();
  if (chosen.empty()) {
    platform::MsgBox(kNoPictureSelected);
    return r;
  }
  const std::string path = pf::AbsolutePath(chosen);
  const std::string folder = pf::ParentDir(path);
  core::OptionsState& o = core::Options();
  // Every lot, burial and marker picture would become a stone and a copy.
  if (SameFolder(folder, o.PicDir)) {
    platform::MsgBox(kMassLoadFromPicDir);
    return r;
  }
  o.PicSourceDir = folder;
  // Upper-cased with .jpg so it can be matched against the upper-cased listed names to pick the
  // start coordinates.
  const std::string baseName = platform::UpperCase(core::GetFileBaseName(path) + ".jpg");

  // The names stay in memory: a name holding a comma is a name like any other.
  std::vector<std::string> names;
  const std::string& crlf = core::StartUpValues().CrLf;
  // Only *.jpg names are listed; a listing error stops before anything is asked or written.
  if (const int err = pf::ListDir(folder, names, "*.jpg")) {
    platform::MsgBox("The folder" + crlf + folder + crlf + "could not be listed: " + pf::ErrorText(err) + crlf +
                     "Nothing was changed.");
    return r;
  }
  r.Pictures = int32_t(names.size());
  if (names.empty()) {
    platform::MsgBox("There is no picture (*.jpg) in" + crlf + folder);
    return r;
  }
  // Every file is looked at before anything is asked or written, with the
  // check every filing of a picture makes: one that holds no picture (a
  // zero-byte file, text named ".jpg") gets no stone and no copy, and is
  // named in the question, the log and the closing message.
  std::vector<std::string> accepted, refused;
  for (const std::string& name : names)
    (core::IsPictureFile(pf::JoinPath(folder, name)) ? accepted : refused).push_back(name);
  // Refused counts files that failed the picture check; they stay in the folder.
  r.Refused = int32_t(refused.size());
  // One file gives "1 file holds no picture and gets no stone: A.JPG"; three give "3 files hold no
  // picture and get no stone: ...".
  const std::string refusedNote =
      refused.empty() ? std::string()
                      : std::to_string(refused.size()) + " file" + (refused.size() == 1 ? " holds" : "s hold") +
                            " no picture and get" + (refused.size() == 1 ? "s" : "") +
                            " no stone: " + platform::Join(refused, ", ");
  std::vector<std::string> log;
  for (const std::string& name : refused) log.push_back("Refused " + name + ": not a picture");
  const std::string& work = core::StartUpValues().WorkDir;
  // With nothing accepted, only the log of refusals is written and the load ends.
  if (accepted.empty()) {
    const int logErr = pf::WriteLines(pf::JoinPath(work, kMassLoadLogFile), log);
    platform::MsgBox(Lines({"Invalid picture selected.", refusedNote,
                            logErr != 0 ? "The log of the load could not be written to the work folder: " +
                                              pf::ErrorText(logErr)
                                        : "The log of the load is " + std::string(kMassLoadLogFile) +
                                              " in the work folder."}));
    return r;
  }
  std::vector<std::string> ask = {
      "Add " + std::to_string(accepted.size()) + " head stones, one for each picture (*.jpg) in", folder,
      "in a row from the selected " + hit.SelMrkTyp + " marker at (" + std::to_string(bx) + ", " +
          std::to_string(by) + ") of block " + baseBlock + "?",
      "The selected marker will be deleted once stones are added."};
  if (!refusedNote.empty()) ask.push_back(refusedNote);
  // Anything but OK stops before the list is written or any marker is touched.
  if (platform::AskBeforeDestroying(Lines(ask), platform::MsgButtons::OKCancel) != platform::MsgResult::OK) return r;

  // The list, as a record of what was loaded.
  std::string lat0 = "0", lon0 = "0";
  std::vector<std::string> list;
  list.reserve(accepted.size());
  for (const std::string& name : accepted) {
    const std::vector<std::string> gps = platform::Split(GetPicGps(pf::JoinPath(folder, name)), '/');
    const std::string lat = core::NumberText(core::Val(gps.empty() ? "" : gps[0]));
    const std::string lon = core::NumberText(core::Val(gps.size() < 2 ? "" : gps[1]));
    list.push_back(name + "," + lat + "," + lon);
    if (platform::UpperCase(name) == baseName) lat0 = lat, lon0 = lon;
  }
  // A list write error is kept for the closing message and does not stop the load.
  const int listErr = pf::WriteLines(pf::JoinPath(work, kMassLoadListFile), list);

  core::StructureModelState& m = core::StructureModel();
  std::string lat = lat0, lon = lon0;
  std::string stopMessage;
  // The lots whose pictures changed, stamped together at the end: one lookup
  // of the lot comments for the whole load.
  std::vector<std::string> stamped;
  // Each step lands on a place of its own, so a file of n lines can hold
  // the new place at most n times.
  std::vector<std::string> lines;
  // Only its count bounds the walk below: a file that cannot be read stops
  // the first AddMarkerRcd, which says so.
  (void)core::ReadMarkerFile(baseBlock, lines);
  // The block file's line count before the load; together with the stones added so far it bounds
  // the collision walk below.
  const size_t startLines = lines.size();
  for (const std::string& name : accepted) {
    const GpsStep step = StepGpsPosition(lat, lon, lat0, lon0);
    lat = step.Lat;
    lon = step.Lon;
    // The stepped place, rounded half to even: base (100, 200) with step (-3.4, 5.5) gives (97,
    // 206); while a marker already sits there it shifts by (6, 12), at most startLines + Added + 1
    // times.
    int32_t x = core::RoundHalfEven32(bx + step.Dx), y = core::RoundHalfEven32(by + step.Dy);
    for (size_t guard = 0; guard <= startLines + size_t(r.Added) && core::FindMarkerRcd(baseBlock, x, y); ++guard) {
      x += 6;
      y += 12;
    }
    int32_t mapX = 0, mapY = 0;
    // The block place is turned and offset onto the map, and the lot there must belong to the base
    // block; otherwise the load stops and the base marker stays.
    const int32_t lot = BlockPlaceOnMap(baseBlock, x, y, mapX, mapY)
                            ? render::FindLotAtPoint(m.CurCem, 0, float(mapX), float(mapY), hit)
                            : 0;
    const std::string lotBlock = lot > 0 ? Id(core::StrucOwner(lot)) : std::string();
    if (lot <= 0 || lotBlock != baseBlock) {
      stopMessage = Lines({"The place (" + std::to_string(x) + ", " + std::to_string(y) + ") of the picture " + name,
                           lot > 0 ? "lies in lot " + Id(lot) + " of block " + lotBlock + ", not in block " + baseBlock + "."
                                   : "lies in no lot of block " + baseBlock + ".",
                           "The load stops here: the stones added so far and the selected marker stay."});
      log.push_back("Stopped at " + name + ": its place lies outside block " + baseBlock);
      r.Stopped = true;
      break;
    }
    // The found lot is made current because AddMarkerRcd is given no block.
    core::SetCurrentRcd(lot);
    if (!core::AddMarkerRcd("STONE", x, y, "")) {  // it has said why
      log.push_back("Stopped at " + name + ": no stone could be added");
      r.Stopped = true;
      break;
    }
    // Counted as soon as the stone is in, so a later stop still leaves Added equal to the stones
    // written.
    ++r.Added;
    const std::string lotId = Id(lot);
    // HitGraveId comes from the FindLotAtPoint of this same step.
    std::string picname = core::NextMarkerPicName("MRK" + lotId + "-" + hit.HitGraveId);
    bool copyFailed = false;
    if (!picname.empty()) {
      const std::string target = pf::JoinPath(o.PicDir, picname);
      if (core::CopyFileStamped(pf::JoinPath(folder, name), target) == 0 && pf::IsFile(target)) {
        // Only a repeat of the previous lot is skipped, so a lot visited again later appears twice
        // in the list.
        if (stamped.empty() || stamped.back() != lotId) stamped.push_back(lotId);
        ++r.Copied;
      } else {
        // A failed copy leaves picname empty; the stone still gets its mass-load reference.
        picname.clear();
        copyFailed = true;
        ++r.CopyFailed;
      }
    }
    // Picname and reference are written together; a failure here stops the load after the stone
    // has been counted.
    if (!core::UpdateMarkerPicname(baseBlock, x, y, picname, MassLoadReference(name))) {
      if (!picname.empty()) core::DeletePicture(picname);  // no line names it
      log.push_back("Stopped at " + name + ": its stone could not be given its picture");
      r.Stopped = true;
      break;
    }
    log.push_back("Pic Lat/Lon=" + name + "  " + Whole(step.Dy) + "/" + Whole(step.Dx) + "  " + lat + "/" + lon +
                  "  " + picname + (copyFailed ? "  copy failed" : ""));
  }

  // Stamped even when the load stopped, for the lots that gained a file.
  core::StampLotUpdates(stamped);
  if (!r.Stopped && r.Added > 0) {
    // The base marker is deleted only when no step stopped; its picture file is left in the
    // folder.
    r.BaseDeleted = core::DeleteMarker(baseBlock, bx, by);
    if (r.BaseDeleted)
      log.push_back("Base marker " + hit.SelMrkTyp + " at " + std::to_string(bx) + "/" + std::to_string(by) +
                    " deleted" +
                    (hit.SelMrkPicname.empty() ? std::string()
                                               : "; its picture " + hit.SelMrkPicname + " stays in the picture folder"));
  }
  // Written after the base delete so the log records it; the selection is cleared on every path
  // that reaches here.
  const int logErr = pf::WriteLines(pf::JoinPath(work, kMassLoadLogFile), log);
  Deselect(hit);

  // The stop message has a box of its own, shown before the summary.
  if (!stopMessage.empty()) platform::MsgBox(stopMessage);
  std::vector<std::string> summary;
  if (!refusedNote.empty()) summary.push_back(refusedNote);
  if (r.CopyFailed > 0)
    summary.push_back(std::to_string(r.CopyFailed) + " of the " + std::to_string(r.Added) +
                      " pictures could not be copied into the picture folder; their stones have no picture.");
  // Only one error text is shown, the list's before the log's.
  if (listErr != 0 || logErr != 0)
    summary.push_back(std::string("The list or the log of the load could not be written to the work folder: ") +
                      pf::ErrorText(listErr != 0 ? listErr : logErr));
  else if (!summary.empty())
    summary.push_back("The log of the load is " + std::string(kMassLoadLogFile) + " in the work folder.");
  if (!summary.empty()) platform::MsgBox(Lines(summary));
  return r;
}

// --- the level-31 conversion -------------------------------------------------------------

const char kWhatIf[] = "WHATIF";
// A mode equal to ATTPIC makes a real run; any other mode, WHATIF included, is a trial.
const char kAttPic[] = "ATTPIC";

std::string ConvertPicFileQuestion() {
  return Lines({"This walk thru the STONE and PLAQ and MONU markers.", "STONE and PLAQ will pick up grave G or O pics",
                "  and chg to MRKlll-ggg-n", "MONU will pick up lots M pics & chg to MRKlll-ggg-n",
                "  A report will be printed showing disposition", "  2nd pass will try to detect dup pics and if found",
                "  will chg then to GGoldname", "", "Just doing a whatif?"});
}

// The folder is listed once; a listing error is kept in ListError, and names are upper-cased so
// Has ignores case.
MarkerConversion::MarkerConversion(const std::string& mode) : Real(mode == kAttPic) {
  std::vector<std::string> names;
  ListError = pf::ListDirIfThere(core::Options().PicDir, names);
  for (const std::string& name : names) Names.insert(platform::UpperCase(name));
}

bool MarkerConversion::Has(const std::string& name) const { return Names.count(platform::UpperCase(name)) > 0; }

namespace {

// The line with its picname field replaced; no other field is added.
std::string WithPicname(const std::string& line, const std::string& picname) {
  // Lines with fewer than two fields are padded to two, and longer ones keep every field: "STONE"
  // with MRK1-2-1.jpg gives "STONE,MRK1-2-1.jpg".
  std::vector<std::string> f = platform::Split(line, ',');
  if (f.size() < 2) f.resize(2);
  f[1] = picname;
  return platform::Join(f, ",");
}

// Whether one of the nine marker picture names of a grave is still free.
bool HasFreeMarkerName(const MarkerConversion& run, const std::string& base) {
  // The same search as FreeMarkerName, suffixes 1 to 9, without returning the name.
  for (int n = 1; n <= 9; ++n)
    if (!run.Has(base + "-" + std::to_string(n) + ".jpg")) return true;
  return false;
}

// The name NextMarkerPicName would give with the run's names (a trial's).
std::string FreeMarkerName(const MarkerConversion& run, const std::string& base) {
  // With MRK12-3-1.jpg and MRK12-3-2.jpg taken, base MRK12-3 gives MRK12-3-3.jpg.
  for (int n = 1; n <= 9; ++n) {
    const std::string name = base + "-" + std::to_string(n) + ".jpg";
    if (!run.Has(name)) return name;
  }
  return std::string();
}

int MovePicture(MarkerConversion& run, const std::string& from, const std::string& to) {
  const std::string& dir = core::Options().PicDir;
  const int err = pf::MoveFile(pf::JoinPath(dir, from), pf::JoinPath(dir, to));
  // The name set follows the disk only after a successful move, so later Has checks see the file
  // under its new name.
  if (err == 0) {
    run.Names.erase(platform::UpperCase(from));
    run.Names.insert(platform::UpperCase(to));
  }
  return err;
}

bool IdsOk(const std::string& lotId, const std::string& graveId) {
  // Both ids must be non-empty and pass PictureIdOk before any picture name is built from them.
  return !lotId.empty() && !graveId.empty() && core::PictureIdOk(lotId) && core::PictureIdOk(graveId);
}

}  // namespace

std::string ConvertMarkerLine(MarkerConversion& run, const std::string& line, const GraveLookup& lookup) {
  // Cleared first so each line's disposition is its own.
  run.MarkerDisposition.clear();
  // Padding with eight commas makes f[0] to f[3] exist for any line, even an empty one.
  const std::vector<std::string> f = platform::Split(line + ",,,,,,,,", ',');
  const std::string& type = f[0];
  const std::string& picname = f[1];
  const int32_t x = core::MarkerPlace(f[2]), y = core::MarkerPlace(f[3]);
  const bool stone = type == "STONE", plaque = type == "PLAQ", monument = type == "MONU";

  // A picname already starting with MRK, in any case, is left as it is; only for a stone is the
  // grave 12 inches below checked for a leftover grave picture.
  if (StartsNoCase(picname, "MRK")) {
    run.MarkerDisposition = "  Old MRK not cleared";
    std::string lotId, graveId;
    // The grave below a converted stone may still hold its grave picture.
    if (stone && lookup && lookup(x, y + 12, lotId, graveId) && IdsOk(lotId, graveId)) {
      const std::string grave = "G" + lotId + "-" + graveId + ".jpg";
      if (core::PictureNameOk(grave) && run.Has(grave)) {
        run.MarkerDisposition = "  ---DUPLICATE PICTURE---";
        // The grave picture is set aside under GG plus its name, e.g. G12-3.jpg becomes
        // GGG12-3.jpg; a trial only notes the duplicate.
        const std::string aside = "GG" + grave;
        if (run.Real) {
          if (run.Has(aside))
            run.MarkerDisposition += " (GG exists)";
          else if (const int err = MovePicture(run, grave, aside))
            run.MarkerDisposition += " (not set aside: " + pf::ErrorText(err) + ")";
        }
      }
    }
    return line;
  }
  // Only STONE, PLAQ and MONU lines are converted; the others pass unchanged with no disposition.
  if (!stone && !plaque && !monument) return line;

  std::string lotId, graveId;
  // This grave is looked up at y - 12, the opposite side from the MRK check's y + 12.
  if (!lookup || !lookup(x, y - 12, lotId, graveId)) {
    run.MarkerDisposition = "  No lot at the marker";
    return line;
  }
  if (!IdsOk(lotId, graveId)) {
    run.MarkerDisposition = "  Lot or grave id unfit for a picture name " + lotId + "-" + graveId;
    return line;
  }
  std::string old;
  // A monument takes the lot picture M<lot>.jpg; a stone or plaque takes the grave picture, or
  // failing that the O picture of the same grave.
  if (monument) {
    old = "M" + lotId + ".jpg";
    if (!core::PictureNameOk(old) || !run.Has(old)) {
      run.MarkerDisposition = "  No monument " + lotId;
      return line;
    }
  } else {
    const std::string grave = "G" + lotId + "-" + graveId + ".jpg", obit = "O" + lotId + "-" + graveId + ".jpg";
    if (core::PictureNameOk(grave) && run.Has(grave))
      old = grave;
    else if (core::PictureNameOk(obit) && run.Has(obit))
      old = obit;
    else {
      run.MarkerDisposition = "  No grave or obit " + lotId + "-" + graveId;
      return line;
    }
  }
  const std::string base = "MRK" + lotId + "-" + graveId;
  // Nine names taken: said in the report and counted for the closing
  // message, never in a box of its own.
  if (!HasFreeMarkerName(run, base)) {
    run.MarkerDisposition = "  No free marker picture name";
    ++run.NoFreeName;
    return line;
  }
  // A trial renames in the name set only, so a later marker of the same grave finds that name
  // taken and is counted as the real run would count it.
  if (!run.Real) {
    // What the conversion would do, so that the trial's count is the real one's.
    const std::string name = FreeMarkerName(run, base);
    run.Names.erase(platform::UpperCase(old));
    run.Names.insert(platform::UpperCase(name));
    run.MarkerDisposition = "CHANGE# " + std::to_string(++run.MarkerPicsAdded);
    return line;
  }
  // The real run takes the name from NextMarkerPicName rather than from the run's set; an empty
  // name counts as no free name.
  const std::string name = core::NextMarkerPicName(base);
  if (name.empty()) {
    run.MarkerDisposition = "  No free marker picture name";
    ++run.NoFreeName;
    return line;
  }
  if (const int err = MovePicture(run, old, name)) {
    run.MarkerDisposition = "  Picture " + old + " not moved: " + pf::ErrorText(err);
    ++run.NotMoved;
    return line;
  }
  // Kept so ConvertBlockMarkers can move the file back if the block file is not written.
  run.BlockMoves.push_back({old, name});
  run.MarkerDisposition = "CHANGE# " + std::to_string(++run.MarkerPicsAdded);
  return WithPicname(line, name);
}

bool LocateMarkerGrave(int32_t blockRow, int32_t x, int32_t y, std::string& lotId, std::string& graveId) {
  // Places are in the block's own frame; the hit test takes a point as the
  // block is drawn, turned.
  const render::MapPoint p = BlockPointAsDrawn(blockRow, x, y);
  // A fresh HitResult, so the window's located point and selection stay as they were; the found
  // lot still becomes current.
  render::HitResult hit;
  const int32_t lot = render::FindLotAtPoint(blockRow, 0, p.x, p.y, hit);
  if (lot <= 0) return false;
  core::SetCurrentRcd(lot);
  lotId = Id(lot);
  graveId = hit.HitGraveId;
  return true;
}

void ConvertBlockMarkers(MarkerConversion& run, int32_t blockRow, std::vector<std::string>& report) {
  const std::string blockId = Id(blockRow);
  std::vector<std::string> lines;
  if (blockId.empty()) return;
  // A missing file is silent; any other read error is reported once for the block and the block is
  // skipped.
  if (const int err = core::ReadMarkerFile(blockId, lines)) {
    // A block without markers has no file.
    if (err != pf::kFileNotFound) report.push_back(blockId + " marker file not read: " + pf::ErrorText(err));
    return;
  }
  // The lookup is bound to this block, so every grave it finds is taken in this block's frame.
  const GraveLookup lookup = [blockRow](int32_t x, int32_t y, std::string& lot, std::string& grave) {
    return LocateMarkerGrave(blockRow, x, y, lot, grave);
  };
  // The moves and the added count are tracked per block, so a failed write can undo exactly this
  // block's changes.
  run.BlockMoves.clear();
  const int32_t addedBefore = run.MarkerPicsAdded;
  std::vector<std::string> out(lines.size()), dispositions(lines.size());
  bool changed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    run.MarkerDisposition.clear();
    // Blank lines pass as they are, with no disposition.
    out[i] = platform::Trim(lines[i]).empty() ? lines[i] : ConvertMarkerLine(run, lines[i], lookup);
    dispositions[i] = run.MarkerDisposition;
    changed = changed || out[i] != lines[i];
  }
  bool written = true;
  if (changed && run.Real) {
    // The rewrite frame hands over every line that is not blank, in order.
    size_t next = 0;
    written = core::RewriteMarkerFile(
        blockId, "", "Marker index file not written - the pictures of block " + blockId + " keep their old names",
        [&](std::string& line) {
          while (next < lines.size() && lines[next] != line) ++next;
          // next only moves forward: a handed line is matched against the lines read after it, and
          // once one is not found, next sits at the end and every later line is left as handed.
          if (next < lines.size()) line = out[next++];
          return true;
        },
        true);
  }
  if (!written) {
    ++run.BlocksNotWritten;
    // Moves are undone newest first; a file that cannot be moved back is reported under the name
    // it is left with.
    for (auto it = run.BlockMoves.rbegin(); it != run.BlockMoves.rend(); ++it)
      if (const int err = MovePicture(run, it->To, it->From))
        report.push_back(blockId + " PICTURE " + it->From + " LEFT AS " + it->To + ": " + pf::ErrorText(err));
    // The block's added count is rolled back, and each changed line reverts and counts as not
    // moved.
    run.MarkerPicsAdded = addedBefore;
    for (size_t i = 0; i < lines.size(); ++i)
      if (out[i] != lines[i]) {
        out[i] = lines[i];
        dispositions[i] = "  Marker file not written: picture kept its old name";
        ++run.NotMoved;
      }
  }
  run.BlockMoves.clear();
  // One report line per marker line: the block id, the line as kept, then its disposition.
  for (size_t i = 0; i < lines.size(); ++i) report.push_back(blockId + " " + out[i] + " " + dispositions[i]);
}

ConversionOutcome ConvertMarkerPics(const std::string& mode) {
  MarkerConversion run(mode);
  ConversionOutcome o;
  // Without the picture folder's names every free name would look free and
  // every picture missing: nothing is converted.
  if (run.ListError) {
    o.Message = Lines({"!!!!!  LEVEL 31 PICTURE CONVERSION NOT COMPLETE !!!!!", "",
                       "The picture folder could not be listed:", core::Options().PicDir,
                       "Error code: " + std::to_string(run.ListError), "Error reason: " + pf::ErrorText(run.ListError),
                       "", "Nothing was changed."});
    return o;
  }
  std::vector<std::string> report = {"--File DISPOSITIONS--", ""};
  const auto& types = core::StructureModel().StrucTypes;
  // Rows are walked from kFirstRecordRow in table order, converting each row whose type is BLK.
  for (int32_t r = core::kFirstRecordRow; r < int32_t(types.size()); ++r)
    if (types[size_t(r)] == "BLK") ConvertBlockMarkers(run, r, report);
  std::vector<std::string> left;
  if (const int err = pf::ListDirIfThere(core::Options().PicDir, left))
    report.push_back("THE PICTURE FOLDER COULD NOT BE LISTED FOR LEFTOVER FILES: " + pf::ErrorText(err));
  // Listed after the conversion; any name not starting with MRK or L, in any case, is reported as
  // left over.
  for (const std::string& name : left)
    if (!StartsNoCase(name, "MRK") && !StartsNoCase(name, "L")) report.push_back("LEFTOVER FILE " + name);

  const core::StartUpState& g = core::StartUpValues();
  o.Added = run.MarkerPicsAdded;
  o.NoFreeName = run.NoFreeName;
  o.NotMoved = run.NotMoved;
  // Named after the database's base name plus mrkolay.txt, in the work folder.
  const std::string reportName = core::GetFileBaseName(g.DataBasePath) + "mrkolay.txt";
  o.ReportPath = pf::JoinPath(g.WorkDir, reportName);
  const int err = pf::WriteLines(o.ReportPath, report);

  std::vector<std::string> lines;
  // Trial and real runs report the same count under different wording.
  if (run.Real)
    lines = {"Level 31 picture conversion complete.", "Markers that had pictures added: " + std::to_string(o.Added)};
  else
    lines = {"Markers that would have pictures added: " + std::to_string(o.Added)};
  if (o.NoFreeName > 0)
    lines.push_back("Markers without a free marker picture name: " + std::to_string(o.NoFreeName));
  if (o.NotMoved > 0) lines.push_back("Pictures that could not be moved: " + std::to_string(o.NotMoved));
  if (err == 0)
    lines.push_back("Diposition file is " + reportName);
  else
    lines.push_back("The disposition file " + reportName + " could not be written: " + pf::ErrorText(err));
  o.Message = Lines(lines);
  return o;
}

}  // namespace pictures
