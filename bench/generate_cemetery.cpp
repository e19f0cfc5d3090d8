/*
 * Builds a large synthetic cemetery database from the sample file's own tables. It unpacks the
 * template into a work folder and loads its configuration and tables. It then replaces the
 * structure, map, grave and lot comment records with generated ones laid out as sections of blocks
 * of lots, writes marker files and filler pictures, and saves through the program's normal save.
 * TableFiller empties a table down to its header rows and appends records, marking the table
 * changed when it goes out of scope, so each filler's scope must close before SaveIfChanged runs.
 * GeneratedFolder makes a temporary folder and generates into it once; ResetCore and Open then
 * point the program's state at that database.
 */
#include "generate_cemetery.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/database.h"
#include "core/database_state.h"
#include "core/dbinit.h"
#include "core/filehelpers.h"
#include "core/loaders.h"
#include "core/markerpics.h"
#include "core/options.h"
#include "core/packfile.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/temp_folder.h"
// The benchmarks name their program folder as a macro of their own; the
// tests find it at run time.
#include "support/test_paths.h"

namespace bench {
namespace {
namespace pf = platform::files;
using core::TableGrid;

// Replaces the records of a loaded table by new ones, each given as the
// values of the named columns.
class TableFiller {
 public:
  // Column indices are looked up by title once, so values in Add map by position in this list; the
  // row height is copied from row 5 when it has one, and SetRows drops every record while keeping
  // the rows above kFirstRecordRow.
  TableFiller(TableGrid& g, const std::vector<std::string>& titles) : g_(g) {
    for (const std::string& t : titles) cols_.push_back(core::FindColumn(g, t));
    height_ = g.RowHeight(5) > 0 ? g.RowHeight(5) : TableGrid::kDefaultRowHeight;
    g_.SetRows(core::kFirstRecordRow);
  }
  void Add(const std::vector<std::string>& values) {
    // Each row spans every column of the table; cells not named in the titles stay empty, and
    // values beyond the titles are ignored.
    std::vector<std::string> row(size_t(g_.Cols()));
    row[0] = "Dxxxxx";
    // Column 1 gets the row count before the append, so the first record is numbered
    // kFirstRecordRow and each later one follows on.
    row[1] = std::to_string(g_.Rows());
    for (size_t i = 0; i < cols_.size() && i < values.size(); ++i) row[size_t(cols_[i])] = values[i];
    g_.AppendRow(std::move(row), height_);
  }
  // Marking the table changed is what makes SaveIfChanged write it.
  ~TableFiller() { core::MarkTableChanged(g_); }

 private:
  TableGrid& g_;
  std::vector<int32_t> cols_;
  int32_t height_;
};

// One row of the structure table; links are row numbers, 0 for none.
struct Rcd {
  std::string type, id, attr, ownerTyp, ownId, x, y, w, h;
  // Links are indices into the rc vector, which equal the written Rcdno because rows are written
  // from index 7 with Rcdno r.
  int first = 0, next = 0, own = 0;
};

// Value, then "<", then an optional formula: Cell(240, "MMR") is "240<MMR" and Cell(5) is "5<".
std::string Cell(int value, const std::string& formula = "") { return std::to_string(value) + "<" + formula; }
std::string Link(int row) { return row ? std::to_string(row) : std::string(); }

// Zero-pads to three digits: 7 gives "B007", 42 gives "B042", 1234 gives "B1234".
std::string BlockId(int n) {
  std::string s = std::to_string(n);
  return "B" + std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

// JPEG start and end markers around filler bytes: enough for the pack,
// which only needs a file that does not end in a zero byte.
std::string FillerJpeg(std::mt19937& rnd, int bytes) {
  std::string s = "\xFF\xD8\xFF\xE0";
  s.reserve(size_t(bytes));
  while (int(s.size()) < bytes - 2) s += char(rnd() & 0xFF);
  s += "\xFF\xD9";
  return s;
}

// Zero means success; any other code becomes an exception naming the step.
void Check(int err, const std::string& what) {
  if (err) throw std::runtime_error(what + ": " + pf::ErrorText(err));
}

}  // namespace

GeneratedCemetery GenerateCemetery(const std::string& templateCmf, const std::string& folder,
                                   const std::string& name, const CemeterySize& size) {
  // Any prompt on the way is a failure, not a dialog that waits.
  platform::ScriptedPromptsScope prompts;
  core::StartUpState& startUp = core::StartUpValues();
  core::DatabaseFileState& dbFile = core::DatabaseFile();
  core::TablesState& tables = core::Tables();
  // Leftover state from an earlier open or generation is cleared before the template loads.
  core::ResetAllState();
  const std::string work = folder + "/gen-work";
  std::error_code ec;
  std::filesystem::remove_all(pf::SystemPath(work), ec);
  std::filesystem::create_directories(pf::SystemPath(work), ec);
  // Only the creation's error reaches this check, since create_directories resets ec on success.
  if (ec) throw std::runtime_error("cannot make " + work + ": " + ec.message());
  startUp.WorkDir = work;

  // The sample's tables give every table its columns and options.
  const core::UnpackResult unpacked = core::UnpackFile(templateCmf, work, "sample");
  if (!unpacked.ok()) throw std::runtime_error("cannot unpack " + templateCmf + ": " + unpacked.reason);
  // The sample's pictures and marker files are removed so only the generated ones end up in the
  // pack.
  core::KillFile(pf::JoinPath(work, "*.jpg"));
  core::KillFile(pf::JoinPath(work, "mrk-*"));
  const std::string target = pf::JoinPath(folder, name + ".cmf");
  // The final save writes to this path, which is the one checked below.
  startUp.DataBasePath = target;
  core::LoadConfiguration();
  core::LoadDatabaseTables();
  core::SetConfigValue("CemeteryName", "Bench Park");

  // --- layout, in inches: family lots of 2 x 4 graves of 120 x 40 --------
  const int lotW = 240, lotH = 160, lotGap = 24, lotCols = 4;
  // Ceiling division: 20 lots per block in 4 columns give 5 rows, so blkW = 4*240 + 3*24 = 1032
  // and blkH = 5*160 + 4*24 = 896.
  const int lotRows = (size.lotsPerBlock + lotCols - 1) / lotCols;
  const int blkW = lotCols * lotW + (lotCols - 1) * lotGap, blkH = lotRows * lotH + (lotRows - 1) * lotGap;
  const int blkCols = 6, blkGap = 120;
  const int blkRows = (size.blocksPerSection + blkCols - 1) / blkCols;
  // Pictures are spread evenly over the sections, rounded up; zero sections avoid the division.
  const int picsPerSec = size.sections > 0 ? (size.pictures + size.sections - 1) / size.sections : 0;
  const int picBand = picsPerSec > 0 ? blkGap + 180 : 0;
  // A section is as wide as its block grid or its picture strip, whichever is wider.
  const int secW = std::max(blkCols * blkW + (blkCols - 1) * blkGap, picsPerSec * (240 + blkGap));
  const int secH = blkRows * blkH + (blkRows - 1) * blkGap + picBand;
  const int secCols = 5, secGap = 240;
  const int secRows = (size.sections + secCols - 1) / secCols;
  const int cemW = secCols * secW + (secCols - 1) * secGap;
  // The extra 160 at the top is the band of the cemetery name.
  const int cemH = 160 + secRows * secH + (secRows - 1) * secGap;

  // These seven placeholder rows are never written.
  std::vector<Rcd> rc(7);  // rows 0-6 describe the table
  auto add = [&](Rcd r) {
    rc.push_back(std::move(r));
    return int(rc.size()) - 1;
  };
  add({"MAP", "1", "", "", "", "0<", "0<", Cell(240 + cemW, "MMR"), Cell(cemH, "MMB"), 9, 0, 0});
  add({"HDR", "1", "", "", "", "0<", "0<", "0<", "0<", 0, 0, 0});
  add({"IDX", "1", "", "MAP", "1", "0<0", "0<0", "240<240", Cell(cemH, "HCEM1"), 0, 10, 7});
  const int cem = add({"CEM", "1", "", "MAP", "1", "240<RIDX1", "0<TIDX1", Cell(cemW, "MMR"), Cell(cemH, "MMB"), 0, 0, 7});
  const int lty = add({"LTY", "F", "/1--/2--/3--/4--/5--/6--/7--/8--/", "MAP", "1", "0<", "0<", "2<2", "4<4", 0, 0, 0});
  // The grave type is the lot type's first member, and the lot type is also every lot's
  // first-member link below.
  rc[size_t(lty)].first = add({"GRV", "F", "", "LTY", "F", "0<", "0<", "120<120", "40<40", 0, 0, lty});
  const int nam = add({"NAM", "1", "", "CEM", "1", "0<0", "0<0", Cell(cemW, "WCEM1"), "100<100", 0, 0, cem});
  // The name row heads the cemetery's member chain, and the sections follow it as siblings.
  rc[size_t(cem)].first = nam;

  std::vector<int> secRows_(size_t(size.sections));
  for (int s = 0; s < size.sections; ++s) {
    const int x = (s % secCols) * (secW + secGap), y = 160 + (s / secCols) * (secH + secGap);
    secRows_[size_t(s)] = add({"SEC", std::to_string(s + 1), "", "CEM", "1", Cell(x), Cell(y), Cell(secW, "MMR"),
                               Cell(secH, "MMB"), 0, 0, cem});
  }
  // This chain runs NAM, SEC 1, SEC 2 and so on through the last section.
  rc[size_t(nam)].next = size.sections > 0 ? secRows_[0] : 0;
  for (int s = 0; s + 1 < size.sections; ++s) rc[size_t(secRows_[size_t(s)])].next = secRows_[size_t(s + 1)];

  std::vector<int> blkRowsOf;  // struc row of each block, in block order
  std::vector<std::string> blkIds;
  int pik = 0;
  for (int s = 0; s < size.sections; ++s) {
    const int sec = secRows_[size_t(s)];
    const std::string secId = std::to_string(s + 1);
    int prev = 0;
    // Each section's first member is set once, and each later member hangs off the previous one's
    // next link, so blocks and then pictures form one chain.
    auto chain = [&](int row) {
      if (prev)
        rc[size_t(prev)].next = row;
      else
        rc[size_t(sec)].first = row;
      prev = row;
    };
    for (int b = 0; b < size.blocksPerSection; ++b) {
      // Block numbers run on across sections rather than restarting in each.
      const std::string id = BlockId(int(blkIds.size()) + 1);
      const int x = (b % blkCols) * (blkW + blkGap), y = (b / blkCols) * (blkH + blkGap);
      const int row = add({"BLK", id, "", "SEC", secId, Cell(x), Cell(y), Cell(blkW, "MMR"), Cell(blkH, "MMB"), 0, 0, sec});
      chain(row);
      blkRowsOf.push_back(row);
      blkIds.push_back(id);
    }
    // The shared pik counter makes the last sections get fewer pictures, or none, when the total
    // does not divide evenly.
    for (int p = 0; p < picsPerSec && pik < size.pictures; ++p) {
      ++pik;
      const int row = add({"PIK", std::to_string(pik), "B", "SEC", secId, Cell(p * (240 + blkGap)),
                           Cell(secH - 180), "240<240", "180<180", 0, 0, sec});
      chain(row);
    }
  }

  int lotNo = 0;
  std::vector<std::pair<int, int>> lotRange;  // first and last lot number of each block
  for (size_t b = 0; b < blkRowsOf.size(); ++b) {
    const int blk = blkRowsOf[b];
    int prev = 0;
    lotRange.push_back({lotNo + 1, lotNo + size.lotsPerBlock});
    for (int l = 0; l < size.lotsPerBlock; ++l) {
      ++lotNo;
      const int x = (l % lotCols) * (lotW + lotGap), y = (l / lotCols) * (lotH + lotGap);
      // The first-member link of each lot points at the lot type row.
      const int row = add({"LOT", std::to_string(lotNo), "", "BLK", blkIds[b], Cell(x), Cell(y), Cell(lotW, std::to_string(lotW)),
                           Cell(lotH, std::to_string(lotH)), lty, 0, blk});
      if (prev)
        rc[size_t(prev)].next = row;
      else
        rc[size_t(blk)].first = row;
      prev = row;
    }
  }
  {
    // The column order here matches the field order passed to Add below.
    TableFiller struc(*tables.StrucGrid, {"Rcdno", "Membertype", "mbrid", "attr", "OwnerTyp", "OwnId", "Xcoord", "Ycoord",
                                     "XSize", "YSize", "FirstMbr", "NextSib", "OwnNo"});
    for (size_t r = 7; r < rc.size(); ++r) {
      const Rcd& x = rc[r];
      struc.Add({std::to_string(r), x.type, x.id, x.attr, x.ownerTyp, x.ownId, x.x, x.y, x.w, x.h, Link(x.first),
                 Link(x.next), Link(x.own)});
    }
  }

  // --- the map text of the same layout ----------------------------------
  {
    TableFiller map(*tables.MapGrid, {"Owner", "Members"});
    map.Add({".", "------- BENCH PARK CEMETERY --------"});
    map.Add({"MAP.1", "CEM.1"});
    map.Add({"", "LTY.F;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/"});
    map.Add({"VBL.GAP", "24"});
    map.Add({"CEM.1", "NAM.1;W=WCEM1;H=100 / SEC.1-" + std::to_string(size.sections) + ";COLS=5;HG=240;VG=240"});
    size_t b = 0;
    int p = 0;
    for (int s = 0; s < size.sections; ++s) {
      // A section's blocks are consecutive in blkIds, so its range runs from index b to b +
      // blocksPerSection - 1.
      std::string members = "BLK." + blkIds[b] + "-" + blkIds[b + size_t(size.blocksPerSection) - 1] +
                            ";COLS=6;HG=120;VG=120";
      for (int k = 0; k < picsPerSec && p < size.pictures; ++k) members += " / PIK." + std::to_string(++p) + ";W=240;H=180;A=B";
      map.Add({"SEC." + std::to_string(s + 1), members});
      b += size_t(size.blocksPerSection);
    }
    for (size_t k = 0; k < blkIds.size(); ++k)
      map.Add({"BLK." + blkIds[k], "LOT." + std::to_string(lotRange[k].first) + "-" + std::to_string(lotRange[k].second) +
                                       ";COLS=4;HG=[GAP];VG=[GAP]"});
  }

  // --- graves, comments, markers, pictures --------------------------------
  std::mt19937 rnd(20240607);
  // Each call draws from the shared seeded generator; braced lists evaluate left to right, so
  // reordering any pick changes the generated data.
  auto pick = [&](std::initializer_list<const char*> v) { return std::string(v.begin()[rnd() % v.size()]); };
  // Both ends are included: num(1, 12) yields 1 through 12.
  auto num = [&](int lo, int hi) { return lo + int(rnd() % unsigned(hi - lo + 1)); };
  auto date = [&](int lo, int hi) {
    // Days stop at 28 so every month/day/year is a real date.
    return std::to_string(num(1, 12)) + "/" + std::to_string(num(1, 28)) + "/" + std::to_string(num(lo, hi));
  };
  // Burials are capped at 8, the graves of the lot type "/1/2/.../8/".
  const int burials = std::min(size.burialsPerLot, 8);
  int graveRows = 0;
  {
    TableFiller grv(*tables.GrvGrid, {"First", "Last", "Lot", "Grave", "Typ", "BirthDate", "DeathDate", "BurialDate", "Age",
                                 "Crm", "Vet", "Fun", "Memo", "BurialId", "PchDate", "PchPrice", "Street", "City",
                                 "State", "Zip", "Phone", "Ownid"});
    for (int lot = 1; lot <= lotNo; ++lot) {
      const std::string lotId = std::to_string(lot);
      const std::string last = pick({"Hartwell", "Osgood", "Whitcomb", "Larkin", "Pemberton", "Ashby", "Greenleaf",
                                     "Fairbanks", "Thornton", "Kimball", "Sargent", "Prescott", "Holbrook"});
      // One owner row per lot covers graves "1-8" and holds the purchase and address fields.
      grv.Add({pick({"Samuel", "Edith", "Thomas", "Ruth", "Amos", "Clara"}), last, lotId, "1-8", "O", "", "", "", "",
               "", "", "", "", "", date(1930, 2020), std::to_string(num(50, 2400)),
               std::to_string(num(1, 999)) + " " + pick({"Orchard Lane", "Mill Road", "Church Street", "River Way"}),
               pick({"Ashford Falls", "North Haven", "Millbrook", "Stonebridge"}), "VT",
               "05" + std::to_string(num(100, 999)), "802-555-" + std::to_string(num(1000, 9999)), "O" + lotId});
      ++graveRows;
      // Each lot has 1 + burials rows: 6,000 lots with 4 burials give 30,000 grave rows.
      for (int k = 1; k <= burials; ++k) {
        const int born = num(1850, 1990);
        // Deaths are capped at 2023: born 1980 plus 50 gives 2023, so the age is 43.
        const int died = std::min(2023, born + num(1, 99));
        grv.Add({pick({"Samuel", "Edith", "Thomas", "Ruth", "Amos", "Clara", "Walter", "Irene", "Harold", "Mae"}), last,
                 lotId, std::to_string(k), "B", date(born, born), date(died, died), date(died, died),
                 std::to_string(died - born), rnd() % 20 == 0 ? "x" : "", rnd() % 8 == 0 ? pick({"I", "II", "KOR", "VNM"}) : "",
                 pick({"Larkin and Sons", "Whitcomb Chapel", "Greenleaf Funeral Home"}),
                 rnd() % 10 == 0 ? "Stone reset after the frost" : "", lotId + "-" + std::to_string(k)});
        ++graveRows;
      }
    }
  }
  {
    TableFiller lotcom(*tables.LotcomGrid, {"Lot", "Comment", "Update"});
    // Every third lot gets a comment, lots 1, 4, 7 and so on, so 6,000 lots give 2,000.
    for (int lot = 1; lot <= lotNo; lot += 3)
      lotcom.Add({std::to_string(lot), "Granite curbing on the north side./n/kPerpetual care paid " +
                                           std::to_string(num(1930, 2020)) + ".",
                  "05/14/2023 10:22:31"});
  }
  for (size_t b = 0; b < blkIds.size(); ++b) {
    std::vector<std::string> lines;
    for (int m = 0; m < size.markersPerBlock; ++m)
      lines.push_back(pick({"STONE", "PLAQ", "MONU", "LMARKR", "SQMRK", "TREE"}) + ",," +
                      std::to_string(num(0, blkW)) + "," + std::to_string(num(0, blkH)) + "," +
                      (m % 7 == 3 ? "RETAKE" : "") + ",");
    Check(core::WriteMarkerFile(blkIds[b], lines), "marker file of block " + blkIds[b]);
  }
  // The background picture carries the database's name, next to the numbered wchpik pictures.
  Check(pf::AtomicReplace(pf::JoinPath(work, name + ".jpg"), FillerJpeg(rnd, size.pictureBytes)), "background picture");
  for (int p = 1; p <= size.pictures; ++p)
    Check(pf::AtomicReplace(pf::JoinPath(work, "wchpik" + std::to_string(p) + ".jpg"), FillerJpeg(rnd, size.pictureBytes)),
          "picture " + std::to_string(p));

  // --- the save, as the program makes it -----------------------------------
  core::BuildStrucArrays();
  // The name is set before the save so the pack is written under it.
  dbFile.DataBaseName = name;
  core::SaveIfChanged();
  // A save still pending or an unanswered scripted prompt means the file cannot be trusted as
  // generated.
  if (dbFile.SavePending || !prompts->AllAnswered())
    throw std::runtime_error("the generated cemetery could not be saved to " + target);

  GeneratedCemetery out;
  out.path = target;
  out.graveRows = graveRows;
  out.lots = lotNo;
  out.blocks = int(blkIds.size());
  struct stat st;
  // If the stat fails, bytes keeps its default.
  if (::stat(pf::SystemPath(target).c_str(), &st) == 0) out.bytes = st.st_size;
  // Files are closed and state reset so the caller's next open starts from nothing, and then the
  // work folder is removed.
  core::CloseAllFiles();
  core::ResetAllState();
  std::filesystem::remove_all(pf::SystemPath(work), ec);
  return out;
}

GeneratedFolder::GeneratedFolder(const char* tag, const CemeterySize& size) {
  root = test_support::MakeTempFolder(tag);
  if (root.empty()) throw std::runtime_error("cannot make a folder for the generated cemetery");
  // Every folder holds its database as bench.cmf, generated once when the folder is constructed.
  made = GenerateCemetery(std::string(PLOTWARD_SHARE_DIR) + "/sample.cmf", root, "bench", size);
  std::fprintf(stderr, "generated %s: %d lots, %d blocks, %d grave rows, %.1f MB\n", made.path.c_str(), made.lots,
               made.blocks, made.graveRows, double(made.bytes) / 1e6);
}

GeneratedFolder::~GeneratedFolder() { test_support::RemoveFolder(root); }

// Points the work, picture and update folders into root and sets the database path, without
// loading anything.
void GeneratedFolder::ResetCore() const {
  core::StartUpState& g = core::StartUpValues();
  core::ResetAllState();
  g.WorkDir = root + "/work";
  g.PicsRoot = root + "/data/PICS";
  g.UpdateRoot = root + "/data/UPDATE";
  std::filesystem::create_directories(g.WorkDir);
  g.DataBasePath = made.path;
}

// Opens as the command line does: a clean state, the unpack and check, then the full
// initialization.
void GeneratedFolder::Open() const {
  ResetCore();
  core::LoadDataBase(made.path);
  core::FormInitialize("");
}

}  // namespace bench
