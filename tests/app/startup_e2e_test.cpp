// The real executable, driven headless through an answer file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/program_run.h"

namespace {
using testsupport::ProgramRun;
using testsupport::RunProgram;

// With no database named, the run opens with the file choice; the one answer line names that
// prompt and its title, and the run must end with 0 and no UNEXPECTED entry.
TEST(StartupEndToEnd, CancelledChoiceEndsCleanlyWithItsTranscript) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "OpenFile|Select cemetery file|\\c\n", {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.transcript.contains("OpenFile|")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("Select cemetery file")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("UNEXPECTED")) << r.transcript.toStdString();
}

// An empty answer file leaves the opening file choice unanswered, which the transcript records as
// UNEXPECTED|OpenFile and which ends the run with 3.
TEST(StartupEndToEnd, AnUnansweredPromptFailsTheRun) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "", {});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.transcript.contains("UNEXPECTED|OpenFile")) << r.transcript.toStdString();
}

// The answer line clears the FILE ERROR message with OK; the run then names the missing file, says
// it will terminate, and exits 1.
TEST(StartupEndToEnd, AMissingDatabaseFileIsReportedAndEnds) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "Message|FILE ERROR|OK\n", {"/FIL", dir.filePath("missing.cmf")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("missing.cmf")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("Program will terminate")) << r.transcript.toStdString();
}

}  // namespace
