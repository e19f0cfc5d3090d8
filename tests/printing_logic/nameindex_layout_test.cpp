#include "printing/logic/nameindex_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/options.h"
#include "core/options_state.h"
#include "core/printer_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/scripted_prompts.h"
#include "printing/logic/nameindex_options.h"
#include "render/nameindex.h"

using render::NameIndexLayout;
using render::NameIndexPage;

namespace {

// Map 1 (row 1), IDX 1 (row 2), CEM 1 (row 3, 400 x 200) and a flat CEM 2
// (row 4, 400 x 1); a grave table of n names; an option table.
class IndexLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    core::StartUpValues().ScreenDpiX = core::StartUpValues().ScreenDpiY = 96;
    core::StructureModelState& m = core::StructureModel();
    m.StrucRcds.resize(5);
    m.StrucTypes = {"", "MAP", "IDX", "CEM", "CEM"};
    m.StrucIds = {"", "1", "1", "1", "2"};
    m.StrucRcds[2].XSize = 240, m.StrucRcds[2].YSize = 100;
    m.StrucRcds[3].XSize = 400, m.StrucRcds[3].YSize = 200;
    m.StrucRcds[4].XSize = 400, m.StrucRcds[4].YSize = 1;
    m.IdxRcd = 2;

    core::TableGrid& g = core::NewTableGrid("grv");
    g.SetText(5, 2, "Last");
    core::InsertColumn(g, g.Cols(), "First", "T", 8);
    core::InsertColumn(g, g.Cols(), "Typ", "T", 2);
    core::Tables().GrvGrid = &g;
    core::Tables().GrvCols.Last = 2, core::Tables().GrvCols.First = 3, core::Tables().GrvCols.Typ = 4;

    core::TableGrid& c = core::NewTableGrid("config");
    c.SetText(5, 2, "Name");
    core::InsertColumn(c, c.Cols(), "Value", "T", 40);
    core::Tables().ConfigGrid = &c;
    core::Tables().ConfigCols.Name = 2, core::Tables().ConfigCols.Value = 3;
    NameIndexPage().Layout.IdxScopeRcd = 3;
    NameIndexPage().Layout.IdxInsetRcd = 3;
  }
  void TearDown() override { core::ResetAllState(); }

  void AddNames(int n) {
    core::TableGrid& g = *core::Tables().GrvGrid;
    for (int i = 0; i < n; ++i)
      g.AppendRow({"Dxxxxx", std::to_string(g.Rows()), "N" + std::to_string(100000 + i), "A", "B"},
                  core::TableGrid::kDefaultRowHeight);
  }
  // An 8.25 by 10 inch index, the inset half as wide.
  static NameIndexLayout Inputs(float insetWidth = 396) {
    NameIndexLayout l = NameIndexPage().Layout;
    l.IdxAreaWidth = 792, l.IdxAreaHeight = 960, l.IdxInsetWidth = insetWidth;
    return l;
  }
  static int32_t NamesPlaced() {
    const auto lines = render::FlowIndexLines(NameIndexPage().Layout, core::SelectTable().ReportGrid);
    return int32_t(std::count_if(lines.begin(), lines.end(),
                                 [](const render::IndexLine& x) { return x.What == render::IndexLine::Kind::Name; }));
  }
};

// The page is sized for the names it lists: every one finds a line,
// whichever the inset's place.
TEST_F(IndexLayoutTest, EveryNameFindsItsLine) {
  AddNames(700);
  core::Options().IdxExtraLines = 20;
  for (int pos : {1, 2, 3, 5, 7, 9, 10}) {
    core::Options().IdxCemPos = pos;
    ASSERT_EQ(printing::LayoutNameIndex(Inputs(pos == 10 ? 0 : 396)), "") << "pos " << pos;
    const NameIndexLayout& l = NameIndexPage().Layout;
    EXPECT_EQ(l.IdxNameCount, 700);
    EXPECT_GE(l.IdxLinesPerColumn, 6);
    EXPECT_LE(l.IdxColumnWidth * float(l.IdxColumns), 792.0f) << "pos " << pos;
    EXPECT_NEAR(l.IdxLineHeight * float(l.IdxLinesPerColumn), 960.0f, l.IdxLineHeight) << "pos " << pos;
    EXPECT_EQ(NamesPlaced(), 700) << "pos " << pos;
  }
  EXPECT_EQ(NameIndexPage().NameIndexGridLoaded, -1);
}

// The printed index files names as the web's name pages and the select
// table do: an accented letter under its base letter, a ligature as its
// letters (never after Z, as their codes would put them), a name without the
// accent before the one with it, first names the same way.
TEST_F(IndexLayoutTest, NamesFileUnderTheirBaseLetters) {
  // Code page 1252: \xC5 A ring, \xC6 AE, \xC9 E acute, \xD8 O stroke,
  // \xF6 o diaeresis, \xE5 a ring, \xE9 e acute.
  const std::vector<std::pair<std::string, std::string>> filed = {
      {"Adams", "Ruth"},   {"\xC6sir", "Odin"},      {"\xC5ngstr\xF6m", "Anders"}, {"Berg", "Anna"},
      {"Berg", "\xC5sa"}, {"Berg", "Axel"},         {"Eluard", "Paul"},          {"\xC9luard", "Paul"},
      {"Evans", "Mary"},   {"Olsen", "Ole"},         {"\xD8lsen", "Ole"},         {"Ortiz", "Ana"},
      {"Whitcomb", "Ann"}, {"Zimmer", "Ren\xE9"},
  };
  // Given in the reverse order, the index must sort them itself.
  core::TableGrid& g = *core::Tables().GrvGrid;
  for (auto it = filed.rbegin(); it != filed.rend(); ++it)
    g.AppendRow({"Dxxxxx", std::to_string(g.Rows()), it->first, it->second, "B"}, core::TableGrid::kDefaultRowHeight);
  core::Options().IdxCemPos = 1;
  ASSERT_EQ(printing::LayoutNameIndex(Inputs()), "");
  std::vector<std::pair<std::string, std::string>> printed;
  const core::TableGrid& report = core::SelectTable().ReportGrid;
  for (const render::IndexLine& line : render::FlowIndexLines(NameIndexPage().Layout, report))
    if (line.What == render::IndexLine::Kind::Name)
      printed.emplace_back(report.Text(line.Row, 2), report.Text(line.Row, 3));
  EXPECT_EQ(printed, filed);
}

// Pages where the sizing's estimate left names without a line: a large
// page with a small inset at the upper left, a low page with an inset as
// wide as the page in its middle (the legend forced). Each places every
// name; a page with no room for them says how many do not fit.
TEST_F(IndexLayoutTest, EveryNameIsPlacedOrTheRefusalCountsThoseLeftOut) {
  AddNames(63);
  core::Options().IdxExtraLines = 0;
  struct Case {
    int pos;
    float width, height, inset, insetYSize;
  } cases[] = {
      {1, 3456, 2304, 384, 100}, {1, 3456, 2304, 384, 200}, {5, 960, 288, 960, 40},
      {5, 960, 288, 960, 20},    {8, 960, 288, 960, 40},    {2, 960, 288, 960, 40},
  };
  for (const Case& c : cases) {
    core::Options().IdxCemPos = c.pos;
    core::StructureModel().StrucRcds[3].YSize = c.insetYSize;
    NameIndexLayout in = Inputs(c.inset);
    in.IdxAreaWidth = c.width, in.IdxAreaHeight = c.height;
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("No room for the 19 line legend.", platform::MsgResult::OK);
    ASSERT_EQ(printing::LayoutNameIndex(in), "") << "pos " << c.pos << " " << c.width << " x " << c.height;
    EXPECT_EQ(NamesPlaced(), 63) << "pos " << c.pos << " " << c.width << " x " << c.height;
  }

  // An inset over all but the last pixel row of the page: 2,000 names find
  // no lines there however small, and the refusal counts those left out.
  AddNames(2000 - 63);
  NameIndexPage().NameIndexGridLoaded = 0;  // listed anew
  core::Options().IdxCemPos = 1;
  core::StructureModel().StrucRcds[3].YSize = 484.35f;  // 792 wide: 959 of the 960 high
  const NameIndexLayout before = NameIndexPage().Layout;
  NameIndexLayout in = Inputs(792);
  const std::string refusal = printing::LayoutNameIndex(in);
  EXPECT_NE(refusal.find(" of the 2000 names do not fit the index.\r"), std::string::npos) << refusal;
  EXPECT_TRUE(NameIndexPage().Layout == before);
  EXPECT_EQ(printing::NamesDoNotFitMessage(1, 63),
            "1 of the 63 names does not fit the index.\r\nMake the index larger or the inset smaller and retry.");
}

TEST_F(IndexLayoutTest, RefusalsKeepThePreviousLayout) {
  AddNames(50);
  core::Options().IdxCemPos = 1;
  ASSERT_EQ(printing::LayoutNameIndex(Inputs()), "");
  const NameIndexLayout before = NameIndexPage().Layout;

  struct Case {
    int pos;
    int32_t inset;
    float insetWidth, width, height;
    const char* message;
  };
  const std::vector<Case> cases = {
      {1, 3, 793, 792, 960, printing::kInsetTooWideMessage},
      {1, 3, 792, 792, 300, printing::kInsetTooHighMessage},
      {1, 4, 396, 792, 960, printing::kInsetWidthMessage},  // flat: the inset has no height
      {1, 0, 396, 792, 960, printing::kInsetWidthMessage},  // no inset record
      {11, 3, 396, 792, 960, printing::kBadPositionMessage},
      {10, 3, 0, 1, 1, printing::kNoRoomMessage},           // one pixel: no whole column
  };
  for (const Case& c : cases) {
    core::Options().IdxCemPos = c.pos;
    NameIndexLayout in = Inputs(c.insetWidth);
    in.IdxInsetRcd = c.inset;
    in.IdxAreaWidth = c.width, in.IdxAreaHeight = c.height;
    EXPECT_EQ(printing::LayoutNameIndex(in), c.message) << "pos " << c.pos << " width " << c.width;
    EXPECT_TRUE(NameIndexPage().Layout == before);
  }
  // An inset exactly as wide as the index passes.
  core::Options().IdxCemPos = 2;
  EXPECT_EQ(printing::LayoutNameIndex(Inputs(792)), "");
}

// An inset over the whole top that leaves fewer than 24 lines below it:
// the legend goes over whatever is at the lower right, said once.
TEST_F(IndexLayoutTest, ForcedLegendIsReportedOnce) {
  AddNames(100);
  core::StructureModel().StrucRcds[3].YSize = 455;  // 792 wide: 900 of the 960 high
  core::Options().IdxCemPos = 2;
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("No room for the 19 line legend.", platform::MsgResult::OK);
  ASSERT_EQ(printing::LayoutNameIndex(Inputs(792)), "");
  const NameIndexLayout& l = NameIndexPage().Layout;
  EXPECT_TRUE(l.LegendForced);
  EXPECT_EQ(std::make_pair(l.IdxLegendCol, l.IdxLegendLine), std::make_pair(l.IdxColumns - 1, l.IdxLinesPerColumn - 19));
  EXPECT_TRUE(prompts->AllAnswered());
}

// The options: every box is checked before anything is stored; the sizes
// reach the IDX record only after the layout passed.
TEST_F(IndexLayoutTest, OptionsAreCheckedBeforeAnythingIsStored) {
  AddNames(10);
  printing::IndexOptionControls c;
  printing::ShowIndexOptions(c);
  EXPECT_EQ(c.txtIdxWid, "8.25");
  EXPECT_EQ(c.txtIdxHgt, "10");
  EXPECT_EQ(c.optPosition, 0);
  EXPECT_EQ(c.chkNamTyp, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(c.OptionsLoading, 0);

  struct Case {
    const char* width;
    const char* height;
    int position;
    const char* message;
    const char* focus;
  };
  const std::vector<Case> refused = {
      {"8", "0", 0, printing::kIndexHeightMessage, "txtIdxHgt"},
      {"8", "abc", 0, printing::kIndexHeightMessage, "txtIdxHgt"},
      {"8", "-3", 0, printing::kIndexHeightMessage, "txtIdxHgt"},
      {"0", "10", 0, printing::kIndexWidthZeroMessage, "txtIdxWid"},
      {"0.001", "10", 9, printing::kIndexWidthMessage, "txtIdxWid"},
      {"501", "10", 9, printing::kIndexWidthMessage, "txtIdxWid"},
  };
  const core::StrucRcd idxBefore = core::StructureModel().StrucRcds[2];
  for (const Case& r : refused) {
    printing::IndexOptionControls box = c;
    box.txtIdxWid = r.width, box.txtIdxHgt = r.height, box.optPosition = r.position;
    box.chkNamTyp = {true, false, false, false};
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(r.message, platform::MsgResult::OK);
    EXPECT_FALSE(printing::PrepareIndexPreview(box, "BIG")) << r.width << " x " << r.height;
    EXPECT_EQ(box.Focus, r.focus);
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(core::GetConfigValue("NameIndexOpts"), "") << "nothing stored";
    EXPECT_EQ(core::Options().NameIndexOpts, "BORC");
    EXPECT_EQ(core::StructureModel().StrucRcds[2].XSize, idxBefore.XSize);
  }

  // A layout refusal: the options are stored, the IDX record keeps its size.
  printing::IndexOptionControls tooWide = c;
  tooWide.txtCemWidth = "9";
  {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("Map insert width > index width.", platform::MsgResult::OK);
    EXPECT_FALSE(printing::PrepareIndexPreview(tooWide, "BIG"));
    EXPECT_TRUE(tooWide.txtCemWidthRed);
  }
  EXPECT_EQ(core::GetConfigValue("IdxCemWidth"), "9");
  EXPECT_EQ(core::StructureModel().StrucRcds[2].XSize, idxBefore.XSize);

  // Accepted: extra lines clamped, sizes written with ".", the record sized.
  printing::IndexOptionControls good = c;
  good.txtIdxBlanks = "1e12";
  good.txtIdxWid = " 7.5 ";
  good.optPosition = 9;
  good.chkNamTyp = {true, true, false, false};
  ASSERT_TRUE(printing::PrepareIndexPreview(good, "BIG"));
  EXPECT_EQ(core::Options().IdxExtraLines, 32767);
  EXPECT_EQ(core::GetConfigValue("IdxExtraLines"), "32767");
  EXPECT_EQ(core::GetConfigValue("IdxMapWidth"), "7.5");
  EXPECT_EQ(core::GetConfigValue("IdxCemPos"), "10");
  EXPECT_EQ(core::GetConfigValue("NameIndexOpts"), "BO");
  EXPECT_EQ(core::Options().MapNameTypes, "BO");
  EXPECT_FLOAT_EQ(core::StructureModel().StrucRcds[2].XSize, 720);
  EXPECT_FLOAT_EQ(core::StructureModel().StrucRcds[2].YSize, 960);
  EXPECT_DOUBLE_EQ(core::MapPreviewRequest().MapPrintWidth, 7.5);
}

}  // namespace
