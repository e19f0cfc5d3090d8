// The printer as the printing windows ask about it, the one-page fit of a
// map record and the map preview request.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/corewindows.h"
#include "core/database_state.h"
#include "core/printer.h"
#include "core/printer_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "support/temp_folder.h"

namespace {
using platform::MsgResult;

// Printer access whose page is whatever the test stores in page; left empty, Page() answers
// nothing and the core uses its fall-back page.
struct FakePrinter : platform::PrinterAccess {
  std::optional<platform::PrinterPage> page;
  int orientationSet = 0;
  std::optional<platform::PrinterPage> Page() override { return page; }
  bool SetOrientation(int o) override {
    // Only 1 and 2 are accepted; any other value returns false and leaves orientationSet at the
    // last accepted one.
    if (o != 1 && o != 2) return false;
    orientationSet = o;
    return true;
  }
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetAllState();
    auto p = std::make_unique<FakePrinter>();
    printer = p.get();
    // SetPrinterAccess returns the access it replaces, kept so TearDown can restore it; printer
    // stays a non-owning pointer to the object the platform now owns.
    previous = platform::SetPrinterAccess(std::move(p));
  }
  void TearDown() override {
    platform::SetPrinterAccess(std::move(previous));
    core::ResetAllState();
  }
  // Structure rows 7 and up with these sizes in inches.
  static void Records(std::initializer_list<std::pair<float, float>> sizes) {
    // Rows 0 to 6 are blank padding, so the first size becomes row 7; each id is the row's index
    // read before the push, so the second record is BLK.8.
    core::StructureModelState& g = core::StructureModel();
    g.StrucRcds.assign(7, {});
    g.StrucTypes.assign(7, "");
    g.StrucIds.assign(7, "");
    for (const auto& [w, h] : sizes) {
      core::StrucRcd r;
      r.XSize = w;
      r.YSize = h;
      g.StrucRcds.push_back(r);
      g.StrucTypes.push_back("BLK");
      g.StrucIds.push_back(std::to_string(g.StrucIds.size()));
    }
  }

  FakePrinter* printer = nullptr;
  std::unique_ptr<platform::PrinterAccess> previous;
};

// 11520 and 15120 are the 8 by 10.5 inch fall-back page at 1440 units to the inch, in orientation
// 1.
TEST_F(PrinterTest, WithoutAPrinterThePageFallsBackToLetterPortrait) {
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(core::GetPrinterWidth(), 11520);
  EXPECT_EQ(core::GetPrinterHeight(), 15120);
  EXPECT_EQ(core::GetPrinterOrientation(), 1);
  // The page helpers answer without a prompt even with no printer; only CheckPrinter reports it.
  EXPECT_TRUE(prompts->AllAnswered()) << "the page helpers never ask";

  prompts->ExpectMessage("!!! NO PRINTER ACCESSIBLE !!!", MsgResult::OK);
  EXPECT_FALSE(core::CheckPrinter());
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(prompts->Transcript()[0].text,
            "         !!! NO PRINTER ACCESSIBLE !!!\r\rOpen the control Panel and double click the\r"
            "printers icon to try to determine why");
}

TEST_F(PrinterTest, APrinterThatAnswersGivesItsOwnPage) {
  platform::ScriptedPromptsScope prompts;
  printer->page = platform::PrinterPage{15000, 11000, 2};
  EXPECT_TRUE(core::CheckPrinter());
  EXPECT_EQ(core::GetPrinterWidth(), 15000);
  EXPECT_EQ(core::GetPrinterHeight(), 11000);
  EXPECT_EQ(core::GetPrinterOrientation(), 2);
  core::SetPrinterOrientation(1);
  EXPECT_EQ(printer->orientationSet, 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PrinterTest, ARefusedOrientationIsReportedAndTheOldOneKept) {
  platform::ScriptedPromptsScope prompts;
  // 2 is accepted and recorded; the refused 3 must bring one message naming the value and leave 2
  // in place.
  core::SetPrinterOrientation(2);
  prompts->ExpectMessage("Set printer orientation err - value used: 3", MsgResult::OK);
  core::SetPrinterOrientation(3);
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_EQ(printer->orientationSet, 2);
}

TEST_F(PrinterTest, AMapRecordFitsOnePageWithItsProportions) {
  platform::ScriptedPromptsScope prompts;
  // On the fall-back page of 8 x 10.5 inches.
  Records({{100, 100}, {200, 100}, {100, 300}, {30, 40}});
  // The expected sizes are the record scaled by the smaller of the page-to-record ratios on 8 x
  // 10.5: 100x100 gives 8/100, so 8 x 8; 200x100 gives 8/200, so 8 x 4; 100x300 is bound by
  // height, 10.5/300, so 3.5 x 10.5; 30x40 by 10.5/40, so 7.875 x 10.5.
  struct Case {
    int32_t row;
    double width, height;
  } cases[] = {{7, 8, 8}, {8, 8, 4}, {9, 3.5, 10.5}, {10, 7.875, 10.5}};
  for (const Case& c : cases) {
    ASSERT_TRUE(core::CalcPrintScale(c.row)) << c.row;
    EXPECT_NEAR(core::MapPreviewRequest().MapPrintWidth, c.width, 1e-5) << c.row;
    EXPECT_NEAR(core::MapPreviewRequest().MapPrintHeight, c.height, 1e-5) << c.row;
  }
  // A landscape page of 10.5 x 8 inches.
  printer->page = platform::PrinterPage{15120, 11520, 2};
  // Landscape gives 10.5 x 8 inches; the 200x100 record is bound by width, 10.5/200 = 0.0525, so
  // 10.5 x 5.25.
  ASSERT_TRUE(core::CalcPrintScale(8));
  EXPECT_NEAR(core::MapPreviewRequest().MapPrintWidth, 10.5, 1e-5);
  EXPECT_NEAR(core::MapPreviewRequest().MapPrintHeight, 5.25, 1e-5);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(PrinterTest, ARecordWithoutASizeIsRefusedInsteadOfDivided) {
  platform::ScriptedPromptsScope prompts;
  Records({{100, 100}, {100, 0}, {0, 100}, {0, 0}});
  // A good scale first, so the refusals below can be seen to keep its 8 x 8 result.
  ASSERT_TRUE(core::CalcPrintScale(7));
  // Rows 8 to 10 have a zero width or height, 11 is past the last record, 0 is a blank padding row
  // and -1 is below the table; each brings one message.
  for (int32_t row : {8, 9, 10, 11, 0, -1}) {
    prompts->ExpectMessage("MAP CANNOT BE SCALED FOR PRINTING", MsgResult::OK);
    EXPECT_FALSE(core::CalcPrintScale(row)) << row;
    EXPECT_EQ(core::MapPreviewRequest().MapPrintWidth, 8) << row;
    EXPECT_EQ(core::MapPreviewRequest().MapPrintHeight, 8) << row;
  }
  EXPECT_TRUE(prompts->AllAnswered());
  // The first refusal, for row 8, names the record by its type and the id Records gave it.
  EXPECT_NE(prompts->Transcript()[0].text.find("Map record: BLK.8"), std::string::npos)
      << prompts->Transcript()[0].text;
}

TEST_F(PrinterTest, AJobToAFileIsNamedAfterTheDatabaseAndSaysWhereItWent) {
  // A printer without a job of its own writes PDF files.
  platform::ScriptedPromptsScope prompts;
  const std::string dir = test_support::MakeTempFolder("corejob");
  // The slash in the database name becomes an underscore in the suggested file name checked below.
  core::DatabaseFile().DataBaseName = "OAK/HILL";
  // The save prompt is answered without an extension; the message after it shows .pdf added.
  prompts->Expect(platform::PromptKind::SaveFile, "Save print as PDF", dir + "/map");
  prompts->ExpectMessage("Printed to " + dir + "/map.pdf", MsgResult::OK);
  auto job = core::StartPrintJob("Map preview");
  job->Page().Line(0, 0, 1440, 1440);
  EXPECT_TRUE(core::FinishPrintJob(*job));
  EXPECT_TRUE(prompts->AllAnswered());
  // The first transcript entry is the save prompt; its detail holds the suggested path, database
  // name then job title.
  EXPECT_NE(prompts->Transcript()[0].detail.find("/OAK_HILL-Map preview.pdf"), std::string::npos)
      << prompts->Transcript()[0].detail;

  // Nothing drawn: nothing asked, nothing said.
  auto empty = core::StartPrintJob("Map preview");
  EXPECT_TRUE(core::FinishPrintJob(*empty));

  // A file that cannot be written: the failure, the file and the reason.
  prompts->ExpectMessage("!!! PRINT JOB FAILED !!!", MsgResult::OK);
  // Given a path, the job asks nothing; the folder does not exist, so finishing fails and the
  // message includes the path.
  auto failing = core::StartPrintJob("Map preview", dir + "/no/such/folder/x.pdf");
  failing->Page().Line(0, 0, 1440, 1440);
  EXPECT_FALSE(core::FinishPrintJob(*failing));
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_NE(prompts->Transcript().back().text.find(dir + "/no/such/folder/x.pdf"), std::string::npos);
  test_support::RemoveFolder(dir);
}

TEST_F(PrinterTest, AFailedPrinterJobNamesThePrinter) {
  platform::ScriptedPromptsScope prompts;
  // failEnd makes the recording printer fail at the job's end, with that text as the reason.
  auto recording = std::make_unique<platform::RecordingPrinter>();
  recording->Log()->failEnd = "The printer refused the job.";
  platform::SetPrinterAccess(std::move(recording));
  prompts->ExpectMessage("!!! PRINT JOB FAILED !!!\r\rRecording printer\rThe printer refused the job.",
                         MsgResult::OK);
  auto job = core::StartPrintJob("Lot sheet");
  job->Page().Line(0, 0, 1440, 1440);
  EXPECT_FALSE(core::FinishPrintJob(*job));
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST(CenteredText, StandsCentredAThirdOfTheWayDown) {
  platform::RecordingSurface form(400, 300);
  // Earlier text, so the test can see ShowCenteredText clear the form once and then print.
  form.Print("old text");
  core::ShowCenteredText(form, "Building the preview...");
  const auto prints = form.Calls("Print");
  ASSERT_EQ(prints.size(), 2u);
  const auto& p = prints[1];
  EXPECT_EQ(p.text, "Building the preview...");
  // Centred across: half the width left over by the text; down: a third of the scale height.
  EXPECT_NEAR(p.args[0], (form.ScaleWidth() - form.TextWidth(p.text)) / 2, 1e-6);
  EXPECT_NEAR(p.args[1], form.ScaleHeight() / 3, 1e-6);
  EXPECT_EQ(form.Calls("Cls").size(), 1u);
}

TEST(PrintPreview, TheRequestIsKeptForThePreviewWindow) {
  struct PreviewUi : core::CoreWindows {
    int opened = 0;
    std::string seen;
    // The request is read as the window opens, so ShowPrintPreview has stored type, id and caller
    // before calling it.
    void ShowMapPreview() override {
      ++opened;
      seen = core::MapPreviewRequest().PreviewMapType + "." + core::MapPreviewRequest().PreviewMapId + " " + core::MapPreviewRequest().PreviewCaller;
    }
  };
  core::ResetAllState();
  auto ui = std::make_unique<PreviewUi>();
  PreviewUi* preview = ui.get();
  core::SetWindows(std::move(ui));
  core::ShowPrintPreview("CEM", "1", "OWN");
  EXPECT_EQ(preview->opened, 1);
  EXPECT_EQ(preview->seen, "CEM.1 OWN");
  core::SetWindows(nullptr);
  core::ResetAllState();
}

}  // namespace
