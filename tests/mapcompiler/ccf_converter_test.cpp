// The CCF layout converter: distances, the items of a survey line, lot
// heights and grave grids, blocks and sections, the whole text, and what the
// compiler makes of it.
#include <gtest/gtest.h>

#include "converter_fixture.h"
#include "core/database_state.h"
#include "core/startup_state.h"
#include "mapcompiler/converters/ccf.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/temp_folder.h"

namespace {

using converter_test::DataFile;
using converter_test::DataLines;
using converter_test::HasFinding;
using mapcompiler::CcfConverter;
using mapcompiler::CcfLot;
using mapcompiler::ConvertCcfText;

// The worked example with one more lot beside A1, so that a finding that
// leaves A1 out still leaves a map to compile.
std::vector<std::string> TwoLots(const std::string& extra, const std::string& a1Item) {
  // Feet-and-inches fields throughout: L1 at y 0, then L2 10 feet (120 inches) lower over a
  // 20-foot stretch. Block 1 holds A1 and B1, and section 1 holds block 1, so B1 keeps a map
  // whatever happens to A1.
  std::vector<std::string> lines{"MAP.1 CEM.1"};
  // The extra record goes ahead of the lines, so record-level faults are read before any lot
  // exists.
  if (!extra.empty()) lines.push_back(extra);
  lines.insert(lines.end(), {"LIN,L1,0,0,0 " + a1Item + " B1,10", "LIN,L2,0,10,10 /E,20", "BLK 1 A1 B1",
                             "SEC 1 1", "END"});
  return lines;
}

// A value is feet, then inches after the point, so "12.06" and "12.6" both give 150 and "12.5"
// gives 149. The sign goes with the feet: "-1.6" is -12+6 = -6. "L1+2" is L1's start 36 plus 24,
// which is 60. P takes lot E30's left, 36, and Q its right, 36+120 = 156. In a stty, QE30+1 counts
// only its 12.
TEST(CcfDistances, FeetInchesAndReferences) {
  CcfConverter c;
  c.ConvertLinRecord("LIN,L1,3,0,0 E30,10");  // L1 starts at 36; lot E30 at 36, 120 wide
  struct Case {
    const char* text;
    const char* kind;
    int32_t inches;
  } cases[] = {{"12.6", "width", 150}, {"12", "width", 144}, {".6", "width", 6},     {"12.06", "width", 150},
               {"12.5", "width", 149}, {"-1.6", "width", -6}, {"L1+2", "sttx", 60}, {"pe30", "sttx", 36},
               {"QE30", "sttx", 156},  {"QE30+1", "stty", 12}};
  for (const Case& k : cases) EXPECT_EQ(c.getinches(k.text, k.kind), k.inches) << k.text;
  EXPECT_TRUE(c.Findings.empty());

  // An unknown line still adds its 1-foot offset, 12. A reference in a width is refused but the
  // offset still counts. An unknown lot gives 0.
  EXPECT_EQ(c.getinches("L9+1", "sttx"), 12);
  EXPECT_EQ(c.Findings, std::vector<std::string>{"Invalid line id: L9"});
  c.Findings.clear();
  EXPECT_EQ(c.getinches("L1+1", "width"), 12);
  EXPECT_EQ(c.getinches("PX9", "sttx"), 0);
  EXPECT_EQ(c.Findings, (std::vector<std::string>{"Bad inches expression type: width",
                                                   "Invalid lot id in getinches - lotid: X9"}));
}

// The letters L, P and Q after /GRV are read as references, so each item leaves a finding. The
// direction Q and the width 60 are still taken as defaults, and the lot after them takes direction
// Q.
TEST(CcfDistances, GraveDefaultsWithReferenceLettersStillReadTheirWidth) {
  CcfConverter c;
  c.ConvertLinRecord("LIN,L1,0,0,0 /GRV,L.60.30 /GRV,P.60.30 /GRV,Q.60.30 A,1");
  EXPECT_EQ(c.Findings, (std::vector<std::string>{"Invalid line id: L.60.30",
                                                   "Invalid lot id in getinches - lotid: .60.30",
                                                   "Invalid lot id in getinches - lotid: .60.30"}));
  EXPECT_EQ(c.DefaultDirection, "Q");
  EXPECT_EQ(c.DefaultGraveWidth, 60);
  EXPECT_EQ(c.Lots.at(0).Direction, 'Q');
  EXPECT_EQ(c.Lots.at(0).sttx, 0);  // the three /GRV items take no room
}

// Trace of the /ADJ case with lots 12 wide: A starts at 6 and ends at 18, then 6 more puts B at
// 24. /X,10 skips 120 before A, and /NL does not move x.
TEST(CcfLineItems, GapsAdjustmentsAndLotNumbers) {
  struct Case {
    const char* items;
    std::vector<int32_t> lefts;  // sttx of the lots, in order
    bool finding;
  } cases[] = {
      {"/X,10 A,1", {120}, false},
      {"/ADJ,2,0.6 A,1 B,1 C,1 D,1", {6, 24, 42, 60}, false},  // 6 at once, then 6 after each of three items
      {"/ADJ,1 A,1", {12}, false},
      {"/ADJ,2,0 A,1 B,1", {0, 12}, true},  // a step of 0 would never end
      {"A,1 /NL,1 B,1", {0, 12}, false},
  };
  for (const Case& k : cases) {
    CcfConverter c;
    c.ConvertLinRecord(std::string("LIN,L1,0,0,0 ") + k.items);
    std::vector<int32_t> lefts;
    for (const CcfLot& lot : c.Lots) lefts.push_back(lot.sttx);
    EXPECT_EQ(lefts, k.lefts) << k.items;
    EXPECT_EQ(!c.Findings.empty(), k.finding) << k.items;
  }
  // A bend ends the segment and starts the next at the bend's height.
  CcfConverter bend;
  // The bend at 1 foot starts segment 2 at 12. The bend at 1.6 starts segment 3, which ends at the
  // line's end y of 2 feet, 24. Each bend adds "-n" to the segment name, and B lies in segment
  // index 1.
  bend.ConvertLinRecord("LIN,L1,0,0,2 A,1 /NL,1 B,1 /NL,1.6 C,1");
  ASSERT_EQ(bend.Segments.size(), 3u);
  EXPECT_EQ(bend.Segments[1].Name, "L1-2");
  EXPECT_EQ(bend.Segments[2].Name, "L1-2-3");
  EXPECT_EQ(bend.Segments[1].stty, 12);
  EXPECT_EQ(bend.Segments[2].endy, 24);
  EXPECT_EQ(bend.Lots[1].Segment, 1);
  // Empty ids count across records.
  CcfConverter autoIds;
  // Lots with an empty id are numbered 1 and 2 by a count that runs over both LIN records.
  autoIds.ConvertLinRecord("LIN,L1,0,0,0 ,16");
  autoIds.ConvertLinRecord("LIN,L2,0,0,0 ,16");
  EXPECT_EQ(autoIds.Lots.at(0).Id, "1");
  EXPECT_EQ(autoIds.Lots.at(1).Id, "2");
}

// L3 is read before L2 but lies lower, so L2 (300 to 310) is used. LST starts at L1's lower end,
// 110, and ends at L2's upper end: 300-110 = 190. AVG uses the averages 105 and 305, giving 200.
TEST(CcfLotHeights, ReachTheNearestSegmentBelow) {
  for (const std::string mode : {"LST", "AVG"}) {
    CcfConverter c;
    c.SizeMode = mode;
    c.ConvertLinRecord("LIN,L1,0,8.4,9.2 A,10");   // y 100 to 110 over the lot
    c.ConvertLinRecord("LIN,L3,0,40,40 /E,10");     // further down: not the nearest
    c.ConvertLinRecord("LIN,L2,0,25,25.10 /E,10");  // y 300 to 310
    c.ComputeLotHeights();
    EXPECT_EQ(c.Lots[0].stty, mode == "LST" ? 110 : 105) << mode;
    EXPECT_EQ(c.Lots[0].Height, mode == "LST" ? 190 : 200) << mode;
    EXPECT_TRUE(c.Findings.empty());
  }
  // Far apart (more than 9999 inches) is still a height; nothing below is not.
  CcfConverter far;
  far.ConvertLinRecord("LIN,L1,0,0,0 A,10 B,10");
  far.ConvertLinRecord("LIN,L2,0,1000,1000 /E,10");
  far.ComputeLotHeights();
  EXPECT_EQ(far.Lots[0].Height, 12000);
  EXPECT_EQ(far.Lots[1].Height, 120);
  EXPECT_EQ(far.Lots[1].stty, 0);
  EXPECT_EQ(far.Findings, std::vector<std::string>{"Config lot: B height not computed.  120 will be used."});
}

TEST(CcfLotHeights, EdgeCorrectionLeansTheOuterLots) {
  CcfConverter c;
  c.EdgeCorrection = 48;
  // A spans 48 to 168, and /X,220 skips 2640, so B spans 2808 to 2928.
  c.ConvertLinRecord("LIN,L1,4,10,10 A,10 /X,220 B,10");  // A from 48, B to 2928
  c.ConvertLinRecord("LIN,L2,0,20,20 /E,244");
  c.ComputeLotHeights();
  // 240 inches deep: 240 / 3684 x 48 = 3.1 inches.
  EXPECT_EQ(std::vector<int32_t>({c.Lots[0].sttx, c.Lots[0].Width, c.Lots[1].sttx, c.Lots[1].Width}),
            std::vector<int32_t>({45, 123, 2808, 117}));
  // Traced: A's left moves out by 3 (48 to 45, width 123), and B's right comes in by 3 (2928 to
  // 2925, width 117). TotalWidth follows B's new right edge.
  EXPECT_EQ(c.TotalWidth, 2925);
  EXPECT_EQ(c.TotalHeight, 240);
}

// A 130x100 lot with no grave defaults gets one column of 130 and two rows of 50. U lists the
// graves as "/1/2/" and D as "/2/1/".
TEST(CcfLotGrids, DefaultsDirectionsAndRotation) {
  for (const char direction : {'U', 'D'}) {
    CcfConverter c;
    CcfLot lot;
    lot.Id = "A";
    lot.Width = 130;
    lot.Height = 100;
    lot.Direction = direction;
    c.Lots.push_back(lot);
    c.ComputeGraveGrids();
    const CcfLot& l = c.Lots[0];
    EXPECT_EQ(std::vector<int32_t>({l.GC, l.GW, l.GR, l.GH, l.Width, l.Height}),
              std::vector<int32_t>({1, 130, 2, 50, 130, 100}));
    EXPECT_EQ(l.GraveIds, direction == 'U' ? "/1/2/" : "/2/1/");
  }
  // A 120x240 lot at 0,0 with TotalHeight 1000 swaps its width and height, and its left becomes
  // 1000-240 = 760.
  CcfConverter c;
  CcfLot lot;
  lot.Width = 120;
  lot.Height = 240;
  c.Lots.push_back(lot);
  c.Rotate = true;
  c.TotalHeight = 1000;
  c.RotateLots();
  EXPECT_EQ(std::vector<int32_t>({c.Lots[0].sttx, c.Lots[0].stty, c.Lots[0].Width, c.Lots[0].Height}),
            std::vector<int32_t>({760, 0, 240, 120}));
}

TEST(CcfConversion, WorkedExampleGivesItsLinesAndCompilesClean) {
  const mapcompiler::CcfConversion c = ConvertCcfText(DataLines("example.ccf"));
  EXPECT_EQ(c.Text, DataFile("example.ccf.txt"));
  EXPECT_TRUE(c.Findings.empty());
  EXPECT_TRUE(c.LotsNotInBlocks.empty());
  EXPECT_TRUE(c.BlocksNotInSecs.empty());
  EXPECT_COMPILES_CLEAN(c.Text);
}

// Each case checks the finding's text and whether A1's lot record is written. The text must still
// compile, though not necessarily without errors.
TEST(CcfConversion, FormatFaultsAreFindingsAndTheRestCompiles) {
  struct Case {
    std::vector<std::string> lines;
    const char* finding;
    bool a1Written;
  } cases[] = {
      {TwoLots("GRV 0 0 U", "A1,10"), "Grave width and height must be above 0; left out: GRV 0 0 U", true},
      {TwoLots("", "/GRV,U.0.0 A1,10"), "Grave width and height must be above 0; left out: /GRV,U.0.0", true},
      {TwoLots("", "A1,10,U.2.0"), "Grave columns must be above 0; left out: lot A1", false},
      {TwoLots("", "A1,0"), "A lot needs a width above 0; left out: lot A1", false},
      {TwoLots("", "A1,10,U.2"), "Grave rows given without columns", true},
      {TwoLots("", "A1,10,"), "An empty grave layout part", true},
      {TwoLots("", "A1 /ADJ,2,0"), "An item needs its width; left out: A1", false},
      {TwoLots("SIZ", "A1,10"), "A SIZ record needs its mode", true},
      {TwoLots("GRV 96 48", "A1,10"), "A GRV record needs a width, a height and a direction", true},
      {TwoLots("XYZ 1", "A1,10"), "Bad config line type: XYZ 1", true},
      {TwoLots("LIN,L9,0 A1,10", "A1,10"), "A LIN record needs a name, a start x, a start y and an end y", true},
      {TwoLots("", "A-1,10"), "The configuration cannot name this lot id; left out: lot A-1", false},
      {TwoLots("", "0A,10"), "The configuration cannot name this lot id; left out: lot 0A", false},
      {TwoLots("", "A1,10 b1,10"), "A lot id given twice; the later lot is left out: lot B1", true},
  };
  for (const Case& k : cases) {
    const mapcompiler::CcfConversion c = ConvertCcfText(k.lines);
    EXPECT_TRUE(HasFinding(c.Findings, k.finding)) << k.finding << "\n" << converter_test::Joined(c.Findings);
    EXPECT_EQ(c.Text.find("LOT.A1/") != std::string::npos, k.a1Written) << k.finding;
    EXPECT_COMPILES(c.Text);
  }
}

// The missing end mark costs the last record, and the finding quotes that record after a CR.
TEST(CcfConversion, ReadingGuardsNameWhatIsLost) {
  // No end mark: the last record is not converted, and the finding names it.
  std::vector<std::string> lines = TwoLots("", "A1,10");
  lines.back() = "CMT the end mark is missing";
  mapcompiler::CcfConversion c = ConvertCcfText(lines);
  EXPECT_EQ(c.Findings, std::vector<std::string>{"No end record in the ccf file\rThis last record was not "
                                                 "converted: CMT the end mark is missing"});
  EXPECT_COMPILES(c.Text);
  // A record after END makes END an ordinary record.
  lines.back() = "END";
  lines.push_back("END");
  c = ConvertCcfText(lines);
  EXPECT_EQ(c.Findings, std::vector<std::string>{"Bad config line type: END"});
  // Nothing at all, or a first line that continues nothing.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, std::vector<std::string>{"  LIN,L1,0,0,0 A1,10", "END"}}) {
    c = ConvertCcfText(bad);
    EXPECT_FALSE(c.Findings.empty());
    EXPECT_EQ(c.Text, "CEM.1 NAM.1;W=WCEM1;H=100\r\n");
  }
  // Continuation lines join their record after one blank.
  c = ConvertCcfText({"MAP.1 CEM.1", "LIN,L1,0,0,0 A1,10", "   B1,10", "LIN,L2,0,10,10 /E,20", "BLK 1 A1",
                      "  B1", "SEC 1 1", "END"});
  EXPECT_TRUE(c.Findings.empty()) << converter_test::Joined(c.Findings);
  EXPECT_NE(c.Text.find("LOT.B1/A1;L=120;T=0"), std::string::npos) << c.Text;
}

TEST(CcfConversion, LotsOfOneGridShareOneLotType) {
  std::string lin = "LIN,L1,0,0,0", blk = "BLK 1";
  // 1500 lots of 1 foot with the same grid. Lot 1500 starts at 1499 x 12 = 17988.
  for (int i = 1; i <= 1500; ++i) {
    lin += " ,1";
    blk += " " + std::to_string(i);
  }
  const mapcompiler::CcfConversion c =
      ConvertCcfText({"MAP.1 CEM.1", lin, "LIN,L2,0,10,10 /E,1500", blk, "BLK 2 X Y", "SEC 1 1 2", "END"});
  size_t types = 0;
  for (size_t at = c.Text.find("LTY."); at != std::string::npos; at = c.Text.find("LTY.", at + 1)) ++types;
  EXPECT_EQ(types, 1u);
  EXPECT_NE(c.Text.find("LOT.1500/1;L=17988;T=0"), std::string::npos);
  // The block of unknown lots would be an owner without members.
  EXPECT_EQ(c.Text.find("BLK.2"), std::string::npos);
  EXPECT_EQ(c.BlocksNotInSecs, std::vector<std::string>{"2 (no lots)"});
  EXPECT_TRUE(HasFinding(c.Findings, "Invalid lot id in block - lotid: X block: 2"));
  EXPECT_COMPILES_CLEAN(c.Text);
}

// Each lot names its own grave ids, so 1001 types are needed. The 1001st is still written, and the
// finding gives the limit of 1000.
TEST(CcfConversion, MoreLotTypesThanTheCompilerKeepsIsAFinding) {
  std::string lin = "LIN,L1,0,0,0";
  for (int i = 1; i <= 1001; ++i) lin += " A" + std::to_string(i) + ",1,U.1.1./" + std::to_string(i) + "/";
  const mapcompiler::CcfConversion c = ConvertCcfText({"MAP.1 CEM.1", lin, "LIN,L2,0,10,10 /E,1001", "END"});
  EXPECT_NE(c.Text.find("LTY.A1001;GC=1;GR=1;GW=12;GH=120;A=/1001/\r\n"), std::string::npos);
  EXPECT_EQ(c.Findings, std::vector<std::string>{"The lots need 1001 lot types; the configuration allows 1000"});
}

// Every record type in one file: SIZ, ROT, SQU and a GRV default with direction D, bends, a
// line-level /GRV, /ADJ, two blocks and two sections. The expected LTY grids show A1 numbered in D
// order and A4 taking the line-level /GRV default.
TEST(CcfConversion, EveryRecordTypeTogetherCompiles) {
  const mapcompiler::CcfConversion c = ConvertCcfText({
      "MAP.1 CEM.1", "CMT turned, averaged and edge-corrected", "SIZ AVG", "ROT", "SQU", "GRV 96 60 D",
      "LIN,L1,4,0,1 A1,10 A2,10,U.2.2 /NL,2 A3,10 /GRV,U.60.30 A4,12",
      "LIN,L2,0,20,20 /E,60",
      "LIN,L3,0,40,41 B1,10 /ADJ,1,0.6 B2,10 B3,10",
      "LIN,L4,0,60,60 /E,60",
      "BLK 1 A1 A2 A3 A4", "BLK 2 B1 B2 B3", "SEC 1 1", "SEC 2 2", "END"});
  EXPECT_TRUE(c.Findings.empty()) << converter_test::Joined(c.Findings);
  EXPECT_NE(c.Text.find("LTY.A2;GC=2;GR=2;"), std::string::npos) << c.Text;
  EXPECT_NE(c.Text.find("LTY.A1;GC=2;GR=2;GW=117;GH=61;A=/2/1/4/3/"), std::string::npos) << c.Text;
  EXPECT_NE(c.Text.find("LTY.A4;GC=3;GR=4;GW=75;GH=36;A=/1/2/"), std::string::npos) << c.Text;
  EXPECT_COMPILES_CLEAN(c.Text);
}

// A2 is listed in blocks 1 and 2 and stays in block 2. Block 2 is listed in sections 1 and 2 and
// stays in section 2. Lot Q is unknown, so block 4 has no lots and section 3, holding only block
// 4, has no blocks. Block 3 lies in no section.
TEST(CcfConversion, BlocksSectionsAndTheClosingLists) {
  const mapcompiler::CcfConversion c = ConvertCcfText({
      "MAP.1 CEM.1", "SIZ AVG",
      "LIN,L1,0,0,0 A1,10 A2,10 A3,10 A4,10",
      "LIN,L2,0,10,10 /E,40",
      "BLK 1 A1 A2", "BLK 2 A2 A3", "BLK 3 A4", "BLK 4 Q", "SEC 1 1 2", "SEC 2 2", "SEC 3 4", "END"});
  EXPECT_EQ(c.Findings, (std::vector<std::string>{"lot: A2 configured in 2 blocks: 2 and 1",
                                                  "Invalid lot id in block - lotid: Q block: 4",
                                                  "Blk: 2 configured in 2 secs: 2 and 1"}));
  // Block 1 takes A1 only (A2 stays in block 2); block 3 has no section.
  EXPECT_NE(c.Text.find("BLK.1   \r\n      LOT.A1/A1;L=0;T=0\r\nSEC.2"), std::string::npos) << c.Text;
  // Lot offsets are measured from the block's first lot: A2 is at 0 and A3 at 120.
  EXPECT_NE(c.Text.find("BLK.2   \r\n      LOT.A2/A1;L=0;T=0\r\n      LOT.A3/A1;L=120;T=0\r\n"),
            std::string::npos);
  EXPECT_EQ(c.LotsNotInBlocks, std::vector<std::string>{});
  EXPECT_EQ(c.BlocksNotInSecs, (std::vector<std::string>{"3", "4 (no lots)", "SEC 3 (no blocks)"}));
  EXPECT_COMPILES_CLEAN(c.Text);
}

TEST(CcfConversion, ConvertCcfFileReadsTheFileAndShowsOneBoxThenTheLists) {
  const test_support::TempFolder folder("ccf");
  const std::string& dir = folder.path;
  ASSERT_FALSE(dir.empty());
  // A UTF-8 file with a mark: "é" is kept, the arrow becomes "?".
  std::string bytes = "\xEF\xBB\xBFMAP.1 CEM.1\r\nCMT caf\xC3\xA9 \xE2\x86\x92\r\n" + DataFile("example.ccf").substr(13);
  // After END: END becomes a bad record; Z9 lies in no block.
  bytes += "LIN,L5,20,0,0 Z9,10\r\nEND\r\n";
  ASSERT_EQ(platform::files::AtomicReplace(dir + "/old.CCF", bytes), 0);
  mapcompiler::Converters().ConvertFilePath = dir + "/old.CCF";
  // The three boxes must come in this order: the findings box, the lots in no block (Z9), then the
  // blocks in no section.
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("cannot be kept", platform::MsgResult::OK);
  prompts->ExpectMessage("Lots not included in blocks\rZ9", platform::MsgResult::OK);
  prompts->ExpectMessage("Blks not included in secs", platform::MsgResult::OK);
  const std::string text = mapcompiler::ConvertCcfFile();
  EXPECT_NE(text.find(".  caf\xE9 ?\r\n"), std::string::npos);
  EXPECT_NE(prompts->Transcript().at(0).text.find("\rBad config line type: END"), std::string::npos);
  EXPECT_COMPILES_CLEAN(text);
}

// The existing "Old.Ccf" is found despite its different case. With no file for "GGG", the path is
// built from the database name plus the extension as given.
TEST(CcfConversion, TheLayoutFileSitsBesideTheDatabaseInAnyCase) {
  const test_support::TempFolder folder("ccfpath");
  const std::string& dir = folder.path;
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(platform::files::AtomicReplace(dir + "/Old.Ccf", "END\r\n"), 0);
  core::StartUpValues().DataBasePath = dir + "/old.cmf";
  core::DatabaseFile().DataBaseName = "old";
  EXPECT_EQ(mapcompiler::LayoutFilePath("CCF"), dir + "/Old.Ccf");
  EXPECT_EQ(mapcompiler::LayoutFilePath("GGG"), dir + "/old.GGG");
}

// Forty lines fit in the box. Finding 1 takes two of them, so the box ends at finding 39 and
// counts the other 45-39 = 6.
TEST(CcfConversion, FindingsBoxShowsFortyLinesAndCountsTheRest) {
  std::vector<std::string> findings;
  for (int i = 1; i <= 45; ++i) findings.push_back("finding " + std::to_string(i));
  findings[0] += "\rits second line";
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("finding 39\r... and 6 more", platform::MsgResult::OK);
  mapcompiler::ShowFindings(findings);
  EXPECT_EQ(prompts->Transcript().at(0).text.find("finding 40"), std::string::npos);
}

}  // namespace
