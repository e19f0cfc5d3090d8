// A key answers only a question the clerk has seen. The keys typed on
// behind the key that brings a question up (Alt+A on the record form,
// Escape on a changed window, Return on a list) reach no question box, the
// program's own or Qt's: letters, Space and Return typed before it had the
// keyboard are dropped, queued at once with the key or arriving after the
// box is shown, and the box waits for a key typed at it. A list acts on no
// Return typed before it was drawn; a plain letter never opens a menu; a
// box that shows text takes a word typed at once in place of its text, in a
// window opened by a key or by a click. The questions here are real
// message boxes (windows/dialog_prompts_fixture.h), not scripted answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database_state.h"
#include "core/options.h"
#include "core/startup.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "lots/frmUpdate.h"
#include "mainwindow/frm1.h"
#include "mapeditor/frmMapEdit.h"
#include "mapeditor/logic/mapedit_logic.h"
#include "platform/files.h"
#include "platform/flexgrid.h"
#include "printing/frmlabels.h"
#include "settings/frmcemconfig.h"
#include "settings/frmrestore.h"
#include "settings/logic/cemetery_info.h"
#include "windowkit/typeahead.h"
#include "windows/dialog_prompts_fixture.h"
#include "windows/keyboard_fixture.h"
#include "windows/sample_window_fixture.h"

namespace keyquestion_test {
namespace {

using window_test::TypeAheadKeyboard;

// The message box up now, if one is.
QMessageBox* Question() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// What the clerk types on behind the key that brings the question up: a
// name (letters and a Space), a box's button letters ("yes" and "ny" answer
// Qt's Yes/No box by their mnemonics), Space and Return (the button that
// has the focus, the default one).
struct TypedOn {
  const char* name;
  QString keys;
};
const TypedOn kTypedOn[] = {
    {"a name", "Kelly Young"}, {"yes", "yes"}, {"ny", "ny"}, {"Space", " "}, {"Return", "\r"},
};

// When they reach the program: queued at once with the key (all in one
// burst), a key at a time (each after the program has run on), or only
// once the question is shown (before the window manager gives it the
// keyboard). The window manager is slow throughout: every key is typed
// toward the window the question came over.
enum class When { QueuedAtOnce, KeyByKey, AfterShown };
struct Timing {
  const char* name;
  When when;
  int burst;
};
const Timing kTimings[] = {
    {"queued at once", When::QueuedAtOnce, 0},
    {"a key at a time", When::KeyByKey, 1},
    {"once the question is shown", When::AfterShown, 0},
};

// A box a key answered wrongly may leave another up that nobody answers:
// after 8 s it is closed, and counted, so the test fails and goes on.
struct LeftUpGuard {
  QTimer timer;
  LeftUpGuard() {
    QObject::connect(&timer, &QTimer::timeout, [] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        ADD_FAILURE() << m->metaObject()->className() << " left up";
        m->close();
      }
    });
    timer.start(8000);
  }
};

class KeyQuestion : public window_test::OpenedSampleTest {
 protected:
  static void Activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
  }

  // A question road: the window the question comes over, opened; the key
  // that brings it up; what the question says, its default button, and
  // what must not have happened while it waits.
  struct Road {
    const char* name;
    // Opens the window, gives it the keyboard and calls `type` with it
    // (inside the window's own loop where it is modal); closes it after.
    std::function<void(const std::function<void(QWidget*)>& type)> open;
    std::function<void(TypeAheadKeyboard&)> key;
    const char* question;
    QMessageBox::StandardButton byDefault;
    std::function<void()> nothingDone;
    // The question comes some time after its key (a button's shortcut
    // clicks 100 ms later): only keys typed once it is shown reach the
    // program after it.
    bool late = false;
  };

  // Types each road's key and the keys typed on, in each timing: the
  // question comes, stays up with nothing done, and takes the clerk's
  // Escape typed at it once it has the keyboard (its way out).
  void Drive(const Road& road) {
    for (const Timing& timing : kTimings) {
      if (road.late && timing.when != When::AfterShown) continue;
      for (const TypedOn& typed : kTypedOn) {
        SCOPED_TRACE(std::string(road.name) + ", " + typed.name + " typed on " + timing.name);
        LeftUpGuard guard;
        bool asked = false;
        road.open([&](QWidget* at) {
          TypeAheadKeyboard keys;
          keys.SlowWindowManager();
          road.key(keys);
          if (timing.when == When::AfterShown) keys.Until([] { return Question() && Question()->isVisible(); });
          keys.Type(typed.keys);
          keys.Send(at, timing.burst, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return Question() != nullptr; })) << "no question came";
            QPointer<QMessageBox> box = Question();
            asked = true;
            EXPECT_NE(box->text().indexOf(QString::fromUtf8(road.question)), -1) << box->text().toStdString();
            EXPECT_EQ(box->defaultButton(), box->button(road.byDefault));
            // The program runs on: the keys typed on have all come and gone.
            for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
            EXPECT_TRUE(box->isVisible()) << "a key typed before the question was shown answered it";
            road.nothingDone();
            // The window system gives the question the keyboard (the
            // offscreen platform may not, after a window hidden while it
            // had it), and the clerk answers it.
            box->activateWindow();
            TypeAheadKeyboard answer;
            answer.Press(Qt::Key_Escape).Send(box, 0);
            EXPECT_TRUE(box.isNull() || !box->isVisible());
          });
        });
        EXPECT_TRUE(asked);
        road.nothingDone();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      }
    }
  }
};

// Alt+A on an owner's record form, and Space on its Add button: "ADD
// WITHOUT CHANGING LOT ID, GRAVE ID OR TYPE" (a warning of a likely
// mistake: Cancel its default) adds no record until the clerk answers.
TEST_F(KeyQuestion, AddOnTheRecordFormAddsNothingTheClerkDidNotAnswer) {
  frmOwner* w = lots::OpenLotWindow(Lot("102"));
  ASSERT_NE(w, nullptr);
  const core::GrvColumns& c = core::Tables().GrvCols;
  core::TableGrid& owners = w->GridOf(lots::LotGrid::Owner);
  int32_t person = 0;
  for (int32_t r = core::kFirstRecordRow; r < owners.Rows() && !person; ++r)
    if (!owners.Text(r, c.First).empty()) person = r;
  ASSERT_GT(person, 0);
  const int32_t records = core::Tables().GrvGrid->Rows();
  window_test::RealDialogsScope dialogs;
  auto onTheForm = [&](const std::function<void(frmUpdate&)>& press) {
    return [&, press](const std::function<void(QWidget*)>& type) {
      Activate(*w);
      owners.Row = person;
      owners.Col = c.First;
      QTimer::singleShot(0, [&, press] {
        auto* f = qobject_cast<frmUpdate*>(windowkit::ActiveModalWindow());
        ASSERT_NE(f, nullptr);
        Activate(*f);
        press(*f);
        type(f);
        f->cmdCancel_Click();
      });
      w->EditLotRow(lots::LotGrid::Owner, "");
    };
  };
  auto noRecordAdded = [&] { EXPECT_EQ(core::Tables().GrvGrid->Rows(), records); };
  Drive({"Alt+A", onTheForm([](frmUpdate&) {}),
         [](TypeAheadKeyboard& k) { k.Press(Qt::Key_A, Qt::AltModifier); }, "ADD WITHOUT CHANGING LOT ID",
         QMessageBox::Cancel, noRecordAdded, true});
  Drive({"Space on Add", onTheForm([](frmUpdate& f) { f.cmdAdd->setFocus(Qt::TabFocusReason); }),
         [](TypeAheadKeyboard& k) { k.Type(" "); }, "ADD WITHOUT CHANGING LOT ID", QMessageBox::Cancel,
         noRecordAdded});
  EXPECT_TRUE(prompts->AllAnswered());
}

// Escape on the cemetery information with a name changed: "Do you want to
// save the changes you made?" neither saves nor discards until the clerk
// answers (Escape: No, the changes not saved).
TEST_F(KeyQuestion, EscapeOnAChangedWindowSavesAndDiscardsNothingTheClerkDidNotAnswer) {
  const std::string stored = core::GetConfigValue(settings::kCemeteryInfoKeys[7]);
  window_test::RealDialogsScope dialogs;
  QPointer<frmCemConfig> form;
  auto open = [&](const std::function<void(QWidget*)>& type) {
    form = new frmCemConfig(window.get());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    Activate(*form);
    form->txtConfig[8]->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form->txtConfig[8], "Walt Oakes");
    ASSERT_TRUE(form->ConfigChanged);
    type(form);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  auto undecided = [&] {
    EXPECT_EQ(core::GetConfigValue(settings::kCemeteryInfoKeys[7]), stored);
    if (form && Question()) {
      EXPECT_EQ(form->txtConfig[8]->text().toStdString(), "Walt Oakes");
    }
  };
  Drive({"Escape on the cemetery information", open, [](TypeAheadKeyboard& k) { k.Press(Qt::Key_Escape); },
         settings::kSaveChangesQuestion, QMessageBox::Yes, undecided});
  EXPECT_TRUE(prompts->AllAnswered());
}

// Escape in the map editor with the map changed: "You have made changes to
// the map" (No its default) keeps the editor until the clerk answers.
TEST_F(KeyQuestion, EscapeInTheChangedMapEditorLeavesNothingTheClerkDidNotAnswer) {
  core::DatabaseFile().DataBaseName = "hill";
  std::unique_ptr<frmMapEdit> editor;
  auto open = [&](const std::function<void(QWidget*)>& type) {
    // No text an earlier opening left unsaved to offer back.
    (void)platform::files::DeleteFile(mapeditor::RecoveryFilePath(core::StartUpValues().WorkDir, "hill"));
    editor = std::make_unique<frmMapEdit>();
    editor->show();
    editor->Form_Activate();
    Activate(*editor);
    window_test::RealDialogsScope dialogs;
    editor->rtfMap->setFocus();
    editor->rtfMap->moveCursor(QTextCursor::End);
    editor->rtfMap->insertPlainText("\n' a note");
    ASSERT_TRUE(editor->TextChanged);
    type(editor.get());
    editor.reset();
  };
  auto kept = [&] {
    if (editor) EXPECT_TRUE(editor->isVisible());
  };
  Drive({"Escape in the map editor", open, [](TypeAheadKeyboard& k) { k.Press(Qt::Key_Escape); },
         "You have made changes to the map", QMessageBox::No, kept});
  EXPECT_TRUE(prompts->AllAnswered());
}

// Qt's own message box, opened by a key (F9) over a window whose box has
// the focus, No its default: the keys typed on answer nothing; Qt alone
// leaves it up as well.
TEST_F(KeyQuestion, QtsOwnMessageBoxTakesNoKeyTypedBeforeItWasShown) {
  QWidget form;
  auto* name = new QLineEdit(&form);
  (new QVBoxLayout(&form))->addWidget(name);
  auto* ask = new QAction(&form);
  ask->setShortcut(QKeySequence(Qt::Key_F9));
  form.addAction(ask);
  std::vector<QMessageBox::StandardButton> answers;
  QObject::connect(ask, &QAction::triggered, [&] {
    answers.push_back(QMessageBox::question(&form, "Question", "Throw the changes away?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
  });
  form.show();
  auto open = [&](const std::function<void(QWidget*)>& type) {
    Activate(form);
    name->setFocus();
    type(&form);
  };
  Drive({"F9 and Qt's box", open, [](TypeAheadKeyboard& k) { k.Press(Qt::Key_F9); }, "Throw the changes away?",
         QMessageBox::No, [&] {
           for (QMessageBox::StandardButton a : answers) EXPECT_EQ(a, QMessageBox::No);
         }});
  EXPECT_EQ(answers.size(), std::size(kTimings) * std::size(kTypedOn));
  // The keys went into no box either.
  EXPECT_EQ(name->text().toStdString(), "");
}

// On a busy desktop the window system may hand a question the keys typed
// before it was on the screen once it has the keyboard: stamped earlier
// than its showing, or too soon after to have read it, or in the same run
// of keys as those, they answer nothing, letters, Space and Return alike,
// and a button's letter fires no shortcut; a key typed after a pause, once
// it is there, answers it. (The offscreen platform keeps no such clock: the test gives
// one.)
TEST_F(KeyQuestion, AKeyStampedBeforeTheQuestionWasShownAnswersNothing) {
  static unsigned clockNow = 0;
  const windowkit::ShowClock was = windowkit::SetShowClock([]() -> unsigned { return clockNow; });
  clockNow = 5000;
  QMessageBox box(QMessageBox::Question, "Question", "Throw the changes away?", QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  Activate(box);
  QWindow* window = box.windowHandle();
  ASSERT_NE(window, nullptr);
  auto type = [&](unsigned stamp, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    press.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    release.setTimestamp(stamp + 1);
    QCoreApplication::sendEvent(window, &release);
  };
  type(4000, Qt::Key_Y, "y");
  type(4500, Qt::Key_Space, " ");
  type(4990, Qt::Key_Return, "\r");
  type(4995, Qt::Key_Y, "y", Qt::AltModifier);
  // Typed on after it came up, too soon to have read it, and the rest of
  // that word with no pause.
  type(5300, Qt::Key_Y, "y");
  type(5600, Qt::Key_Return, "\r");
  type(5900, Qt::Key_Y, "y");
  QTest::qWait(300);  // a button's click shows its press a moment before it answers
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.clickedButton(), nullptr);
  // Typed after a pause, once it was there to read: it answers.
  type(6300, Qt::Key_Y, "y");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }));
  EXPECT_EQ(box.standardButton(box.clickedButton()), QMessageBox::Yes);
  windowkit::SetShowClock(was);
}

// A window over a question (its help, say) closed by Escape, and keys
// typed on behind it: they were typed for the window under, and answer
// nothing there; the question waits for a key typed at it. Behind a window
// closed over a box that takes text they go into the box (KeyModal's
// tests).
TEST_F(KeyQuestion, KeysTypedBehindAWindowClosedOverAQuestionAnswerNothing) {
  QWidget form;
  form.show();
  Activate(form);
  for (const TypedOn& typed : kTypedOn) {
    SCOPED_TRACE(std::string(typed.name) + " typed on");
    LeftUpGuard guard;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    bool asked = false;
    QTimer::singleShot(0, [&] {
      QPointer<QMessageBox> box = Question();
      ASSERT_FALSE(box.isNull());
      QDialog help(box);
      help.setWindowTitle("Help");
      auto* close = new QPushButton("Close", &help);
      QObject::connect(close, &QPushButton::clicked, &help, &QDialog::reject);
      help.show();
      Activate(help);
      TypeAheadKeyboard keys;
      keys.SlowWindowManager().Press(Qt::Key_Escape).Type(typed.keys);
      keys.Send(&help, 0, [&] {
        for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
        EXPECT_FALSE(help.isVisible());
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(box->isVisible()) << "a key typed for the help answered the question";
        asked = true;
        Activate(*box);
        TypeAheadKeyboard escape;
        escape.Press(Qt::Key_Escape).Send(box, 0);
      });
      // The question's loop sees its end at once (see the keyboard's Send).
      QAbstractEventDispatcher::instance()->wakeUp();
    });
    answer = QMessageBox::question(&form, "Question", "Throw the changes away?", QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No);
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, QMessageBox::No);
  }
}

// Restore (Alt+D R), the backup folder typed, Return Return: the first
// Return chooses the folder, and the list of backups comes up and restores
// nothing until the clerk presses a key at it.
TEST_F(KeyQuestion, TheRestoresListActsOnNoReturnTypedBeforeItWasDrawn) {
  namespace pf = platform::files;
  const std::string drive = root + "/drive";
  ASSERT_EQ(pf::MakeDir(drive), 0);
  ASSERT_EQ(pf::MakeDir(drive + "/hill-bkup"), 0);
  ASSERT_EQ(pf::CopyFile(core::StartUpValues().DataBasePath, drive + "/hill-bkup/hill.cbu"), 0);
  platform::ScriptedPrompts& script = *prompts;
  auto previous = platform::SetPromptHandler(std::make_unique<window_test::DialogInput>(script));
  window->RefreshMainWindow();
  for (int burst : {0, 1, 3}) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    Activate(*window);
    std::string shown;
    bool listed = false;
    TypeAheadKeyboard keys;
    keys.SlowWindowManager().Press(Qt::Key_D, Qt::AltModifier).Type("r" + QString::fromStdString(drive) + "\r\r");
    keys.Send(window.get(), burst, [&] {
      QWidget* m = QApplication::activeModalWidget();
      shown = m ? m->metaObject()->className() : "";
      if (auto* list = qobject_cast<frmRestore*>(m)) {
        listed = list->lstFiles->count() > 0;
        list->cmdCancel->click();
      } else if (m) {
        m->close();
      }
    });
    EXPECT_EQ(shown, "frmRestore");
    EXPECT_TRUE(listed);
    EXPECT_FALSE(pf::Exists(core::StartUpValues().DataBasePath + "..kept1"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
  }
  platform::SetPromptHandler(std::move(previous));
  EXPECT_TRUE(prompts->AllAnswered());
}

// Counts the menus shown.
struct MenuCount : QObject {
  int shown = 0;
  MenuCount() { qApp->installEventFilter(this); }
  ~MenuCount() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<QMenu*>(o)) ++shown;
    return false;
  }
};

// A window opened from the main window's menus by the keyboard (Help's
// cemetery information: Alt+H, arrows, Return) and closed by Escape, then
// Escape again: letters typed at the main window ("e", "dn") open no menu
// and run nothing; nor do keys left over when the window closes. Alt alone
// still enters the menu bar, where a letter opens its menu.
TEST_F(KeyQuestion, PlainLettersAtTheMainWindowOpenNoMenuAfterAWindowTheMenusOpened) {
  window->RefreshMainWindow();
  int downs = 0;
  for (const QAction* a : window->mnuHelp->actions()) {
    if (a == window->mnuChgConfig) break;
    if (!a->isSeparator() && a->isVisible()) ++downs;
  }
  for (int burst : {0, 1, 3}) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    Activate(*window);
    MenuCount menus;
    TypeAheadKeyboard keys;
    keys.Press(Qt::Key_H, Qt::AltModifier);
    for (int n = 0; n < downs; ++n) keys.Press(Qt::Key_Down);
    keys.Press(Qt::Key_Return).Until([] { return qobject_cast<frmCemConfig*>(QApplication::activeModalWidget()); });
    // (The window counts the Return's release, which comes to its box, as
    // a change.)
    prompts->ExpectMessage(settings::kSaveChangesQuestion, platform::MsgResult::No);
    keys.Press(Qt::Key_Escape).Type("edn").Until([] { return !QApplication::activeModalWidget(); });
    keys.Press(Qt::Key_Escape).Type("e").Until([&] { return QApplication::activeWindow() == window.get(); });
    keys.Type("dn");
    QString left;
    keys.Send(window.get(), burst, [&] {
      QCoreApplication::processEvents();
      if (QWidget* popup = QApplication::activePopupWidget()) {
        left = popup->objectName();
        popup->close();
      }
      if (QWidget* m = QApplication::activeModalWidget()) {
        left = m->objectName();
        m->close();
      }
    });
    EXPECT_EQ(menus.shown, 1) << "only Help, by Alt+H";
    EXPECT_EQ(left.toStdString(), "");
    EXPECT_EQ(QApplication::focusWidget() == window->menuBar(), false);
  }
  // Alt pressed alone enters the menu bar: "e" opens Edit.
  Activate(*window);
  MenuCount menus;
  TypeAheadKeyboard alt;
  alt.Press(Qt::Key_Alt).Type("e");
  bool edit = false;
  alt.Send(window.get(), 1, [&] {
    edit = QApplication::activePopupWidget() == window->mnuEdit;
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  EXPECT_TRUE(edit);
  EXPECT_EQ(menus.shown, 1);
  EXPECT_TRUE(prompts->AllAnswered());
}

// The labels window (Alt+D L) and a word typed at once: no menu of the
// main window it hides comes up over it, keys that still reach the hidden
// main window run nothing, and Escape closes it.
TEST_F(KeyQuestion, TheLabelsWindowOpenedByItsLettersStillClosesOnEscape) {
  core::StartUpValues().LabelTemplate = core::kDefaultLabelTemplate;
  window->RefreshMainWindow();
  for (int burst : {0, 1, 3}) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    Activate(*window);
    MenuCount menus;
    TypeAheadKeyboard keys;
    keys.SlowWindowManager().Press(Qt::Key_D, Qt::AltModifier).Type("ldn12");
    QPointer<frmLabels> labels;
    keys.Send(window.get(), burst, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<frmLabels*>(w); l && l->isVisible()) labels = l;
    });
    ASSERT_FALSE(labels.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(menus.shown, 1) << "only Database, by Alt+D";
    // Keys the window system still gives the hidden main window.
    for (QChar ch : QString("dn"))
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            window->windowHandle(), type, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(menus.shown, 1);
    TypeAheadKeyboard escape;
    escape.Press(Qt::Key_Escape).Send(labels, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(labels.isNull() || !labels->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A record form opened by a click on the lot window's empty burial row
// takes the word typed at once, as one opened by a key does, in place of
// the "?" its first box shows.
TEST_F(KeyQuestion, ARecordFormOpenedByAClickTakesTheWordTypedAtOnce) {
  frmOwner* w = lots::OpenLotWindow(Lot("101"));
  ASSERT_NE(w, nullptr);
  const core::GrvColumns& c = core::Tables().GrvCols;
  const core::TableGrid& graves = w->GridOf(lots::LotGrid::Burial);
  for (int burst : {0, 1, 3}) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    Activate(*w);
    platform::FlexGrid* grid = w->msfGraves;
    // The grid's last row: the empty one; its first column shown.
    const int v = grid->ViewRowOf(graves.Rows() - 1);
    ASSERT_GE(v, 0);
    int col = 0;
    while (col < grid->model()->columnCount() && (grid->isColumnHidden(col) || grid->columnWidth(col) <= 0)) ++col;
    const QRect cell(grid->columnViewportPosition(col), grid->rowViewportPosition(v), grid->columnWidth(col),
                     grid->rowHeight(v));
    ASSERT_TRUE(grid->viewport()->rect().contains(cell.center()));
    const QPoint at = grid->viewport()->mapTo(w, cell.center());
    std::string first;
    std::string form;
    TypeAheadKeyboard keys;
    keys.SlowWindowManager().Click(w, at).Type("Rec01");
    keys.Send(w, burst, [&] {
      auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
      if (!f) return;
      form = "frmUpdate";
      for (size_t j = 1; j < f->txtItem.size(); ++j)
        if (f->BoxColumns[j] == c.First) first = f->txtItem[j]->text().toStdString();
      f->cmdCancel_Click();
    });
    EXPECT_EQ(form, "frmUpdate");
    EXPECT_EQ(first, "Rec01");
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
}  // namespace keyquestion_test
