// The advanced options form's store rules that need no window: heights as
// stored, the map fonts it accepts, the purchase price box's caption, and
// the controls' values from the option variables.
#include "settings/logic/advanced_options.h"

#include <gtest/gtest.h>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"

namespace {

// A height is a number from 1 to 32767 and nothing else: a text that is
// none is refused (nothing is stored), not read as some other height.
TEST(AdvancedOptionsStore, HeightsAreNumbersFrom1To32767AndAnythingElseIsRefused) {
  struct Case {
    const char* typed;
    std::optional<int32_t> stored;
  } cases[] = {{"12.5", 12},     {"13.5", 14},          {"960", 960},          {" 96 ", 96},
               {"1", 1},         {"32767", 32767},      {"1e3", 1000},         {"0", std::nullopt},
               {"-5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {" 96 in", std::nullopt},
               {"0.6", std::nullopt}, {"40000", std::nullopt}, {"32767.5", std::nullopt}, {"1e999", std::nullopt},
               {"nan", std::nullopt}, {"inf", std::nullopt}, {"12,5", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(settings::StoredHeight(c.typed), c.stored) << c.typed;
}

TEST(AdvancedOptionsStore, ARefusedHeightNamesItsBoxAndTheRangeAndStoresNothing) {
  core::ResetAllState();
  settings::AdvancedOptions a = settings::CurrentAdvancedOptions();
  EXPECT_EQ(settings::CheckHeights(a).box, -1);
  a.Heights[1] = "20x";
  a.Heights[3] = "abc";
  const settings::HeightCheck check = settings::CheckHeights(a);
  EXPECT_EQ(check.box, 1);  // the first refused box
  EXPECT_EQ(check.message, "Max Block ID Height must be a number from 1 to 32767.\r\nNothing was stored.");
  a.Heights[0] = "5";
  a.DimensionFormat = 0;
  EXPECT_FALSE(settings::StoreAdvancedOptions(a));  // no database is needed to refuse
  EXPECT_FLOAT_EQ(core::Options().MaxSecIdHeight, 960);
  EXPECT_EQ(core::Options().DimensionFormat, 1);
  core::ResetAllState();
}

TEST(AdvancedOptionsStore, MapFontsWithoutNameOrWithAnUnderscoreAreRefused) {
  EXPECT_TRUE(settings::AcceptableMapFont("DejaVu Sans"));
  EXPECT_FALSE(settings::AcceptableMapFont(""));
  EXPECT_FALSE(settings::AcceptableMapFont("   "));
  EXPECT_FALSE(settings::AcceptableMapFont("My_Font"));
}

TEST(AdvancedOptionsStore, ControlsShowTheVariablesAndTheDeedDatabaseTitlesItsColumn) {
  core::ResetAllState();
  core::OptionsState& o = core::Options();
  settings::AdvancedOptions a = settings::CurrentAdvancedOptions();
  EXPECT_EQ(a.Heights, (std::array<std::string, 4>{"960", "480", "96", "12"}));
  EXPECT_EQ(a.StartingForm, 'P');
  EXPECT_EQ(a.DimensionFormat, 1);
  EXPECT_TRUE(a.YearInLot);
  EXPECT_TRUE(a.GraveNameBold);
  EXPECT_EQ(a.Hide, (std::array<bool, 7>{false, true, false, false, false, false, false}));  // only memo
  EXPECT_EQ(settings::PurchPriceCaption(), "Purch Price");

  o.MaxNameHeight = 12.5f;
  o.IncludeYearInLot = "yes";
  o.GraveNameBold = "NO";
  o.DimensionFormat = 0;
  o.ShowAgeCol = false;
  core::StartUpValues().StartingForm = "L";
  o.CemeteryName = o.DeedValueCemetery;
  a = settings::CurrentAdvancedOptions();
  EXPECT_EQ(a.Heights[3], "12.5");
  EXPECT_TRUE(a.YearInLot);
  EXPECT_FALSE(a.GraveNameBold);
  EXPECT_EQ(a.DimensionFormat, 0);
  EXPECT_TRUE(a.Hide[0]);
  EXPECT_EQ(a.StartingForm, 'L');
  EXPECT_EQ(settings::PurchPriceCaption(), "V-Deed");
  core::ResetAllState();
}

}  // namespace
