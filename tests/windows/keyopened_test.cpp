// A window opened by a key from a menu (its letters, or arrows and Return)
// or by Enter takes the keys typed right behind that key, whole and in
// order, though the window manager gives it the keyboard only after the
// last of them (the keys all queued at once, typed toward the window the
// menu was in).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lots/frmOwner.h"
#include "mainwindow/frm1.h"
#include "mainwindow/frmsort.h"
#include "platform/prompts.h"
#include "platform/window_system.h"
#include "settings/frmbackup.h"
#include "settings/frmcemconfig.h"
#include "settings/frmltypechg.h"
#include "settings/frmselltype.h"
#include "settings/logic/lot_types_state.h"
#include "windows/dialog_prompts_fixture.h"
#include "windows/keyboard_fixture.h"
#include "windows/sample_window_fixture.h"

namespace keyopened_test {
namespace {

using platform::MsgResult;
using window_test::TypeAheadKeyboard;

// All in one burst; a key a burst (the keys after the menu's key typed at
// the menu, which has grabbed the keyboard, and go on to it once it has
// gone); in bursts of three (the later ones typed while the window is shown
// but has no keyboard yet).
constexpr int kBursts[] = {0, 1, 3};

class KeyOpened : public window_test::OpenedSampleTest {
 protected:
  static void Activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
  }
  // What the window the keys opened holds once they are all typed: its
  // class, and the text of the box that has its focus.
  struct Seen {
    std::string window, box;
    std::vector<std::string> boxes;  // the sort window's level boxes not blank
  };
  // Types the keys at `at` and looks at the modal window left open, then
  // closes it.
  static Seen TypeAndLook(QWidget* at, TypeAheadKeyboard& keys, int burst) {
    Seen seen;
    keys.Send(at, burst, [&seen] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m) return;
      seen.window = m->metaObject()->className();
      if (auto* box = qobject_cast<QLineEdit*>(m->focusWidget())) seen.box = box->text().toStdString();
      if (auto* sort = qobject_cast<frmSort*>(m))
        for (QLineEdit* b : sort->txtitem)
          if (b && !b->text().trimmed().isEmpty()) seen.boxes.push_back(b->text().toStdString());
      m->close();
    });
    return seen;
  }
  // The number of Down arrows from a menu's first item to `item`.
  static int DownsTo(const QMenu* menu, const QAction* item) {
    int n = 0;
    for (const QAction* a : menu->actions()) {
      if (a == item) return n;
      if (!a->isSeparator() && a->isVisible()) ++n;
    }
    return -1;
  }
};

// The main window's menus: Alt+D B (backup), Alt+D R (restore, its folder
// asked in the folder dialog), Alt+E S (sort), Alt+D N (new database, its
// name asked in an input box), Help's "About Cemname
// Cemetery" by arrows and Return (the cemetery information), and FTP by
// arrows and Return on the special pop-up menu a click shows.
TEST_F(KeyOpened, TheMainWindowsMenuRoadsKeepEveryKeyTyped) {
  window->RefreshMainWindow();
  const int downs = DownsTo(window->mnuHelp, window->mnuChgConfig);
  ASSERT_GT(downs, 0);
  struct Road {
    const char* name;
    std::function<void(TypeAheadKeyboard&)> keys;
    std::string window, box;
    std::vector<std::string> boxes;
    QMenu* popup = nullptr;  // a pop-up menu shown (by a click) before the keys
  } roads[] = {
      {"backup",
       [](TypeAheadKeyboard& k) { k.Press(Qt::Key_D, Qt::AltModifier).Type("b/home/clerk/bk"); },
       "frmBackup", "/home/clerk/bk", {}},
      {"sort", [](TypeAheadKeyboard& k) { k.Press(Qt::Key_E, Qt::AltModifier).Type("s2\t1"); }, "frmSort", "1",
       {"2", "1"}},
      {"new database",
       [](TypeAheadKeyboard& k) { k.Press(Qt::Key_D, Qt::AltModifier).Type("nHill2"); }, "QDialog", "Hill2",
       {}},
      {"cemetery information",
       [downs](TypeAheadKeyboard& k) {
         k.Press(Qt::Key_H, Qt::AltModifier);
         for (int n = 0; n < downs; ++n) k.Press(Qt::Key_Down);
         k.Press(Qt::Key_Return).Type("Sample Hill North");
       },
       "frmCemConfig", "Sample Hill North", {}},
      {"restore, its folder asked",
       [](TypeAheadKeyboard& k) { k.Press(Qt::Key_D, Qt::AltModifier).Type("r/home/clerk/bk"); }, "QFileDialog",
       "/home/clerk/bk", {}},
      {"FTP from the special pop-up menu",
       [](TypeAheadKeyboard& k) { k.Press(Qt::Key_Down).Press(Qt::Key_Return).Type("ftp.samplehill.example"); },
       "frmFTP", "ftp.samplehill.example", {}, window->mnuSpclPopup},
  };
  platform::ScriptedPrompts& script = *prompts;
  auto previous = platform::SetPromptHandler(std::make_unique<window_test::DialogInput>(script));
  for (const Road& road : roads) {
    for (int burst : kBursts) {
      SCOPED_TRACE(std::string(road.name) + " in bursts of " + std::to_string(burst));
      if (std::string(road.name) == "new database")
        prompts->ExpectMessage("File name can not be spaces - try again.", MsgResult::OK);
      if (std::string(road.name) == "restore, its folder asked")
        prompts->ExpectMessage("NO BACKUP FOLDER ENTERED", MsgResult::OK);
      if (std::string(road.name) == "cemetery information")
        prompts->ExpectMessage(settings::kSaveChangesQuestion, MsgResult::No);
      Activate(*window);
      if (road.popup) road.popup->popup(window->mapToGlobal(QPoint(200, 200)));
      TypeAheadKeyboard keys;
      keys.SlowWindowManager();
      road.keys(keys);
      const Seen seen = TypeAndLook(window.get(), keys, burst);
      EXPECT_EQ(seen.window, road.window);
      EXPECT_EQ(seen.box, road.box);
      if (!road.boxes.empty()) {
        EXPECT_EQ(seen.boxes, road.boxes);
      }
      EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    }
  }
  platform::SetPromptHandler(std::move(previous));
  EXPECT_TRUE(prompts->AllAnswered());
}

// The lot window's Edit menu: Alt+E Q (quick name find), Alt+E C (find in
// the lot comments).
TEST_F(KeyOpened, TheLotWindowsFindRoadsKeepEveryKeyTyped) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  struct Road {
    const char* name;
    char letter;
    std::string window;
  } roads[] = {{"quick name find", 'q', "frmNameFind"}, {"comment search", 'c', "frmSrchCmts"}};
  for (const Road& road : roads) {
    for (int burst : kBursts) {
      SCOPED_TRACE(std::string(road.name) + " in bursts of " + std::to_string(burst));
      Activate(*w);
      TypeAheadKeyboard keys;
      keys.SlowWindowManager().Press(Qt::Key_E, Qt::AltModifier).Type(QString(QChar(road.letter)) + "Hartwell");
      const Seen seen = TypeAndLook(w, keys, burst);
      EXPECT_EQ(seen.window, road.window);
      EXPECT_EQ(seen.box, "Hartwell");
      EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    }
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// The lot type window's "Add a new lot type", opened by Enter: the name
// typed behind it goes into the new type's name box.
TEST_F(KeyOpened, EnterOnAddOpensTheLotTypeDialogThatKeepsTheNameTyped) {
  for (int burst : kBursts) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    Seen seen;
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* select = qobject_cast<frmSelLType*>(QApplication::activeModalWidget());
      ASSERT_NE(select, nullptr);
      ran = true;
      Activate(*select);
      select->cmdAdd->setFocus();
      TypeAheadKeyboard keys;
      keys.SlowWindowManager().Press(Qt::Key_Return).Type("B2");
      seen = TypeAndLook(select, keys, burst);
      select->close();
    });
    window->SetDevMode(-1);
    window->findChild<QAction*>("mnuLotTypes")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen.window, "frmLtypeChg");
    EXPECT_EQ(seen.box, "B2");
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
}  // namespace keyopened_test
