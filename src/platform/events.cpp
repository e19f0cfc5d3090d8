#include "events.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace platform {
namespace {
int g_drawingDepth = 0;
}  // namespace

DrawingScope::DrawingScope() { ++g_drawingDepth; }
DrawingScope::~DrawingScope() { --g_drawingDepth; }
bool DrawingInProgress() { return g_drawingDepth > 0; }

void DoEvents() {
  if (!QCoreApplication::instance()) return;
  // A click or key press handled in the middle of a drawing could start a
  // second drawing on the same picture box or a command that changes what is
  // being drawn; such input waits in the queue until the drawing has ended.
  // Paint, timer and posted events still run, so the window keeps painting.
  QCoreApplication::processEvents(DrawingInProgress() ? QEventLoop::ExcludeUserInputEvents
                                                      : QEventLoop::AllEvents);
}

}  // namespace platform
