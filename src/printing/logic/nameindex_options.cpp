/*
 * Moves the name index settings between the global options and IndexOptionControls, and prepares
 * the index preview. ShowIndexOptions fills the controls and writes default sizes into the options
 * when they are unset. StoreIndexOptions checks the three size boxes before storing anything, then
 * sets the options and their seven config keys. PrepareIndexPreview stores, then lays the page out
 * with the sizes in screen pixels, and only after a successful layout resizes the IDX record and
 * sets the print size or scale, so a refusal leaves the record as it was.
 */
#include "printing/logic/nameindex_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/printer_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "printing/logic/nameindex_layout.h"
#include "render/nameindex_state.h"

namespace printing {
namespace {

// Position 10 means no inset; it is optPosition 9 in the controls.
constexpr int kNoInset = 10;
// The letter at each index matches chkNamTyp at that index; the options string holds the letters
// of the checked boxes, for example "BR" for Burials and Reserved.
constexpr const char* kTypeLetters = "BORC";
constexpr double kSmallestIndex = 1, kLargestIndex = 500;  // inches

// The shortest text that reads back as the same single-precision value,
// with "." as the decimal point: 8.25 -> "8.25", 0.1 -> "0.1".
std::string FloatText(float v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string TwoDecimals(float v) {
  char buf[64];
  // Fixed notation with two decimals: 4.2f gives "4.20".
  const auto res = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
  return std::string(buf, res.ptr);
}

// The whole text (blanks around it aside) as a finite number.
bool ReadNumber(const std::string& text, double& v) {
  std::string t = platform::Trim(text);
  // A leading '+' is dropped because std::from_chars does not accept one.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be consumed, so "8.5in" is refused, and infinities and NaN are refused
  // too.
  return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

}  // namespace

void ShowIndexOptions(IndexOptionControls& c) {
  core::OptionsState& o = core::Options();
  // The controls ignore their click events while this is -1.
  c.OptionsLoading = -1;
  c.txtIdxBlanks = std::to_string(o.IdxExtraLines);
  c.optFmt1 = o.NameIndexFormat != 0;
  for (size_t i = 0; i < c.chkNamTyp.size(); ++i)
    c.chkNamTyp[i] = o.NameIndexOpts.find(kTypeLetters[i]) != std::string::npos;
  // The clamp is written back to the options, so a stored position outside 1 to 10 is corrected
  // here.
  o.IdxCemPos = std::clamp(o.IdxCemPos, 1, kNoInset);
  c.optPosition = o.IdxCemPos - 1;
  // A width of 0 counts as unset; the height takes its default of 10 only in that case.
  if (o.IdxMapWidth == 0) {
    o.IdxMapWidth = 8.25f;
    o.IdxMapHeight = 10;
  }
  c.txtIdxWid = FloatText(o.IdxMapWidth);
  c.txtIdxHgt = FloatText(o.IdxMapHeight);
  // An unset inset width defaults to half the map width: 10 inches shows "5.00".
  if (o.IdxCemWidth == 0) o.IdxCemWidth = o.IdxMapWidth / 2;
  c.txtCemWidth = TwoDecimals(o.IdxCemWidth);
  c.OptionsLoading = 0;
}

std::string StoreIndexOptions(IndexOptionControls& c) {
  core::OptionsState& o = core::Options();
  const double dpiX = core::StartUpValues().ScreenDpiX;
  // Control choices 0 to 9 map to positions 1 to 10.
  const int pos = std::clamp(c.optPosition + 1, 1, kNoInset);
  // The helper marks the box red, records it as the focus, and returns the message.
  auto refuse = [&c](bool& red, const char* box, const char* message) {
    red = true;
    c.Focus = box;
    return std::string(message);
  };

  // Every box is checked before anything is stored.
  const double cemWidth = core::Val(c.txtCemWidth);
  // The inset must be at least one screen pixel wide; at 96 dpi, 0.01 inch is refused. The !(>= 1)
  // form also refuses NaN, and the box is not checked when there is no inset.
  if (pos != kNoInset && !(cemWidth * dpiX >= 1)) return refuse(c.txtCemWidthRed, "txtCemWidth", kInsetWidthMessage);
  double width = 0, height = 0;
  if (!ReadNumber(c.txtIdxWid, width) || width < kSmallestIndex || width > kLargestIndex)
    return refuse(c.txtIdxWidRed, "txtIdxWid",
                  ReadNumber(c.txtIdxWid, width) && width == 0 ? kIndexWidthZeroMessage : kIndexWidthMessage);
  if (!ReadNumber(c.txtIdxHgt, height) || height < kSmallestIndex || height > kLargestIndex)
    return refuse(c.txtIdxHgtRed, "txtIdxHgt", kIndexHeightMessage);

  // Options are written only after every check has passed, so a refusal stores nothing.
  o.IdxCemWidth = float(cemWidth);
  o.NameIndexFormat = c.optFmt1 ? 1 : 0;
  // A negative count becomes 0, and the count is capped at 32767.
  o.IdxExtraLines = std::clamp(core::RoundHalfEven32(std::max(0.0, core::Val(c.txtIdxBlanks))), 0, 32767);
  o.IdxCemPos = pos;
  o.NameIndexOpts.clear();
  for (size_t i = 0; i < c.chkNamTyp.size(); ++i)
    if (c.chkNamTyp[i]) o.NameIndexOpts += kTypeLetters[i];
  // The inset's lots show the same name types as the index.
  o.MapNameTypes = o.NameIndexOpts;
  o.IdxMapWidth = float(width);
  o.IdxMapHeight = float(height);

  core::SetConfigValue("NameIndexFormat", std::to_string(o.NameIndexFormat));
  core::SetConfigValue("IdxExtraLines", std::to_string(o.IdxExtraLines));
  core::SetConfigValue("IdxCemPos", std::to_string(o.IdxCemPos));
  // Floats are saved as their shortest text, so they read back as the same values.
  core::SetConfigValue("IdxCemWidth", FloatText(o.IdxCemWidth));
  core::SetConfigValue("IdxMapWidth", FloatText(o.IdxMapWidth));
  core::SetConfigValue("IdxMapHeight", FloatText(o.IdxMapHeight));
  core::SetConfigValue("NameIndexOpts", o.NameIndexOpts);
  return "";
}

bool PrepareIndexPreview(IndexOptionControls& c, const std::string& mode) {
  core::OptionsState& o = core::Options();
  const core::StartUpState& startUp = core::StartUpValues();
  // Red marks and focus left from a previous refusal are cleared first.
  c.txtCemWidthRed = c.txtIdxWidRed = c.txtIdxHgtRed = false;
  c.Focus.clear();
  // A refusal in StoreIndexOptions returns before MapNameTypes is copied, so the value stays
  // "BORC" in that case.
  o.MapNameTypes = "BORC";
  std::string text = StoreIndexOptions(c);
  if (!text.empty()) {
    platform::MsgBox(text);
    return false;
  }

  // The current layout is the starting point, so its scope and inset record carry over.
  render::NameIndexLayout inputs = render::NameIndexPage().Layout;
  // Inches times dpi give index units; 8.25 inches at 96 dpi gives 792.
  inputs.IdxAreaWidth = float(o.IdxMapWidth * startUp.ScreenDpiX);
  inputs.IdxAreaHeight = float(o.IdxMapHeight * startUp.ScreenDpiY);
  inputs.IdxInsetWidth = o.IdxCemPos == kNoInset ? 0 : float(o.IdxCemWidth * startUp.ScreenDpiX);
  text = LayoutNameIndex(inputs);
  if (!text.empty()) {
    platform::MsgBox(text);
    // Any layout refusal points the user at the inset width box.
    c.txtCemWidthRed = true;
    c.Focus = "txtCemWidth";
    return false;
  }

  // The IDX record takes the index area's size, in memory only. Its place
  // in the map's member chain stays: drawn on its own it needs none.
  core::StructureModelState& model = core::StructureModel();
  const int32_t idx = model.IdxRcd;
  // Without an IDX record the answer is false, and no message is shown.
  if (idx <= 0 || size_t(idx) >= model.StrucRcds.size()) return false;
  core::StrucRcd& rc = model.StrucRcds[size_t(idx)];
  rc.XSize = inputs.IdxAreaWidth;
  rc.YSize = inputs.IdxAreaHeight;
  rc.Xcoord = rc.Ycoord = 0;
  core::StructureChanged();
  if (mode == "BIG") {
    // In "BIG" mode the print size is the index's own size in inches.
    core::MapPreviewRequest().MapPrintWidth = o.IdxMapWidth;
    core::MapPreviewRequest().MapPrintHeight = o.IdxMapHeight;
    return true;
  }
  // Other modes return the result of CalcPrintScale for the IDX record.
  return core::CalcPrintScale(idx);
}

}  // namespace printing
