// Keys a fast typist sends together land where they were typed: in the box
// a Tab moved to (the record form, the cemetery information, the lot type
// dialog's grave ids in their Tab order), in the lot comments after Ctrl+S
// (the saved notice takes none), and in the find box after Ctrl+F. The keys
// come as the window system hands them over (windows/keyboard_fixture.h),
// in bursts of several keys queued before the event loop runs again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "core/find_state.h"
#include "core/selecttable_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "finddialogs/frmfinder.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "lots/logic/lot_rows.h"
#include "platform/text.h"
#include "platform/text_guard.h"
#include "settings/frmcemconfig.h"
#include "settings/frmltypechg.h"
#include "settings/logic/lot_types_state.h"
#include "windowkit/notices.h"
#include "windowkit/typeahead.h"
#include "windows/keyboard_fixture.h"
#include "windows/sample_window_fixture.h"

namespace {

using window_test::TypeAheadKeyboard;

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Bursts of two and of three keys put a Tab early and late in a burst; 0
// sends everything in one burst.
constexpr int kBursts[] = {2, 3, 0};

class TypeAhead : public window_test::OpenedSampleTest {
 protected:
  // The window takes the keyboard, as the user's click on it gives it.
  static void Activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
  }
  // The modal window left open when the keys were all typed, closed.
  static std::function<void()> CloseWhatIsLeft(QString* left) {
    return [left] {
      if (QWidget* m = windowkit::ActiveModalWindow()) {
        *left = m->objectName();
        m->close();
      }
    };
  }
};

// The record form on Edith Hartwell's row of lot 101: her first name typed
// over, Tab, her last name typed over; the letters code page 1252 lacks are
// stored as their nearest. Tab from the last field goes to Update.
TEST_F(TypeAhead, KeysBehindATabInTheRecordFormLandInTheNextBox) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  int32_t edith = 0;
  for (int32_t r = core::kFirstRecordRow; r < graves.Rows(); ++r)
    if (graves.Text(r, c.First) == "Edith") edith = r;
  ASSERT_GT(edith, 0);
  struct Case {
    QString typed;
    std::string first, last;
  } cases[] = {
      {Utf8("\xC5\x81ucja\tWi\xC5\x9Bniewska"), "Lucja", "Wisniewska"},
      {"Abcdef\tGhijkl", "Abcdef", "Ghijkl"},
  };
  Activate(*w);
  for (const Case& k : cases) {
    for (int burst : kBursts) {
      SCOPED_TRACE(k.typed.toStdString() + " in bursts of " + std::to_string(burst));
      graves.Row = edith;
      graves.Col = c.First;
      bool ran = false;
      QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<frmUpdate*>(windowkit::ActiveModalWindow());
        ASSERT_NE(f, nullptr);
        ran = true;
        QLineEdit *first = nullptr, *last = nullptr;
        for (size_t j = 1; j < f->txtItem.size(); ++j) {
          if (f->BoxColumns[j] == c.First) first = f->txtItem[j];
          if (f->BoxColumns[j] == c.Last) last = f->txtItem[j];
        }
        ASSERT_TRUE(first && last);
        EXPECT_EQ(last->text().toStdString(), "Hartwell");
        first->setFocus(Qt::TabFocusReason);
        TypeAheadKeyboard keys;
        keys.Type(k.typed).Send(f, burst);
        EXPECT_EQ(first->text().toStdString(), k.first);
        EXPECT_EQ(last->text().toStdString(), k.last);
        EXPECT_TRUE(last->hasFocus());
        // Past the last field, Tab goes to the commands (not to the lot
        // box's switch, which a space would toggle).
        f->txtItem.back()->setFocus(Qt::TabFocusReason);
        TypeAheadKeyboard tab;
        tab.Type("\t").Send(f, 0);
        EXPECT_TRUE(f->cmdOK->hasFocus());
        f->cmdCancel_Click();
      });
      w->EditLotRow(lots::LotGrid::Burial, "");
      EXPECT_TRUE(ran);
      // The lot window has the keyboard again, as when the form closes
      // before the user's eyes.
      Activate(*w);
    }
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// The cemetery information: GraveDiggerName, Tab, GraveDiggerPhone.
TEST_F(TypeAhead, KeysBehindATabInTheCemeteryInformationLandInTheNextBox) {
  for (int burst : kBursts) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    frmCemConfig f(window.get());
    f.show();
    Activate(f);
    QLineEdit* name = f.txtConfig[8];
    QLineEdit* phone = f.txtConfig[9];
    phone->setText("555-0100");
    name->setFocus(Qt::MouseFocusReason);
    TypeAheadKeyboard keys;
    keys.Type("Walt Oakes\t773-0199").Send(&f, burst);
    EXPECT_EQ(name->text().toStdString(), "Walt Oakes");
    EXPECT_EQ(phone->text().toStdString(), "773-0199");
    prompts->ExpectMessage(settings::kSaveChangesQuestion, platform::MsgResult::No);
    f.close();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// The lot type dialog on type F: from "Grave colums in lot", Tab goes to the
// grave id boxes in their order, then to the buttons.
TEST_F(TypeAhead, LotTypeIdsTypedWithTabsFillTheGraveIdBoxesInOrder) {
  for (int burst : kBursts) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    settings::LotTypeHandOver().LtypeMode = "Modify";
    settings::LotTypeHandOver().LtypeSelName = "F";
    frmLtypeChg d(window.get());
    d.show();
    Activate(d);
    ASSERT_GE(d.txtIDs.size(), 4u);
    d.txtCols->setFocus(Qt::TabFocusReason);
    TypeAheadKeyboard keys;
    QString typed;
    for (size_t k = 0; k < d.txtIDs.size(); ++k) typed += "\t" + QString::number(21 + k);
    keys.Type(typed + "\t").Send(&d, burst);
    for (size_t k = 0; k < d.txtIDs.size(); ++k) EXPECT_EQ(d.txtIDs[k]->text().toStdString(), std::to_string(21 + k));
    // After the last id, the first button; nothing was pressed.
    EXPECT_TRUE(d.cmdOK->hasFocus());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
    d.cmdCancel_Click();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// Ctrl+S in the lot comments, and typing on: the saved notice says so
// without taking a key, and goes at the
// first key (or a click elsewhere, or by itself a few seconds on), the key
// going on into the comments.
TEST_F(TypeAhead, KeysTypedAfterCtrlSGoOnIntoTheLotCommentsAndTakeTheNoticeAway) {
  frmOwner* w = lots::OpenLotWindow(Lot("103"));
  ASSERT_NE(w, nullptr);
  Activate(*w);
  w->txtComments->setFocus();
  w->txtComments->moveCursor(QTextCursor::End);
  const QString before = w->txtComments->toPlainText();
  QString left;
  QPointer<frmSavewarn> notice;
  bool shown = false, timed = false;
  std::string said;
  auto look = [&] {
    notice = w->findChild<frmSavewarn*>();
    if (!notice) return;
    shown = notice->isVisible();
    said = notice->lblSave->text().toStdString();
    const QTimer* t = notice->findChild<QTimer*>();
    timed = t && t->isActive() && t->interval() <= 5000;
  };
  TypeAheadKeyboard save;
  save.Press(Qt::Key_S, Qt::ControlModifier).Send(w, 0, look);
  EXPECT_TRUE(shown);
  EXPECT_EQ(said, "     ---DATABASE HILL HAS BEEN SAVED---");
  EXPECT_TRUE(timed);
  TypeAheadKeyboard keys;
  keys.Type("xyz abc").Send(w, 0, CloseWhatIsLeft(&left));
  EXPECT_EQ(left.toStdString(), "");
  QCoreApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  // (The comments' placeholder gives way to the first key.)
  const std::string typed = w->txtComments->toPlainText().toStdString();
  EXPECT_TRUE(typed == "xyz abc" || typed == (before + "xyz abc").toStdString()) << typed;
  // A click elsewhere takes the next one away; the click goes on.
  save.Press(Qt::Key_S, Qt::ControlModifier).Send(w, 0, look);
  ASSERT_FALSE(notice.isNull());
  QTest::mouseClick(w->txtComments->viewport(), Qt::LeftButton);
  QCoreApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  EXPECT_TRUE(w->txtComments->hasFocus());
  // OK closes one, and a second save shows one notice again.
  save.Press(Qt::Key_S, Qt::ControlModifier).Send(w, 0, look);
  ASSERT_FALSE(notice.isNull());
  notice->cmdOK->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  keys.Press(Qt::Key_S, Qt::ControlModifier).Type("!").Send(w, 0, CloseWhatIsLeft(&left));
  EXPECT_EQ(w->txtComments->toPlainText().toStdString(), typed + "!");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LE(w->findChildren<frmSavewarn*>().size(), 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The saved notice never stands over the find window: Ctrl+F after Ctrl+S
// takes it away.
TEST_F(TypeAhead, TheSavedNoticeGoesWhenCtrlFOpensTheFindWindow) {
  window->RefreshMainWindow();
  Activate(*window);
  QPointer<frmSavewarn> notice;
  TypeAheadKeyboard save;
  save.Press(Qt::Key_S, Qt::ControlModifier).Send(window.get(), 0, [&] {
    notice = window->findChild<frmSavewarn*>();
  });
  ASSERT_FALSE(notice.isNull());
  bool covered = true;
  QString left;
  TypeAheadKeyboard keys;
  keys.Press(Qt::Key_F, Qt::ControlModifier).Type("Hartwell").Send(window.get(), 0, [&] {
    QCoreApplication::processEvents();
    covered = notice && notice->isVisible();
    CloseWhatIsLeft(&left)();
  });
  EXPECT_FALSE(covered);
  EXPECT_EQ(left.toStdString(), "frmFinder");
  EXPECT_EQ(core::Finds().LastFindText, "Hartwell");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Ctrl+F in the main window, and typing on: the find window takes the
// name and Enter finds it.
TEST_F(TypeAhead, KeysTypedAfterCtrlFGoIntoTheFindBox) {
  window->RefreshMainWindow();
  Activate(*window);
  QString left;
  TypeAheadKeyboard keys;
  keys.Press(Qt::Key_F, Qt::ControlModifier).Type("Hartwell\r").Send(window.get(), 0, CloseWhatIsLeft(&left));
  EXPECT_EQ(left.toStdString(), "");
  EXPECT_EQ(core::Finds().LastFindText, "Hartwell");
  const core::HiliteInfo hl = core::SelectTable().HiliteState;
  EXPECT_EQ(core::SelectTable().ReportGrid.Text(hl.row, core::Tables().GrvCols.Last), "Hartwell");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Ctrl+F and a name typed at once, over a name found before, while the
// window manager is slow to give the find window the keyboard: every key
// after Ctrl+F is typed toward the main window after the find window is
// shown, and goes into the find box, in order, over the old name; the main
// window, blocked by it, gets none. In bursts of two or three, the later
// bursts are typed after the find window is shown.
TEST_F(TypeAhead, KeysTypedBeforeTheFindWindowHasTheKeyboardGoIntoItsBox) {
  window->RefreshMainWindow();
  // Counts the keys the main window and the find window get while the find
  // window is shown.
  struct GapCount : QObject {
    QWindow* main = nullptr;
    int atMain = 0, atFinder = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && o->isWindowType()) {
        auto* finder = qobject_cast<frmFinder*>(QApplication::activeModalWidget());
        if (finder && finder->isVisible()) {
          if (o == main) ++atMain;
          if (o == finder->windowHandle()) ++atFinder;
        }
      }
      return false;
    }
  } gap;
  gap.main = window->windowHandle();
  qApp->installEventFilter(&gap);
  for (int burst : kBursts) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    core::Finds().LastFindText = "Pruitt";
    gap.atMain = gap.atFinder = 0;
    Activate(*window);
    QString left;
    TypeAheadKeyboard keys;
    keys.SlowWindowManager().Press(Qt::Key_F, Qt::ControlModifier).Type("Hartwell\r");
    keys.Send(window.get(), burst, CloseWhatIsLeft(&left));
    EXPECT_EQ(left.toStdString(), "");
    EXPECT_EQ(gap.atMain, 0);
    EXPECT_EQ(gap.atFinder, 9);
    EXPECT_EQ(core::Finds().LastFindText, "Hartwell");
  }
  qApp->removeEventFilter(&gap);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The command-key watch only looks on: a shortcut reaches its receiver once,
// through the receiver's own filters, whether the receiver takes it or not.
TEST_F(TypeAhead, TheCommandKeyWatchLeavesEachShortcutToItsReceiver) {
  struct Declining : QAction {
    using QAction::QAction;
    int seen = 0;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::Shortcut) return QAction::event(e);
      ++seen;
      return false;
    }
  };
  struct Counter : QObject {
    int shortcuts = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Shortcut) ++shortcuts;
      return false;
    }
  };
  QWidget form;
  auto* taking = new QAction(&form);
  taking->setShortcut(QKeySequence(Qt::Key_F9));
  int triggered = 0;
  QObject::connect(taking, &QAction::triggered, [&] { ++triggered; });
  auto* declining = new Declining(&form);
  declining->setShortcut(QKeySequence(Qt::Key_F10));
  form.addAction(taking);
  form.addAction(declining);
  Counter takingSeen, decliningSeen;
  taking->installEventFilter(&takingSeen);
  declining->installEventFilter(&decliningSeen);
  form.show();
  Activate(form);
  QTest::keyClick(&form, Qt::Key_F9);
  QTest::keyClick(&form, Qt::Key_F10);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(takingSeen.shortcuts, 1);
  EXPECT_EQ(decliningSeen.shortcuts, 1);
  EXPECT_EQ(declining->seen, 1);
}

}  // namespace
