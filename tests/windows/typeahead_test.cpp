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
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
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
      if (QWidget* m = QApplication::activeModalWidget()) {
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
        auto* f = qobject_cast<frmUpdate*>(QApplication::activeModalWidget());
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
// without taking a key.
TEST_F(TypeAhead, KeysTypedAfterCtrlSGoOnIntoTheLotComments) {
  frmOwner* w = lots::OpenLotWindow(Lot("103"));
  ASSERT_NE(w, nullptr);
  Activate(*w);
  w->txtComments->setFocus();
  w->txtComments->moveCursor(QTextCursor::End);
  const QString before = w->txtComments->toPlainText();
  QString left;
  TypeAheadKeyboard keys;
  keys.Press(Qt::Key_S, Qt::ControlModifier).Type("xyz abc").Send(w, 0, CloseWhatIsLeft(&left));
  EXPECT_EQ(left.toStdString(), "");
  // (The comments' placeholder gives way to the first key.)
  const std::string typed = w->txtComments->toPlainText().toStdString();
  EXPECT_TRUE(typed == "xyz abc" || typed == (before + "xyz abc").toStdString()) << typed;
  QPointer<frmSavewarn> notice = w->findChild<frmSavewarn*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->lblSave->text().toStdString(), "     ---DATABASE HILL HAS BEEN SAVED---");
  EXPECT_TRUE(prompts->AllAnswered());
  // OK closes it, and a second save shows one notice again.
  notice->cmdOK->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  keys.Press(Qt::Key_S, Qt::ControlModifier).Type("!").Send(w, 0, CloseWhatIsLeft(&left));
  EXPECT_EQ(w->txtComments->toPlainText().toStdString(), typed + "!");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w->findChildren<frmSavewarn*>().size(), 1);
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

}  // namespace
