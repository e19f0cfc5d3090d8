#pragma once
// The advanced options form's widget-free part: its controls' values read
// from the option variables, and the store of OK, each value through
// core::SetConfigValue and into its variable, in a fixed order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace settings {

inline constexpr const char* kNoFontSelected = "No Font selected - Font will not be changed.";
inline constexpr const char* kMapFontSampleText = "Change Map/Index Font";

// The four height keys, in the order section, block, lot, name.
inline constexpr std::array<const char*, 4> kHeightKeys = {"MaxSecIdHeight", "MaxBlkIdHeight", "MaxLotIdHeight",
                                                           "MaxNameHeight"};
// The seven column keys, in the order the form stores them: age, memo,
// funeral director, burial id, burial date, purchase date, purchase price.
inline constexpr std::array<const char*, 7> kColumnKeys = {"ShowAgeCol",        "ShowMemoCol",      "ShowFunDirCol",
                                                           "ShowBurialIdCol",   "ShowBurialDateCol", "ShowPurchDateCol",
                                                           "ShowPurchPriceCol"};

struct AdvancedOptions {
  std::array<std::string, 4> Heights;  // the boxes' texts
  std::string MapFont;
  char StartingForm = 'P';  // 'P' picture, 'R' report, 'L' lot
  int DimensionFormat = 1;  // 0 inches only, 1 feet and inches
  bool YearInLot = true, GraveNameBold = true;
  std::array<bool, 7> Hide{};  // by kColumnKeys: ticked when the column is hidden
};

// The controls' values from the option variables.
AdvancedOptions CurrentAdvancedOptions();

// The four height boxes' captions, in the order of kHeightKeys.
inline constexpr std::array<const char*, 4> kHeightCaptions = {"Max Section ID Height", "Max Block ID Height",
                                                               "Max Lot ID Height", "Max Name Height"};
inline constexpr int32_t kMinHeight = 1, kMaxHeight = 32767;

// A height box's text as stored: a number (blanks around it allowed) from 1
// to 32767, rounded half to even; nothing for any other text, which is
// refused rather than stored as some height the user never typed.
std::optional<int32_t> StoredHeight(const std::string& text);

// The first height box (0 to 3) whose text is no height, with the message
// that names the box and the range; box -1 when all four are heights.
struct HeightCheck {
  int box = -1;
  std::string message;
};
HeightCheck CheckHeights(const AdvancedOptions& o);

// The caption of the purchase price box: "V-Deed" for the database that
// keeps a deed value in that column, else "Purch Price".
std::string PurchPriceCaption();

// Whether a chosen font family may become the map font: not empty after
// trimming, and without "_" (a stored option loses it, and the face would
// no longer be found).
bool AcceptableMapFont(const std::string& family);

// OK: stores every value (heights, map font, starting form, dimension
// format, year in lot, bold names, the seven columns) and sets its
// variable, then rebuilds the always-hidden columns of the select table and
// shows its columns again by the current view. Stores nothing and returns
// false when CheckHeights refuses a height.
bool StoreAdvancedOptions(const AdvancedOptions& o);

}  // namespace settings
