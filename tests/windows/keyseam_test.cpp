// Where the keys cannot be caught at Qt's window-system seam (another
// handler holds Qt's one slot for it, or the Qt is not the one the seam was
// written for), the program says so in its log and the keys go where Qt
// sends them. The slot is Qt's for the whole program, so the test runs in a
// program of its own (a death test's child, which runs this test alone).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "windowkit/keyseam.h"
#include "windowkit/typeahead.h"
#include "windows/keyboard_fixture.h"

namespace keyseam_test {
namespace {

QWindow* LeaveEveryKey(QWindow*) { return nullptr; }

// Another handler in the slot first: the key watch installs nothing and
// says why, and F9's modal window with a name typed at once toward the
// window under it (the window manager slow to give the new window the
// keyboard) is Qt's own case: the name goes nowhere, as Qt drops keys for
// a window a modal one blocks, where the seam would put it into the modal
// window's box.
TEST(KeySeam, ATakenSlotIsLoggedAndLeavesTheKeysToQt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int misses = 0;
        auto check = [&misses](bool ok, const char* what) {
          if (!ok) {
            std::fprintf(stderr, "miss: %s\n", what);
            ++misses;
          }
        };
        check(windowkit::RouteWindowSystemKeys(LeaveEveryKey), "the first handler takes the slot");
        windowkit::WatchCommandKeys();

        QWidget under;
        auto* underBox = new QLineEdit(&under);
        auto* open = new QAction(&under);
        open->setShortcut(QKeySequence(Qt::Key_F9));
        under.addAction(open);
        auto* modal = new QDialog(&under);
        modal->setModal(true);
        auto* box = new QLineEdit(modal);
        (new QVBoxLayout(modal))->addWidget(box);
        QObject::connect(open, &QAction::triggered, modal, &QDialog::show);
        under.show();
        under.activateWindow();
        check(QTest::qWaitFor([&] { return QApplication::activeWindow() == &under; }), "the window has the keyboard");
        underBox->setFocus();

        window_test::TypeAheadKeyboard keys;
        keys.SlowWindowManager().Press(Qt::Key_F9).Type("Hartwell").Send(&under, 0);
        check(modal->isVisible(), "F9 opens the modal window");
        check(box->text().isEmpty(), "the modal window's box stays empty");
        check(underBox->text().isEmpty(), "the box under it stays empty");
        check(windowkit::WindowOpenedByKey() == nullptr, "nothing looks on");
        std::fflush(stderr);
        std::_Exit(misses == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "plotward: keys typed before a window has the keyboard go where Qt sends them: "
      "another handler holds Qt's window-system event slot");
}

}  // namespace
}  // namespace keyseam_test
