// Print jobs: when a document begins, page breaks, aborts and failures, the
// PDF back end (checked with poppler's tools when they are installed), and
// the replay of a composed page onto a printer page.
#include "platform/printjob.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/surface.h"
#include "support/temp_folder.h"
#include "support/shell_output.h"

namespace {

using namespace platform;

using test_support::HaveTool;
using test_support::ShellOutput;

TEST(PrintJob, NothingDrawnSendsNothingAndABreakBeforeTheEndAddsNoPage) {
  RecordingPrinter printer;
  auto log = printer.Log();
  {
    auto job = printer.StartJob("empty");
    Surface& page = job->Page();
    // Scale, clear, pen and font are no drawings: the document does not begin.
    page.Scale(0, 0, 100, 100);
    page.Cls();
    page.SetForeColor(0xFF);
    page.SetFontSize(12);
    job->NewPage();
    EXPECT_EQ(job->End().outcome, PrintOutcome::Empty);
  }
  EXPECT_EQ(log->events, (std::vector<std::string>{"start empty"}));
  EXPECT_TRUE(log->pages.empty());

  auto job = printer.StartJob("three");
  for (int n = 1; n <= 3; ++n) {
    job->Page().SetCurrentX(100);
    job->Page().SetCurrentY(200);
    job->Page().Print("page " + std::to_string(n));
    job->NewPage();
  }
  EXPECT_EQ(job->PagesStarted(), 3);
  EXPECT_EQ(job->End().outcome, PrintOutcome::Ok);
  ASSERT_EQ(log->pages.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(log->pages[n].size(), 1u);
    EXPECT_EQ(log->pages[n][0].text, "page " + std::to_string(n + 1));
  }
  EXPECT_EQ(log->events.back(), "end");
}

TEST(PrintJob, AbortAndAFailedEndLeaveNothing) {
  RecordingPrinter printer;
  auto log = printer.Log();
  auto job = printer.StartJob("aborted");
  job->Page().Line(0, 0, 100, 100);
  job->NewPage();
  job->Page().Line(0, 0, 100, 100);
  job->Abort();
  EXPECT_TRUE(job->Cancelled());
  job->Page().Line(0, 0, 50, 50);  // after the abort nothing more is drawn
  EXPECT_EQ(job->End().outcome, PrintOutcome::Empty);
  EXPECT_TRUE(log->pages.empty());
  EXPECT_EQ(log->events, (std::vector<std::string>{"start aborted", "begin", "abort"}));

  log->failEnd = "queue full";
  auto failing = printer.StartJob("failing");
  failing->Page().Line(0, 0, 100, 100);
  const PrintEnd end = failing->End();
  EXPECT_EQ(end.outcome, PrintOutcome::Failed);
  EXPECT_EQ(end.reason, "queue full");
  EXPECT_TRUE(log->pages.empty());

  // A job dropped unended is aborted.
  log->failEnd.clear();
  { printer.StartJob("dropped")->Page().Line(0, 0, 1, 1); }
  EXPECT_EQ(log->events.back(), "abort");
}

TEST(PrintJob, ThePageIsThePrintableAreaInTwips) {
  RecordingPrinter printer(PdfPage(2));
  auto job = printer.StartJob("landscape");
  EXPECT_EQ(job->Page().Width(), 15120);
  EXPECT_EQ(job->Page().Height(), 11520);
  EXPECT_EQ(job->Page().TwipsPerPixelX(), 15);
  EXPECT_EQ(job->Page().ScaleWidth(), 15120);
  job->Abort();
}

TEST(PdfFiles, DefaultNameAndTheQuestion) {
  EXPECT_EQ(PdfFileName("SAMPLE-Map preview"), "SAMPLE-Map preview.pdf");
  EXPECT_EQ(PdfFileName("a/b:c*\"d\".x"), "a_b_c__d_.x.pdf");
  EXPECT_EQ(PdfFileName("Caf\xe9 #1"), "Caf\xe9 _1.pdf");  // cp1252 letters are letters

  const std::string dir = test_support::MakeTempFolder("pdfask");
  ScriptedPromptsScope prompts;
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", dir + "/out");
  prompts->Expect(PromptKind::SaveFile, "Save print as PDF", std::nullopt);
  EXPECT_EQ(AskPdfPath("x"), dir + "/out.pdf");
  EXPECT_EQ(AskPdfPath("x"), std::nullopt);
  ASSERT_EQ(prompts->Transcript().size(), 2u);
  // The second question opens in the folder of the first answer.
  EXPECT_NE(prompts->Transcript()[1].detail.find(dir), std::string::npos) << prompts->Transcript()[1].detail;
  EXPECT_TRUE(prompts->AllAnswered());
  test_support::RemoveFolder(dir);
}

class PdfJob : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_support::MakeTempFolder("pdfjob"); }
  void TearDown() override { test_support::RemoveFolder(dir); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }
  // Files in the folder, hidden aside files included.
  size_t FileCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }
  std::string dir;
};

TEST_F(PdfJob, PagesComeOutAsTextOnLetterPaper) {
  const std::string path = dir + "/two.pdf";
  auto job = StartPdfJob("two", path, 1);
  Surface& page = job->Page();
  page.SetFontSize(14);
  page.SetCurrentX(1440);
  page.SetCurrentY(1440);
  page.Print("Plotward first page");
  page.Line(0, 0, 11520, 15120);
  job->NewPage();
  QImage tile(40, 20, QImage::Format_RGB32);
  tile.fill(Qt::blue);
  page.PaintPicture(tile, 0, 0, 600, 300);
  page.SetCurrentX(1440);
  page.SetCurrentY(2880);
  page.Print("Second page text");
  job->NewPage();
  EXPECT_EQ(job->End().outcome, PrintOutcome::Ok);
  EXPECT_EQ(job->Target(), path);
  ASSERT_TRUE(Exists("two.pdf"));
  EXPECT_EQ(FileCount(), 1u);  // no aside file left

  if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string info = ShellOutput("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  const std::string p1 = ShellOutput("pdftotext -f 1 -l 1 '" + path + "' -");
  const std::string p2 = ShellOutput("pdftotext -f 2 -l 2 '" + path + "' -");
  EXPECT_NE(p1.find("Plotward first page"), std::string::npos) << p1;
  EXPECT_NE(p2.find("Second page text"), std::string::npos) << p2;
  // The text sits an inch and a quarter from the paper's edge (margin + 1440 twips).
  const std::string bbox = ShellOutput("pdftotext -bbox -f 1 -l 1 '" + path + "' - | grep -m1 Plotward");
  double xMin = 0;
  ASSERT_EQ(std::sscanf(bbox.c_str() + bbox.find("xMin=\"") + 6, "%lf", &xMin), 1) << bbox;
  EXPECT_NEAR(xMin, 90, 2);
}

// A page keeps the pen and font a drawing leaves for the next one: text after
// a dotted line, after a figure with no outline and after turned text still
// comes out whole, in its own colour and at its own place.
TEST_F(PdfJob, TextAfterOtherFiguresKeepsItsColourAndPlace) {
  const std::string path = dir + "/mixed.pdf";
  auto job = StartPdfJob("mixed", path, 1);
  Surface& page = job->Page();
  page.SetFontSize(14);
  page.SetDrawStyle(2);  // dotted
  page.Line(0, 720, 11520, 720);
  page.SetCurrentX(1440);
  page.SetCurrentY(1440);
  page.Print("After dots");
  page.SetDrawStyle(5);  // no outline
  page.SetFillStyle(0);
  page.Circle(5760, 2880, 200);
  page.SetCurrentX(1440);
  page.SetCurrentY(2880);
  page.Print("After no outline");  // black, as the pen of no outline is
  page.SetDrawStyle(0);
  page.SetForeColor(0x0000FF);  // red
  page.SetCurrentX(1440);
  page.SetCurrentY(4320);
  page.Print("Red text");
  page.SetForeColor(0);
  page.SetTextAngle(90);
  page.SetCurrentX(8640);
  page.SetCurrentY(8640);
  page.Print("Turned");
  page.SetTextAngle(0);
  page.SetCurrentX(1440);
  page.SetCurrentY(7200);
  page.Print("Upright again");
  page.SetCurrentX(1440);
  page.SetCurrentY(10080);
  page.Print("   ");  // blanks: nothing to show
  EXPECT_EQ(job->End().outcome, PrintOutcome::Ok);

  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string text = ShellOutput("pdftotext '" + path + "' -");
  for (const char* t : {"After dots", "After no outline", "Red text", "Turned", "Upright again"})
    EXPECT_NE(text.find(t), std::string::npos) << t << " in " << text;
  // Each upright text an inch and a quarter from the paper's left edge.
  for (const char* word : {"After", "Red", "Upright"}) {
    const std::string bbox = ShellOutput("pdftotext -bbox '" + path + "' - | grep -m1 '>" + word + "<'");
    double xMin = 0;
    ASSERT_NE(bbox.find("xMin=\""), std::string::npos) << word;
    ASSERT_EQ(std::sscanf(bbox.c_str() + bbox.find("xMin=\"") + 6, "%lf", &xMin), 1) << bbox;
    EXPECT_NEAR(xMin, 90, 2) << word;
  }
  // The red text is red: at 72 dpi its line lies 18 + 216 points down.
  ShellOutput("pdftoppm -r 72 -png '" + path + "' '" + dir + "/mixed'");
  const QImage shown(QString::fromStdString(dir + "/mixed-1.png"));
  ASSERT_FALSE(shown.isNull());
  int red = 0;
  for (int y = 230; y < 255; ++y)
    for (int x = 90; x < 170; ++x) {
      const QColor c = shown.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
    }
  EXPECT_GT(red, 20);
}

TEST_F(PdfJob, EmptyCancelledAbortedAndFailedJobsLeaveNoFile) {
  {
    auto job = StartPdfJob("empty", dir + "/empty.pdf", 1);
    job->Page().Cls();
    EXPECT_EQ(job->End().outcome, PrintOutcome::Empty);
  }
  {
    ScriptedPromptsScope prompts;
    prompts->Expect(PromptKind::SaveFile, "Save print as PDF", std::nullopt);
    auto job = StartPdfJob("asked", "", 1);
    job->Page().Line(0, 0, 10, 10);  // the question comes at the first drawing
    EXPECT_TRUE(job->Cancelled());
    job->Page().Line(0, 0, 20, 20);  // asked once only
    EXPECT_EQ(job->End().outcome, PrintOutcome::Empty);
    EXPECT_TRUE(prompts->AllAnswered());
  }
  {
    auto job = StartPdfJob("aborted", dir + "/aborted.pdf", 1);
    job->Page().Line(0, 0, 10, 10);
    job->NewPage();
    job->Page().Line(0, 0, 10, 10);
    job->Abort();
  }
  EXPECT_EQ(FileCount(), 0u);

  auto job = StartPdfJob("nowhere", dir + "/missing/folder/x.pdf", 1);
  job->Page().Line(0, 0, 10, 10);
  const PrintEnd end = job->End();
  EXPECT_EQ(end.outcome, PrintOutcome::Failed);
  EXPECT_FALSE(end.reason.empty());
  EXPECT_EQ(FileCount(), 0u);
}

TEST(Replay, ACanvasLandsAtItsSizeInTwipsWithItsPenFontAndPicture) {
  // A canvas of 2 twips per unit with a text, a filled box, a circle and a picture.
  RecordingSurface canvas(400, 300);
  canvas.Scale(0, 0, 3000, 2250);  // 400 px x 15 twips = 6000 twips over 3000 units
  canvas.SetFontName("Arial");
  canvas.SetFontSize(11);
  canvas.SetFontBold(true);
  canvas.SetForeColor(0x0000FF);
  canvas.SetCurrentX(100);
  canvas.SetCurrentY(50);
  canvas.Print("Lot 12");
  canvas.SetDrawWidth(2);
  canvas.Line(10, 20, 110, 70, LineForm::BoxFill, 0x00FF00);
  canvas.Circle(500, 500, 100);
  QImage pic(8, 4, QImage::Format_RGB32);
  pic.fill(Qt::red);
  canvas.PaintPicture(pic, 1000, 1000, 400, 200);

  RecordingSurface page(768, 1008);  // default scale: twips
  Replay(canvas, page, 0, 720);
  const auto texts = page.Calls("Print");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Lot 12");
  EXPECT_DOUBLE_EQ(texts[0].args[0], 200);
  EXPECT_DOUBLE_EQ(texts[0].args[1], 100 + 720);
  EXPECT_TRUE(texts[0].fontBold);
  EXPECT_EQ(texts[0].fontSize, 11);
  EXPECT_EQ(texts[0].color, 0x0000FFu);
  const auto boxes = page.Calls("BoxFill");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].args, (std::vector<double>{20, 760, 220, 860}));
  EXPECT_EQ(boxes[0].color, 0x00FF00u);
  EXPECT_EQ(boxes[0].drawWidth, 2);
  const auto circles = page.Calls("Circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0].args[2], canvas.Calls("Circle")[0].args[2]);  // same pixels at 15 twips each
  const auto pictures = page.Calls("PaintPicture");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].args, (std::vector<double>{2000, 2720, 800, 400}));
  EXPECT_EQ(pictures[0].picture.size(), QSize(8, 4));
  EXPECT_EQ(pictures[0].picture.pixel(0, 0), QColor(Qt::red).rgb());
  // A clear or a scale of the canvas is no drawing on the page.
  EXPECT_TRUE(page.Calls("Cls").empty());
}

TEST(Replay, CopyModeReplaysPixelForPixel) {
  // Two pixels a unit, boxes and a line: the replayed image equals the canvas drawn directly.
  auto draw = [](Surface& s) {
    s.Scale(0, 0, 50, 40);
    s.Line(2, 2, 20, 10, LineForm::BoxFill, 0x336699);
    s.SetFillStyle(0);
    s.SetFillColor(0x00AA00);
    s.Line(25, 5, 45, 30, LineForm::Box, 0x000000);
    s.Line(0, 39, 49, 0);
  };
  RecordingSurface canvas(100, 80);
  draw(canvas);
  ImageSurface direct(100, 80), replayed(100, 80);
  draw(direct);
  Replay(canvas, replayed);
  EXPECT_EQ(direct.Image(), replayed.Image());
}

}  // namespace
