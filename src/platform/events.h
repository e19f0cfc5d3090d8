#pragma once
// Yielding to the window system from long work.

namespace platform {

// Runs pending window events once. Inside a drawing, events that would
// start another drawing or a command are held back until it ends.
void DoEvents();

// Marks a drawing in progress for as long as it lives.
class DrawingScope {
 public:
  DrawingScope();
  ~DrawingScope();
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;
};
bool DrawingInProgress();

}  // namespace platform
