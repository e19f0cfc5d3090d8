/*
 * Starts the plotward executable as a child process whose environment points its prompts at an
 * answer file written into the test's temporary folder, puts its temporary and data folders inside
 * that folder, and selects Qt's offscreen platform. RunProgram waits for the run to end and reads
 * back the transcript file kept beside the answer file (answers.txt.transcript). RunningProgram
 * keeps the process alive so a test can poll it with WaitUntil and end it with Stop; the
 * destructor also calls Stop. Both share the helpers in the unnamed namespace, so the two kinds of
 * run get the same environment.
 */
#include "program_run.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>

#include "platform/files.h"
#include "platform/fonts.h"
#include "support/test_paths.h"

namespace testsupport {
namespace {

QString WriteAnswers(const QTemporaryDir& dir, const QString& answers) {
  const QString answerFile = dir.filePath("answers.txt");
  QFile f(answerFile);
  // A failed open writes nothing, but the path is still returned and passed to the program.
  if (f.open(QIODevice::WriteOnly)) f.write(answers.toUtf8());
  return answerFile;
}

std::unique_ptr<QProcess> Start(const QTemporaryDir& dir, const QString& answerFile, const QStringList& args,
                                const QString& workingDir) {
  auto p = std::make_unique<QProcess>();
  if (!workingDir.isEmpty()) p->setWorkingDirectory(workingDir);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PLOTWARD_PROMPTS", answerFile);
  env.insert("TMPDIR", dir.path());
  env.insert("PLOTWARD_DATA_DIR", dir.filePath("data"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p->setProcessEnvironment(env);
  p->start(QString::fromStdString(PLOTWARD_EXE), args);
  return p;
}

QString ReadTranscript(const QString& answerFile) {
  QFile t(answerFile + ".transcript");
  return t.open(QIODevice::ReadOnly) ? QString::fromUtf8(t.readAll()) : QString();
}

// A run that ended by a crash or a kill (not NormalExit) gives -2 instead of an exitCode that
// means nothing.
int ExitCodeOf(const QProcess& p) { return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2; }

}  // namespace

std::string FileBytes(const std::string& path) {
  std::string s;
  (void)platform::files::ReadAll(path, s);
  return s;
}

QString FontAnswer() {
  return platform::GivenFontName("Arial") == "Arial" ? QString() : QString("Message|MAP FONT INVALID|OK\n");
}

ProgramRun RunProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args,
                      const QString& workingDir) {
  const QString answerFile = WriteAnswers(dir, answers);
  std::unique_ptr<QProcess> p = Start(dir, answerFile, args, workingDir);
  ProgramRun r;
  // On timeout the process is killed and waited for before returning, so the QProcess is not
  // destroyed while its child runs; r keeps exitCode -1 and an empty transcript.
  if (!p->waitForFinished(20000)) {
    p->kill();
    p->waitForFinished();
    return r;
  }
  r.exitCode = ExitCodeOf(*p);
  r.transcript = ReadTranscript(answerFile);
  return r;
}

RunningProgram::RunningProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args,
                               const QString& workingDir)
    : answerFile_(WriteAnswers(dir, answers)), process_(Start(dir, answerFile_, args, workingDir)) {
  started_ = process_->waitForStarted(10000);
}

RunningProgram::~RunningProgram() {
  if (Running()) Stop();
}

bool RunningProgram::WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    if (condition()) return true;
    // Once the program has ended, the condition is checked one last time, since its final output
    // may have come after the previous check.
    if (!Running()) return condition();
    process_->waitForFinished(50);  // returns at once if the program ends
  }
  return condition();
}

bool RunningProgram::Running() const { return process_->state() == QProcess::Running; }

qint64 RunningProgram::ProcessId() const { return process_->processId(); }

int RunningProgram::Stop() {
  if (Running()) {
    process_->terminate();
    // terminate asks the program to end; if it has not ended within 5 seconds it is killed and
    // waited for again.
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished();
    }
  }
  // Called when the program is no longer running, this reports how the earlier run ended.
  return ExitCodeOf(*process_);
}

QString RunningProgram::Transcript() const { return ReadTranscript(answerFile_); }

}  // namespace testsupport
