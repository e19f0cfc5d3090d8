#pragma once
// The real plotward executable, run headless for end-to-end tests: its
// prompts answered from an answer file (PLOTWARD_PROMPTS), its temporary and
// user data folders inside the test's own folder, its transcript read back.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;  // -1: did not end in time; -2: crashed
  QString transcript;
};

// Runs the program to its end (20 seconds at most).
ProgramRun RunProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args);

// A run the test watches while it goes on: the program idles in its event
// loop once a database is open, which no answer can close, so the test
// waits for what it looks for and then ends the program.
class RunningProgram {
 public:
  RunningProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args);
  ~RunningProgram();
  bool Started() const { return started_; }
  // Polls until the condition holds or the program ends; false when it
  // did not hold within the time.
  bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);
  bool Running() const;
  // Ends the program; its exit code (-2 after a crash).
  int Stop();
  QString Transcript() const;

 private:
  QString answerFile_;
  std::unique_ptr<QProcess> process_;
  bool started_ = false;
};

}  // namespace testsupport
