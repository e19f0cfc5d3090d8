/*
 * Builds the QApplication with the event dispatcher chosen first, then catches a ProgramEnd or
 * UnexpectedPrompt thrown by an event handler, records its exit code and asks the event loop to
 * exit.
 */
#include "application.h"

#include "program.h"
#include "scripted_prompts.h"
#include "system.h"
#include "window_system.h"

namespace platform {

namespace {
// Runs inside the base-class initializer, so the dispatcher is chosen before QApplication is
// constructed.
int& ChosenBefore(int& argc) {
  ChooseEventDispatcher();
  return argc;
}
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(ChosenBefore(argc), argv) { UseWindowSystem(); }

bool Application::notify(QObject* receiver, QEvent* event) {
  if (ended_) return false;
  try {
    return QApplication::notify(receiver, event);
  } catch (const ProgramEnd& end) {
    markEnded(end.exitCode);
    QCoreApplication::exit(end.exitCode);
    return true;
  } catch (const UnexpectedPrompt&) {
    // a scripted run met a prompt its answer file does not answer
    markEnded(UnexpectedPrompt::kExitCode);
    QCoreApplication::exit(UnexpectedPrompt::kExitCode);
    return true;
  }
}

void Application::markEnded(int code) {
  ended_ = true;
  endCode_ = code;
}

}  // namespace platform
