#pragma once
// The program's application object. An orderly end (platform::ProgramEnd)
// raised inside an event handler stops every event loop with its exit code
// instead of unwinding through the window system. Making it puts the
// window system in use (platform::UseWindowSystem) and runs on the plain
// Unix event dispatcher (platform::ChooseEventDispatcher).
#include <QApplication>

namespace platform {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  bool ended() const { return ended_; }
  int endCode() const { return endCode_; }
  // Called by main when a ProgramEnd reaches it outside the event loop.
  void markEnded(int code);

 private:
  bool ended_ = false;
  int endCode_ = 0;
};

}  // namespace platform
