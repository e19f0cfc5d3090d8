// The print progress box: its text and pace, its Cancel, and the file
// question it settles before the first page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include "platform/forms.h"
#include "platform/print_progress.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"

using namespace platform;

namespace {

TEST(PrintProgressTest, CountsPagesAtMostEveryTenthOfASecond) {
  int64_t now = 1000;
  PrintProgress progress(nullptr, [&] { return now; });
  EXPECT_EQ(progress.Box(), nullptr);  // nothing shown before the first page
  ASSERT_TRUE(progress.Page(1, 550));
  ASSERT_NE(progress.Box(), nullptr);
  EXPECT_TRUE(progress.Box()->isVisible());
  EXPECT_EQ(progress.Box()->windowTitle(), "Printing.....");
  EXPECT_EQ(progress.Text(), "Printing page 1 of 550");
  now += 99;
  EXPECT_TRUE(progress.Page(2, 550));
  EXPECT_EQ(progress.Text(), "Printing page 1 of 550");  // too soon: not repainted
  now += 1;
  EXPECT_TRUE(progress.Page(3, 550));
  EXPECT_EQ(progress.Text(), "Printing page 3 of 550");
  now += 500;
  EXPECT_TRUE(progress.Page(4, 0));  // no count known
  EXPECT_EQ(progress.Text(), "Printing page 4");
}

TEST(PrintProgressTest, CancelAndEscStopTheRunAndTheBoxGoesWithIt) {
  for (const bool byEsc : {false, true}) {
    QPointer<QDialog> box;
    {
      PrintProgress progress(nullptr);
      ASSERT_TRUE(progress.Page(1, 3));
      box = progress.Box();
      if (byEsc) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box->findChild<QPushButton*>("CancelButton"), &esc);
      } else {
        box->findChild<QPushButton*>("CancelButton")->click();
      }
      EXPECT_TRUE(progress.Cancelled()) << byEsc;
      EXPECT_FALSE(progress.Page(2, 3)) << byEsc;
      EXPECT_TRUE(box->isVisible()) << "the box stays until its run has stopped";
    }
    EXPECT_TRUE(box.isNull()) << byEsc;
  }
}

// The PDF file question is asked by Begin, before any page is drawn, and
// not again at the first drawing; cancelling it cancels the job.
TEST(PrintProgressTest, TheFileQuestionIsAnsweredBeforeTheFirstPage) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/report.pdf";
  ScriptedPromptsScope prompts;
  {
    prompts->Expect(PromptKind::SaveFile, "Save print as PDF", path);
    auto job = StartPdfJob("Report", "", 1);
    PrintProgress progress(nullptr);
    ASSERT_TRUE(progress.Begin(*job));
    EXPECT_TRUE(prompts->AllAnswered());
    EXPECT_EQ(job->Target(), path);
    job->Page().Line(0, 0, 100, 100);  // asks nothing more
    EXPECT_EQ(job->End().outcome, PrintOutcome::Ok);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  }
  {
    prompts->Expect(PromptKind::SaveFile, "Save print as PDF", std::nullopt);
    auto job = StartPdfJob("Report", "", 1);
    PrintProgress progress(nullptr);
    EXPECT_FALSE(progress.Begin(*job));
    EXPECT_TRUE(job->Cancelled());
    EXPECT_TRUE(prompts->AllAnswered());
  }
}

// Windows that place themselves keep their frame on the work area.
TEST(ScreenPlacementTest, PlacedWindowsLieOnTheWorkAreaFrameCounted) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget filled, centred, kept;
  filled.resize(50, 50);
  centred.resize(area.width() + 300, 200);
  kept.setGeometry(area.right() - 20, area.top() - 50, 200, 100);
  FillWorkArea(&filled);
  CenterOnWorkArea(&centred);
  KeepOnWorkArea(&kept);
  for (QWidget* w : {&filled, &centred, &kept}) w->show();
  QApplication::processEvents();
  for (QWidget* w : {&filled, &centred, &kept}) {
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                                                   << w->frameGeometry().width() << "x" << w->frameGeometry().height();
  }
  // The filled window's frame is the work area, whatever frame the window
  // system gives.
  EXPECT_EQ(filled.frameGeometry(), area);
  EXPECT_EQ(kept.size(), QSize(200, 100));
}

}  // namespace
