// The real executable started with "/OPT Q": the quick name find opens once
// the database is loaded. An update file waits for the run, so the load ends
// in a save the test can watch; the dialog then waits for a name that no
// answer file can type, so the test only checks that the start-up met no
// prompt it did not expect, and ends the program.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "core/packfile.h"
#include "platform/files.h"
#include "support/program_run.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;

using testsupport::FileBytes;

TEST(QuickFindEndToEnd, StartUpWithOptQMeetsNoUnexpectedPrompt) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::string db = root + "/hill.cmf";
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", db), 0);
  const std::string src = root + "/src";
  ASSERT_EQ(pf::MakeDir(src), 0);
  ASSERT_TRUE(core::UnpackFile(db, src, "hill").ok());
  for (const char* d : {"/data", "/data/UPDATE", "/data/UPDATE/hill"}) ASSERT_EQ(pf::MakeDir(root + d), 0);
  ASSERT_EQ(pf::AtomicReplace(root + "/data/UPDATE/hill/grv.txt", FileBytes(src + "/GRV.TXT")), 0);
  const std::string before = FileBytes(db);

  testsupport::RunningProgram run(
      dir, testsupport::FontAnswer() + "Message|Updates were made from the update file.|OK\n",
      {"/OPT", "Q", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool saved = run.WaitUntil([&] { return FileBytes(db) != before; });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();
  EXPECT_TRUE(saved) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
}

}  // namespace
