// Marker files (append, the rewrites, the find) and picture names in the
// picture folder.
#include "core/markerpics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "support/struc_fixture.h"
#include "support/temp_folder.h"

namespace {
namespace pf = platform::files;

// Block B1 with lot 7 at (100, 50), 120 x 60, current; a work folder and a
// picture folder of the test's own.
class MarkerFileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary work folder and picture folder, and a tree from cemetery down
  // to lot 7 of block B1, which becomes the current record. The snapped places later follow from
  // the lot's box: its corners are 100 and 100+120=220 across, and 50 and 50+60=110 down.
  MarkerFileTest() {
    root = test_support::MakeTempFolder("markerpics");
    core::StartUpValues().WorkDir = root;
    core::Options().PicDir = root + "/pics";
    std::filesystem::create_directories(root + "/pics");
    const int32_t cem = b.Add("CEM", "1", b.map);
    const int32_t sec = b.Add("SEC", "A", cem);
    blk = b.Add("BLK", "B1", sec, "", 0, 0, 1000, 1000);
    lot = b.Add("LOT", "7", blk, "", 100, 50, 120, 60);
    b.Build();
    core::SetCurrentRcd(lot);
  }
  // Clearing injected failures first keeps a fault armed by one test from failing a file step in
  // the next; the folder then goes with everything written into it.
  ~MarkerFileTest() override {
    pf::ClearFailures();
    test_support::RemoveFolder(root);
  }
  // Every marker call below is given block id "B1", so this is the one file they all read and
  // rewrite.
  std::string File() const { return core::MarkerIndexFile("B1"); }
  // Binary mode writes the CR LF and control bytes exactly as given, so a test can set up lines a
  // writer would never make.
  void Write(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
  // The result of ReadAll is ignored, so a file that does not exist reads as an empty string.
  std::string Read() const {
    std::string bytes;
    (void)pf::ReadAll(File(), bytes);
    return bytes;
  }
  // Only whether the file exists matters to the picture name functions, so one byte is enough.
  void Picture(const std::string& name) const { std::ofstream(core::Options().PicDir + "/" + name) << "x"; }
  // Each successful marker change adds one to this count, and the tests check that failures leave
  // it as it was.
  static int Count() { return core::DatabaseFile().MarkerChgCount; }

  std::string root;
  struc_test::StrucBuilder b;
  int32_t blk = 0, lot = 0;
};

// With no index file, each of the three rewrites shows its own message and returns false. A find
// returns false with no message, none of the calls creates the file, and none counts a change.
TEST_F(MarkerFileTest, WithoutAFileRewritesSayWhyFindSaysNoAndAddCreatesIt) {
  // The scope answers messages in the order they are expected, and AllAnswered tells whether every
  // expected one was shown.
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Missing Marker index file - move not done", platform::MsgResult::OK)
      .ExpectMessage("Missing Marker index file - move nat done", platform::MsgResult::OK)
      .ExpectMessage("Missing Marker index file - Clear not done", platform::MsgResult::OK);
  EXPECT_FALSE(core::MoveMarker("B1", 1, 1, 10, 20));
  EXPECT_FALSE(core::DeleteMarker("B1", 10, 20));
  EXPECT_FALSE(core::ClrMarkerRef("B1"));
  EXPECT_FALSE(core::FindMarkerRcd("B1", 10, 20));
  EXPECT_FALSE(pf::IsFile(File()));
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(prompts->AllAnswered());

  // Snapped to the lower right corner of the lot in quadrant 4.
  EXPECT_TRUE(core::AddMarkerRcd("LMARKR", 0, 0, "SNAP", 4));
  // A marker line holds type, picture name, across, down and refpic, and ends with CR LF; the
  // picture name starts empty.
  EXPECT_EQ(Read(), "LMARKR,,220,110,\r\n");
  EXPECT_EQ(Count(), 1);
}

// Quadrant 1 or 0 snaps to (100,50), 2 to (220,50) and 3 to (100,110), ignoring the given 5,6. Any
// other flag keeps the given place and is stored as the refpic with commas and line breaks taken
// out, so "r1,2\n" becomes "r12".
TEST_F(MarkerFileTest, SnapTakesTheCornerOfItsQuadrantAndOtherFlagsAreTheRefpic) {
  struct Case {
    const char* flag;
    int32_t quadrant;
    const char* line;
  } cases[] = {
      {"SNAP", 1, "LMARKR,,100,50,"},     {"SNAP", 2, "LMARKR,,220,50,"},
      {"SNAP", 3, "LMARKR,,100,110,"},    {"SNAP", 0, "LMARKR,,100,50,"},
      {"", 4, "LMARKR,,5,6,"},            {"r1,2\n", 1, "LMARKR,,5,6,r12"},
  };
  for (const Case& c : cases) {
    // Removing the file before each case makes Read show only the line that case added.
    std::filesystem::remove(File());
    ASSERT_TRUE(core::AddMarkerRcd("LMARKR", 5, 6, c.flag, c.quadrant));
    EXPECT_EQ(Read(), std::string(c.line) + "\r\n") << c.flag << c.quadrant;
  }
}

// The last line lacks its CR LF, so the add must end that line first or the two markers would
// share one line.
TEST_F(MarkerFileTest, AddAfterALastLineWithoutItsEndStartsALineOfItsOwn) {
  Write("STONE,,10,20,");
  ASSERT_TRUE(core::AddMarkerRcd("TREE", 30, 40, ""));
  EXPECT_EQ(Read(), "STONE,,10,20,\r\nTREE,,30,40,\r\n");
  EXPECT_TRUE(core::FindMarkerRcd("B1", 30, 40));
}

// Each case starts from the same four lines. Only the matched line is rebuilt; the blank line goes
// in every case, and the other lines are copied as they were.
TEST_F(MarkerFileTest, EachRewriteChangesItsLinesAndKeepsTheRest) {
  const std::string start =
      "STONE,,10,20\r\n"             // four fields
      "  \r\n"                       // blank: dropped by any rewrite
      "TREE,T.jpg,30,40,RETAKE\r\n"  // five fields
      "X,,1,1,REF,res,more\r\n";     // seven fields
  struct Case {
    const char* what;
    std::function<bool()> run;
    const char* expected;
  } cases[] = {
      {"type", [] { return core::UpdateMarkerType("B1", 10, 20, "MONU"); },
       "MONU,,10,20,,\r\nTREE,T.jpg,30,40,RETAKE\r\nX,,1,1,REF,res,more\r\n"},
      {"move", [] { return core::MoveMarker("B1", 12, -3, 30, 40); },
       "STONE,,10,20\r\nTREE,T.jpg,12,-3,RETAKE,\r\nX,,1,1,REF,res,more\r\n"},
      {"clear", [] { return core::ClrMarkerRef("B1"); },
       "STONE,,10,20,,\r\nTREE,T.jpg,30,40,RETAKE\r\nX,,1,1,,res\r\n"},
      {"picname", [] { return core::UpdateMarkerPicname("B1", 1, 1, "MRK7-1-1.jpg", "KEEPOLD"); },
       "STONE,,10,20\r\nTREE,T.jpg,30,40,RETAKE\r\nX,MRK7-1-1.jpg,1,1,REF,res\r\n"},
      {"picname and refpic", [] { return core::UpdateMarkerPicname("B1", 30, 40, "", "1,34"); },
       "STONE,,10,20\r\nTREE,,30,40,134,\r\nX,,1,1,REF,res,more\r\n"},
      {"delete", [] { return core::DeleteMarker("B1", 10, 20); },
       "TREE,T.jpg,30,40,RETAKE\r\nX,,1,1,REF,res,more\r\n"},
      {"nothing at the place", [] { return core::MoveMarker("B1", 1, 1, -999, -999); },
       "STONE,,10,20\r\nTREE,T.jpg,30,40,RETAKE\r\nX,,1,1,REF,res,more\r\n"},
  };
  // Every case, even the one that matches no line, returns true and counts exactly one change.
  for (const Case& c : cases) {
    Write(start);
    const int before = Count();
    EXPECT_TRUE(c.run()) << c.what;
    EXPECT_EQ(Read(), c.expected) << c.what;
    EXPECT_EQ(Count(), before + 1) << c.what;
  }
}

// The file's place texts 10.6 and 010 are matched as 11 and 10. Of the two lines at 220,110, the
// delete takes only the first (MRK7), and the type update at 0,0 matches the TREE line. The
// rebuilt line keeps the written text "abc".
TEST_F(MarkerFileTest, PlacesCompareAsTheMapSelectsThemAndActOnTheFirstMarkerThere) {
  // Two snapped markers on one corner that two lots share, and a place
  // written with a fraction, which the map selects as 11.
  Write("LMARKR,MRK7-1-1.jpg,220,110,\r\nLMARKR,MRK8-1-1.jpg,220,110,\r\nSTONE,,10.6,010\r\nTREE,,abc,0\r\n");
  EXPECT_TRUE(core::FindMarkerRcd("B1", 11, 10));
  EXPECT_TRUE(core::FindMarkerRcd("B1", 0, 0)) << "a place that is no number reads 0";
  ASSERT_TRUE(core::DeleteMarker("B1", 220, 110));
  ASSERT_TRUE(core::DeleteMarker("B1", 11, 10));
  ASSERT_TRUE(core::UpdateMarkerType("B1", 0, 0, "STONE"));
  EXPECT_EQ(Read(), "LMARKR,MRK8-1-1.jpg,220,110,\r\nSTONE,,abc,0,,\r\n");
}

// A control byte inside a place field: the line is matched where the map
// reads it (the number before the byte), and the rewrite that cleans its
// fields leaves it there instead of joining the digits into another place.
TEST_F(MarkerFileTest, ARewrittenLineKeepsThePlaceItWasMatchedAt) {
  // Each control byte is in its own string literal, so the hex escape ends before the digit that
  // follows it. The places read as 1 and 2, and the rewrite writes "1,2" rather than "12,20".
  Write("STONE,,1\x01" "2,2\x7f" "0,,\r\nTREE,,5,5,x\x02y,\r\n");
  ASSERT_TRUE(core::FindMarkerRcd("B1", 1, 2));
  ASSERT_TRUE(core::UpdateMarkerType("B1", 1, 2, "MONU"));
  EXPECT_TRUE(core::FindMarkerRcd("B1", 1, 2));
  EXPECT_FALSE(core::FindMarkerRcd("B1", 12, 20));
  ASSERT_TRUE(core::UpdateMarkerPicname("B1", 5, 5, "MRK7-1-1.jpg", "KEEPOLD"));
  // In the TREE line's refpic, the control byte is removed and the letters on both sides are kept.
  EXPECT_EQ(Read(), "MONU,,1,2,,\r\nTREE,MRK7-1-1.jpg,5,5,xy,\r\n");
  // A move still goes where it is told.
  ASSERT_TRUE(core::MoveMarker("B1", 30, 40, 1, 2));
  EXPECT_TRUE(core::FindMarkerRcd("B1", 30, 40));
}

// FailStep is armed again before the second call, and both failures show a message and return
// false. The file keeps its one line and the change count stays at 0.
TEST_F(MarkerFileTest, AFailedWriteSaysSoAndChangesNothing) {
  Write("STONE,,10,20,\r\n");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Marker index file not written - move not done", platform::MsgResult::OK)
      .ExpectMessage("Marker index file not written - add not done", platform::MsgResult::OK);
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  EXPECT_FALSE(core::MoveMarker("B1", 1, 1, 10, 20));
  pf::FailStep(pf::FaultStep::Write, 1, ENOSPC);
  EXPECT_FALSE(core::AddMarkerRcd("TREE", 1, 1, ""));
  EXPECT_TRUE(prompts->AllAnswered());
  // The first message's text also carries the file error for the injected ENOSPC.
  EXPECT_NE(prompts->Transcript()[0].text.find("File error: 61 - Disk full"), std::string::npos);
  EXPECT_EQ(Read(), "STONE,,10,20,\r\n");
  EXPECT_EQ(Count(), 0);
}

// A place is the field's leading number, whole, halves to the even
// neighbour: the plain whole numbers every writer writes, read directly,
// answer as every other form, read through Val.
TEST(MarkerPlaces, EveryFormReadsAsItsLeadingNumberRoundedHalfToEven) {
  // Examples: 10.5 rounds to 10 and 11.5 to 12, -2.5 to -2. Blanks around the number are ignored,
  // "7a" gives 7 and "1e3" gives 1000. Anything with no leading number gives 0, and 99999999999 is
  // held at the 32-bit top.
  const struct {
    const char* field;
    int32_t want;
  } cases[] = {
      {"10", 10},        {"-7", -7},   {"010", 10},    {"0", 0},     {"-0", 0},
      {"10.6", 11},      {"10.5", 10}, {"11.5", 12},   {"-2.5", -2}, {" 12", 12},
      {"12 ", 12},       {"7a", 7},    {"abc", 0},     {"", 0},      {"-", 0},
      {"999999999", 999999999},        {"1234567890", 1234567890},   {"-999999999", -999999999},
      {"+5", 5},         {"1e3", 1000}, {"99999999999", 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::MarkerPlace(c.field), c.want) << "\"" << c.field << "\"";
    // The fast path for plain whole numbers and the general path through Val must give the same
    // answer for every field.
    EXPECT_EQ(core::MarkerPlace(c.field), core::RoundHalfEven32(core::Val(c.field))) << "\"" << c.field << "\"";
  }
}

// Missing fields are filled with empty ones up to six, so callers can index the refpic and the
// field after it. Lines with more fields keep them all.
TEST_F(MarkerFileTest, SplitGivesAtLeastSixFields) {
  EXPECT_EQ(core::SplitMarkerLine("STONE,,10,20"), (std::vector<std::string>{"STONE", "", "10", "20", "", ""}));
  EXPECT_EQ(core::SplitMarkerLine("a,b,c,d,e,f,g").size(), 7u);
}

// --- Picture names -------------------------------------------------------

TEST_F(MarkerFileTest, NextMarkerPicNameTakesTheFirstFreeNumberUpToNine) {
  // Only number 1 is taken here, so 2 is the first free one.
  Picture("MRK3-2-1.jpg");
  EXPECT_EQ(core::NextMarkerPicName("MRK3-2"), "MRK3-2-2.jpg");
  // These names differ from the asked-for name only in letter case, so the check for a free number
  // ignores case, and with 1 to 9 all taken no name is given.
  for (int n = 2; n <= 9; ++n) Picture("mrk3-2-" + std::to_string(n) + ".JPG");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("There is more than 9 pictures for this marker.\r\nPicture will not be added",
                         platform::MsgResult::OK);
  EXPECT_EQ(core::NextMarkerPicName("MRK3-2"), "");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Each bad id gets one message in the order given and an empty name. DeletePicture returns 52 for
// a name holding "*" or "../". Both MRK12 and MRK13 pictures survive, so nothing was matched as a
// pattern. The lower-case name then deletes MRK12-2-1.jpg alone and returns 0.
TEST_F(MarkerFileTest, IdsNoPictureNameMayHoldAreRefusedBeforeAnyFileIsTouched) {
  Picture("MRK12-2-1.jpg");
  Picture("MRK13-2-1.jpg");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Lot id may not hold", platform::MsgResult::OK)
      .ExpectMessage("Lot id may not hold", platform::MsgResult::OK)
      .ExpectMessage("Burial id may not hold", platform::MsgResult::OK);
  EXPECT_EQ(core::NextMarkerPicName("MRK1*-2"), "");
  EXPECT_EQ(core::NextBurialPicName("L../x"), "");
  EXPECT_EQ(core::NextBurialPicName("OBT5,1"), "");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(core::DeletePicture("MRK1*-2-1.jpg"), 52);
  EXPECT_EQ(core::DeletePicture("../MRK12-2-1.jpg"), 52);
  EXPECT_TRUE(pf::IsFile(core::Options().PicDir + "/MRK12-2-1.jpg"));
  EXPECT_TRUE(pf::IsFile(core::Options().PicDir + "/MRK13-2-1.jpg"));
  EXPECT_EQ(core::DeletePicture("mrk12-2-1.JPG"), 0);
  EXPECT_FALSE(pf::IsFile(core::Options().PicDir + "/MRK12-2-1.jpg"));
  EXPECT_TRUE(pf::IsFile(core::Options().PicDir + "/MRK13-2-1.jpg"));
}

// Examples: "(3)" is removed and the name stays acceptable, but "(10)" is removed and the name
// refused. In "L1(2)(3).jpg" only the first index goes. A name with "*", a comma or "../" is
// refused unchanged.
TEST(PictureNames, StripPicIndexAndPictureNameOk) {
  struct Case {
    const char* name;
    const char* stripped;
    bool ok;
  } cases[] = {
      {"L12(3).jpg", "L12.jpg", true},    {"L12(10).jpg", "L12.jpg", false}, {"x(ab).jpg", "x(ab).jpg", false},
      {"L12.jpg", "L12.jpg", true},       {"OBT5(2).png", "OBT5.png", true}, {"a(1)b.jpg", "ab.jpg", false},
      {"MRK1*-2-1.jpg", "MRK1*-2-1.jpg", false}, {"a,b.jpg", "a,b.jpg", false}, {"../a.jpg", "../a.jpg", false},
      {"G5-1.jpg", "G5-1.jpg", true},     {"L1(2)(3).jpg", "L1(3).jpg", false}, {"L(.jpg", "L(.jpg", false},
      // The stripped name must be a safe name of its own.
      {".(1).", "..", false},             {"OBT12.(1).jpg", "OBT12..jpg", false}, {"(1).jpg", ".jpg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::StripPicIndex(c.name), c.stripped) << c.name;
    EXPECT_EQ(core::PictureNameOk(c.name), c.ok) << c.name;
  }
}

// An id the id check takes makes picture names the picture name check
// takes, and an id whose names would be refused is refused itself: a burial
// id "12." would name "OBT12..jpg", a picture never shown and never deleted.
TEST(PictureNames, TheIdCheckAndThePictureNameCheckAgree) {
  // Each id is built into five picture names. The loop checks both directions: an accepted id must
  // give only acceptable names, and any refused name must mean a refused id. The two-part literal
  // keeps the hex escape off the 7.
  const char* ids[] = {"12",  "A05", "12.", "1.5", ".5",  "x..y", "5,1", "a b", "7'", "[7]",
                       "5(1)", "a/b", "a\\b", "q?",  "L:1", ("\x01" "7"), ".",   "..",  "-",  "7-"};
  for (const char* id : ids) {
    const std::string s = id;
    const std::vector<std::string> names = {
        "L" + s + ".jpg",         "G" + s + "-" + s + ".jpg", "OBT" + s + ".jpg", "OBT" + s + "(3).jpg",
        "MRK" + s + "-" + s + "-9.jpg"};
    bool allNamesOk = true;
    for (const std::string& n : names) allNamesOk = allNamesOk && core::PictureNameOk(n);
    if (core::PictureIdOk(s)) {
      EXPECT_TRUE(allNamesOk) << s;
    }
    if (!allNamesOk) {
      EXPECT_FALSE(core::PictureIdOk(s)) << s;
    }
  }
  // The platform's own id check refuses "12." as well, while "1.5" with its single inner point
  // passes.
  EXPECT_FALSE(core::PictureIdOk("12."));
  EXPECT_FALSE(pf::IsSafeId("12."));
  EXPECT_TRUE(core::PictureIdOk("1.5"));
  EXPECT_TRUE(core::PictureIdOk("12"));
}

// The two "more than 9" messages break their line as every other message
// does, with CR LF.
TEST_F(MarkerFileTest, TheMoreThanNineMessagesEndTheirFirstLineWithCrLf) {
  // Nine marker pictures, and OBT9 with its indexes (1) to (8), make nine of each kind, so both
  // next-name calls refuse.
  for (int n = 1; n <= 9; ++n) Picture("MRK3-2-" + std::to_string(n) + ".jpg");
  Picture("OBT9.jpg");
  for (int n = 1; n <= 8; ++n) Picture("OBT9(" + std::to_string(n) + ").jpg");
  platform::ScriptedPromptsScope prompts;
  // The expected texts are left empty here; the exact texts are checked through the transcript
  // below.
  prompts->ExpectMessage("", platform::MsgResult::OK).ExpectMessage("", platform::MsgResult::OK);
  EXPECT_EQ(core::NextMarkerPicName("MRK3-2"), "");
  EXPECT_EQ(core::NextBurialPicName("OBT9"), "");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript()[0].text, "There is more than 9 pictures for this marker.\r\nPicture will not be added");
  EXPECT_EQ(prompts->Transcript()[1].text,
            "There are more than 9 pictures for for this burial id.\r\nPicture will not be added");
}

// The file is created through SystemPath, the same form of path the stat check reads, so the test
// shows that SetFileWriteTime reaches a name with a byte past ASCII.
TEST_F(MarkerFileTest, SetFileWriteTimeReachesNamesBeyondAscii) {
  const std::string path = core::Options().PicDir + "/Cimeti\xE8re.jpg";  // cp1252 "è"
  std::ofstream(pf::SystemPath(path)) << "x";
  ASSERT_TRUE(core::SetFileWriteTime(path, "01/02/2003 04:05:06"));
  struct stat st;
  ASSERT_EQ(::stat(pf::SystemPath(path).c_str(), &st), 0);
  std::tm t{};
  const std::time_t at = st.st_mtime;
  // The time is read back in local time. A day of 2 shows that "01/02/2003" is read month first.
  localtime_r(&at, &t);
  EXPECT_EQ(t.tm_year + 1900, 2003);
  EXPECT_EQ(t.tm_mday, 2);
  EXPECT_EQ(t.tm_sec, 6);
}

}  // namespace
