// The advanced options window over a copy of the sample, from the main
// window, the lot window and the map preview: the controls filled from the
// options, OK storing every value and hiding the columns, Cancel changing
// nothing, the font sample and its refusals, and the preview rebuilt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/options_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/tables_state.h"
#include "lots/frmOwner.h"
#include "platform/printer.h"
#include "platform/printjob.h"
#include "platform/scripted_prompts.h"
#include "printing/frmprevue.h"
#include "settings/frmoptadv.h"
#include "settings/logic/advanced_options.h"
#include "windows/sample_window_fixture.h"

namespace {

using platform::MsgResult;
using platform::PromptKind;

// Fixture over the opened sample copy: helpers to act on the options window while a menu command
// holds it open, to click its font sample, and to snapshot the option table so a test can tell
// whether anything was stored.
class AdvancedOptionsWindow : public window_test::OpenedSampleTest {
 protected:
  // Runs `act` on the options window once the command has opened it.
  static void WhenOpen(std::function<void(frmOptAdv*)> act) {
    // The menu command runs the window modally, so `trigger()` does not return until it closes; a
    // zero-delay timer fires inside that modal loop, once the window is up and is the active modal
    // widget. It must be queued before the trigger.
    QTimer::singleShot(0, [act] {
      auto* f = qobject_cast<frmOptAdv*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      // A failing ASSERT here only leaves the lambda, and `act` is then never run.
      act(f);
    });
  }
  // The font sample reacts to a right-button release, not a press; `sendEvent` delivers it at
  // once, so the font prompt it raises is answered before this returns.
  static void ClickSample(frmOptAdv* f) {
    const QPoint at(10, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, at, f->picFont->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f->picFont, &release);
  }
  // Every row of the option table, to compare before and after.
  static std::vector<std::string> ConfigRows() {
    // One "Name=Value" string per row, in table order, so comparing two snapshots catches a
    // changed value, a reordered row or an added or removed row.
    const core::TableGrid& g = *core::Tables().ConfigGrid;
    std::vector<std::string> rows;
    for (int32_t r = 0; r < g.Rows(); ++r)
      rows.push_back(g.Text(r, core::Tables().ConfigCols.Name) + "=" +
                     g.Text(r, core::Tables().ConfigCols.Value));
    return rows;
  }
};

TEST_F(AdvancedOptionsWindow, ADatabaseWithoutOptionRowsShowsTheDefaults) {
  // The options as a load of such a database leaves them.
  const std::string name = core::Options().CemeteryName;
  // Default-constructed options stand for a database with no option rows; only the name is kept
  // because the window title is built from it.
  core::Options() = core::OptionsState();
  core::Options().CemeteryName = name;
  // "P" is the starting-form code the picture radio button reflects.
  core::StartUpValues().StartingForm = "P";
  frmOptAdv f(window.get());
  f.show();
  EXPECT_EQ(f.windowTitle(), "Sample Hill Advaced Options");
  EXPECT_TRUE(f.OptionsShown);
  EXPECT_EQ(f.txtSecIDHeight->text(), "960");
  EXPECT_EQ(f.txtBlkIDHeight->text(), "480");
  EXPECT_EQ(f.txtLotIdHeight->text(), "96");
  EXPECT_EQ(f.txtNameHeight->text(), "12");
  EXPECT_TRUE(f.optOpenToPic->isChecked());
  EXPECT_TRUE(f.optDimFmt1->isChecked());
  EXPECT_TRUE(f.chkYrInLot->isChecked());
  EXPECT_TRUE(f.chkGrvNamBold->isChecked());
  // Of the seven hide boxes, only memo starts ticked; its caption keeps a trailing space.
  std::vector<QString> ticked;
  for (QCheckBox* b : {f.chkHideAge, f.chkHideMemo, f.chkHideFunlDir, f.chkHideBlId, f.chkHideBlDate,
                       f.chkHidePurchDate, f.chkHidePurchPrice})
    if (b->isChecked()) ticked.push_back(b->text());
  EXPECT_EQ(ticked, std::vector<QString>{"Memo "});
  EXPECT_EQ(f.chkHidePurchPrice->text(), "Purch Price");
  // In a button caption a lone "&" marks the mnemonic, so the text holds "&&" to show one
  // ampersand.
  EXPECT_TRUE(f.optDimFmt1->text().startsWith("Format 1 - Feet && inches"));  // shows one "&"
  EXPECT_EQ(f.SampleFont(), "Arial");
  f.close();
  // The flag is set while the window is shown and cleared when it closes.
  EXPECT_FALSE(f.OptionsShown);
}

TEST_F(AdvancedOptionsWindow, OkFromTheMainWindowStoresEveryValueAndHidesTheAgeColumn) {
  const int32_t age = core::Tables().GrvCols.Age;
  ASSERT_GT(core::SelectTable().ReportGrid.ColWidth(age), 0);
  WhenOpen([](frmOptAdv* f) {
    EXPECT_TRUE(f->optOpenToRep->isChecked());  // the sample starts with the report
    EXPECT_FALSE(f->chkHideMemo->isChecked());  // and shows its memo column
    // Heights are stored as whole numbers: 12.5 becomes "12" and 13.5 becomes "14", halves going
    // to the even neighbour. 32767 and 1 are the ends of the accepted range.
    const char* typed[] = {"32767", "1", "12.5", "13.5"};
    QLineEdit* boxes[] = {f->txtSecIDHeight, f->txtBlkIDHeight, f->txtLotIdHeight, f->txtNameHeight};
    for (int i = 0; i < 4; ++i) {
      boxes[i]->clear();
      QTest::keyClicks(boxes[i], typed[i]);
    }
    // The lot button is stored as "Lot" in the table and as "L" in the start-up values.
    f->optOpenToLot->setChecked(true);
    f->optDimFmt0->setChecked(true);
    f->chkYrInLot->setChecked(false);
    // Hiding age stores ShowAgeCol "NO" and sets the report grid's age column width to 0; memo,
    // left alone, stays "YES".
    f->chkHideAge->setChecked(true);
    f->cmdOK->click();
  });
  window->mnuAdvancedOptions->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  const core::OptionsState& o = core::Options();
  EXPECT_EQ(core::GetConfigValue("MaxSecIdHeight"), "32767");
  EXPECT_EQ(core::GetConfigValue("MaxBlkIdHeight"), "1");
  EXPECT_EQ(core::GetConfigValue("MaxLotIdHeight"), "12");
  EXPECT_EQ(core::GetConfigValue("MaxNameHeight"), "14");
  EXPECT_FLOAT_EQ(o.MaxSecIdHeight, 32767);
  EXPECT_FLOAT_EQ(o.MaxNameHeight, 14);
  EXPECT_EQ(core::GetConfigValue("StartingForm"), "Lot");
  EXPECT_EQ(core::StartUpValues().StartingForm, "L");
  EXPECT_EQ(core::GetConfigValue("DimensionFormat"), "0");
  EXPECT_EQ(o.DimensionFormat, 0);
  EXPECT_EQ(core::GetConfigValue("IncludeYearInLot"), "NO");
  EXPECT_EQ(o.IncludeYearInLot, "NO");
  EXPECT_EQ(core::GetConfigValue("GraveNameBold"), "YES");
  EXPECT_EQ(core::GetConfigValue("ShowAgeCol"), "NO");
  EXPECT_FALSE(o.ShowAgeCol);
  EXPECT_EQ(core::GetConfigValue("ShowMemoCol"), "YES");
  EXPECT_EQ(core::GetConfigValue("MapFont"), o.MapFont);
  EXPECT_EQ(core::SelectTable().ReportGrid.ColWidth(age), 0);
}

// Twelve refusals: each of the four boxes gets text that is no number, a value below 1 and one
// above 32767.
TEST_F(AdvancedOptionsWindow, AHeightThatIsNoNumberInRangeIsRefusedAndNothingIsStored) {
  const std::vector<std::string> before = ConfigRows();
  const float nameHeight = core::Options().MaxNameHeight;
  frmOptAdv f(window.get());
  f.show();
  // A changed hide box that a refused OK must not store either.
  f.chkHideFunlDir->setChecked(!f.chkHideFunlDir->isChecked());
  const bool funDir = core::Options().ShowFunDirCol;
  QLineEdit* boxes[] = {f.txtSecIDHeight, f.txtBlkIDHeight, f.txtLotIdHeight, f.txtNameHeight};
  const char* captions[] = {"Max Section ID Height", "Max Block ID Height", "Max Lot ID Height", "Max Name Height"};
  for (int i = 0; i < 4; ++i) {
    for (const char* typed : {"abc", "0", "40000"}) {
      // The box gets its old text back after each refusal, so only one box is ever out of range.
      const QString kept = boxes[i]->text();
      boxes[i]->setText(typed);
      prompts->ExpectMessage(std::string(captions[i]) + " must be a number from 1 to 32767.", MsgResult::OK);
      f.cmdOK->click();
      EXPECT_TRUE(prompts->AllAnswered()) << captions[i] << " " << typed;
      EXPECT_TRUE(f.isVisible());
      // After the message the bad text is left selected in its box, so typing replaces it.
      EXPECT_EQ(boxes[i]->selectedText(), typed);  // offered to be typed over
      boxes[i]->setText(kept);
    }
  }
  EXPECT_EQ(ConfigRows(), before);
  EXPECT_FLOAT_EQ(core::Options().MaxNameHeight, nameHeight);
  EXPECT_EQ(core::Options().ShowFunDirCol, funDir);
  // Blanks around a number are accepted; 20 is stored with no spaces.
  f.txtNameHeight->setText(" 20 ");
  f.cmdOK->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(core::GetConfigValue("MaxNameHeight"), "20");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(AdvancedOptionsWindow, CancelAfterChangingEverythingChangesNothing) {
  const std::vector<std::string> before = ConfigRows();
  const core::OptionsState options = core::Options();
  const std::string form = core::StartUpValues().StartingForm;
  frmOptAdv f(window.get());
  f.show();
  f.txtSecIDHeight->setText("5");
  f.optOpenToPic->setChecked(true);
  f.optDimFmt0->setChecked(true);
  f.chkGrvNamBold->setChecked(false);
  f.chkHideFunlDir->setChecked(true);
  // The font prompt answers "family,size"; the sample keeps only the family.
  prompts->Expect(PromptKind::Font, "", std::string("DejaVu Sans,12"));
  ClickSample(&f);
  EXPECT_EQ(f.SampleFont(), "DejaVu Sans");
  f.cmdCancel->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(ConfigRows(), before);
  // The chosen font, like every other change, is dropped by Cancel.
  EXPECT_EQ(core::Options().MapFont, options.MapFont);
  EXPECT_EQ(core::Options().GraveNameBold, options.GraveNameBold);
  EXPECT_EQ(core::Options().ShowFunDirCol, options.ShowFunDirCol);
  EXPECT_FLOAT_EQ(core::Options().MaxSecIdHeight, options.MaxSecIdHeight);
  EXPECT_EQ(core::StartUpValues().StartingForm, form);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(AdvancedOptionsWindow, FontsCancelledOrHoldingAnUnderscoreAreRefusedAndAChosenOneIsStoredByOk) {
  frmOptAdv f(window.get());
  f.show();
  const std::string first = f.SampleFont();
  const QImage sample = f.picFont->pixmap().toImage();
  // A cancelled prompt and a family holding "_" both give the same message and keep the first
  // font.
  prompts->Expect(PromptKind::Font, "", std::nullopt).ExpectMessage(settings::kNoFontSelected, MsgResult::OK);
  ClickSample(&f);
  prompts->Expect(PromptKind::Font, "", std::string("My_Font,12")).ExpectMessage(settings::kNoFontSelected, MsgResult::OK);
  ClickSample(&f);
  EXPECT_EQ(f.SampleFont(), first);
  EXPECT_TRUE(prompts->AllAnswered());

  f.txtNameHeight->setText("20");
  // A bold style in the answer still yields just the family name.
  prompts->Expect(PromptKind::Font, "", std::string("DejaVu Serif,10,bold"));
  ClickSample(&f);
  EXPECT_EQ(f.SampleFont(), "DejaVu Serif");
  EXPECT_EQ(f.txtNameHeight->text(), "20");  // the choice leaves the other controls alone
  // The sample picture is redrawn in the new face.
  EXPECT_NE(f.picFont->pixmap().toImage(), sample);
  EXPECT_EQ(core::Options().MapFont, first);  // only OK changes it
  f.cmdOK->click();
  EXPECT_EQ(core::Options().MapFont, "DejaVu Serif");
  EXPECT_EQ(core::GetConfigValue("MapFont"), "DejaVu Serif");
  EXPECT_EQ(core::GetConfigValue("MaxNameHeight"), "20");
  EXPECT_TRUE(prompts->AllAnswered());

  // The next load applies the chosen face: the map is drawn in it again.
  core::SaveIfChanged();
  core::CloseAllFiles();
  // GivenFontName returns another family when this face is not installed, and the test then skips
  // the reload.
  if (platform::GivenFontName("DejaVu Serif") != "DejaVu Serif") GTEST_SKIP() << "no DejaVu Serif here";
  OpenSample("");
  EXPECT_EQ(core::Options().MapFont, "DejaVu Serif");
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(AdvancedOptionsWindow, TheDeedDatabaseTitlesItsPriceBoxVDeed) {
  // The deed database is recognised by its cemetery name, which retitles the price box.
  core::Options().CemeteryName = core::Options().DeedValueCemetery;
  frmOptAdv f(window.get());
  f.show();
  EXPECT_EQ(f.chkHidePurchPrice->text(), "V-Deed");
  f.close();
}

TEST_F(AdvancedOptionsWindow, TheLotWindowsOptionsOpenItAndTheLotIsLoadedAgain) {
  frmOwner* lot = lots::OpenLotWindow(Lot("102"));
  ASSERT_NE(lot, nullptr);
  WhenOpen([](frmOptAdv* f) {
    f->chkHideAge->setChecked(true);
    f->cmdOK->click();
  });
  lot->mnuOptions->trigger();
  EXPECT_FALSE(core::Options().ShowAgeCol);
  // The lot window is reloaded in place: the same object stays the open lot window.
  EXPECT_EQ(lots::LotWindow(), lot);
  EXPECT_TRUE(prompts->AllAnswered());
}

TEST_F(AdvancedOptionsWindow, TheMapPreviewsAdvancedMapOptionsRebuildsThePreviewOnce) {
  // The previous printer access is returned and put back at the end; the recording printer lets
  // the preview build without a real device.
  auto printer = platform::SetPrinterAccess(std::make_unique<platform::RecordingPrinter>());
  window->mnuWallChart->trigger();
  frmPrevue* w = printing::MapPreviewWindow();
  ASSERT_NE(w, nullptr);
  // Dimensions asked for at the names level: every build says so once.
  {
    // Blocking signals sets dimensions and the names level without rebuilding the preview, so the
    // single expected message comes from the one rebuild after OK.
    const QSignalBlocker a(w->chkDimen), b(w->optNames);
    w->chkDimen->setChecked(true);
    w->optNames->setChecked(true);
  }
  WhenOpen([](frmOptAdv* f) {
    f->txtLotIdHeight->setText("200");
    f->cmdOK->click();
  });
  prompts->ExpectMessage("You checked the show dimension option", MsgResult::OK);
  w->mnuAdvOptions->trigger();
  EXPECT_TRUE(prompts->AllAnswered());
  EXPECT_FLOAT_EQ(core::Options().MaxLotIdHeight, 200);
  printing::UnloadMapPreview();
  // Deferred deletes are run so the preview is destroyed before the old printer access is
  // restored.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  platform::SetPrinterAccess(std::move(printer));
}

}  // namespace
