/*
 * Counts the grave-table records the select table shows, by block, section and current cemetery,
 * and writes, reads back and prints them as fixed-width lines. SelectedGraveRows turns the select
 * table's record numbers into flags by grave row. ComputeStatsLines walks the sections and blocks
 * twice: first to size the area column, then with a StatsWalk that adds each lot into the block
 * level and moves each level into the one above as its line is written. WriteStatsFile opens,
 * fills and closes the file under one file number.
 */
#include "mainwindow/logic/stats.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/colmaps.h"
#include "core/filehelpers.h"
#include "core/numbers.h"
#include "core/printer.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace mainwindow {

namespace {

// The file number shared by the open, each line write and the close of the statistics file.
constexpr int kStatsFileNumber = 41;
constexpr int kCountCols = 7;
// The count columns in the order of the header cells after AREA; Count indexes both a level's
// counts and its line's cells.
enum Count { kLots, kGraves, kUsed, kOwners, kBurials, kReserved, kOwned };
// Level 1 the cemetery, 2 the section, 3 the block; level 0 collects the
// cemetery line's counts and is never written.
using Levels = std::array<std::array<int64_t, kCountCols>, 4>;

// The area cell: the label left-aligned in the width of the longest label
// (at least 8), so "BLK B001" and "BLK B002" stay apart and the counts
// stay in their columns.
std::string LabelCell(const std::string& label, size_t width) {
  // A label at or over the width gets no blanks.
  return label + std::string(width > label.size() ? width - label.size() : 0, ' ');
}


// One walk over the members of a structure record; bounded by the number of
// records, so a damaged sibling chain cannot loop.
template <class F>
void ForMembers(int32_t owner, F&& visit) {
  const auto& s = core::StructureModel();
  const int32_t n = static_cast<int32_t>(s.StrucRcds.size());
  if (owner <= 0 || owner >= n) return;
  int32_t m = s.StrucRcds[owner].FirstMbr;
  // A link of 0 or out of range ends the walk, as does the step limit; a member with no type entry
  // is visited with an empty type, which no caller's test matches.
  for (int32_t steps = 0; m > 0 && m < n && steps < n; ++steps) {
    visit(m, m < static_cast<int32_t>(s.StrucTypes.size()) ? s.StrucTypes[m] : std::string());
    m = s.StrucRcds[m].NextSib;
  }
}

// True for a non-empty grid whose table name is GRV in any case.
bool IsGraveTable(const core::TableGrid& g) {
  return g.Rows() > 0 && g.Cols() > 0 && platform::UpperCase(core::GetTableName(g)) == "GRV";
}

// Out-of-range rows share an empty id, so the label is then only its prefix.
const std::string& IdOf(int32_t row) {
  static const std::string none;
  const auto& ids = core::StructureModel().StrucIds;
  return row >= 0 && row < static_cast<int32_t>(ids.size()) ? ids[row] : none;
}

// The leading blank indents block lines; " BLK B001" is 9 characters, which widens the area column
// to 9.
std::string BlockLabel(int32_t blk) { return " BLK " + IdOf(blk); }
std::string SectionLabel(int32_t sec) { return "SEC " + IdOf(sec); }

// The sections of the current cemetery and their blocks, as the statistics
// walk them.
template <class Sec, class Blk>
void ForSectionsAndBlocks(Sec&& section, Blk&& block) {
  // A section's blocks are visited before the section, so block lines precede their section's line
  // and its total includes them.
  ForMembers(core::StructureModel().CurCem, [&](int32_t sec, const std::string& secType) {
    if (secType != "SEC") return;
    ForMembers(sec, [&](int32_t blk, const std::string& blkType) {
      if (blkType == "BLK") block(blk);
    });
    section(sec);
  });
}

class StatsWalk {
 public:
  StatsWalk(const std::vector<uint8_t>& selected, std::vector<std::string>& out, size_t labelWidth)
      : selected_(selected), out_(out), labelWidth_(labelWidth) {}

  // level is 1 to 3, as level-1 is indexed. A block with 4 lots writes 4 in LOTS, adds 4 to its
  // section and leaves 0 for the next block. An empty line follows each section line.
  void Row(int level, const std::string& label) {
    std::string line = LabelCell(label, labelWidth_);
    for (int c = 0; c < kCountCols; ++c) {
      line += PadStatsCell(std::to_string(counts_[level][c]));
      counts_[level - 1][c] += counts_[level][c];
      counts_[level][c] = 0;
    }
    out_.push_back(line);
    if (level == 2) out_.emplace_back();
  }

  void Lot(int32_t lot) {
    const auto& s = core::StructureModel();
    auto& n = counts_[3];
    n[kLots] += 1;
    // The lot's first member is read as its lot type record; its sizes, each rounded half to even,
    // multiply to the lot's graves: 2.5 by 4 gives 2 x 4 = 8.
    const int32_t lty = s.StrucRcds[lot].FirstMbr;
    int64_t lotGraves = 0;
    if (lty > 0 && lty < static_cast<int32_t>(s.StrucRcds.size()))
      lotGraves = core::RoundHalfEven(s.StrucRcds[lty].XSize) * core::RoundHalfEven(s.StrucRcds[lty].YSize);
    n[kGraves] += lotGraves;
    const core::TableGrid* grv = core::Tables().GrvGrid;
    // Lots and graves are counted for every lot; records only when there is a grave grid and a
    // selection.
    if (!grv || selected_.empty()) return;
    const auto& cols = core::Tables().GrvCols;
    std::vector<std::string> used;
    const int32_t nodes = static_cast<int32_t>(s.BurialNodes.size());
    int32_t node = s.StrucRcds[lot].FirstBurial;
    for (int32_t steps = 0; node > 0 && node < nodes && steps < nodes; ++steps) {
      const int32_t row = s.BurialNodes[node].GraveRow;
      node = s.BurialNodes[node].NextNode;
      // Rows outside the grave grid or the flags, or not flagged 1, are skipped.
      if (row < core::kFirstRecordRow || row >= grv->Rows() || row >= static_cast<int32_t>(selected_.size()) ||
          selected_[row] != 1)
        continue;
      const std::string type = platform::UpperCase(grv->Text(row, cols.Typ));
      const std::string& grave = grv->Text(row, cols.Grave);
      // A grave counts as used once per lot, by its exact text: two burials in grave "3" give 2
      // burials and 1 used grave.
      if (type == "B") {
        n[kBurials] += 1;
        bool seen = false;
        for (const auto& u : used) seen = seen || u == grave;
        if (!seen) {
          used.push_back(grave);
          n[kUsed] += 1;
        }
      } else if (type == "R") {
        n[kReserved] += 1;
      } else if (type == "O") {
        n[kOwners] += 1;
        // "ALL" owns every grave of the lot.
        n[kOwned] += platform::EqualsNoCase(platform::Trim(grave), "ALL") ? lotGraves : CountOwnedGraves(grave);
      }
    }
  }

 private:
  const std::vector<uint8_t>& selected_;
  std::vector<std::string>& out_;
  size_t labelWidth_;
  Levels counts_{};
};

}  // namespace

const char* const kStatsOtherTableNote =
    "No records counted: the select table does not show the grave table.";

int32_t CountOwnedGraves(const std::string& graveId) {
  // A dot list counts its dots plus one: "1.2.3" gives 3, "4." gives 2.
  if (graveId.find('.') != std::string::npos) {
    int32_t parts = 1;
    for (char c : graveId) parts += c == '.';
    return parts;
  }
  const size_t dash = graveId.find('-');
  if (dash == std::string::npos) return 1;
  const std::string first = graveId.substr(0, dash);
  std::string second = graveId.substr(dash + 1);
  // Only the text up to a second dash ends the range: "1-4-7" spans 1 to 4, so 4.
  second = second.substr(0, second.find('-'));
  if (first.empty() || second.empty()) return 1;
  double a = core::Val(first), b = core::Val(second);
  // When the first part reads as 0 under core::Val, the first characters' codes are compared
  // instead.
  if (a == 0) {
    a = static_cast<unsigned char>(first[0]);
    b = static_cast<unsigned char>(second[0]);
  }
  // Both ends count, in either order: "4-1" gives 4; "1-30" spans 30, over 20, so 1.
  const double span = std::abs(b - a) + 1;
  return span > 20 ? 1 : static_cast<int32_t>(span);
}

std::string PadStatsCell(const std::string& text) {
  return text.size() >= 8 ? text : std::string(8 - text.size(), ' ') + text;
}

std::string StatsTitle(const std::string& cemeteryName) {
  const std::string title = "STATISTICS FOR " + cemeteryName + " CEMETERY SELECTED ITEMS";
  // The fixed text is 39 characters, so a name of 17 or more leaves no room and the title is not
  // centred.
  const int64_t room = 56 - static_cast<int64_t>(title.size());
  if (room <= 0) return title;
  int64_t blanks = room / 2;
  // A 2-letter name makes a 41-character title: room 15, half 7, raised to 8.
  if (room % 2 != 0 && blanks % 2 != 0) ++blanks;  // a half goes to the even number
  return std::string(static_cast<size_t>(blanks), ' ') + title;
}

std::vector<uint8_t> SelectedGraveRows(const core::TableGrid& report, const core::TableGrid& graves) {
  std::vector<uint8_t> flags;
  if (!IsGraveTable(report)) return flags;
  flags.assign(static_cast<size_t>(graves.Rows()), 0);
  for (int32_t r = core::kFirstRecordRow; r < report.Rows(); ++r) {
    // Hidden rows (height 0 or less) are left out; a table without column 1 selects nothing.
    if (report.RowHeight(r) <= 0 || report.Cols() < 2) continue;
    const std::string& no = report.Text(r, 1);
    // Only 1 to 10 plain digits are read, which keeps stoll in range; blank, signed or other cells
    // are passed over.
    if (no.empty() || no.size() > 10 || no.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long row = std::stoll(no);
    if (row >= core::kFirstRecordRow && row < graves.Rows()) flags[static_cast<size_t>(row)] = 1;
  }
  return flags;
}

std::vector<std::string> ComputeStatsLines(const std::vector<uint8_t>& selected, bool otherTable) {
  static const std::array<const char*, 8> head1 = {"", "TOTAL", "TOTAL", "GRAVES", "OWNER", "BURIAL", "RSVD", "GRAVES"};
  static const std::array<const char*, 8> head2 = {"AREA", "LOTS", "GRAVES", " USED ", "RCDS", " RCDS ", "RCDS", "OWNED"};
  // This first walk only sizes the area column from every label, at least 8.
  size_t labelWidth = 8;
  ForSectionsAndBlocks([&](int32_t sec) { labelWidth = std::max(labelWidth, SectionLabel(sec).size()); },
                       [&](int32_t blk) { labelWidth = std::max(labelWidth, BlockLabel(blk).size()); });
  std::vector<std::string> out;
  out.push_back(StatsTitle(core::Options().CemeteryName));
  out.emplace_back();
  // The header's first cell is AREA right-aligned in 8, so the extra width goes before it; the
  // dash line spans the area column, then 5 dashes per count cell.
  const std::string widen(labelWidth - 8, ' ');
  std::string h1 = widen, h2 = widen, dashes(labelWidth, '-');
  for (size_t i = 0; i < head1.size(); ++i) {
    h1 += PadStatsCell(head1[i]);
    h2 += PadStatsCell(head2[i]);
    if (i > 0) dashes += PadStatsCell("-----");
  }
  out.push_back(h1);
  out.push_back(h2);
  out.push_back(dashes);

  static const std::vector<uint8_t> none;
  // With another table the walk gets an empty selection: lots and graves are still counted,
  // records not.
  StatsWalk walk(otherTable ? none : selected, out, labelWidth);
  ForSectionsAndBlocks([&](int32_t sec) { walk.Row(2, SectionLabel(sec)); },
                       [&](int32_t blk) {
                         ForMembers(blk, [&](int32_t lot, const std::string& lotType) {
                           if (lotType == "LOT") walk.Lot(lot);
                         });
                         walk.Row(3, BlockLabel(blk));
                       });
  // The cemetery line sums the sections above; its counts go into level 0.
  walk.Row(1, "CEM");
  if (otherTable) out.push_back(kStatsOtherTableNote);
  return out;
}

std::string StatsFilePath() {
  return platform::files::JoinPath(core::StartUpValues().WorkDir, "PLOTWARDSTATS.TXT");
}

int WriteStatsFile() {
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  const core::TableGrid* graves = core::Tables().GrvGrid;
  std::vector<uint8_t> selected;
  // Without a grave grid, or with another table shown, the file is still written, ending with the
  // note.
  const bool otherTable = !graves || !IsGraveTable(report);
  if (!otherTable) selected = SelectedGraveRows(report, *graves);
  const std::string path = StatsFilePath();
  int err = core::OpenTextFile(path, "O", kStatsFileNumber);
  if (err == 0) {
    for (const auto& line : ComputeStatsLines(selected, otherTable)) {
      // The first failed write stops the lines; an opened file is always closed, and a close error
      // is kept only when every write succeeded.
      err = core::WriteFileLine(kStatsFileNumber, line);
      if (err != 0) break;
    }
    const int closed = core::CloseFileNumber(kStatsFileNumber);
    if (err == 0) err = closed;
  }
  if (err != 0) core::ShowFileError("Cstats can not be done");
  return err;
}

namespace {
// A file that cannot be read is said as a failed open for input is.
int SayIfNotRead(int err) {
  if (err != 0)
    platform::MsgBox(platform::CrLines({"      !!! FILE ERROR !!!", "",
                                        "File error: " + std::to_string(err) + " - " + platform::files::ErrorText(err),
                                        "File: " + StatsFilePath(), "Type: I", "Cstats can not be done"}));
  return err;
}
}  // namespace

int ReadStatsFile(std::string& text) { return SayIfNotRead(platform::files::ReadAll(StatsFilePath(), text)); }

int ReadStatsFile(std::vector<std::string>& lines) {
  return SayIfNotRead(platform::files::ReadLines(StatsFilePath(), lines));
}

bool PrintStatsLines(const std::vector<std::string>& lines) {
  if (!core::CheckPrinter()) return false;
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob("Statistics");
  if (!job) return false;
  platform::Surface& page = job->Page();
  page.SetFontName("Liberation Mono");
  page.SetFontSize(9.75);
  const double top = page.ScaleTop();
  const double bottom = top + page.ScaleHeight();
  page.SetCurrentX(page.ScaleLeft());
  page.SetCurrentY(top);
  for (const std::string& line : lines) {
    const double h = page.TextHeight("X");
    // A line starts a new page when it would pass the bottom, unless the page is still empty, so a
    // line taller than the page is printed once.
    if (page.CurrentY() + h > bottom && page.CurrentY() > top) {
      job->NewPage();
      page.SetCurrentX(page.ScaleLeft());
      page.SetCurrentY(top);
    }
    page.Print(line);
    // A cancel stops after the current line; the job is still finished and its result returned.
    if (job->Cancelled()) break;
  }
  return core::FinishPrintJob(*job);
}

}  // namespace mainwindow
