#include "platform/events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace {

// Counts the posted events it is given.
class Receiver : public QObject {
 public:
  int events = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++events;
    return true;
  }
};

// A yield inside a drawing (however deep the code that asks for it) runs
// no timer and no posted event: they run at the first yield after it.
TEST(DoEvents, RunsNothingInsideADrawing) {
  Receiver receiver;
  bool timer = false;
  QTimer::singleShot(0, [&] { timer = true; });
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  {
    platform::DrawingScope outer;
    {
      platform::DrawingScope inner;
      platform::DoEvents();
    }
    EXPECT_TRUE(platform::DrawingInProgress());
    platform::DoEvents();
    EXPECT_FALSE(timer);
    EXPECT_EQ(receiver.events, 0);
  }
  EXPECT_FALSE(platform::DrawingInProgress());
  platform::DoEvents();
  EXPECT_TRUE(timer);
  EXPECT_EQ(receiver.events, 1);
}

}  // namespace
