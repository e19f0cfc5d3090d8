// The real executable opens a copy of the sample cemetery given with /FIL.
// An update file waits for it, so the open ends in a question and a save
// that the test can see; the program then idles in its event loop, which
// no answer can close, so the test ends it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "core/packfile.h"
#include "platform/files.h"

namespace {
namespace pf = platform::files;

std::string Bytes(const std::string& path) {
  std::string s;
  pf::ReadAll(path, s);
  return s;
}

TEST(DatabaseEndToEnd, TheSampleOpensAppliesItsUpdateAndSaves) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const std::string db = root + "/hill.cmf";
  ASSERT_EQ(pf::CopyFile(PLOTWARD_SHARE_DIR "/sample.cmf", db), 0);
  // The update: the sample's grave table without its first row.
  const std::string src = root + "/src";
  ASSERT_EQ(pf::MakeDir(src), 0);
  ASSERT_TRUE(core::UnpackFile(db, src, "hill").ok());
  std::string grv = Bytes(src + "/GRV.TXT");
  grv.erase(0, grv.find("\r\n") + 2);
  for (const char* d : {"/data", "/data/UPDATE", "/data/UPDATE/hill"}) ASSERT_EQ(pf::MakeDir(root + d), 0);
  ASSERT_EQ(pf::AtomicReplace(root + "/data/UPDATE/hill/grv.txt", grv), 0);
  const std::string before = Bytes(db);

  const QString answerFile = dir.filePath("answers.txt");
  QFile f(answerFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Message|Updates were made from the update file.|OK\n");
  f.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PLOTWARD_PROMPTS", answerFile);
  env.insert("TMPDIR", dir.path());
  env.insert("PLOTWARD_DATA_DIR", dir.filePath("data"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(PLOTWARD_EXE, {"/FIL", QString::fromStdString(db)});
  ASSERT_TRUE(p.waitForStarted(10000));

  // The save replaces the database file once the question is answered.
  QDeadlineTimer deadline(20000);
  bool saved = false;
  while (!deadline.hasExpired() && p.state() == QProcess::Running) {
    if (Bytes(db) != before) {
      saved = true;
      break;
    }
    p.waitForFinished(50);  // returns at once if the program ends
  }
  const bool stillRunning = p.state() == QProcess::Running;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished();
  }
  QFile t(answerFile + ".transcript");
  const QString transcript = t.open(QIODevice::ReadOnly) ? QString::fromUtf8(t.readAll()) : QString();

  EXPECT_TRUE(stillRunning) << "the program ended: " << p.exitCode() << "\n" << transcript.toStdString();
  ASSERT_TRUE(saved) << transcript.toStdString();
  EXPECT_TRUE(transcript.contains("Updates were made")) << transcript.toStdString();
  EXPECT_FALSE(transcript.contains("UNEXPECTED")) << transcript.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("data/UPDATE/hill/grv.txt")));
  const std::string again = root + "/again";
  ASSERT_EQ(pf::MakeDir(again), 0);
  ASSERT_TRUE(core::UnpackFile(db, again, "hill").ok());
  EXPECT_EQ(Bytes(again + "/GRV.TXT"), grv);
}

}  // namespace
