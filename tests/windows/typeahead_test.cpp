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
// stored as their nearest.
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
    QString typed, first, last;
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
        EXPECT_EQ(last->text(), "Hartwell");
        first->setFocus(Qt::TabFocusReason);
        TypeAheadKeyboard keys;
        keys.Type(k.typed).Send(f, burst);
        EXPECT_EQ(first->text(), k.first);
        EXPECT_EQ(last->text(), k.last);
        EXPECT_TRUE(last->hasFocus());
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
    EXPECT_EQ(name->text(), "Walt Oakes");
    EXPECT_EQ(phone->text(), "773-0199");
    prompts->ExpectMessage(settings::kSaveChangesQuestion, platform::MsgResult::No);
    f.close();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

// A click into a box and keys typed at once: the click's selection comes
// before the first key, and no key is selected and typed over.
TEST_F(TypeAhead, KeysTypedRightAfterAClickReplaceTheBoxsText) {
  for (int burst : kBursts) {
    SCOPED_TRACE("bursts of " + std::to_string(burst));
    frmCemConfig f(window.get());
    f.show();
    Activate(f);
    QLineEdit* phone = f.txtConfig[9];
    phone->setText("555-0100");
    QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(4, phone->height() / 2));
    TypeAheadKeyboard keys;
    keys.Type("773-0199").Send(&f, burst);
    EXPECT_EQ(phone->text(), "773-0199");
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
    for (size_t k = 0; k < d.txtIDs.size(); ++k) EXPECT_EQ(d.txtIDs[k]->text(), QString::number(21 + k)) << k;
    // After the last id, the first button; nothing was pressed.
    EXPECT_TRUE(d.cmdOK->hasFocus());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
    d.cmdCancel_Click();
  }
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
