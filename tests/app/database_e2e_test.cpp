// The real executable opens a copy of the sample cemetery given with /FIL.
// Update files wait for it, so the open ends in questions and saves that the
// test can see; the program then idles in its event loop, which no answer
// can close, so the test ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "core/packfile.h"
#include "core/restorejournal.h"
#include "platform/files.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"
#include "support/kill_points.h"
#include "support/program_run.h"
#include "support/test_paths.h"
#include "web/logic/ftp_client.h"

namespace {
namespace pf = platform::files;
using testsupport::FontAnswer;
using testsupport::RunningProgram;

using testsupport::FileBytes;

class DatabaseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path().toStdString();
    db = root + "/hill.cmf";
    ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR + "/sample.cmf", db), 0);
    src = root + "/src";
    ASSERT_EQ(pf::MakeDir(src), 0);
    ASSERT_TRUE(core::UnpackFile(db, src, "hill").ok());
    for (const char* d : {"/data", "/data/UPDATE", "/data/UPDATE/hill"}) ASSERT_EQ(pf::MakeDir(root + d), 0);
  }
  void PutUpdate(const std::string& name, const std::string& bytes) {
    ASSERT_EQ(pf::AtomicReplace(root + "/data/UPDATE/hill/" + name, bytes), 0);
  }
  // A table file of the database file as it is now.
  std::string SavedTable(const std::string& name) {
    const std::string again = root + "/again";
    pf::MakeDir(again);
    if (!core::UnpackFile(db, again, "hill").ok()) return std::string();
    return FileBytes(pf::Resolve(again + "/" + name));
  }

  QTemporaryDir dir;
  std::string root, db, src;
};

TEST_F(DatabaseEndToEnd, TheSampleOpensAppliesItsUpdateAndSaves) {
  // The update: the sample's grave table without its first row.
  std::string grv = FileBytes(src + "/GRV.TXT");
  grv.erase(0, grv.find("\r\n") + 2);
  PutUpdate("grv.txt", grv);
  const std::string before = FileBytes(db);

  RunningProgram run(dir, FontAnswer() + "Message|Updates were made from the update file.|OK\n",
                     {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  // The save replaces the database file once the question is answered.
  const bool saved = run.WaitUntil([&] { return FileBytes(db) != before; });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();

  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  ASSERT_TRUE(saved) << transcript.toStdString();
  EXPECT_TRUE(transcript.contains("Updates were made")) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("data/UPDATE/hill/grv.txt")));
  EXPECT_EQ(SavedTable("grv.txt"), grv);
}

// An FTP receive cut short by the end of the last run left its aside beside
// the file; the next start removes it, since the record of asides in the
// work folder proves it the program's, and says so once.
TEST_F(DatabaseEndToEnd, WhatAnFtpReceiveCutShortLeftIsRemovedAtTheNextStartAndSaid) {
  const std::string work = root + "/PLOTWARD-" + platform::UserId();
  ASSERT_EQ(pf::MakePrivateDir(work), 0);
  const std::string target = root + "/got.bin";
  ASSERT_EQ(pf::AtomicReplace(target, "old copy"), 0);
  // The last run: its work folder was its own while the receive wrote.
  pf::SetPrivateFolder(work);
  const bool killed = test_support::KilledAt(1, [&](const std::function<void()>& tick) {
    pf::ReplacingFile file;
    if (file.OpenExact(target, true, /*record=*/true) == 0 && file.Write("part", 4) == 0) tick();
  });
  pf::SetPrivateFolder("");
  ASSERT_TRUE(killed);
  ASSERT_EQ(pf::AtomicReplace(work + "/" + web::kFtpReceivingName, target + "\r\n"), 0);
  auto leftovers = [&] {
    int n = 0;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
      n += name.startsWith(".got.bin.tmp");
    return n;
  };
  ASSERT_EQ(leftovers(), 1);

  const QString answers =
      FontAnswer() + "Message|The last receive of " + QString::fromStdString(target) + " did not finish|OK\n";
  RunningProgram run(dir, answers, {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool said = run.WaitUntil([&] { return run.Transcript().contains("The last receive of"); });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();
  ASSERT_TRUE(said) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(FileBytes(target), "old copy");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(work + "/" + web::kFtpReceivingName)));
}

// Two copies on one database, each with temporary and data folders of its
// own (another session, another TMPDIR), so that neither folder's lock
// stops the second: the second is told before it changes anything, and
// ends at Cancel. The first killed, the next copy opens at once.
TEST_F(DatabaseEndToEnd, ASecondCopyIsToldTheDatabaseIsOpenAndAKilledFirstLeavesNoLock) {
  const QString database = QString::fromStdString(db);
  const std::string firstTables = root + "/PLOTWARD-" + platform::UserId() + "/GRV.TXT";
  RunningProgram first(dir, FontAnswer(), {"/FIL", database});
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitUntil([&] {
    return pf::KindAt(root + "/.hill.cmf.plotward-open") == pf::EntryKind::File && QFile::exists(firstTables.c_str());
  })) << first.Transcript().toStdString();
  const std::string before = FileBytes(db);

  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  const testsupport::ProgramRun second =
      testsupport::RunProgram(other, "Message|Another copy of Plotward has this database open|Cancel\n", {"/FIL", database});
  EXPECT_EQ(second.exitCode, 1) << second.transcript.toStdString();
  EXPECT_TRUE(second.transcript.contains(database)) << second.transcript.toStdString();
  EXPECT_FALSE(second.transcript.contains("UNEXPECTED")) << second.transcript.toStdString();
  EXPECT_EQ(FileBytes(db), before);
  EXPECT_TRUE(first.Running());

  ::kill(static_cast<pid_t>(first.ProcessId()), SIGKILL);
  first.Stop();
  // Started from folders of its own: the busy stamp the copy that ended
  // left in its work folder counts for 5 seconds.
  QTemporaryDir third;
  ASSERT_TRUE(third.isValid());
  const std::string nextTables = third.path().toStdString() + "/PLOTWARD-" + platform::UserId() + "/GRV.TXT";
  RunningProgram next(third, FontAnswer(), {"/FIL", database});
  ASSERT_TRUE(next.Started());
  const bool opened = next.WaitUntil([&] { return QFile::exists(nextTables.c_str()); });
  const bool stillRunning = next.Running();
  next.Stop();
  const QString transcript = next.Transcript();
  EXPECT_TRUE(opened) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("Another copy")) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
}

// A run that ends while "Updates were made" waits for OK (its answer file
// has no answer, so it ends there) has saved nothing; the update is not
// lost: the next run applies it again and saves it.
TEST_F(DatabaseEndToEnd, AnUpdateSurvivesARunThatEndsBeforeItsSave) {
  std::string grv = FileBytes(src + "/GRV.TXT");
  grv.erase(0, grv.find("\r\n") + 2);
  PutUpdate("grv.txt", grv);
  const std::string before = FileBytes(db);
  const QStringList args = {"/FIL", QString::fromStdString(db)};

  const testsupport::ProgramRun first = testsupport::RunProgram(dir, FontAnswer(), args);
  EXPECT_EQ(first.exitCode, platform::UnexpectedPrompt::kExitCode) << first.transcript.toStdString();
  const QStringList lines = first.transcript.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().startsWith("UNEXPECTED") && lines.last().contains("Updates were made"))
      << first.transcript.toStdString();
  EXPECT_EQ(FileBytes(db), before);
  // The busy stamp of a run that ended this way holds off a new start for
  // a few seconds; a user starts again later.
  QFile::remove(dir.filePath(QString("PLOTWARD-%1/BusyBusyBusy").arg(::getuid())));

  RunningProgram run(dir, FontAnswer() + "Message|Updates were made from the update file.|OK\n", args);
  ASSERT_TRUE(run.Started());
  const QString updates = dir.filePath("data/UPDATE/hill");
  const bool saved = run.WaitUntil([&] {
    return SavedTable("grv.txt") == grv && QDir(updates).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  });
  run.Stop();
  EXPECT_TRUE(saved) << run.Transcript().toStdString();
  EXPECT_FALSE(run.Transcript().contains("UNEXPECTED")) << run.Transcript().toStdString();
}

TEST_F(DatabaseEndToEnd, AnUpdatedMapIsSavedAnnouncedCompiledAndSavedAgain) {
  // Block D gets lots 213 and 214.
  std::string map = FileBytes(src + "/MAP.TXT");
  const size_t at = map.find("LOT.207-212/S");
  ASSERT_NE(at, std::string::npos);
  map.replace(at, 13, "LOT.207-214/S");
  PutUpdate("map.txt", map);

  RunningProgram run(dir, FontAnswer() + "Message|Updates were made from the update file.|OK\nMessage|NOTICE|OK\n",
                     {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool compiledAndSaved =
      run.WaitUntil([&] { return SavedTable("struc.txt").find(",LOT,214,") != std::string::npos; });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();

  ASSERT_TRUE(compiledAndSaved) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
  const qsizetype updates = transcript.indexOf("Updates were made");
  const qsizetype notice = transcript.indexOf("Map file has been changed.");
  EXPECT_GE(updates, 0) << transcript.toStdString();
  EXPECT_GT(notice, updates) << transcript.toStdString();
  EXPECT_NE(SavedTable("map.txt").find("LOT.207-214/S"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DatabaseEndToEnd, AnUpdatedMapWhoseFirstSectionHoldsNoLotKeepsTheProgramRunning) {
  // Section 9 comes first in cemetery 1 and holds a text only.
  std::string map = FileBytes(src + "/MAP.TXT");
  const size_t at = map.find("/ SEC.1 /HS240 SEC.2");
  ASSERT_NE(at, std::string::npos);
  map.replace(at, 1, "/ SEC.9 /");
  map += "\r\nSEC.9,TXT.9;W=100;H=50;A=T.Nine";
  PutUpdate("map.txt", map);

  RunningProgram run(dir, FontAnswer() + "Message|Updates were made from the update file.|OK\nMessage|NOTICE|OK\n",
                     {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool compiledAndSaved =
      run.WaitUntil([&] { return SavedTable("struc.txt").find(",SEC,9,") != std::string::npos; });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();
  ASSERT_TRUE(compiledAndSaved) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("NO FIRST LOT")) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
}

// A database whose option StartingForm names the lot window opens in it: the
// lot's rows are checked (a bad date in lot 101 is reported), and the program
// keeps running with its main window hidden.
TEST_F(DatabaseEndToEnd, StartingFormLOpensTheLotWindowAndKeepsRunning) {
  std::string config = FileBytes(src + "/CONFIG.TXT");
  const size_t at = config.find("StartingForm,R");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 14, "StartingForm,L");
  PutUpdate("config.txt", config);
  std::string grv = FileBytes(src + "/GRV.TXT");
  const size_t edith = grv.find("Edith,Hartwell,101,2,B,7/30/1904");
  ASSERT_NE(edith, std::string::npos);
  grv.replace(edith, 32, "Edith,Hartwell,101,2,B,13/45/1904");
  PutUpdate("grv.txt", grv);

  RunningProgram run(dir,
                     FontAnswer() + "Message|Updates were made from the update file.|OK\n" +
                         "Message|!!! INVALID ENTRY IN ROW !!!|OK\n",
                     {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool shown = run.WaitUntil([&] { return run.Transcript().contains("INVALID ENTRY IN ROW"); });
  const bool settled = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();
  EXPECT_TRUE(shown) << transcript.toStdString();
  EXPECT_TRUE(settled) << transcript.toStdString();
  EXPECT_TRUE(transcript.contains("Bad date")) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
}

// A restore that stopped between the picture swap's two renames: the
// database file is the restored one, the old one kept beside it, the old
// picture folder kept as PICS/hill.bak and the new one staged. The next
// start finishes it before it reads the database, says so and runs on.
TEST_F(DatabaseEndToEnd, TheNextStartFinishesARestoreThatStoppedInsideThePictureSwap) {
  const std::string pics = root + "/data/PICS";
  for (const std::string& d : {pics, pics + "/hill.bak", pics + "/.hill.Ab12Cd"}) ASSERT_EQ(pf::MakeDir(d), 0);
  ASSERT_EQ(pf::AtomicReplace(pics + "/hill.bak/old.jpg", "old picture"), 0);
  ASSERT_EQ(pf::AtomicReplace(pics + "/.hill.Ab12Cd/a.jpg", "restored picture"), 0);
  // The old database is kept under the kept name; the restored one is a
  // new file under the database's name.
  ASSERT_EQ(::rename(db.c_str(), (db + ".bak").c_str()), 0);
  ASSERT_EQ(pf::CopyFile(db + ".bak", db), 0);
  // A journal as the first version wrote it, naming its paths: still
  // followed, its paths taken only where they agree with the database's own.
  ASSERT_EQ(pf::AtomicReplace(core::RestoreJournalPath(db),
                              "PLOTWARD RESTORE JOURNAL\r\ndatabase=" + db + "\r\ndatabaseId=" +
                                  core::DatabaseIdentity(db + ".bak") + "\r\nkeptDatabase=" + db +
                                  ".bak\r\npicDir=" + pics + "/hill\r\nstage=" + pics +
                                  "/.hill.Ab12Cd\r\nkeptPictures=" + pics + "/hill.bak\r\n"),
            0);

  RunningProgram run(dir, "Message|--- INTERRUPTED RESTORE FINISHED ---|OK\n" + FontAnswer(),
                     {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(run.Started());
  const bool finished = run.WaitUntil([&] {
    return FileBytes(pics + "/hill/a.jpg") == "restored picture" && !pf::IsFile(core::RestoreJournalPath(db));
  });
  const bool stillRunning = run.Running();
  run.Stop();
  const QString transcript = run.Transcript();
  EXPECT_TRUE(finished) << transcript.toStdString();
  EXPECT_TRUE(stillRunning) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
  EXPECT_EQ(FileBytes(pics + "/hill.bak/old.jpg"), "old picture");
  EXPECT_TRUE(pf::IsFile(db + ".bak"));
}

}  // namespace
