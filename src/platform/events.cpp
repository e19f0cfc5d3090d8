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
  // Nothing runs in the middle of a drawing: a click, a timer or a posted
  // event could run a hit test on the half-drawn map, start a second drawing
  // on the same picture box or change what is being drawn. Everything waits
  // in the queue until the drawing has ended; long drawings show their box
  // before they start.
  if (DrawingInProgress()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
