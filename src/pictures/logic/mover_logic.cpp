#include "pictures/logic/mover_logic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/database.h"
#include "core/graveranges.h"
#include "core/markerpics.h"
#include "core/options_state.h"
#include "core/restorejournal.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "lots/logic/field_checks.h"
#include "pictures/logic/marker_commands.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/stagefolder.h"
#include "platform/text.h"
#include "render/markers.h"

namespace pictures {
namespace pf = platform::files;

const char kOverlayQuestion[] = "There is already a picture in the directory \rDo you want to overlay that picture ?";
const char kNotInPictureDir[] = "     !!! FILE IS NOT IN THE PICTURE  DIRECTORY !!!";

namespace {

constexpr int32_t kG = 200, kC = 400;
constexpr int32_t kFirstRecordRow = 7;

int32_t Round(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -2.0e9, 2.0e9);
  return int32_t(std::nearbyint(v));
}

core::CellText Cell(int32_t row, int32_t col) {
  const core::TableGrid* g = core::Tables().GrvGrid;
  if (!g || row < kFirstRecordRow || row >= g->Rows() || col <= 0 || col >= g->Cols()) return {};
  return g->Text(row, col);
}

// The grave-table rows of a lot's burial list, in list order; the walk
// stops after as many nodes as there are.
std::vector<std::pair<int32_t, int32_t>> BurialRows(int32_t lotRow) {
  std::vector<std::pair<int32_t, int32_t>> rows;  // (node, grave row)
  const core::StructureModelState& m = core::StructureModel();
  if (lotRow <= 0 || size_t(lotRow) >= m.StrucRcds.size()) return rows;
  const auto& nodes = m.BurialNodes;
  int32_t node = m.StrucRcds[size_t(lotRow)].FirstBurial;
  for (size_t steps = 0; node > 0 && size_t(node) < nodes.size() && steps < nodes.size(); ++steps) {
    rows.emplace_back(node, nodes[size_t(node)].GraveRow);
    node = nodes[size_t(node)].NextNode;
  }
  return rows;
}

std::string Upper(const std::string& s) { return platform::UpperCase(platform::Trim(s)); }

void SayNoSource() {
  platform::MsgBox("Source file does not exist. \rYou may have deleted it since the directory was changed.");
}

// A plain copy over the target; when it fails the picture folder is made
// (and made writable) once and the copy tried again. False after the
// warning when it still fails.
bool CopyWithRetry(const std::string& source, const std::string& target) {
  // What filings cut short by the end of the program left in the picture
  // folder goes first: their stages, known by the record inside; a hidden
  // file of the user's is never taken. One not looked for now (a folder
  // that cannot be read) is looked for at the next filing.
  int left = 0;
  std::vector<std::string> kept;
  (void)pf::RemoveOwnStages(pf::ParentDir(pf::Resolve(target)), "", left, &kept);
  if (left > 0) platform::MsgBox(core::kUnfinishedFiling);
  // One holding a file the clerk put into it stays, named, as at the open.
  for (const std::string& folder : kept) platform::MsgBox(core::kFilingLeftAsItIs + folder);
  // Through a stage of its own, so that a filing cut short leaves nothing
  // of a name a user could have given a file.
  if (pf::CopyThroughStage(source, target) == pf::kOk) return true;
  const std::string dir = pf::ParentDir(target);
  // No picture folder is made while a restore of this database stands
  // unmended: a new empty one would be neither the folder the restore
  // replaced nor the backup's, and the restore could then never be
  // finished or undone.
  const std::string& database = core::StartUpValues().DataBasePath;
  if (!database.empty() && pf::KindAt(core::RestoreJournalPath(database)) != pf::EntryKind::None &&
      !pf::IsDirectory(dir)) {
    platform::MsgBox(platform::CrLines(
        {"!!!!!  PICTURE NOT FILED !!!!!", "",
         "The picture folder " + dir + " is not there, and a restore of this database",
         "was stopped before it could be finished or undone (" + core::RestoreJournalPath(database) + ").",
         "Open the database again to let the restore be mended, then file the picture.", "",
         "Nothing was changed."}));
    return false;
  }
  const int made = pf::MakeDir(dir);
  if (made == pf::kOk || pf::IsDirectory(dir)) {
    pf::ClearAttributes(dir);
    if (pf::CopyThroughStage(source, target) == pf::kOk) return true;
  }
  platform::MsgBox(std::string("   !!!!!!!!!!! WARNING  !!!!!!!!!!!!!\r") +
                   "Your picture directory can not be written to.\r" + "The program could not create it either.\r" +
                   "Make sure that the folder exists.  If it does, make sure\r" +
                   "that the directory has its write attribute set.\r" + "If it is on a non writable device, forget it.");
  return false;
}

void SayDeleteError(int err) {
  platform::MsgBox(platform::CrLines(
      {"      !!! FILE DELETE ERROR !!!", "", "File error: " + std::to_string(err) + " - " + pf::ErrorText(err)}));
}

}  // namespace

MoverLayout ComputeMoverLayout(const MoverLayoutInput& in) {
  MoverLayout l;
  const double W = std::max(0, in.WindowWidth), H = std::max(0, in.WindowHeight);
  const int32_t px = std::max(1, in.OnePixel);
  const int32_t cols = std::clamp(in.Cols, 1, 32), rows = std::clamp(in.Rows, 1, 32);
  // The directory panel takes the room the other panels leave (the middle
  // panel 35 % of the width, the block map a quarter at the right, the
  // margins, the scroll bar and the gaps): three thumbnails to a row, or
  // more where three would grow past kDirThumbMax, never below 800 x 600.
  constexpr int32_t kDirThumbMax = 2400;
  const double room = 0.4 * W - 1000 - 2 * kG;
  l.DirPerRow = 3;
  if ((room - kG) / 3 - kG > kDirThumbMax)
    l.DirPerRow = std::min(12, int32_t(std::ceil((room - kG) / (kG + kDirThumbMax))));
  l.DirThumbW = std::max(800, Round((room - kG) / l.DirPerRow - kG));
  l.DirThumbH = Round(0.75 * l.DirThumbW);
  const int32_t thumbStep = 156 + l.DirThumbH + kG;
  l.DirRows = std::max(1, Round((0.9 * H - 7 * kG - 240) / thumbStep));
  l.DirFrameWidth = kG + (kG + l.DirThumbW) * l.DirPerRow;
  l.DirFrameHeight = l.DirRows * thumbStep + 240 + 7 * kG;

  // A lot of many rows on a small screen gets small slots, never negative ones.
  const int32_t a = Round(0.9 * H - 600 - 200);
  l.GraveH = std::max(px, Round(double(a) / (rows + 1) - 160 - 2 * kG));
  l.GraveW = std::max(px, Round(1.33 * l.GraveH));
  l.GrvFrameWidth = kG + (kG + l.GraveW) * cols + (cols - 1) * kC;
  l.GrvFrameHeight = (160 + l.GraveH + kG) * rows + 3 * kG;
  l.LotFrameWidth = 2 * kG + l.GraveW;
  l.LotFrameHeight = 160 + l.GraveH + 2 * kG;

  const double obitHeight = 0.9 * H - 600;
  l.ObitFrameWidth = std::max(px, Round(0.35 * W));
  l.BurialSlots = std::max(0, Round((obitHeight - 7 * kG - 360) / (kG + 750)));
  l.ObitFrameHeight = l.BurialSlots * (kG + 750) + 360 + 7 * kG;

  l.MapHeight = std::max(px, Round(obitHeight));
  l.MapWidth = std::max(px, Round(0.35 * W));
  return l;
}

void BlockMapSize(int32_t b, double x, double y, int32_t& width, int32_t& height) {
  width = height = 0;
  if (b <= 0 || !(x > 0) || !(y > 0)) return;
  const double w = std::min<double>(b, b * x / y);
  width = std::max(1, Round(w));
  height = std::max(1, Round(w * y / x));
}

PageSlice ComputePage(int32_t n, int32_t perPage, int32_t value) {
  PageSlice p;
  n = std::max(0, n);
  perPage = std::max(0, perPage);
  if (perPage == 0) return p;
  p.ScrollShown = perPage < n;
  if (p.ScrollShown) {
    p.ScrollMax = n - perPage + 1;
    p.LargeChange = perPage;
  }
  value = std::clamp(value, 1, p.ScrollShown ? p.ScrollMax : 1);
  p.First = value - 1;
  p.Count = std::clamp(n - p.First, 0, perPage);
  return p;
}

std::vector<DirPicture> ListDirPictures(const std::string& dir, int* error) {
  std::vector<DirPicture> out;
  if (error) *error = 0;
  if (dir.empty() || !pf::IsDirectory(dir)) return out;
  // Names are matched and ordered without regard to case: "IMG_0001.JPG"
  // is a picture like "a.jpg".
  std::vector<std::string> files;
  if (const int err = pf::ListDir(dir, files, "*.jpg")) {
    if (error) *error = err;
    return out;
  }
  for (const std::string& file : files) {
    if (file.size() < 4) continue;
    out.push_back(DirPicture{file.substr(0, file.size() - 4), file});
  }
  return out;
}

std::vector<int32_t> ListLotBurials(int32_t lotRow) {
  std::vector<int32_t> nodes;
  const int32_t typ = core::Tables().GrvCols.Typ;
  for (const auto& [node, row] : BurialRows(lotRow))
    if (platform::Trim(Cell(row, typ)) == "B") nodes.push_back(node);
  // The list box's text order: node 12 before node 3.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](int32_t a, int32_t b) { return std::to_string(a) < std::to_string(b); });
  return nodes;
}

int32_t GraveLabelRow(int32_t lotRow, const std::string& graveId) {
  const core::GrvColumns& c = core::Tables().GrvCols;
  int32_t found = 0;
  for (const auto& [node, row] : BurialRows(lotRow)) {
    const std::string typ = platform::Trim(Cell(row, c.Typ));
    if (std::string("BR").find(typ) == std::string::npos) continue;
    core::ExpandGraveRange(Cell(row, c.Grave), lotRow);
    if (core::IsGraveInRange(graveId)) found = row;
  }
  return found;
}

std::string LotPicName(const std::string& lotId) { return "L" + lotId + ".jpg"; }
std::string GravePicName(const std::string& lotId, const std::string& grave) {
  return "G" + lotId + "-" + grave + ".jpg";
}
std::string ObitPicName(const std::string& burialId) { return "OBT" + burialId + ".jpg"; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string ra = pf::Resolve(a), rb = pf::Resolve(b);
  if (ra == rb) return true;
  std::error_code ec;
  const bool same = std::filesystem::equivalent(pf::SystemPath(ra), pf::SystemPath(rb), ec);
  return !ec && same;
}

FileOutcome CopyPictureToSlot(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return FileOutcome::Nothing;
  // Whether the picture is there in another case is known only from the
  // folder's listing: without it a second spelling could be filed beside it.
  std::string resolved;
  if (const int err = pf::ResolveChecked(target, resolved)) {
    platform::MsgBox(platform::CrLines({"!!!!!  PICTURE NOT FILED !!!!!", "",
                                        "The picture folder could not be listed: " + pf::ParentDir(target),
                                        "Error " + std::to_string(err) + " - " + pf::ErrorText(err), "",
                                        "Nothing was changed."}));
    return FileOutcome::Failed;
  }
  if (SameFile(source, target)) return FileOutcome::Nothing;
  // A file that holds no picture is refused before anything is asked.
  if (pf::IsFile(source) && !core::IsPictureFile(source)) {
    platform::MsgBox(core::InvalidPictureMessage(source));
    return FileOutcome::Failed;
  }
  if (pf::IsFile(target) && platform::AskBeforeDestroying(kOverlayQuestion) != platform::MsgResult::Yes)
    return FileOutcome::Declined;
  if (!pf::IsFile(source)) {
    SayNoSource();
    return FileOutcome::Failed;
  }
  // The copy replaces the old picture only once it is whole.
  if (!CopyWithRetry(source, target)) return FileOutcome::Failed;
  return pf::IsFile(target) ? FileOutcome::Filed : FileOutcome::Failed;
}

std::string AskBurialIdForRow(int32_t row) {
  core::TablesState& t = core::Tables();
  core::TableGrid* g = t.GrvGrid;
  const int32_t col = t.GrvCols.BurialId;
  if (!g || row < kFirstRecordRow || row >= g->Rows() || col <= 0 || col >= g->Cols()) return std::string();
  const std::string typed = platform::InputBox(
      "No burial id for this record.\r\nEnter a burial ID and hit OK to add one.\r\nIf you wish to cancel leave the "
      "input box empty.",
      " ");
  std::string id = platform::Trim(typed);
  if (id.empty()) return std::string();
  id = platform::Trim(core::CheckUnderscores(id));
  if (id.empty()) return std::string();
  if (lots::UnsafeBurialId(id)) {
    platform::MsgBox(core::BadPictureIdMessage("Burial"));
    return std::string();
  }
  // Pictures are found by name without regard to case: another record with
  // this id in any case would share its pictures.
  const std::string key = Upper(id);
  for (int32_t r = kFirstRecordRow; r < g->Rows(); ++r) {
    if (r == row) continue;
    const std::string_view kind = g->Text(r, 0);
    if (kind.empty() || kind[0] != 'D' || Upper(g->Text(r, col)) != key) continue;
    if (platform::MsgBox("Burial id " + id + " is already used by another record.\rUse it for this record too?",
                         platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
      return std::string();
    break;
  }
  g->SetText(row, col, id);
  core::MarkTableChanged(*g);
  // The select table holds copies of the rows: they take the id too, so the
  // next update from there keeps it.
  core::RefreshReportRows();
  return id;
}

FileOutcome DropOnMarker(render::HitResult& hit, const MarkerDrag& drag, float x, float y) {
  if (!SelectMarkerAtPoint(hit, x, y)) return FileOutcome::Nothing;
  if (drag.Kind == "MRK" && hit.SelMrkBlkid == drag.Blkid && hit.SelMrkXcd == drag.Xcd && hit.SelMrkYcd == drag.Ycd)
    return FileOutcome::Nothing;
  // A file that holds no picture is refused before anything is asked.
  if (pf::IsFile(drag.Source) && !core::IsPictureFile(drag.Source)) {
    platform::MsgBox(core::InvalidPictureMessage(drag.Source));
    return FileOutcome::Failed;
  }
  const std::string old = hit.SelMrkPicname;
  if (!old.empty() && platform::AskBeforeDestroying(kOverlayQuestion) != platform::MsgResult::Yes)
    return FileOutcome::Declined;
  const core::StructureModelState& m = core::StructureModel();
  const int32_t lot = m.CurLot;
  const std::string lotId = lot > 0 && size_t(lot) < m.StrucIds.size() ? m.StrucIds[size_t(lot)] : std::string();
  // The name first: with all nine taken the marker keeps its picture.
  const std::string name = core::NextMarkerPicName("MRK" + lotId + "-" + hit.HitGraveId);
  if (name.empty()) return FileOutcome::Failed;
  const std::string& dir = core::Options().PicDir;
  const std::string target = pf::JoinPath(dir, name);
  if (!pf::IsFile(drag.Source)) {
    SayNoSource();
    return FileOutcome::Failed;
  }
  if (!CopyWithRetry(drag.Source, target) || !pf::IsFile(target)) return FileOutcome::Failed;
  // The line names the new picture before the old one goes, so the marker
  // never names a file that is not there.
  if (!core::UpdateMarkerPic(hit.SelMrkBlkid, hit.SelMrkXcd, hit.SelMrkYcd, name)) {
    pf::DeleteFile(target);
    return FileOutcome::Failed;
  }
  hit.SelMrkPicname = name;
  render::KeepSelectedMarker(hit);
  if (!old.empty() && core::PictureNameOk(old)) {
    const std::string oldPath = pf::JoinPath(dir, old);
    // Another marker's picture dragged here under the same name stays.
    if (pf::IsFile(oldPath) && !SameFile(oldPath, target) && !SameFile(oldPath, drag.Source)) {
      if (const int err = pf::DeleteFile(oldPath)) SayDeleteError(err);
    }
  }
  return FileOutcome::Filed;
}

bool DeleteSlotPicture(const std::string& path, const std::string& blkid, int32_t xcd, int32_t ycd) {
  if (path.empty() || !pf::IsFile(path)) {
    platform::MsgBox(kNotInPictureDir);
    return false;
  }
  if (const int err = pf::DeleteFile(path)) {
    SayDeleteError(err);
    return false;
  }
  // The marker lets go of its picture only once the file is gone.
  if (!blkid.empty()) core::UpdateMarkerPic(blkid, xcd, ycd, "");
  return true;
}

}  // namespace pictures
