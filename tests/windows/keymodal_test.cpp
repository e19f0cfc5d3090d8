// A modal window opened by a key is modal as Qt makes it: the window under
// it, and a window shown after it, take no mouse moves or hover, clicks,
// wheels, drops, closes or shortcuts, while QApplication names it as the
// active modal window; and it is so again when shown later by a call. Each
// kind is first seen to reach the window when no modal window is up, so
// that a row never passes on an event the test failed to send.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPoint>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>
#include <string>

#include "windowkit/typeahead.h"
#include "windows/keyboard_fixture.h"

namespace keymodal_test {
namespace {

using window_test::TypeAheadKeyboard;

// A window that counts what reaches it, and keeps itself open.
class Counting : public QWidget {
 public:
  Counting() {
    setMouseTracking(true);
    setAcceptDrops(true);
    resize(300, 200);
  }
  std::map<QEvent::Type, int> seen;
  int closes = 0;

 protected:
  bool event(QEvent* e) override {
    ++seen[e->type()];
    return QWidget::event(e);
  }
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    e->ignore();
  }
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override { e->acceptProposedAction(); }
};

class KeyModal : public ::testing::Test {
 protected:
  void SetUp() override {
    windowkit::WatchCommandKeys();
    under.setWindowTitle("under");
    // F9 opens the modal window; F11 (the window's) and Ctrl+J (the whole
    // program's) are shortcuts of the window under.
    auto* open = new QAction(&under);
    open->setShortcut(QKeySequence(Qt::Key_F9));
    QObject::connect(open, &QAction::triggered, [this] { modal->show(); });
    auto* windowKey = new QAction(&under);
    windowKey->setShortcut(QKeySequence(Qt::Key_F11));
    QObject::connect(windowKey, &QAction::triggered, [this] { ++windowShortcuts; });
    auto* programKey = new QAction(&under);
    programKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    programKey->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(programKey, &QAction::triggered, [this] { ++programShortcuts; });
    under.addActions({open, windowKey, programKey});
    underBox = new QLineEdit(&under);
    underBox->setGeometry(150, 150, 120, 25);  // clear of where the events go
    modal = new QDialog(&under);
    modal->setModal(true);
    box = new QLineEdit(modal);
    auto* ok = new QPushButton("OK", modal);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, modal, &QDialog::accept);
    auto* layout = new QVBoxLayout(modal);
    layout->addWidget(box);
    layout->addWidget(ok);
    under.show();
    later.move(400, 0);
  }
  void TearDown() override {
    if (modal) modal->hide();
    later.hide();
    under.hide();
  }
  static void Activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
  }

  // Each kind of event the window system hands over, aimed at `w`; how
  // many of it reached `w`.
  struct Kind {
    const char* name;
    std::function<int(Counting&)> send;
  };
  static int Count(Counting& w, QEvent::Type type, const std::function<void(QWindow*)>& send) {
    const int before = w.seen[type];
    send(w.windowHandle());
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    return w.seen[type] - before;
  }
  static std::vector<Kind> Kinds() {
    const QPoint at(50, 50);
    return {
        {"mouse move",
         [at](Counting& w) {
           // (A move to where the pointer already is moves nothing.)
           static int step = 0;
           const QPoint to = at + QPoint(++step % 20, 0);
           return Count(w, QEvent::MouseMove, [to](QWindow* h) { QTest::mouseMove(h, to); });
         }},
        {"hover (enter)",
         [at](Counting& w) {
           return Count(w, QEvent::Enter, [at](QWindow* h) {
             QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(h);
             QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(h, at,
                                                                                                  h->mapToGlobal(at));
           });
         }},
        {"click",
         [at](Counting& w) {
           return Count(w, QEvent::MouseButtonPress,
                        [at](QWindow* h) { QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, at); });
         }},
        {"wheel",
         [at](Counting& w) {
           return Count(w, QEvent::Wheel, [at](QWindow* h) {
             QWindowSystemInterface::handleWheelEvent(h, at, h->mapToGlobal(at), QPoint(), QPoint(0, 120));
           });
         }},
        {"drag and drop",
         [at](Counting& w) {
           return Count(w, QEvent::Drop, [at](QWindow* h) {
             QMimeData data;
             data.setText("Hartwell");
             QWindowSystemInterface::handleDrag(h, &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
             QWindowSystemInterface::handleDrop(h, &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
           });
         }},
        {"close",
         [](Counting& w) {
           const int before = w.closes;
           QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w.windowHandle());
           return w.closes - before;
         }},
    };
  }

  Counting under, later;
  QPointer<QDialog> modal;
  QLineEdit* box = nullptr;
  QLineEdit* underBox = nullptr;
  int windowShortcuts = 0, programShortcuts = 0;
};

// F9 and keys typed at once while the window manager is slow: the keys go
// into the modal window's box, the shortcuts of the window under do not
// fire, and the window is Qt's active modal window; from then on, neither
// the window under nor one shown after it takes any event Qt's modality
// stops. Each kind reaches both windows before F9.
TEST_F(KeyModal, AWindowOpenedByAKeyBlocksWhatQtsModalityBlocks) {
  later.show();
  Activate(under);
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(std::string(k.name) + ", no modal window up");
    EXPECT_GT(k.send(under), 0);
    EXPECT_GT(k.send(later), 0);
  }
  TypeAheadKeyboard controls;
  controls.Press(Qt::Key_F11).Press(Qt::Key_J, Qt::ControlModifier).Send(&under, 0);
  ASSERT_EQ(windowShortcuts, 1);
  ASSERT_EQ(programShortcuts, 1);
  windowShortcuts = programShortcuts = 0;

  Activate(under);
  TypeAheadKeyboard keys;
  keys.SlowWindowManager()
      .Press(Qt::Key_F9)
      .Type("Hart")
      .Press(Qt::Key_F11)
      .Press(Qt::Key_J, Qt::ControlModifier)
      .Type("well")
      .Send(&under, 0);
  ASSERT_TRUE(modal->isVisible());
  EXPECT_EQ(box->text().toStdString(), "Hartwell");
  EXPECT_EQ(QApplication::activeModalWidget(), modal.data());
  EXPECT_EQ(windowkit::ActiveModalWindow(), modal.data());
  EXPECT_EQ(windowShortcuts, 0);
  EXPECT_EQ(programShortcuts, 0);
  // The program's shortcut typed in the modal window itself.
  TypeAheadKeyboard inModal;
  inModal.Press(Qt::Key_J, Qt::ControlModifier).Send(modal, 0);
  EXPECT_EQ(programShortcuts, 0);

  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(std::string(k.name) + " under the modal window");
    EXPECT_EQ(k.send(under), 0);
    EXPECT_EQ(k.send(later), 0);
  }
  EXPECT_TRUE(under.isVisible());
  // A window shown after the modal one is blocked as well.
  Counting shownAfter;
  shownAfter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shownAfter));
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(std::string(k.name) + " on a window shown after the modal one");
    EXPECT_EQ(k.send(shownAfter), 0);
  }
  modal->hide();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // And all of it reaches the windows again once it is gone.
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(std::string(k.name) + " after the modal window");
    EXPECT_GT(k.send(under), 0);
  }
}

// Shown once by its key and later by a call, the window is modal both
// times.
TEST_F(KeyModal, AWindowShownByItsKeyAndThenByACallIsModalBothTimes) {
  Activate(under);
  TypeAheadKeyboard keys;
  keys.Press(Qt::Key_F9).Send(&under, 0);
  ASSERT_TRUE(modal->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), modal.data());
  EXPECT_EQ(Kinds()[2].send(under), 0);
  modal->hide();
  EXPECT_GT(Kinds()[2].send(under), 0);
  modal->show();
  EXPECT_EQ(QApplication::activeModalWidget(), modal.data());
  EXPECT_TRUE(modal->windowHandle()->modality() != Qt::NonModal);
  EXPECT_EQ(Kinds()[2].send(under), 0);
  modal->hide();
}

// Space on a button clicks as the key comes up: the window the click opens
// takes the keys typed behind it, though the key's press came alone and
// the program was idle before its release came, with the keys behind it.
TEST_F(KeyModal, SpaceOnAButtonOpensAWindowThatTakesTheKeysBehindIt) {
  auto* button = new QPushButton("Open", &under);
  QObject::connect(button, &QPushButton::clicked, [this] { modal->show(); });
  button->show();
  Activate(under);
  button->setFocus();
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
      under.windowHandle(), QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
  ASSERT_FALSE(modal->isVisible());
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
      under.windowHandle(), QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  for (QChar c : QString("Hartwell"))
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          under.windowHandle(), type, Qt::Key_unknown, Qt::NoModifier, QString(c));
  QWindowSystemInterface::flushWindowSystemEvents();
  ASSERT_TRUE(modal->isVisible());
  EXPECT_EQ(box->text().toStdString(), "Hartwell");
  EXPECT_EQ(QApplication::activeModalWidget(), modal.data());
}

// Enter closes the window, and the keys typed behind it, which the window
// system still gives to the window that has gone (the window manager slow
// to give the keyboard back), go on into the box of the window under it.
TEST_F(KeyModal, KeysTypedBehindTheKeyThatClosesAWindowGoToTheWindowUnderIt) {
  Activate(under);
  underBox->setFocus();
  modal->show();
  Activate(*modal);
  box->setFocus();
  TypeAheadKeyboard keys;
  keys.SlowWindowManager().Type("Hart\rwell").Send(modal, 0);
  EXPECT_FALSE(modal->isVisible());
  EXPECT_EQ(box->text().toStdString(), "Hart");
  EXPECT_EQ(underBox->text().toStdString(), "well");
}

}  // namespace
}  // namespace keymodal_test
