// The GGG group converter: repeats, records, racks, groups and areas, the
// whole text, and what the compiler makes of it.
#include <gtest/gtest.h>

#include "converter_fixture.h"
#include "mapcompiler/converters/ggg.h"
#include "mapcompiler/converters/layoutfile.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/temp_folder.h"

namespace {

using converter_test::DataFile;
using converter_test::DataLines;
using converter_test::HasFinding;
using mapcompiler::ConvertGggText;
using mapcompiler::GggConverter;

using map_test::Lines;

// A lot type record added, together with a MAP.1 header, to the inline maps below so that their
// converted text can be put through the compiler.
const char* const kLotType = "LTY.1;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/";

// Runs the two expansion passes one after the other on each case, groups first and then single
// counted items, and checks the text after each pass.
TEST(GggRepeats, GroupsThenItems) {
  struct Case {
    const char* text;
    const char* groups;  // after ExpandRepeatGroups
    const char* items;   // after both
  } cases[] = {
      {"3(A,B)", "A,B,A,B,A,B", "A,B,A,B,A,B,"},
      {"2(X,3(Y))", "X,Y,Y,Y,X,Y,Y,Y", "X,Y,Y,Y,X,Y,Y,Y,"},
      {"2(3L,S)", "3L,S,3L,S", "L,L,L,S,L,L,L,S,"},
      {"3X,Y", "3X,Y", "X,X,X,Y,"},
      {"3X Y", "3X Y", "X X X Y,"},
      {"0X", "0X", "0X,"},
      {"12(2(A)),B", nullptr, nullptr},
  };
  // A fresh converter per case keeps the findings of one case out of the next.
  for (const Case& k : cases) {
    GggConverter c;
    std::string text = k.text;
    ASSERT_EQ(c.ExpandRepeatGroups(text), 0) << k.text;
    // The nested case has no written text and is checked only by its count of A, 12 × 2 = 24.
    if (!k.groups) {
      EXPECT_EQ(std::count(text.begin(), text.end(), 'A'), 24);
      continue;
    }
    EXPECT_EQ(text, k.groups);
    // Item expansion works on the group-expanded text, so "2(3L,S)" becomes "3L,S,3L,S" and then
    // "L,L,L,S,L,L,L,S,". Every expanded text in the table ends with a comma, and a space between
    // items is kept as the separator.
    ASSERT_EQ(c.ExpandRepeatItems(text), 0) << k.text;
    EXPECT_EQ(text, k.items);
    // A zero count on a single item, as in "0X", is left as written and gives no finding.
    EXPECT_TRUE(c.Findings.empty());
  }
}

// Each refused record gives exactly one finding. A group needs a count of at least 1, unlike a
// single item, and 40000 is past 32767 whether it heads a group or an item. Seven nested counts of
// 9 give 9^7 = 4,782,969 items and 9999 × 9999 gives 99,980,001 items, so both are past 1 MB.
TEST(GggRepeats, RefusedRecordsAddNothingAndAreNamed) {
  struct Case {
    const char* record;
    const char* finding;
  } cases[] = {
      {"BLK.1 (A", "Expreesion parenthesis do not match: BLK.1 (A"},
      {"BLK.1 A)(", "Expreesion parenthesis do not match: BLK.1 A)("},
      {"BLK.1 (A)", "Bad expression repeat count: BLK.1 (A)"},
      {"BLK.1 0(A)", "Bad expression repeat count: BLK.1 0(A)"},
      {"BLK.1 40000(A)", "A repeat count above 32767"},
      {"BLK.1 40000A", "A repeat count above 32767"},
      {"BLK.1 9(9(9(9(9(9(9(X)))))))", "longer than 1 MB"},
      {"BLK.1 9999(9999L)", "longer than 1 MB"},
  };
  for (const Case& k : cases) {
    GggConverter c;
    c.SplitGggLine(k.record);
    EXPECT_EQ(c.Findings.size(), 1u) << k.record;
    EXPECT_TRUE(HasFinding(c.Findings, k.finding)) << k.record << ": " << converter_test::Joined(c.Findings);
    // A refused body still leaves the key in KeyParts but adds no members.
    EXPECT_EQ(c.KeyParts.at(0), "BLK.1");
    EXPECT_TRUE(c.Members.empty());
  }
}

// Lines that start with a comma or with spaces continue the record above, and the spaces are
// dropped before joining. END stops the reading and is not stored. Records count from 1 because
// FindGggLine answers 0 for not found, so five records give a size of 6.
TEST(GggRecords, DefinitionsAreFoundByTheirFirstField) {
  GggConverter c;
  c.ReadRecords({"CEM.1 SEC.1,SEC.2", ",SEC.3", "sec.1 BLK.1", "SEC.10 BLK.9", "SEC.1", "  BLK.2", "SEC.1;L=0 X",
                 "END"});
  EXPECT_EQ(c.Records.size(), 6u);
  EXPECT_EQ(c.Records[1], "CEM.1 SEC.1,SEC.2,SEC.3");
  EXPECT_EQ(c.Records[4], "SEC.1BLK.2");  // a continuation is joined with no separator
  // The input line "sec.1 BLK.1" is the one found, so a record's key is compared in capitals while
  // the lookup key is used as given. Record 4 does not match because its first field became
  // "SEC.1BLK.2" when it was joined.
  EXPECT_EQ(c.FindGggLine("SEC.1"), 2);
  // The whole first field must equal the key, so SEC.1 and SEC.10 never match each other.
  EXPECT_EQ(c.FindGggLine("SEC.10"), 3);
  // Anything after a semicolon stays part of the key.
  EXPECT_EQ(c.FindGggLine("SEC.1;L=0"), 5);
  EXPECT_EQ(c.FindGggLine("sec.1"), 0);  // keys come in capitals
  EXPECT_EQ(c.FindGggLine("SEC"), 0);
  EXPECT_EQ(c.FindGggLine(""), 0);

  // Every definition of a key adds its members, in file order; a first line
  // that continues nothing is named and left out.
  GggConverter two;
  // Both BLK.1 lines are read, and the leading comma line is dropped because there is nothing to
  // join it to.
  two.ReadRecords({",SEC.9", "BLK.1 L,L", "BLK.1 /,L", "END"});
  // Lot numbers run on across both definitions: 1 and 2 come from the first and 3 from the second.
  // The "/" takes no number, and the key is padded to ten columns.
  EXPECT_EQ(two.ConvertGggBlock("BLK.1"), "BLK.1     LOT.1 LOT.2  / LOT.3  \r\n");
  EXPECT_EQ(two.Findings, std::vector<std::string>{"A continued line has no record above it and is left out:  ,SEC.9"});
}

TEST(GggConversion, WorkedExampleGivesItsLinesAndCompilesClean) {
  const mapcompiler::GggConversion c = ConvertGggText(DataLines("example.ggg"));
  EXPECT_EQ(c.Text, DataFile("example.ggg.txt"));
  EXPECT_TRUE(c.Findings.empty()) << converter_test::Joined(c.Findings);
  // Beyond matching the golden text, the output must compile with no errors.
  EXPECT_COMPILES_CLEAN(c.Text);
}

// BLK.1's five lots take the numbers 1 to 5, so BLK.7 starts at 6. Of the items after its "/",
// only two come out as lots, numbered 8 and 9, and the written LOT.57 does not keep its number.
TEST(GggConversion, LotsCountAcrossTheBlocksOfOneCemetery) {
  const mapcompiler::GggConversion c = ConvertGggText(
      {"MAP.1 CEM.1", kLotType, "CEM.1 SEC.1", "SEC.1 BLK.1,BLK.7", "BLK.1 5L", "BLK.7 L,L,/,L,>x,LOT.57,",
       "CMT done", "XYZ 1", "END"});
  EXPECT_NE(c.Text.find("\r\nBLK.7     LOT.6 LOT.7 / LOT.8 LOT.9   \r\n"), std::string::npos) << c.Text;
  EXPECT_NE(c.Text.find("\r\n.  done\r\n"), std::string::npos);
  // An unknown record type is named once and skipped, and the rest still converts and compiles.
  EXPECT_EQ(c.Findings, std::vector<std::string>{"Bad config line type: XYZ 1"});
  EXPECT_COMPILES_CLEAN(c.Text);
}

// A key longer than ten characters is cut to ten, so "CEM.LONGCEMETERYNAME" becomes "CEM.LONGCE",
// and its members follow with no space between.
TEST(GggConversion, LongRecordsWrapAndNamesAreTenCharacters) {
  std::string members = "SEC.1";
  for (int i = 2; i <= 20; ++i) members += ",SEC." + std::to_string(i);
  const mapcompiler::GggConversion c = ConvertGggText({"CEM.LONGCEMETERYNAME " + members, "END"});
  const std::vector<std::string> lines = Lines(c.Text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 16), "CEM.LONGCESEC.1 ");
  // Wrapped lines are indented ten spaces, under the members.
  EXPECT_EQ(lines[1].substr(0, 10), std::string(10, ' '));
  EXPECT_GT(lines[0].size(), 60u);
  EXPECT_LE(lines[0].size(), 70u);
}

// FirstExtension comes from the P field. The finding shows that the number of fields is checked
// against rows × cols, which here is 2 × 4 = 8.
TEST(GggRacks, CellsFromTheCountingSyntax) {
  GggConverter c;
  c.ReadRecords({"GRP.A P7/2/4/10,L,L-,+5,L,S,L=3,L,L,S", "GRP.B X,L", "GRP.C P1/1/2/1,-3,L,L", "END"});
  c.ReadGggRack("GRP.A");
  EXPECT_EQ(c.Rack.FirstExtension, "7");
  // Spacers become cells named KK with a counter that keeps running over every rack the same
  // converter reads: KK1 to KK3 here, KK4 and KK5 for GRP.C, and KK6 for GRP.Q.
  EXPECT_EQ(c.Rack.Cells, (std::vector<std::string>{"10", "11", "15", "KK1", "3", "4", "KK2", "KK3"}));
  // A mismatched count is only a finding, and the cells are still built.
  EXPECT_TRUE(HasFinding(c.Findings, "Rak fields = 7.  Does not = rows X cols\rRcd= GRP.A"));
  c.Findings.clear();
  c.ReadGggRack("GRP.B");  // no P: P1, one cell
  EXPECT_EQ(c.Rack.Cells, std::vector<std::string>{"1"});
  EXPECT_EQ(c.Findings, std::vector<std::string>{"RAK body does not start with P rcd = GRP.B X,L\rA value of P1 "
                                                 "will be assumed."});
  c.Findings.clear();
  // The -3 takes the count from 1 to -2, so both following lots fall below 1 and become spacers,
  // with one finding for the row.
  c.ReadGggRack("GRP.C");  // lot -2 and -1 cannot be lots
  EXPECT_EQ(c.Rack.Cells, (std::vector<std::string>{"KK4", "KK5"}));
  EXPECT_EQ(c.Findings, std::vector<std::string>{"Rack GRP.C row 1: a lot number below 1 or above 32767 is "
                                                 "left as a spacer"});
  c.Findings.clear();
  // A key with no record still yields one spacer cell, and three findings, the first of which
  // names the key.
  c.ReadGggRack("GRP.Q");
  EXPECT_EQ(c.Rack.Cells, std::vector<std::string>{"KK6"});
  EXPECT_EQ(c.Findings.at(0), "GRP.Q not found in cnfig");
  EXPECT_EQ(c.Findings.size(), 3u);
  c.Findings.clear();
  c.ReadRecords({"GRP.BIG P1/200/200/1,L", "END"});
  c.ReadGggRack("GRP.BIG");
  // 200 × 200 = 40,000 cells is past 32767, so the rack is marked unusable instead of being
  // expanded.
  EXPECT_FALSE(c.Rack.Usable);
  EXPECT_TRUE(HasFinding(c.Findings, "more than 32767 cells and is not expanded"));
}

// Each list sums to the count and no band exceeds the limit. Some counts keep full bands plus a
// remainder (13 by 4 gives 4,4,4,1), others split evenly (30 by 12 gives 10,10,10), and 9 by 8
// gives the larger half first.
TEST(GggRacks, BandsOfAtMostM) {
  EXPECT_EQ(mapcompiler::CutIntoBands(10, 4), (std::vector<int32_t>{4, 4, 2}));
  EXPECT_EQ(mapcompiler::CutIntoBands(10, 8), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(mapcompiler::CutIntoBands(9, 8), (std::vector<int32_t>{5, 4}));
  EXPECT_EQ(mapcompiler::CutIntoBands(13, 4), (std::vector<int32_t>{4, 4, 4, 1}));
  EXPECT_EQ(mapcompiler::CutIntoBands(30, 12), (std::vector<int32_t>{10, 10, 10}));
  EXPECT_EQ(mapcompiler::CutIntoBands(1, 9), (std::vector<int32_t>{1}));
}

TEST(GggRacks, VerticalSpacingGoesByTheRowAfter) {
  GggConverter c;
  c.ReadRecords({"GRP.V P1/4/1/1/0/48/2,4L", "END"});
  c.ReadGggRack("GRP.V");
  c.BlockName = "V1";
  // With four rows in one column, lot i sits (i − 1) × HLTY1 down, and rows 3 and 4 also carry the
  // extra 48.
  const std::vector<std::string> rows = Lines(c.WriteGggBlockRows(4, 1, 1, 1));
  EXPECT_EQ(rows, (std::vector<std::string>{"BLK.V1    LOT.1;L=0;T=0", "          LOT.2;L=0;T=1*HLTY1",
                                            "          LOT.3;L=0;T=2*HLTY1+48", "          LOT.4;L=0;T=3*HLTY1+48"}));
  // Eight rows make two bands of four; the spacing follows rack row 4.
  std::string line;
  c.ReadRecords({"GRP.W P1/8/1/1/0/48/2,8L", "END"});
  c.ReadGggRack("GRP.W");
  // WriteGggBlocks writes the blocks it makes into the string OwnerLine points at, so the pointer
  // must be live for the call.
  c.OwnerLine = &line;
  c.OwnerName = "W";
  c.WriteGggBlocks(1, 8, 1, 1, 1);
  // The two blocks are named from OwnerName plus a count, with the 48 spacing between them.
  EXPECT_EQ(line, "W1././Vs48.W2");
}

TEST(GggRacks, SpacerRowsAndLeadingSpacers) {
  GggConverter c;
  // The rack is three by three: a row of three spacers, then L,S,L, then S,S,L.
  c.ReadRecords({"GRP.S P1/3/3/1/10,3S,L,S,L,S,S,L", "END"});
  c.ReadGggRack("GRP.S");
  c.BlockName = "S1";
  const std::vector<std::string> rows = Lines(c.WriteGggBlockRows(3, 3, 1, 1));
  // The empty first row is not written and the block's name moves down; a
  // spacer between lots takes no room, leading spacers do.
  EXPECT_EQ(rows, (std::vector<std::string>{"BLK.S1    LOT.1.2;L=0;T=1*HLTY1",
                                            "          LOT.3;L=2*WLTY1+20;T=2*HLTY1"}));
  EXPECT_EQ(c.Findings, std::vector<std::string>{"No valid lot id in line"});
}

TEST(GggConversion, GroupGivesItsBlocksRowsAndBox) {
  const mapcompiler::GggConversion c = ConvertGggText(DataLines("group.ggg"));
  EXPECT_TRUE(c.Findings.empty()) << converter_test::Joined(c.Findings);
  EXPECT_EQ(c.Text, DataFile("group.ggg.txt"));
  EXPECT_COMPILES_CLEAN(c.Text);

  // Without the border variable the box is listed as an error, not fatal.
  std::string noVariable = c.Text;
  // The erased text is the 14 characters of "VBL.GRPBW 24" and its line end.
  noVariable.erase(noVariable.find("VBL.GRPBW 24\r\n"), 14);
  const converter_test::Compiled compiled = converter_test::CompileText(noVariable);
  EXPECT_GT(compiled.Errors, 0);
  // A severity below 2 means the missing variable counts as an error but is not fatal.
  EXPECT_LT(compiled.Severity, 2);
}

// The P field sets the first block extension: "P01" gives 1 and "P5" gives 5, while "PX" falls
// back to 1 with a finding. Each group here makes two blocks, the extension and the next one.
TEST(GggConversion, GroupExtensionsAndTheBoxNames) {
  struct Case {
    const char* head;
    const char* first;
    const char* last;
    bool finding;
  } cases[] = {{"P01/1/10/1", "A1", "A2", false}, {"P5/1/10/1", "A5", "A6", false}, {"PX/1/10/1", "A1", "A2", true}};
  for (const Case& k : cases) {
    const mapcompiler::GggConversion c = ConvertGggText(
        {"MAP.1 CEM.1", kLotType, "VBL.GRPBW 24", "CEM.1 SEC.1", "SEC.1 GRP.A", std::string("GRP.A ") + k.head + ",10L",
         "END"});
    // The box refers to the first block and the border variable for its place, and its width runs
    // from the first block's left to the last block's right.
    const std::string box = std::string("BOX.A;I=P1BLK") + k.first + "-[GRPBW];W=RBLK" + k.last + "-LBLK" + k.first;
    EXPECT_NE(c.Text.find(box), std::string::npos) << k.head << "\n" << c.Text;
    EXPECT_EQ(HasFinding(c.Findings, "A value o0f one will be used"), k.finding) << k.head;
    EXPECT_COMPILES_CLEAN(c.Text);
  }
}

TEST(GggConversion, SectionWithBlockGroupAndBlock) {
  const mapcompiler::GggConversion c = ConvertGggText({"MAP.1 CEM.1", kLotType, "VBL.GRPBW 24", "CEM.1 SEC.1",
                                                       "SEC.1 BLK.1,GRP.A,BLK.2", "GRP.A P1/1/2/101,2L", "BLK.1 L",
                                                       "BLK.2 L", "END"});
  // The group's blocks and box are listed under BLK.1 in the section, and BLK.2 follows, placed
  // with twice the border.
  EXPECT_NE(c.Text.find("SEC.1     BLK.1 \r\n          BLK.A1\r\n          BOX.A;"), std::string::npos) << c.Text;
  EXPECT_NE(c.Text.find("+2*[GRPBW] BLK.2  \r\n"), std::string::npos) << c.Text;
  // The rack numbers from 101 on its own, so BLK.2 continues from BLK.1 at LOT.2.
  EXPECT_NE(c.Text.find("BLK.2     LOT.2  "), std::string::npos);  // the rack's lot numbers are its own
  EXPECT_NE(c.Text.find("BLK.A1    LOT.101.102;L=0;T=0"), std::string::npos);
  EXPECT_COMPILES_CLEAN(c.Text);
}

TEST(GggConversion, AreaGivesSectionsBlocksAndBox) {
  const mapcompiler::GggConversion c = ConvertGggText(DataLines("area.ggg"));
  EXPECT_TRUE(c.Findings.empty()) << converter_test::Joined(c.Findings);
  EXPECT_EQ(c.Text, DataFile("area.ggg.txt"));
  EXPECT_COMPILES_CLEAN(c.Text);

  // 30 x 10: three sections across, two down, each of two blocks across and
  // two down (rows 3 and 2).
  const mapcompiler::GggConversion big = ConvertGggText(
      {"MAP.1 CEM.1", kLotType, "VBL.SECBW 48", "CEM.1 ARA.N", "ARA.N P1/10/30/1,300L", "END"});
  EXPECT_TRUE(big.Findings.empty()) << converter_test::Joined(big.Findings);
  EXPECT_NE(big.Text.find("SEC.N1.N2.N3./.N4.N5.N6\r\n"), std::string::npos) << big.Text;
  EXPECT_NE(big.Text.find("SEC.N6    BLK.N61.N62./.N63.N64\r\n"), std::string::npos);
  // Lots are numbered along rows of 30. Block N64 covers rack rows 9 and 10 at columns 26 to 30,
  // so it starts at 8 × 30 + 26 = 266.
  EXPECT_NE(big.Text.find("BLK.N64    LOT.266.267.268.269.270;L=0;T=0\r\n"), std::string::npos);
  EXPECT_COMPILES_CLEAN(big.Text);
}

// Extensions step through the character set from the P field's character, and after '9' comes ':'.
TEST(GggConversion, AreaExtensionsRunThroughTheCharacterSet) {
  struct Case {
    const char* head;  // one row of lots
    const char* list;  // the area's sections
    const char* boxLast;
    bool finding;
  } cases[] = {
      {"P1/1/120/1,120L", "SEC.N1.N2.N3.N4.N5.N6.N7.N8.N9.N:", "RSECN:-LSECN1", false},
      {"PA/1/36/1,36L", "SEC.NA.NB.NC", "RSECNC-LSECNA", false},
      {"P10/1/24/1,24L", "SEC.N1.N2", "RSECN2-LSECN1", true},
      {"PY/1/48/1,48L", "SEC.NY.NZ", "RSECNZ-LSECNY", true},
  };
  for (const Case& k : cases) {
    const mapcompiler::GggConversion c = ConvertGggText(
        {"MAP.1 CEM.1", kLotType, "VBL.SECBW 48", "CEM.1 ARA.N", std::string("ARA.N ") + k.head, "END"});
    EXPECT_NE(c.Text.find(std::string(k.list) + "\r\n"), std::string::npos) << k.head << "\n" << c.Text;
    EXPECT_NE(c.Text.find(k.boxLast), std::string::npos) << k.head;
    EXPECT_EQ(!c.Findings.empty(), k.finding) << k.head << converter_test::Joined(c.Findings);
    // Some cases carry findings, so only a compile, not a clean one, is required.
    EXPECT_COMPILES(c.Text);
  }
}

TEST(GggConversion, ConvertGggFileShowsItsFindingsInOneBox) {
  const test_support::TempFolder folder("ggg");
  const std::string& dir = folder.path;
  ASSERT_FALSE(dir.empty());
  std::string bytes = DataFile("example.ggg");
  // Erasing from END to the end of the text removes the end mark and everything after it.
  bytes.erase(bytes.find("END"));  // no end mark: BLK.2's record is lost, and named
  ASSERT_EQ(platform::files::AtomicReplace(dir + "/old.ggg", bytes), 0);
  // ConvertGggFile takes its path from the shared converter state, so the path is set first.
  mapcompiler::Converters().ConvertFilePath = dir + "/old.ggg";
  platform::ScriptedPromptsScope prompts;
  // The single expected message carries both findings and is answered OK.
  prompts->ExpectMessage("No end record in the ccf file\rThis last record was not converted: BLK.2 L,L",
                         platform::MsgResult::OK);
  const std::string text = mapcompiler::ConvertGggFile();
  // BLK.2 is still written, but with no members.
  EXPECT_NE(text.find("BLK.2     \r\n"), std::string::npos) << text;
}

}  // namespace
