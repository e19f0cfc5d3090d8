// The map editor's text and table map: storing lines into rows, the lines a
// table file could not give back, the starters, and the compile whose
// structure is used (stored-row errors, the first lot of cemetery 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compile_listener_fixture.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/maptext.h"
#include "support/map_fixture.h"

namespace {

using map_test::Errors;
using map_test::MapConfig;
using mapcompiler::Compiler;
using mapcompiler_test::ErrorLine;

// The map table from the shared tables state, which every test here reads and writes.
core::TableGrid& Map() { return *core::Tables().MapGrid; }

// Gives a row's kind and the two columns passed to MapTextToGrid, the key in 2 and the members in
// 3.
std::vector<std::string> Row(int32_t r) {
  return {core::GetRowKind(Map(), r), Map().Text(r, 2), Map().Text(r, 3)};
}

TEST(MapTextToGrid, StoresEachLineAsOneRow) {
  MapConfig cfg("");
  // Marking the table saved first lets the later check show that storing marked it changed.
  core::MarkTableSaved(Map());
  const std::string longMembers = "LOT.1 " + std::string(1200, 'x');
  const std::string text = "SEC.1\tBLK.1   BLK.2  \r\n"
                           "\tLOT.5\n"
                           "\r"
                           "--ERROR--- something --ERROR--\r\n"
                           ". ## DELETED old line\r\n"
                           "BLK.1 " + longMembers + "\r\n"
                           "CEM.1";
  // The text splits into seven lines at "\r\n", "\n" and a lone "\r". A tab separates the key from
  // the members, and trailing spaces are dropped.
  const mapcompiler::MapTextResult r = mapcompiler::MapTextToGrid(text, Map(), 2, 3);
  EXPECT_TRUE(core::IsTableChanged(Map()));
  // The five stored lines fill rows 7 to 11.
  ASSERT_EQ(Map().Rows(), 12);
  EXPECT_EQ(Row(7), (std::vector<std::string>{"D", "SEC.1", "BLK.1   BLK.2"}));
  EXPECT_EQ(Row(8), (std::vector<std::string>{"D", "", "LOT.5"}));  // a tab starts a continuation
  // An empty line is kept as a row whose key is ".".
  EXPECT_EQ(Row(9), (std::vector<std::string>{"D", ".", ""}));
  EXPECT_EQ(Row(10), (std::vector<std::string>{"D", "BLK.1", longMembers}));  // whole, however long
  EXPECT_EQ(Row(11), (std::vector<std::string>{"D", "CEM.1", ""}));
  // Each text line is given its row, and 0 for the error line and the DELETED line, which are not
  // stored.
  EXPECT_EQ(r.RowOfLine, (std::vector<int32_t>{7, 8, 9, 0, 0, 10, 11}));
  EXPECT_TRUE(r.Errors.empty());

  // Stored again, the old rows go: row 7 is reused, nothing is left behind.
  mapcompiler::MapTextToGrid("MAP.1 CEM.1", Map(), 2, 3);
  // Storing one line leaves the table ending at row 7, so the earlier rows are removed, and column
  // 1 holds "7".
  ASSERT_EQ(Map().Rows(), 8);
  EXPECT_EQ(Row(7), (std::vector<std::string>{"D", "MAP.1", "CEM.1"}));
  EXPECT_EQ(Map().Text(7, 1), "7");
  // An empty text leaves the one free row.
  mapcompiler::MapTextToGrid("", Map(), 2, 3);
  ASSERT_EQ(Map().Rows(), 8);
  // Kind "x" marks the free row.
  EXPECT_EQ(core::GetRowKind(Map(), 7), "x");
}

TEST(MapTextToGrid, TheTextComesBackFromTheGrid) {
  MapConfig cfg("");
  mapcompiler::MapTextToGrid("MAP.1 CEM.1\r\n  LTY.1;GC=2\r\nSECTION.10 BLK.1\r\n", Map(), 2, 3);
  // Keys are padded to one width, seven here, a longer key gets a single space after it, and the
  // last line has no line end.
  EXPECT_EQ(mapcompiler::MapGridToText(Map(), 2, 3), "MAP.1  CEM.1\r\n       LTY.1;GC=2\r\nSECTION.10 BLK.1");
}

TEST(CompileMapForUse, LinesATableFileCouldNotGiveBackAreFatalUnderTheirRow) {
  // TXT.1 holds an underscore, and TXT.2 holds both a quote and an underscore.
  const std::string text = map_test::DataFile("BSC.txt") + "\r\nTXT.1 BOX.1;A=T.PLOT_A\r\nTXT.2 BOX.2;A=\"x\"_";
  MapConfig cfg("");
  const mapcompiler::MapTextResult stored = mapcompiler::MapTextToGrid(text, Map(), 2, 3);
  // There is one entry per line that could not be stored, two lines for three errors.
  ASSERT_EQ(stored.Errors.size(), 2u);
  mapcompiler_test::RecordingListener listener;
  // The stored errors go into the compile so that they are listed along with its own.
  const std::string summary = mapcompiler::CompileMapForUse(listener, stored.Errors);
  EXPECT_EQ(Compiler().CompileSeverity, 2);
  // The count of 3 is the two underscores and the quote.
  EXPECT_EQ(summary, "(Compile complete  ---  3 errors found  ---  A fatal error was found)");
  // Each error follows its own line.
  const std::vector<std::string> listing = map_test::ListingLines();
  const auto at = [&](const std::string& s) { return std::find(listing.begin(), listing.end(), s) - listing.begin(); };
  const auto underscore = ErrorLine("\"_\" cannot be stored in the map table - use \\u");
  const auto quote = ErrorLine("A double quote cannot be stored in the map table - leave it out");
  EXPECT_EQ(at(underscore), at("TXT.1      BOX.1;A=T.PLOT_A") + 1);
  EXPECT_EQ(listener.errors, (std::vector<std::string>{underscore, underscore, quote}));
}

// CurLot becomes the first lot under CEM.1, found past a section that holds only text.
TEST(CompileMapForUse, MakesTheFirstLotOfCemeteryOneCurrentOrIsFatal) {
  const std::string header = "MAP.1 CEM.1 CEM.2\r\n      LTY.1;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/\r\n";
  struct Case {
    const char* body;
    const char* lot;  // "" : fatal
  } cases[] = {
      // The first section holds a text only: the later one's lot.
      {"CEM.1 SEC.9 / SEC.1\r\nSEC.9 TXT.1;W=10;H=10;A=T.X\r\nSEC.1 BLK.1\r\nBLK.1 LOT.5-6\r\n"
       "CEM.2 TXT.2;W=10;H=10;A=T.Y",
       "5"},
      // Lots only under cemetery 2.
      {"CEM.1 TXT.1;W=10;H=10;A=T.X\r\nCEM.2 SEC.1\r\nSEC.1 BLK.1\r\nBLK.1 LOT.5-6", ""},
  };
  for (const Case& c : cases) {
    MapConfig cfg(header + c.body);
    // Clearing the current record first makes CurLot come from this compile.
    core::SetCurrentRcd(0);
    mapcompiler_test::RecordingListener listener;
    mapcompiler::CompileMapForUse(listener);
    const auto& model = core::StructureModel();
    if (*c.lot) {
      EXPECT_EQ(Compiler().CompileSeverity, 0) << c.body << Compiler().CompileListing;
      ASSERT_GT(model.CurLot, 0) << c.body;
      // The range LOT.5-6 makes its first lot, 5, the current one.
      EXPECT_EQ(model.StrucIds[model.CurLot], c.lot);
    } else {
      // Having lots only under CEM.2 does not help, because CEM.1 has none and that is fatal.
      EXPECT_EQ(Compiler().CompileSeverity, 2) << c.body;
      EXPECT_EQ(listener.errors, std::vector<std::string>{ErrorLine("NO FIRST LOT FOUND UNDER CEM.1 - CHECK CONFIG")});
    }
  }
}

TEST(Starters, CompileToTheGoldenFilesAndEndWhereTheyShould) {
  EXPECT_EQ(mapcompiler::BasicStarter(), map_test::DataFile("BSC.txt"));
  EXPECT_EQ(mapcompiler::ExpandedStarter(), map_test::DataFile("EXP.txt"));
  const std::string exp = mapcompiler::ExpandedStarter();
  // The expanded starter holds a range of 30 lots, 2401 to 2430, in six columns.
  EXPECT_NE(exp.find("BLK.81      LOT.2401-2430;COLS=6\r\n"), std::string::npos);
}

}  // namespace
