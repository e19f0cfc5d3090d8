/*
 * Tests how LoadConfiguration turns the config table into option settings. It reads each known key
 * with its clamps and resets the defaults at each load, except for a few keys carried over from
 * the database before. It frees rows of unknown keys and sets the settings derived from paths.
 * SetConfigValue stores trimmed values, one row per key, and refuses values the table file could
 * not carry. A table with no Value column ends the program.
 */
#include "core/options.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/database_state.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "tables_fixture.h"

using namespace core;
using platform::MsgResult;

namespace {

class OptionsTest : public tables_test::WorkFolderTest {
 protected:
  // Writes a config table of Name and Value columns holding just these rows.
  void PutConfig(const std::vector<std::vector<std::string>>& rows) {
    PutTable("config", {"Name", "Value"}, rows);
  }
};

// Each case loads a table of one row, so every other key is at its default. The cases show that
// key names ignore case, that a text with no number reads as the lower bound, and that a "yes"
// value counts only in the spellings "Yes" and "Y".
TEST_F(OptionsTest, StoredValuesAreReadWithTheirClamps) {
  struct Case { const char* key; const char* value; std::function<bool()> check; };
  const StartUpState& startUp = StartUpValues();
  const OptionsState& options = Options();
  const std::vector<Case> cases = {
      {"MaxLotIdHeight", "0.5", [&] { return options.MaxLotIdHeight == 1; }},
      {"MaxSecIdHeight", "abc", [&] { return options.MaxSecIdHeight == 1; }},
      {"MaxBlkIdHeight", "250.5", [&] { return options.MaxBlkIdHeight == 250.5f; }},
      {"maxnameheight", "20", [&] { return options.MaxNameHeight == 20; }},
      {"DimensionFormat", "-3", [&] { return options.DimensionFormat == 1; }},
      {"DimensionFormat", "0", [&] { return options.DimensionFormat == 0; }},
      {"DimensionFormat", "0.5", [&] { return options.DimensionFormat == 0; }},  // half to even
      {"NameIndexFormat", "-0.7", [&] { return options.NameIndexFormat == 1; }},
      {"IdxExtraLines", "-4", [&] { return options.IdxExtraLines == 0; }},
      {"IdxExtraLines", "2.5", [&] { return options.IdxExtraLines == 2; }},
      {"IdxCemPos", "99999999999", [&] { return options.IdxCemPos == 2147483647; }},  // no wrap
      {"IdxCemWidth", "3.25in", [&] { return options.IdxCemWidth == 3.25f; }},
      {"WebCompression", "75", [&] { return options.WebCompression == 75; }},
      {"ShowAgeCol", "yes", [&] { return !options.ShowAgeCol; }},
      {"ShowAgeCol", "Yes", [&] { return options.ShowAgeCol; }},
      {"ShowMemoCol", "Y", [&] { return options.ShowMemoCol; }},
      {"ShowPurchPriceCol", "No", [&] { return !options.ShowPurchPriceCol; }},
      {"StartingForm", "Lot window", [&] { return startUp.StartingForm == "L"; }},
      {"StartingForm", "", [&] { return startUp.StartingForm.empty(); }},
      {"NameIndexOpts", " BO ", [&] { return options.NameIndexOpts == "BO"; }},
      {"MapFont", "DejaVu Serif", [&] { return options.MapFont == "DejaVu Serif"; }},
      {"MapFont", "", [&] { return options.MapFont == "Arial"; }},
  };
  for (const auto& c : cases) {
    PutConfig({{c.key, c.value}});
    LoadConfiguration();
    EXPECT_TRUE(c.check()) << c.key << "=" << c.value;
  }
}

// The first load's cemetery name makes the site word CAMPGROUND.
TEST_F(OptionsTest, DefaultsAtEachLoadButSomeKeysKeepThePreviousDatabase) {
  PutConfig({{"CemeteryName", "Pine Hollow Campground"}, {"IdxExtraLines", "3"}, {"IdxMapWidth", "7"},
             {"NameIndexFormat", "1"}, {"MaxLotIdHeight", "50"}, {"LabelOpts", "x"}});
  LoadConfiguration();
  EXPECT_EQ(Options().SiteKind, "CAMPGROUND");
  EXPECT_EQ(Options().MaxLotIdHeight, 50);

  // This table holds none of the first table's keys, so the checks below show which settings carry
  // over from the database loaded before.
  PutConfig({{"StartingForm", "R"}});
  LoadConfiguration();
  const StartUpState& startUp = StartUpValues();
  const OptionsState& options = Options();
  EXPECT_EQ(options.CemeteryName, "Pine Hollow Campground");  // kept
  EXPECT_EQ(options.SiteKind, "CEMETERY");                    // but the site word is not
  EXPECT_EQ(options.IdxExtraLines, 3);
  EXPECT_EQ(options.IdxMapWidth, 7);
  EXPECT_EQ(options.NameIndexFormat, 1);
  EXPECT_EQ(options.MaxLotIdHeight, 96);  // back to the default
  EXPECT_EQ(options.LabelOpts, "");
  EXPECT_EQ(startUp.StartingForm, "R");

  PutConfig({{"CemeteryName", "pine hollow campground"}});  // names match with case
  LoadConfiguration();
  EXPECT_EQ(Options().SiteKind, "CEMETERY");
}

// The nine rows sit at rows 7 to 15 in the order given. Bogus (row 8) and Old_Key (row 12) are
// freed: marked "x", with name and value emptied, which marks the table changed. The row with an
// empty name but a value stays.
TEST_F(OptionsTest, RowsOfUnknownKeysAreFreed) {
  PutConfig({{"SextonPhone", "555"}, {"Bogus", "1"}, {"WebBrowse", "/usr/bin/firefox"},
             {"WebUploader", "up"}, {"MapFont", "Courier"}, {"Old_Key", "2"}, {"", "orphan"},
             {"Comments", "a/1b"}, {"GraveDiggerName", "Sam"}});
  LoadConfiguration();
  TableGrid& g = *Tables().ConfigGrid;
  EXPECT_TRUE(IsTableChanged(g));
  ASSERT_EQ(g.Rows(), 16);
  for (int r : {8, 12}) {
    EXPECT_EQ(GetRowKind(g, r), "x") << r;
    EXPECT_EQ(g.Text(r, 2), "") << r;
    EXPECT_EQ(g.Text(r, 3), "") << r;
  }
  for (int r : {7, 9, 10, 11, 13, 14, 15}) EXPECT_EQ(GetRowKind(g, r), "D") << r;
  EXPECT_EQ(GetConfigValue("webbrowse"), "/usr/bin/firefox");
  EXPECT_EQ(GetConfigValue("SEXTONPHONE"), "555");
  EXPECT_EQ(GetConfigValue("Bogus"), "");
  EXPECT_EQ(FindConfigRow(""), 8);  // the first row with an empty name: a freed one

  // Saved, the freed rows are gone from the file.
  ASSERT_EQ(SaveTable(g, "config"), 0);
  EXPECT_EQ(Get("config.txt").find("Bogus"), std::string::npos);
  EXPECT_NE(Get("config.txt").find("SextonPhone,555"), std::string::npos);

  // A table with every known key unchanged loads as saved.
  PutConfig({{"MaxNameHeight", "10"}, {"HelpEmail", "a@b"}});
  // With no unknown key there is nothing to free, so the load leaves the table unchanged.
  LoadConfiguration();
  EXPECT_FALSE(IsTableChanged(*Tables().ConfigGrid));
}

// MarkTableSaved clears the changed mark left by freeing Bogus, so the check after the first
// SetConfigValue shows that storing a value marks the table changed.
TEST_F(OptionsTest, SetConfigValueStoresTrimmedValuesUnderOneRowPerKey) {
  PutConfig({{"webhome", "old"}, {"Bogus", "1"}});
  LoadConfiguration();
  TableGrid& g = *Tables().ConfigGrid;
  MarkTableSaved(g);

  SetConfigValue("WebHome", "  index.html ");
  EXPECT_EQ(FindConfigRow("WEBHOME"), 7);
  EXPECT_EQ(g.Text(7, 2), "WebHome");  // the latest writer's letter case
  EXPECT_EQ(g.Text(7, 3), "index.html");
  EXPECT_TRUE(IsTableChanged(g));

  // The key is trimmed as well as the value, and it goes into Bogus's freed row, so the table does
  // not grow.
  SetConfigValue(" SextonName ", "Ann");  // the free last row is reused
  EXPECT_EQ(g.Rows(), 9);
  EXPECT_EQ(FindConfigRow("sextonname"), 8);
  EXPECT_EQ(g.Text(8, 2), "SextonName");
  SetConfigValue("HelpName", "Bo");  // a new last row
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(GetConfigValue("helpname"), "Bo");

  platform::ScriptedPromptsScope prompts;
  // The message lines are broken with CR alone, and it shows the value as typed before the
  // underscores are removed.
  prompts->ExpectMessage(
      "Underscore character not allowed in configuration\rparameters.  All underscores will be removed.\r\r"
      "Configuration id: WebPubDir\rConfiguration value: /pub_html/_x",
      MsgResult::OK);
  SetConfigValue("WebPubDir", "/pub_html/_x");
  EXPECT_EQ(GetConfigValue("WebPubDir"), "/pubhtml/x");
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript().size(), 1u);
}

// The table file cannot carry a double quote (the next load drops it), so
// a value holding one is refused where it is stored, whoever stores it: the
// value kept is the one the next load reads back.
TEST_F(OptionsTest, AValueWithADoubleQuoteIsRefusedAndTheStoredOneKept) {
  // Each case has its own prompts scope, so each refusal must show its message exactly once.
  PutConfig({{"WebHome", "ftp.example.org"}, {"WebUserId", "clerk"}, {"WebPubDir", "/site"}});
  LoadConfiguration();
  struct Case { const char* key; const char* typed; const char* kept; };
  const Case cases[] = {
      {"WebHome", "ftp.\"example\".org", "ftp.example.org"},
      {"WebUserId", "cl\"erk", "clerk"},
      {"WebPubDir", "\"/my site\"", "/site"},
      {"SextonName", "Bo \"Digger\" Lund", ""},  // a key with no row yet gets none
  };
  for (const Case& c : cases) {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(platform::CrLines({"!!! DOUBLE QUOTE NOT ALLOWED IN CONFIGURATION !!!", "",
                                              "The database file cannot keep a double quote (\") in a",
                                              "configuration value, so this value was not stored:", "",
                                              std::string("Configuration id: ") + c.key,
                                              std::string("Configuration value: ") + c.typed, "",
                                              "The value stored before is kept. Enter it without",
                                              "the double quote and try again."}),
                           MsgResult::OK);
    EXPECT_FALSE(SetConfigValue(c.key, c.typed)) << c.key;
    EXPECT_EQ(GetConfigValue(c.key), c.kept) << c.key;
    EXPECT_TRUE(prompts->AllAnswered()) << c.key;
  }
  // What is stored comes back from the file as it was stored.
  EXPECT_TRUE(SetConfigValue("WebUserId", "o'brien, jr"));
  ASSERT_EQ(SaveTable(*Tables().ConfigGrid, "config"), 0);
  LoadConfiguration();
  // WebUserId is skipped because it was stored afresh just above.
  for (const Case& c : cases) {
    if (std::string(c.key) == "WebUserId") continue;
    EXPECT_EQ(GetConfigValue(c.key), c.kept) << c.key;
  }
  EXPECT_EQ(GetConfigValue("WebUserId"), "o'brien, jr");
}

// A line break ends the table file's row: "a\nb" would come back "a b" at
// the next load (or lose what follows). Refused where it is stored, as the
// double quote is, and the value kept is the one the next load reads back.
TEST_F(OptionsTest, AValueWithALineBreakIsRefusedAndTheStoredOneKept) {
  // In the message each CR and each LF is shown as a blank, so CR LF becomes two blanks.
  PutConfig({{"SextonEmail", "sexton@example.org"}, {"WebPubDir", "/site"}});
  LoadConfiguration();
  struct Case { const char* key; const char* typed; const char* shown; const char* kept; };
  const Case cases[] = {
      {"SextonEmail", "a\nb", "a b", "sexton@example.org"},
      {"SextonEmail", "a\rb", "a b", "sexton@example.org"},
      {"WebPubDir", "/home/clerk/new\r\nsite", "/home/clerk/new  site", "/site"},
      {"WebPubDir", "/site/\n", "/site/ ", "/site"},  // even at the end, where a trim would not see it
      {"SextonName", "Bo\nLund", "Bo Lund", ""},        // a key with no row yet gets none
  };
  for (const Case& c : cases) {
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage(platform::CrLines({"!!! LINE BREAK NOT ALLOWED IN CONFIGURATION !!!", "",
                                              "The database file cannot keep a line break in a",
                                              "configuration value, so this value was not stored:", "",
                                              std::string("Configuration id: ") + c.key,
                                              std::string("Configuration value: ") + c.shown, "",
                                              "The value stored before is kept. Enter it on one line",
                                              "and try again."}),
                           MsgResult::OK);
    EXPECT_FALSE(SetConfigValue(c.key, c.typed)) << c.key;
    EXPECT_EQ(GetConfigValue(c.key), c.kept) << c.key;
    EXPECT_TRUE(prompts->AllAnswered()) << c.key;
  }
  // Saving and loading again proves that the values kept in memory are the ones the file gives
  // back.
  ASSERT_EQ(SaveTable(*Tables().ConfigGrid, "config"), 0);
  LoadConfiguration();
  for (const Case& c : cases) EXPECT_EQ(GetConfigValue(c.key), c.kept) << c.key;
}

// Values set before the load are overwritten. The picture, picture source and update folders are
// each built from their root, "/" and the database name, and the other settings return to fixed
// values.
TEST_F(OptionsTest, LoadSetsTheSettingsThatAreNotStored) {
  StartUpValues().PicsRoot = "/data/PICS";
  StartUpValues().UpdateRoot = "/data/UPDATE";
  DatabaseFile().DataBaseName = "smith";
  Options().ReportFontSize = 14;
  Options().SelectColor = 1;
  PutConfig({});
  LoadConfiguration();
  const OptionsState& s = Options();
  EXPECT_EQ(s.PicDir, "/data/PICS/smith");
  EXPECT_EQ(s.PicSourceDir, "/data/PICS/smith");
  EXPECT_EQ(s.UpdateDir, "/data/UPDATE/smith");
  EXPECT_EQ(s.ReportFontSize, 9);
  EXPECT_EQ(s.SelectColor, 0xFAB43Cu);  // RGB(60, 180, 250)
  EXPECT_EQ(s.ErrorRowColor, 0xA064FAu);
  EXPECT_EQ(s.MapNameTypes, "BORC");
  EXPECT_EQ(s.LotSplitPercents[1], 60);
}

// The missing column is reported by its name and the table's name, and then ProgramEnd is thrown
// instead of loading on with no values.
TEST_F(OptionsTest, ConfigTableWithoutValueColumnEndsTheProgram) {
  PutTable("config", {"Name", "Data"}, {{"MaxNameHeight", "9"}});
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Could not find column named: Value in file: config", MsgResult::OK);
  EXPECT_THROW(LoadConfiguration(), platform::ProgramEnd);
}

}  // namespace

namespace {

// A box given no caption carries the open cemetery's name; one given its
// own keeps it; before any cemetery is open the program's title stands.
TEST(Captions, BoxesWithoutACaptionCarryTheCemeterysName) {
  // Each case shows one message box and one input box; ExpectInput answers the input box with "1".
  struct Case {
    const char* cemetery;
    const char* given;
    const char* shown;
  } const cases[] = {{"Hillside", "", "Hillside"}, {"Hillside", "Own", "Own"}, {"", "", platform::kAppTitle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cemetery) + "/" + c.given);
    core::Options().CemeteryName = c.cemetery;
    platform::ScriptedPromptsScope prompts;
    prompts->ExpectMessage("x", MsgResult::OK).ExpectInput("y", std::string("1"));
    platform::MsgBox("x", platform::MsgButtons::OK, c.given);
    platform::InputBox("y", c.given);
    ASSERT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(prompts->Transcript()[0].caption, c.shown);
    EXPECT_EQ(prompts->Transcript()[1].caption, c.shown);
  }
  // The cemetery name lives in the shared options state, so it is cleared to keep later tests from
  // taking it as a caption.
  core::Options().CemeteryName.clear();
}

}  // namespace
