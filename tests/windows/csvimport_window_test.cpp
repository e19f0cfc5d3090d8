// The developer menu's import, merge and repopulate on the sample, as a user
// runs them: the files they leave and what a save keeps.
#include <gtest/gtest.h>

#include <QAction>

#include "core/database_state.h"
#include "core/selecttable_state.h"
#include "core/tablefiles.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/program.h"
#include "sample_window_fixture.h"

namespace {

namespace pf = platform::files;
using platform::MsgResult;
using platform::PromptKind;

class CsvImportWindow : public window_test::OpenedSampleTest {
 protected:
  void SetUp() override {
    OpenedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    window->SetDevMode(-1);
  }
  void Trigger(const char* name) {
    QAction* a = window->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
  }
  std::string WriteCsv(const std::string& bytes) {
    const std::string path = root + "/people.csv";
    EXPECT_EQ(pf::AtomicReplace(path, bytes), 0);
    return path;
  }
  static std::string FileBytes(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(pf::ReadAll(path, bytes), 0) << path;
    return bytes;
  }
  // The grave rows whose First cell is the name.
  static int Named(const std::string& first) {
    const core::TableGrid& g = *core::Tables().GrvGrid;
    int n = 0;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      n += core::GetRowKind(g, r) == "D" && g.Text(r, core::Tables().GrvCols.First) == first;
    return n;
  }
};

// Ten columns, as the default mask moves them: first, last, birth, death,
// cremated, lot, grave, funeral home, burial id, veteran.
const char* const kPeople =
    "\xEF\xBB\xBF\"Smith, Jr.\",M\xC3\xBCller,1/2/1900,3/4/1980,,101,1,Larkin,S-1,\r\n"
    "Ann,Lee,,,x,102,2,\"The \"\"Oaks\"\"\",S-1,II\r\n";

TEST_F(CsvImportWindow, ImportGridReplacesTheRecordsAndASaveKeepsThem) {
  const std::string csv = WriteCsv(kPeople);
  prompts->Expect(PromptKind::OpenFile, "", csv)
      .ExpectInput("MOVE TO COLS:", std::string("grv-2-3-7-8-11-4-5-13-16-12"))
      .ExpectMessage("2 rows were imported", MsgResult::OK);
  Trigger("mnuImportGrid");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript()[0].text, "Comma save files (*.csv)|*.csv|All files (*.*)|*.*");
  // The repeated burial id is left empty and named.
  EXPECT_NE(prompts->Transcript()[2].text.find("left empty: S-1"), std::string::npos);
  EXPECT_EQ(core::GetTableName(core::SelectTable().ReportGrid), "grv");

  core::SaveIfChanged();
  window_test::ExpectFontNotice(prompts);
  OpenSample("");
  ASSERT_TRUE(prompts->AllAnswered());
  const core::TableGrid& g = *core::Tables().GrvGrid;
  const core::GrvColumns& c = core::Tables().GrvCols;
  ASSERT_EQ(g.Rows(), core::kFirstRecordRow + 2);
  EXPECT_EQ(g.Text(7, c.First), "Smith, Jr.");
  EXPECT_EQ(g.Text(7, c.Last), "M\xFCller");
  EXPECT_EQ(g.Text(7, c.DeathDate), "3/4/1980");
  EXPECT_EQ(g.Text(7, c.BurialId), "S-1");
  EXPECT_EQ(g.Text(8, c.Fun), "The 'Oaks'");  // the quote as typed text keeps it
  EXPECT_EQ(g.Text(8, c.BurialId), "");
  EXPECT_EQ(g.Text(8, c.Vet), "II");
  EXPECT_EQ(g.Text(8, 1), "8");
}

// A spreadsheet's UTF-8 export (no mark) and a code page 1252 file: both
// store their names right; a letter the code page lacks is stored as its
// nearest letter, never "?", and named with its line in the closing message.
TEST_F(CsvImportWindow, UnicodeAndCodePageFilesStoreTheirNamesRight) {
  const struct {
    const char* bytes;
    const char* first;
    const char* last;
    const char* note;  // "" for none
  } cases[] = {
      {"Zo\xC3\xAB,M\xC3\xBCller,,,,101,1,,,\r\nAnt\xC3\xB3n,Dvo\xC5\x99\xC3\xA1k,,,,102,2,,,\r\n", "Zo\xEB",
       "M\xFCller", "Characters that code page 1252 lacks were stored as their nearest letters: line 2 r with caron as \"r\"."},
      {"Ren\xE9" "e,Fa\xE7on,,,,101,1,,,\r\n", "Ren\xE9" "e", "Fa\xE7on", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    prompts->Expect(PromptKind::OpenFile, "", WriteCsv(c.bytes))
        .ExpectInput("MOVE TO COLS:", std::string("grv-2-3-7-8-11-4-5-13-16-12"))
        .ExpectMessage("imported into the grave table", MsgResult::OK);
    Trigger("mnuImportGrid");
    ASSERT_TRUE(prompts->AllAnswered());
    const std::string& summary = prompts->Transcript().back().text;
    const bool named = summary.find("code page 1252 lacks") != std::string::npos;
    EXPECT_EQ(named, *c.note != '\0') << summary;
    EXPECT_TRUE(!*c.note || summary.find(c.note) != std::string::npos) << summary;
    const core::TableGrid& g = *core::Tables().GrvGrid;
    const core::GrvColumns& col = core::Tables().GrvCols;
    EXPECT_EQ(g.Text(7, col.First), c.first);
    EXPECT_EQ(g.Text(7, col.Last), c.last);
    if (*c.note) {
      EXPECT_EQ(g.Text(8, col.Last), "Dvor\xE1k");
    }
  }
}

TEST_F(CsvImportWindow, ARefusedOrCancelledMaskChangesNothing) {
  const std::string csv = WriteCsv(kPeople);
  const std::string grvTxt = core::TableTextFile("grv");
  const std::string before = FileBytes(grvTxt);
  const int32_t rows = core::Tables().GrvGrid->Rows();
  // What the open left marked (a table brought up to date is) stays so, and
  // nothing more.
  auto marks = [] {
    const core::TablesState& t = core::Tables();
    return std::vector<bool>{core::IsTableChanged(*t.GrvGrid), core::IsTableChanged(*t.OwnersGrid),
                             core::IsTableChanged(*t.LotcomGrid)};
  };
  const std::vector<bool> marked = marks();
  struct Case {
    std::optional<std::string> answer;
    const char* message;
  } cases[] = {{std::nullopt, "No mask was given"},
               {std::string("  "), "No mask was given"},
               {std::string("GRV-2-3"), "invalid csv file: GRV"},
               {std::string("grv-2-3-4-5-6-7-8-9-10-11-12"), "import column 12 is not in the file"},
               {std::string("grv-99"), "destination column of99 is too big"}};
  for (const Case& c : cases) {
    prompts->Expect(PromptKind::OpenFile, "", csv)
        .ExpectInput("MOVE TO COLS:", c.answer)
        .ExpectMessage(c.message, MsgResult::OK);
    Trigger("mnuImportGrid");
    ASSERT_TRUE(prompts->AllAnswered()) << c.message;
    EXPECT_EQ(core::Tables().GrvGrid->Rows(), rows);
    EXPECT_EQ(marks(), marked);
    EXPECT_EQ(core::GetTableName(core::SelectTable().ReportGrid), "grv");
  }
  // A malformed file, a file that cannot be read and a cancelled dialog:
  // the same.
  prompts->Expect(PromptKind::OpenFile, "", WriteCsv("a,\"b\r\nc,d\r\n"))
      .ExpectMessage("quoted value that starts on line 1", MsgResult::OK)
      .Expect(PromptKind::OpenFile, "", root + "/none.csv")
      .ExpectMessage("FILE ERROR", MsgResult::OK)
      .Expect(PromptKind::OpenFile, "", std::nullopt);
  Trigger("mnuImportGrid");
  Trigger("mnuMergeDbases");
  Trigger("mnuMergeDbases");
  EXPECT_NE(prompts->Transcript()[prompts->Transcript().size() - 2].text.find("none.csv"), std::string::npos);
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(marks(), marked);

  EXPECT_THROW(window->Form_Unload(), platform::ProgramEnd);
  EXPECT_EQ(FileBytes(grvTxt), before);
}

TEST_F(CsvImportWindow, MergeAddsTheRowsOfAnExport) {
  const int before = Named("Ann");
  prompts->Expect(PromptKind::OpenFile, "", WriteCsv("First,Last,Lot\r\nAnn,Zed,101\r\nAnn,Yu,102\r\n"))
      .ExpectMessage("Row 2 of the file:\nAnn,Zed,101", MsgResult::Yes)
      .ExpectMessage("2 rows were added to the grave table.", MsgResult::OK);
  Trigger("mnuMergeDbases");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Named("Ann"), before + 2);
  EXPECT_TRUE(core::IsTableChanged(*core::Tables().GrvGrid));

  // "-MERGEM-" answered at Import Grid's mask merges the file instead.
  prompts->Expect(PromptKind::OpenFile, "", WriteCsv("First,Last\r\nAnn,Xu\r\n"))
      .ExpectInput("MOVE TO COLS:", std::string("-MERGEM-"))
      .ExpectMessage("Row 2 of the file:\nAnn,Xu", MsgResult::Yes)
      .ExpectMessage("1 row was added to the grave table.", MsgResult::OK);
  Trigger("mnuImportGrid");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(Named("Ann"), before + 3);

  // A file of the grave table's width whose heading is in other words, and
  // a line of a report's head: each asked about and left out; the first
  // record is asked about too, and added.
  std::string heading = "Given,Surname,Plot", record = "Ann,Wu,101";
  for (int c = 4; c <= 23; ++c) heading += ",c" + std::to_string(c), record += ",";
  prompts->Expect(PromptKind::OpenFile, "", WriteCsv(heading + "\r\nPrinted,today\r\n" + record + "\r\n"))
      .ExpectMessage("Row 1 of the file:\nGiven,Surname,Plot", MsgResult::No)
      .ExpectMessage("Row 2 of the file:\nPrinted,today", MsgResult::No)
      .ExpectMessage("Row 3 of the file:\nAnn,Wu,101", MsgResult::Yes)
      .ExpectMessage("1 row was added to the grave table.", MsgResult::OK);
  Trigger("mnuMergeDbases");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find("2 title lines were left out."), std::string::npos);
  EXPECT_EQ(Named("Ann"), before + 4);
  EXPECT_EQ(Named("Given"), 0);
  EXPECT_EQ(Named("Printed"), 0);
}

TEST_F(CsvImportWindow, RepopulateKeepsItsRecordsOutOfTheFileUntilAnotherLoad) {
  const std::string cmf = core::StartUpValues().DataBasePath;
  const std::string original = FileBytes(cmf);
  prompts->ExpectInput("Enter number of lots to generate names in.", std::string("3"));
  Trigger("mnuVolumeTest");
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_GT(core::Tables().GrvGrid->Rows(), core::kFirstRecordRow + 3);
  EXPECT_EQ(core::Tables().LotcomGrid->Rows(), core::kFirstRecordRow + 3);

  prompts->ExpectMessage("Volume testing - file saved to work directory only.", MsgResult::OK);
  core::SaveIfChanged();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(FileBytes(cmf), original);

  // Opened again, an edit is saved into the file as usual.
  window_test::ExpectFontNotice(prompts);
  OpenSample("");
  core::TableGrid& g = *core::Tables().GrvGrid;
  g.SetText(7, core::Tables().GrvCols.First, "Edited");
  core::MarkTableChanged(g);
  core::SaveIfChanged();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_NE(FileBytes(cmf), original);
}

}  // namespace
