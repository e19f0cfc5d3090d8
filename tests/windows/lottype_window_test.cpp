// The lot type windows driven as a user would, from the developer menu's
// "Lot Types..." on a copy of the sample cemetery (lot types D, F and S;
// lots 101-106 of type F, 240 x 160 inches).
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStringListModel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/database.h"
#include "core/searchset.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/tables_state.h"
#include "mapcompiler/compileonly.h"
#include "windowkit/picturebox.h"
#include "sample_window_fixture.h"
#include "settings/frmltypechg.h"
#include "settings/frmselltype.h"
#include "settings/logic/lot_types_state.h"

namespace window_test {
namespace {

using platform::MsgResult;

class LotTypeWindows : public OpenedSampleTest {
 protected:
  template <class D>
  static void OnDialog(std::function<void(D&)> work) {
    QTimer::singleShot(0, [work] {
      auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      work(*d);
      if (d->isVisible()) d->close();
    });
  }
  static QStringList Items(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
  static int Drawn(const frmSelLType& w) {
    int n = 0;
    for (auto* p : w.picLot) n += p != nullptr;
    return n;
  }
  // Fills the dialog as typed and leaves each count box.
  static void Type(frmLtypeChg& d, const char* name, const char* cols, const char* rows, const char* width,
                   const char* height) {
    d.txtName->setText(name);
    d.txtCols->setText(cols);
    d.txtCols_LostFocus();
    d.txtRows->setText(rows);
    d.txtRows_LostFocus();
    QCoreApplication::processEvents();  // the grid is rebuilt once the focus has moved on
    d.txtGrvSizeX->setText(width);
    d.txtGrvSizeY->setText(height);
    for (size_t k = 0; k < d.txtIDs.size(); ++k) d.txtIDs[k]->setText(QString::number(k + 1));
  }
  // The dialog takes the activation, so that clicks and keys move the focus
  // as they do for the user.
  static void Activate(QWidget& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }));
  }
  static void Retype(QLineEdit* box, const char* text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void OpenFromTheMenu() {
    window->SetDevMode(-1);
    window->findChild<QAction*>("mnuLotTypes")->trigger();
  }
};

TEST_F(LotTypeWindows, AddATypeOfTheLotsSizeGiveItToTheLotSaveAndReopen) {
  ASSERT_EQ(CurLotId(), "101");
  prompts->ExpectMessage("------------- NEW LOT TYPE -----------\r\nLot type: B2 added", MsgResult::OK);
  prompts->ExpectMessage("LOT.101/B2", MsgResult::OK);
  OnDialog<frmSelLType>([](frmSelLType& w) {
    EXPECT_EQ(Items(w.lstTypes), QStringList({"D", "F", "S"}));
    EXPECT_EQ(w.lstTypes->currentItem()->text(), "F");
    EXPECT_EQ(w.lstLotsModel->stringList(), QStringList({"..101", "..102", "..103", "..104", "..105", "..106"}));
    EXPECT_EQ(w.lblUsedOn->text(), "Lots that use type F:  6");
    EXPECT_EQ(w.cmdOK->text(), "Change lot type for lot 101 to the selected type");
    EXPECT_EQ(Drawn(w), 3);
    Activate(w);
    OnDialog<frmLtypeChg>([](frmLtypeChg& d) {
      EXPECT_EQ(d.txtName->text(), "F");  // the model of the new type
      EXPECT_EQ(d.txtIDs.size(), 8u);
      Type(d, "b2", "2", "4", "120", "40");
      EXPECT_EQ(d.txtIDs.size(), 8u);
      Activate(d);
      d.cmdOK->click();
      EXPECT_FALSE(d.isVisible());
    });
    w.cmdAdd->click();
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "OK");
    // The keyboard is back in the window the dialog came from.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
    EXPECT_EQ(Items(w.lstTypes), QStringList({"B2", "D", "F", "S"}));
    EXPECT_EQ(w.lstTypes->currentItem()->text(), "F");
    EXPECT_EQ(Drawn(w), 4);
    // The first drawing clicked selects B2 and lists its lots: none yet.
    QTest::mouseClick(w.picLot[0], Qt::LeftButton);
    EXPECT_EQ(w.lstTypes->currentItem()->text(), "B2");
    EXPECT_EQ(w.lstLotsModel->rowCount(), 0);
    w.cmdOK->click();
    EXPECT_FALSE(w.isVisible());
  });
  OpenFromTheMenu();
  ASSERT_TRUE(prompts->AllAnswered());
  auto& s = core::StructureModel();
  const int32_t b2 = core::FindStrucRcd("B2", "LTY");
  ASSERT_GT(b2, 0);
  EXPECT_EQ(s.StrucRcds[Lot("101")].FirstMbr, b2);
  EXPECT_EQ(s.LotGraveGrid.Cols, 2);  // loaded again as the window closed
  EXPECT_EQ(s.LotGraveGrid.Rows, 4);
  EXPECT_TRUE(core::IsTableChanged(*core::Tables().StrucGrid));

  core::SaveIfChanged();
  core::CloseAllFiles();
  ExpectFontNotice(prompts);
  OpenSample("");
  ASSERT_TRUE(prompts->AllAnswered());
  const int32_t again = core::FindStrucRcd("B2", "LTY");
  ASSERT_GT(again, 0);
  EXPECT_EQ(s.StrucRcds[Lot("101")].FirstMbr, again);
  EXPECT_EQ(s.StrucAttrs[again], "/1--/2--/3--/4--/5--/6--/7--/8--/");
  EXPECT_EQ(s.StrucTypes[s.StrucRcds[again].FirstMbr], "GRV");

  // The map text the window showed, added under MAP.1 in the map, compiles
  // into the same type; the lot's token still names F, so the lot has F again.
  core::TableGrid& map = *core::Tables().MapGrid;
  const int32_t vbl = [&] {
    for (int32_t r = core::kFirstRecordRow; r < map.Rows(); ++r)
      if (map.Text(r, core::Tables().MapCols.Owner) == "VBL.GAP") return r;
    return 0;
  }();
  ASSERT_GT(vbl, 0);
  core::InsertRow(map, vbl - 1, "D");
  map.SetText(vbl, core::Tables().MapCols.Members, "LTY.B2;GC=2;GR=4;GW=120;GH=40;A=/1/2/3/4/5/6/7/8/");
  ASSERT_TRUE(mapcompiler::RunCompileOnly());
  const int32_t compiled = core::FindStrucRcd("B2", "LTY");
  ASSERT_GT(compiled, 0);
  EXPECT_EQ(s.StrucAttrs[compiled], "/1--/2--/3--/4--/5--/6--/7--/8--/");
  EXPECT_EQ(s.StrucRcds[compiled].XSize, 2);
  EXPECT_EQ(s.StrucRcds[compiled].YSize, 4);
  EXPECT_EQ(s.StrucRcds[s.StrucRcds[compiled].FirstMbr].XSize, 120);
  EXPECT_EQ(s.StrucIds[s.StrucRcds[Lot("101")].FirstMbr], "F");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(LotTypeWindows, OtherSizeRefusedCancelChangesNothingAndBadCountsAreRefusedOnLeaving) {
  prompts->ExpectMessage("SORRY!!! LOT SIZE IS DIFFERENT ----\r\nOld width/height: 240/160\r\nNew width/height: 360/40",
                         MsgResult::OK);
  prompts->ExpectMessage("Columns must be > 0 and less than 6", MsgResult::OK);
  prompts->ExpectMessage("A lot type may hold at most 32 graves.\r\nRows must be > 0 and less than 7", MsgResult::OK);
  OnDialog<frmSelLType>([](frmSelLType& w) {
    w.lstTypes->setCurrentRow(2);  // S, 360 x 40
    EXPECT_EQ(w.lblUsedOn->text(), "Lots that use type S:  6");
    w.cmdOK->click();
    EXPECT_TRUE(w.isVisible());
    OnDialog<frmLtypeChg>([](frmLtypeChg& d) {
      EXPECT_FALSE(d.txtName->isEnabled());
      EXPECT_EQ(d.cmdOK->text(), "Modify");
      d.txtCols->setText("6");
      d.txtCols_LostFocus();
      d.txtCols->setText("5");
      d.txtCols_LostFocus();
      QCoreApplication::processEvents();
      d.txtRows->setText("14");
      d.txtRows_LostFocus();
      QCoreApplication::processEvents();
      EXPECT_EQ(d.txtIDs.size(), 5u);  // 5 x 1: the refused counts built nothing
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_FALSE(d.isVisible());
    });
    w.cmdModify->click();
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
    EXPECT_EQ(w.lstTypes->currentItem()->text(), "S");
    EXPECT_EQ(Drawn(w), 3);
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  OpenFromTheMenu();
  ASSERT_TRUE(prompts->AllAnswered());
  EXPECT_FALSE(core::IsTableChanged(*core::Tables().StrucGrid));
  EXPECT_EQ(core::StructureModel().StrucIds[core::StructureModel().StrucRcds[Lot("101")].FirstMbr], "F");
}

TEST_F(LotTypeWindows, ANewCountLeftForAnIdBoxRebuildsTheGridAroundTheFocusAndTheDialogStays) {
  prompts->ExpectMessage("Make sure that the grave ids are correct", MsgResult::OK)
      .ExpectMessage("Grave ids must be either all alpha or all numeric", MsgResult::OK);
  OnDialog<frmSelLType>([](frmSelLType& w) {
    OnDialog<frmLtypeChg>([](frmLtypeChg& d) {
      Activate(d);
      ASSERT_EQ(d.GridCols, 2);
      ASSERT_EQ(d.GridRows, 4);
      // The mouse's road: a new column count, then a click into an id box
      // that stays in the grid.
      Retype(d.txtCols, "3");
      QTest::mouseClick(d.txtIDs[1], Qt::LeftButton);
      QCoreApplication::processEvents();
      ASSERT_TRUE(d.isVisible());
      ASSERT_EQ(d.txtIDs.size(), 12u);
      EXPECT_EQ(QApplication::focusWidget(), d.txtIDs[1]);
      EXPECT_EQ(d.txtIDs[1]->text(), "2");
      EXPECT_EQ(d.txtIDs[8]->text(), "");
      // ... and one into a box the new count drops: the focus stays in the grid.
      Retype(d.txtCols, "1");
      QTest::mouseClick(d.txtIDs[10], Qt::LeftButton);
      QCoreApplication::processEvents();
      ASSERT_EQ(d.txtIDs.size(), 4u);
      EXPECT_EQ(QApplication::focusWidget(), d.txtIDs[3]);

      // The keyboard's road: A into box 3, a new count and Enter twice; the
      // second refusal sends the focus from the count box into box 1.
      Retype(d.txtCols, "2");
      QTest::keyClick(d.txtCols, Qt::Key_Tab);
      QCoreApplication::processEvents();
      ASSERT_EQ(d.txtIDs.size(), 8u);
      Retype(d.txtIDs[2], "A");
      Retype(d.txtCols, "2");
      QTest::keyClick(d.txtCols, Qt::Key_Return);
      QTest::keyClick(d.txtCols, Qt::Key_Return);
      QCoreApplication::processEvents();
      ASSERT_TRUE(d.isVisible());
      ASSERT_EQ(d.txtIDs.size(), 8u);
      EXPECT_EQ(QApplication::focusWidget(), d.txtIDs[0]);
      EXPECT_EQ(d.txtIDs[2]->text(), "A");
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_FALSE(d.isVisible());
    });
    w.cmdAdd->click();
    EXPECT_EQ(settings::LotTypeHandOver().LtypeResult, "Cancel");
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  OpenFromTheMenu();
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
}  // namespace window_test
