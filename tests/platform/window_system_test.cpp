// The window system in use: the widget style's scroll bars and the Qt
// dialogs behind the prompts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/prompts.h"
#include "platform/system.h"

namespace {

using namespace platform;

TEST(WindowSystem, ScrollBarsAreTheStyles) {
  const int px = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  ASSERT_GT(px, 0);
  EXPECT_EQ(ScrollBarSizeTwips(), int(px * TwipsPerPixelY() + 0.5));
}

TEST(WindowSystem, TheDefaultPromptIsAMessageBox) {
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);
  QString shown;
  int waits = 0;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (++waits < 200) QTimer::singleShot(0, answer);
      return;
    }
    shown = box->text();
    box->button(QMessageBox::No)->click();
  };
  QTimer::singleShot(0, answer);
  EXPECT_EQ(MsgBox("Save changes?", MsgButtons::YesNo), MsgResult::No);
  EXPECT_EQ(shown, "Save changes?");
  SetPromptHandler(std::move(previous));
}

}  // namespace
