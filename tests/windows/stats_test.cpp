// The statistics: owned-grave counts, the title, the counts per block,
// section and cemetery of the rows the select table shows, the printout,
// and when the window counts again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWindow>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/filehelpers.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "mainwindow/frmstats.h"
#include "mainwindow/logic/stats.h"
#include "platform/files.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"

namespace {
using mainwindow::ComputeStatsLines;
using mainwindow::CountOwnedGraves;
using mainwindow::StatsTitle;

TEST(CountOwnedGraves, ListsRangesAndSingleIds) {
  const struct {
    const char* id;
    int32_t graves;
  } cases[] = {{"1.2.3", 3}, {"A-C", 3}, {"1-4", 4}, {"4-1", 4}, {"1-30", 1}, {"A-", 1}, {"-5", 1},
               {"A1-A3", 1}, {"7", 1},   {"", 1},    {"1-20", 20}, {"1-21", 1}};
  // Dotted lists count their parts (1.2.3 is 3), and a range counts both ends in either direction
  // (4-1 is 4). A range wider than 20 ("1-21", "1-30"), an open end, ends mixing letters and
  // digits, a single id and the empty id each count as one grave.
  for (const auto& c : cases) EXPECT_EQ(CountOwnedGraves(c.id), c.graves) << c.id;
}

TEST(StatsTitle, CentredOverFiftySixColumnsHalvesToEven) {
  // The title's fixed words take 39 characters; the name makes up the rest.
  const struct {
    int length;
    int blanks;
  } cases[] = {{54, 1}, {53, 2}, {55, 0}, {51, 2}, {56, 0}, {60, 0}};
  // The blanks are half of what the title leaves of 56, rounded to even: 53 leaves 3, half 1.5,
  // giving 2; 51 leaves 5, giving 2; 55 leaves 1, half 0.5, giving 0; titles of 56 or more get
  // none.
  for (const auto& c : cases) {
    const std::string title = StatsTitle(std::string(c.length - 39, 'N'));
    EXPECT_EQ(title.size(), size_t(c.length + c.blanks)) << c.length;
    // The name is all 'N', so the first 'S' marks where the title starts, and its index is the
    // count of leading blanks.
    EXPECT_EQ(title.find('S'), size_t(c.blanks)) << c.length;
  }
}

// A cell is eight columns with the count at its right edge; a nine-digit count comes back whole
// rather than cut.
TEST(PadStatsCell, RightAlignsAndWidensForLongCounts) {
  EXPECT_EQ(mainwindow::PadStatsCell("12"), "      12");
  EXPECT_EQ(mainwindow::PadStatsCell("123456789"), "123456789");
}

// A cemetery with a section holding block 1 (lots 11 and 12 of 2 x 3
// graves) and a block placed directly under the cemetery (not counted).
class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // State is reset first so the current cemetery, column numbers and other fields left by an
    // earlier test don't reach this structure.
    core::ResetAllState();
    s = std::make_unique<struc_test::StrucBuilder>();
    // Each lot of this type has 2 x 3 = 6 graves, so the two lots of block 1 give the 12 graves
    // every block line expects.
    const int32_t lty = s->AddLotType("2x3", 2, 3, "/1/2/3/4/5/6/");
    cem = s->Add("CEM", "1", s->map);
    const int32_t sec = s->Add("SEC", "A", cem);
    const int32_t blk = s->Add("BLK", "1", sec);
    s->AddLot("11", blk, lty);
    s->AddLot("12", blk, lty);
    const int32_t stray = s->Add("BLK", "9", cem);
    s->AddLot("91", stray, lty);
    s->Build();
    // The counts walk the current cemetery, and the cemetery name is the one later checked for in
    // the window's title.
    core::StructureModel().CurCem = cem;
    core::Options().CemeteryName = "HILL";
    grv = std::make_unique<struc_test::GraveTableBuilder>();
    // Inserted at the old column count, the type column is the last one, so its index is Cols() -
    // 1 once the insert is done.
    core::InsertColumn(grv->g, grv->g.Cols(), "Typ", "T", 2);
    core::Tables().GrvCols.Typ = grv->g.Cols() - 1;
  }
  void TearDown() override { core::ResetAllState(); }

  int32_t Row(const std::string& lot, const std::string& grave, const std::string& type) {
    const int32_t r = grv->Add(lot, grave);
    grv->g.SetText(r, core::Tables().GrvCols.Typ, type);
    return r;
  }
  std::vector<std::string> Lines() {
    // Burial lists are built before the copy. Every row then goes into the select table, and only
    // its rows that lead back into the grave table are counted. false leaves out the other-table
    // note that true adds at the end.
    core::BuildBurialLists(grv->g);
    core::CopyGridTable(grv->g, core::SelectTable().ReportGrid, "ALL", 0);
    return ComputeStatsLines(mainwindow::SelectedGraveRows(core::SelectTable().ReportGrid, grv->g), false);
  }
  static std::string Counts(const std::string& label, std::vector<int> n) {
    // The label is padded or cut to eight columns, so " BLK 1" gets two trailing blanks, and each
    // count then adds eight more.
    std::string line = (label + "        ").substr(0, 8);
    for (int v : n) line += mainwindow::PadStatsCell(std::to_string(v));
    return line;
  }

  std::unique_ptr<struc_test::StrucBuilder> s;
  std::unique_ptr<struc_test::GraveTableBuilder> grv;
  int32_t cem = 0;
};

TEST_F(StatsTest, CountsPerBlockSectionAndCemetery) {
  Row("11", "11", "B");
  Row("11", "1", "B");
  Row("12", "2", "B");
  Row("12", "2", "b");  // same grave: one used grave, two burials
  Row("12", "3", "R");
  Row("12", "1.2.3", "O");
  Row("91", "1", "B");  // a block outside a section is not walked
  // Worked counts: 2 lots and 12 graves. 3 graves are used: lot 11 graves 11 and 1, and lot 12
  // grave 2 once for both its rows, so the reserved grave 3 is not used. There are 4 burial rows,
  // lowercase b counting, 1 owner row, 1 reserve row, and 3 graves owned from 1.2.3.
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2], "           TOTAL   TOTAL  GRAVES   OWNER  BURIAL    RSVD  GRAVES");
  EXPECT_EQ(lines[3], "    AREA    LOTS  GRAVES   USED     RCDS   RCDS     RCDS   OWNED");
  EXPECT_EQ(lines[4], "--------   -----   -----   -----   -----   -----   -----   -----");
  EXPECT_EQ(lines[5], Counts(" BLK 1", {2, 12, 3, 1, 4, 1, 3}));
  EXPECT_EQ(lines[6], Counts("SEC A", {2, 12, 3, 1, 4, 1, 3}));
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], Counts("CEM", {2, 12, 3, 1, 4, 1, 3}));
}

TEST_F(StatsTest, AnOwnerOfAllGravesOwnsEveryGraveOfTheLot) {
  Row("11", "ALL", "O");
  Row("12", " all ", "O");
  Row("12", "1-2", "O");
  const std::vector<std::string> lines = Lines();
  // ALL is matched whatever its case and surrounding blanks and stands for the lot's six graves.
  // Owned graves add up per owner row, so lot 12 gives 6 + 2 even though 1-2 lies inside ALL.
  EXPECT_EQ(lines[5], Counts(" BLK 1", {2, 12, 0, 3, 0, 0, 6 + 6 + 2}));
}

// Labels longer than the 8-character cell are written whole: blocks B001 to
// B003 stay apart, and the first column widens on every line so the counts
// stay under their headings.
TEST_F(StatsTest, LongAreaLabelsStayWholeAndDistinct) {
  // The fixture's structure is replaced and the current cemetery moved to the new one. The grave
  // table stays empty, so only the labels matter.
  s = std::make_unique<struc_test::StrucBuilder>();
  const int32_t lty2 = s->AddLotType("2x3", 2, 3, "/1/2/3/4/5/6/");
  const int32_t cem2 = s->Add("CEM", "1", s->map);
  const int32_t sec = s->Add("SEC", "NORTHWEST", cem2);
  for (const char* blk : {"B001", "B002", "B003"}) s->AddLot(std::string("L") + blk, s->Add("BLK", blk, sec), lty2);
  s->Build();
  core::StructureModel().CurCem = cem2;
  const std::vector<std::string> lines = Lines();
  // Five heading lines, three block lines, the section, the empty line and the cemetery make 11.
  ASSERT_EQ(lines.size(), 11u);
  const std::string pad(5, ' ');  // "SEC NORTHWEST" is 13 characters
  EXPECT_EQ(lines[3], pad + "    AREA    LOTS  GRAVES   USED     RCDS   RCDS     RCDS   OWNED");
  EXPECT_EQ(lines[4], std::string(13, '-') + "   -----   -----   -----   -----   -----   -----   -----");
  std::vector<std::string> labels;
  for (size_t i = 5; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Every line but the empty one matches the heading line's width, which keeps each count under
    // its heading.
    EXPECT_EQ(lines[i].size(), lines[3].size()) << lines[i];
    labels.push_back(lines[i].substr(0, 13));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{" BLK B001    ", " BLK B002    ", " BLK B003    ", "SEC NORTHWEST",
                                              "CEM          "}));
}

TEST_F(StatsTest, OnlyShownRowsCountWhileLotsAndGravesCountAll) {
  Row("11", "1", "B");
  const int32_t hidden = Row("11", "2", "B");
  core::BuildBurialLists(grv->g);
  core::CopyGridTable(grv->g, core::SelectTable().ReportGrid, "ALL", 0);
  auto& report = core::SelectTable().ReportGrid;
  for (int32_t r = 7; r < report.Rows(); ++r)
    if (report.Text(r, 1) == std::to_string(hidden)) report.RowHeight(r) = 0;
  report.SetText(7, 1, "99999");  // a record number outside the grave table is passed over
  const auto lines = ComputeStatsLines(mainwindow::SelectedGraveRows(report, grv->g), false);
  EXPECT_EQ(lines[5], Counts(" BLK 1", {2, 12, 0, 0, 0, 0, 0}));
}

TEST_F(StatsTest, AnotherTableCountsNoRecordAndSaysSo) {
  Row("11", "1", "B");
  core::TableGrid& owners = core::NewTableGrid("owners");
  core::InsertRow(owners, 7, "D");
  owners.SetText(7, 1, "8");
  core::CopyGridTable(owners, core::SelectTable().ReportGrid, "ALL", 0);
  EXPECT_TRUE(mainwindow::SelectedGraveRows(core::SelectTable().ReportGrid, grv->g).empty());
  // The owner table in the select table leads to no grave row, yet the structure still gives 2
  // lots and 12 graves, and true puts the note last.
  const auto lines = ComputeStatsLines({}, true);
  EXPECT_EQ(lines[5], Counts(" BLK 1", {2, 12, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lines.back(), mainwindow::kStatsOtherTableNote);
}

TEST_F(StatsTest, TheFileIsWrittenAndEveryLinePrintedOnAsManyPagesAsItTakes) {
  const std::string dir = test_support::MakeTempFolder("stats");
  ASSERT_FALSE(dir.empty());
  core::StartUpValues().WorkDir = dir;
  // 100 blocks of one lot each: 5 heading lines, 100 block lines, 100
  // section lines with their empty lines and the cemetery: 306 lines.
  s = std::make_unique<struc_test::StrucBuilder>();
  const int32_t lty2 = s->AddLotType("2x3", 2, 3, "/1/2/3/4/5/6/");
  const int32_t cem2 = s->Add("CEM", "1", s->map);
  for (int i = 0; i < 100; ++i) {
    const int32_t sec = s->Add("SEC", "S" + std::to_string(i), cem2);
    s->AddLot("L" + std::to_string(i), s->Add("BLK", "B" + std::to_string(i), sec), lty2);
  }
  s->Build();
  core::StructureModel().CurCem = cem2;
  core::CopyGridTable(grv->g, core::SelectTable().ReportGrid, "ALL", 0);
  ASSERT_EQ(mainwindow::WriteStatsFile(), 0);
  // The written file is closed before it is read back.
  core::CloseAllFiles();
  std::vector<std::string> lines;
  ASSERT_EQ(platform::files::ReadLines(mainwindow::StatsFilePath(), lines), 0);
  ASSERT_EQ(lines.size(), 306u);

  auto printer = std::make_unique<platform::RecordingPrinter>();
  auto log = printer->Log();
  // The recording printer is swapped in, and the previous one is put back before any assert that
  // could end the test early.
  auto old = platform::SetPrinterAccess(std::move(printer));
  EXPECT_TRUE(mainwindow::PrintStatsLines(lines));
  platform::SetPrinterAccess(std::move(old));
  // 306 lines take at least two pages; in print order they must equal the file line for line, each
  // in the one fixed-width font.
  ASSERT_GE(log->pages.size(), 2u);
  std::vector<std::string> printed;
  for (const auto& page : log->pages)
    for (const auto& call : page)
      if (call.op == "Print") {
        printed.push_back(call.text);
        EXPECT_EQ(call.fontName, "Liberation Mono");
      }
  EXPECT_EQ(printed, lines);
  test_support::RemoveFolder(dir);
}

TEST_F(StatsTest, TheWindowCountsAgainOnlyAfterAnotherWindow) {
  const std::string dir = test_support::MakeTempFolder("statswin");
  core::StartUpValues().WorkDir = dir;
  Row("11", "1", "B");
  core::BuildBurialLists(grv->g);
  core::CopyGridTable(grv->g, core::SelectTable().ReportGrid, "ALL", 0);
  QWidget main;
  main.show();
  frmStats* w = ShowStatistics(&main);
  ASSERT_NE(w, nullptr);
  // Showing the window counts once.
  EXPECT_EQ(w->Recounts(), 1);
  EXPECT_TRUE(w->txtStats->toPlainText().contains("STATISTICS FOR HILL CEMETERY SELECTED ITEMS"));
  w->Form_Activate();  // active again with nothing in between
  EXPECT_EQ(w->Recounts(), 1);
  // Its help, opened and closed: no count.
  QWindow help;
  // A window with the statistics help's title activating in between does not count as another
  // window.
  help.setTitle("PlotWard Help - Statistics");
  w->cmdHelp_Click();
  w->OtherWindowActivated(&help);
  w->Form_Activate();
  EXPECT_EQ(w->Recounts(), 1);
  // The main window, then back: counted again.
  w->OtherWindowActivated(main.windowHandle());
  w->Form_Activate();
  EXPECT_EQ(w->Recounts(), 2);
  w->close();
  QApplication::processEvents();
  test_support::RemoveFolder(dir);
}

TEST_F(StatsTest, TheFileErrorClosesTheWindowOnce) {
  // A work folder that does not exist makes the statistics file fail, which must bring exactly one
  // message.
  core::StartUpValues().WorkDir = "/nonexistent-plotward-folder";
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Cstats can not be done", platform::MsgResult::OK);
  QWidget main;
  main.show();
  frmStats* w = ShowStatistics(&main);
  // The pointer turns null if the window is deleted, so the final check holds whether the window
  // was deleted or only hidden.
  QPointer<frmStats> alive = w;
  w->OtherWindowActivated(main.windowHandle());
  w->Form_Activate();  // a second activation before the close shows nothing more
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

// A statistics file that was written but cannot be read back is a file
// error, not an empty window: its print says so and prints nothing, and a
// count that cannot show its file says so and closes the window.
TEST_F(StatsTest, AFileThatCannotBeReadIsSaidNotShownEmpty) {
  namespace pf = platform::files;
  const std::string dir = test_support::MakeTempFolder("statsread");
  core::StartUpValues().WorkDir = dir;
  Row("11", "1", "B");
  core::BuildBurialLists(grv->g);
  core::CopyGridTable(grv->g, core::SelectTable().ReportGrid, "ALL", 0);
  platform::ScriptedPromptsScope prompts;
  auto printer = std::make_unique<platform::RecordingPrinter>();
  auto log = printer->Log();
  auto old = platform::SetPrinterAccess(std::move(printer));
  QWidget main;
  main.show();
  frmStats* w = ShowStatistics(&main);
  ASSERT_NE(w, nullptr);
  QPointer<frmStats> alive = w;
  ASSERT_TRUE(w->txtStats->toPlainText().contains("STATISTICS FOR HILL CEMETERY SELECTED ITEMS"));

  prompts->ExpectMessage("File: " + mainwindow::StatsFilePath() + "\rType: I\rCstats can not be done",
                         platform::MsgResult::OK);
  // Arms an open failure with EIO on the statistics file, after the window has already shown the
  // file it wrote.
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(mainwindow::StatsFilePath()));
  w->cmdPrint_Click();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(log->pages.empty());

  prompts->ExpectMessage("File error: 57 - Device I/O error", platform::MsgResult::OK);
  // Armed again for the recount that follows another window's activation; that path reports the
  // error number and text instead.
  pf::FailStep(pf::FaultStep::Open, 1, EIO, pf::Resolve(mainwindow::StatsFilePath()));
  w->OtherWindowActivated(main.windowHandle());
  w->Form_Activate();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  // Failures are cleared and the printer put back so that neither reaches later tests.
  pf::ClearFailures();
  platform::SetPrinterAccess(std::move(old));
  test_support::RemoveFolder(dir);
}

}  // namespace
