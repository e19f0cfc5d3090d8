#include "settings/logic/cemetery_info.h"

#include <algorithm>

#include "core/corewindows.h"
#include "core/database.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "lots/logic/lot_comments.h"
#include "platform/text.h"

namespace settings {

CemeteryStats ComputeCemeteryStats(const core::StructureModelState& model) {
  CemeteryStats s;
  const auto& rcds = model.StrucRcds;
  const auto& types = model.StrucTypes;
  const size_t rows = std::min(rcds.size(), types.size());
  bool cem = false;
  float cemW = 0, cemH = 0;
  for (size_t r = size_t(core::kFirstRecordRow); r < rows; ++r) {
    const std::string& type = types[r];
    if (type == "LOT") {
      ++s.Lots;
      // A lot without a lot type (row 0, a row outside the table, or a row
      // that is no LTY) has no graves to count.
      const int32_t lty = rcds[r].FirstMbr;
      if (lty > 0 && size_t(lty) < rows && types[size_t(lty)] == "LTY")
        s.Graves += core::RoundHalfEven(rcds[size_t(lty)].XSize) * core::RoundHalfEven(rcds[size_t(lty)].YSize);
    } else if (type == "CEM") {
      cem = true;
      cemW = rcds[r].XSize;
      cemH = rcds[r].YSize;
    }
  }
  if (cem) {
    s.Width = core::RoundHalfEven(cemW);
    s.Height = core::RoundHalfEven(cemH);
  }
  s.Acres = double(s.Width) * double(s.Height) / 43560.0 / 144.0;
  return s;
}

std::string FeetAndInches(long long inches) {
  return std::to_string(inches / 12) + "'" + std::to_string(inches % 12) + "\"";
}

std::string AcresText(double acres) {
  const std::string t = core::FormatUpToTwoDecimals(acres);
  return t == "." ? "0" : t;
}

std::vector<std::string> CemeteryStatsLines(const CemeteryStats& s) {
  return {"   Total graves: " + std::to_string(s.Graves), "     Total lots: " + std::to_string(s.Lots),
          " Cemetery Width: " + FeetAndInches(s.Width), "Cemetery Height: " + FeetAndInches(s.Height),
          "  Cemetery Area: " + AcresText(s.Acres) + " acres"};
}

std::string CemeteryInfoHeading(const std::string& cemeteryName, const std::string& siteKind) {
  return platform::UpperCase(cemeteryName + " " + siteKind + " INFORMATION");
}

std::string CemeteryInfoCaption(const std::string& cemeteryName) {
  return platform::UpperCase(cemeteryName + " cemetery information");
}

std::string CommentsForBox(const std::string& stored) { return lots::CommentForBox(core::DecodeTableText(stored)); }

void SaveCemeteryInfo(const CemeteryInfoEdits& edits) {
  for (size_t i = 0; i < kCemeteryInfoKeys.size(); ++i)
    core::SetConfigValue(kCemeteryInfoKeys[i], platform::Trim(edits.Values[i]));
  // An untouched box gives back what was stored, so OK alone changes nothing.
  const std::string comments =
      edits.CommentsEdited ? core::EncodeTableText(lots::CommentForTable(platform::Trim(edits.Comments)))
                           : core::GetConfigValue(kCommentsKey);
  core::SetConfigValue(kCommentsKey, comments);
  core::OptionsState& options = core::Options();
  // The name as stored (trimmed, without "_"), so the captions agree with
  // the next load.
  std::string name = platform::Trim(edits.Values[0]);
  name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
  options.CemeteryName = platform::Trim(name);
  options.SiteKind = core::SiteKindFor(options.CemeteryName);
  core::Windows().ShowDatabaseCaptions(options.CemeteryName, options.SiteKind);
  core::SaveIfChanged();
}

}  // namespace settings
