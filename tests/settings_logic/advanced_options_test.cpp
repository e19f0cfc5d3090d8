// The advanced options form's store rules that need no window: heights as
// stored, the map fonts it accepts, the purchase price box's caption, and
// the controls' values from the option variables.
#include "settings/logic/advanced_options.h"

#include <gtest/gtest.h>

#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"

namespace {

// Heights are read as Val reads numbers: "1e999" is the largest double, and
// "inf" or "nan" are no number at all.
TEST(AdvancedOptionsStore, HeightsAreWholeNumbersFrom1To32767) {
  struct Case {
    const char* typed;
    int32_t stored;
  } cases[] = {{"0", 1},          {"-5", 1},         {"abc", 1},   {"", 1},         {"12.5", 12}, {"13.5", 14},
               {"40000", 32767},  {"1e999", 32767},  {"nan", 1},   {"-inf", 1},   {"inf", 1},     {"960", 960}, {" 96 in", 96},
               {"32767.5", 32767}, {"0.6", 1}};
  for (const Case& c : cases) EXPECT_EQ(settings::StoredHeight(c.typed), c.stored) << c.typed;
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
