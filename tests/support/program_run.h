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
#include <string>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;  // -1: did not end in time; -2: crashed
  QString transcript;
};

// The answer to the map font check where this machine has no "Arial" (nor a
// face standing in for it): the program says so at every open. Empty where
// it has one.
QString FontAnswer();

// What a run left in a file: its whole content, empty when it cannot be read.
std::string FileBytes(const std::string& path);

// Runs the program to its end (20 seconds at most). A workingDir given is
// the folder the program starts in (its own working folder; the test's
// stays where it is); by default it starts in the test's.
ProgramRun RunProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args,
                      const QString& workingDir = QString());

// A run the test watches while it goes on: the program idles in its event
// loop once a database is open, which no answer can close, so the test
// waits for what it looks for and then ends the program.
class RunningProgram {
 public:
  RunningProgram(const QTemporaryDir& dir, const QString& answers, const QStringList& args,
                 const QString& workingDir = QString());
  ~RunningProgram();
  bool Started() const { return started_; }
  // Polls until the condition holds or the program ends; false when it
  // did not hold within the time.
  bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);
  bool Running() const;
  // Ends the program; its exit code (-2 after a crash).
  int Stop();
  // The program's process id (0 when it is not running): a test that
  // kills it as a crash would.
  qint64 ProcessId() const;
  QString Transcript() const;

 private:
  QString answerFile_;
  std::unique_ptr<QProcess> process_;
  bool started_ = false;
};

}  // namespace testsupport
