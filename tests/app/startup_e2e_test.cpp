// The real executable, driven headless through an answer file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString transcript;
};

ProgramRun RunProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args) {
  const QString answerFile = dir.filePath("answers.txt");
  QFile f(answerFile);
  f.open(QIODevice::WriteOnly);
  f.write(answers.toUtf8());
  f.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PLOTWARD_PROMPTS", answerFile);
  env.insert("TMPDIR", dir.path());
  env.insert("PLOTWARD_DATA_DIR", dir.filePath("data"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(PLOTWARD_EXE, args);
  ProgramRun r;
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  QFile t(answerFile + ".transcript");
  if (t.open(QIODevice::ReadOnly)) r.transcript = QString::fromUtf8(t.readAll());
  return r;
}

TEST(StartupEndToEnd, CancelledChoiceEndsCleanlyWithItsTranscript) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "OpenFile|Select cemetery file|\\c\n", {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.transcript.contains("OpenFile|")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("Select cemetery file")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("UNEXPECTED")) << r.transcript.toStdString();
}

TEST(StartupEndToEnd, AnUnansweredPromptFailsTheRun) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "", {});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.transcript.contains("UNEXPECTED|OpenFile")) << r.transcript.toStdString();
}

TEST(StartupEndToEnd, AMissingDatabaseFileIsReportedAndEnds) {
  QTemporaryDir dir;
  const ProgramRun r = RunProgram(dir, "Message|FILE ERROR|OK\n", {"/FIL", dir.filePath("missing.cmf")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("missing.cmf")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("Program will terminate")) << r.transcript.toStdString();
}

}  // namespace
