// Where the keys cannot be caught at Qt's window-system seam (another
// handler holds Qt's one slot for it, or the Qt is not the one the seam was
// written for), the program says so in its log and the keys go where Qt
// sends them. The slot is Qt's for the whole program, so the test runs in a
// program of its own: this test program again, running this test alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "windowkit/keyseam.h"
#include "windowkit/typeahead.h"
#include "windows/keyboard_fixture.h"

namespace keyseam_test {
namespace {

constexpr char kAlone[] = "PLOTWARD_KEYSEAM_TEST_ALONE";

QWindow* LeaveEveryKey(QWindow*) { return nullptr; }

// Another handler in the slot first: the key watch says why, and F9's modal window with a name typed at once toward the
// window under it (the window manager slow to give the new window the
// keyboard) is Qt's own case: the name goes nowhere, as Qt drops keys for
// a window a modal one blocks, where the seam would put it into the modal
// window's box.
TEST(KeySeam, ATakenSlotIsLoggedAndLeavesTheKeysToQt) {
  if (!qEnvironmentVariableIsSet(kAlone)) {
    QProcess alone;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kAlone, "1");
    alone.setProcessEnvironment(env);
    alone.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KeySeam.ATakenSlotIsLoggedAndLeavesTheKeysToQt"});
    ASSERT_TRUE(alone.waitForFinished(60000));
    const QByteArray out = alone.readAllStandardOutput();
    const QByteArray log = alone.readAllStandardError();
    EXPECT_EQ(alone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alone.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(log.contains("plotward: keys typed before a window has the keyboard go where Qt sends them: "
                             "another handler holds Qt's window-system event slot"))
        << log.toStdString();
    return;
  }

  ASSERT_TRUE(windowkit::RouteWindowSystemKeys(LeaveEveryKey));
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &under; }));
  underBox->setFocus();

  window_test::TypeAheadKeyboard keys;
  keys.SlowWindowManager().Press(Qt::Key_F9).Type("Hartwell").Send(&under, 0);
  EXPECT_TRUE(modal->isVisible());
  EXPECT_EQ(box->text().toStdString(), "");
  EXPECT_EQ(underBox->text().toStdString(), "");
  // No window a key opened takes the keys typed toward another.
  EXPECT_EQ(windowkit::WindowOpenedByKey(), nullptr);
  modal->hide();
}

}  // namespace
}  // namespace keyseam_test
