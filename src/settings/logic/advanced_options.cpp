/*
 * Turns the option variables into the advanced options form's values and back.
 * CurrentAdvancedOptions reads each variable into an AdvancedOptions, and StoreAdvancedOptions
 * writes each value as a config entry and into its variable. Two local helpers give pointers to
 * the height and column variables in the order of kHeightKeys and kColumnKeys, so one index
 * matches a key, a caption and a form value.
 */
#include "settings/logic/advanced_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/loaders.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/selecttable.h"
#include "core/startup_state.h"
#include "platform/text.h"

namespace settings {

namespace {

std::array<bool*, 7> ColumnOptions(core::OptionsState& o) {
  return {&o.ShowAgeCol,        &o.ShowMemoCol,      &o.ShowFunDirCol,    &o.ShowBurialIdCol,
          &o.ShowBurialDateCol, &o.ShowPurchDateCol, &o.ShowPurchPriceCol};
}

std::array<float*, 4> HeightOptions(core::OptionsState& o) {
  return {&o.MaxSecIdHeight, &o.MaxBlkIdHeight, &o.MaxLotIdHeight, &o.MaxNameHeight};
}

bool FirstLetterY(const std::string& v) { return !v.empty() && platform::UpperCase(v.substr(0, 1)) == "Y"; }

}  // namespace

AdvancedOptions CurrentAdvancedOptions() {
  core::OptionsState& o = core::Options();
  AdvancedOptions a;
  const auto heights = HeightOptions(o);
  for (size_t i = 0; i < heights.size(); ++i) a.Heights[i] = core::NumberText(*heights[i]);
  a.MapFont = o.MapFont;
  const std::string& form = core::StartUpValues().StartingForm;
  // Any stored form other than "R" or "L", including an empty one, shows as the picture form.
  a.StartingForm = form == "R" ? 'R' : form == "L" ? 'L' : 'P';
  a.DimensionFormat = o.DimensionFormat != 0 ? 1 : 0;
  a.YearInLot = FirstLetterY(o.IncludeYearInLot);
  a.GraveNameBold = FirstLetterY(o.GraveNameBold);
  const auto columns = ColumnOptions(o);
  // The form ticks hidden columns, so a shown column (variable true) gives Hide false.
  for (size_t i = 0; i < columns.size(); ++i) a.Hide[i] = !*columns[i];
  return a;
}

std::optional<int32_t> StoredHeight(const std::string& text) {
  const std::string_view t = platform::TrimView(text);
  double v = 0;
  // The whole trimmed text must parse: "12px" stops before its end and is refused, while "1e3"
  // parses as 1000.
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  // The range is checked before rounding, so "0.6" is refused even though it would round to 1.
  if (v < kMinHeight || v > kMaxHeight) return std::nullopt;
  // Half to even: "12.5" stores 12 and "13.5" stores 14.
  return int32_t(core::RoundHalfEven(v));
}

HeightCheck CheckHeights(const AdvancedOptions& o) {
  for (size_t i = 0; i < o.Heights.size(); ++i)
    if (!StoredHeight(o.Heights[i]))
      return {int(i), std::string(kHeightCaptions[i]) + " must be a number from " + std::to_string(kMinHeight) +
                          " to " + std::to_string(kMaxHeight) + ".\r\nNothing was stored."};
  return {};
}

std::string PurchPriceCaption() {
  const core::OptionsState& o = core::Options();
  // An empty deed value cemetery never matches, even when the cemetery name is empty too.
  return !o.DeedValueCemetery.empty() && o.CemeteryName == o.DeedValueCemetery ? "V-Deed" : "Purch Price";
}

bool AcceptableMapFont(const std::string& family) {
  return !platform::Trim(family).empty() && family.find('_') == std::string::npos;
}

bool StoreAdvancedOptions(const AdvancedOptions& a) {
  // Every height is checked before anything is written, so a bad box leaves all options unchanged,
  // and the dereference below cannot be empty.
  if (CheckHeights(a).box >= 0) return false;
  core::OptionsState& o = core::Options();
  const auto heights = HeightOptions(o);
  for (size_t i = 0; i < heights.size(); ++i) {
    const int32_t h = *StoredHeight(a.Heights[i]);
    core::SetConfigValue(kHeightKeys[i], std::to_string(h));
    *heights[i] = float(h);
  }
  o.MapFont = a.MapFont;
  core::SetConfigValue("MapFont", a.MapFont);
  const char* form = a.StartingForm == 'R' ? "Report" : a.StartingForm == 'L' ? "Lot" : "Picture";
  core::SetConfigValue("StartingForm", form);
  // Only the first letter is kept, which is what CurrentAdvancedOptions compares against "R" and
  // "L".
  core::StartUpValues().StartingForm = std::string(1, form[0]);
  o.DimensionFormat = a.DimensionFormat == 0 ? 0 : 1;
  core::SetConfigValue("DimensionFormat", std::to_string(o.DimensionFormat));
  o.IncludeYearInLot = a.YearInLot ? "YES" : "NO";
  core::SetConfigValue("IncludeYearInLot", o.IncludeYearInLot);
  o.GraveNameBold = a.GraveNameBold ? "YES" : "NO";
  core::SetConfigValue("GraveNameBold", o.GraveNameBold);
  const auto columns = ColumnOptions(o);
  for (size_t i = 0; i < columns.size(); ++i) {
    core::SetConfigValue(kColumnKeys[i], a.Hide[i] ? "NO" : "YES");
    *columns[i] = !a.Hide[i];
  }
  // Runs after all seven column variables are set, since the rebuild reads them.
  core::SetHiddenCols();
  core::ApplyColumnShowMode();
  return true;
}

}  // namespace settings
