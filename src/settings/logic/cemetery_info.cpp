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

namespace {

// A type text of three letters, compared without a call per row: the
// figures walk every row of the structure.
inline bool IsType(const std::string& t, char a, char b, char c) {
  if (t.size() != 3) return false;
  const char* p = t.data();
  return p[0] == a && p[1] == b && p[2] == c;
}

}  // namespace

CemeteryStats ComputeCemeteryStats(const core::StructureModelState& model) {
  CemeteryStats s;
  const size_t rows = std::min(model.StrucRcds.size(), model.StrucTypes.size());
  const core::StrucRcd* rcds = model.StrucRcds.data();
  const std::string* types = model.StrucTypes.data();
  bool cem = false;
  float cemW = 0, cemH = 0;
  // Lots of one type follow each other: the graves of the last type seen
  // are kept.
  int32_t lastType = -1;
  long long lastGraves = 0;
  for (size_t r = size_t(core::kFirstRecordRow); r < rows; ++r) {
    const std::string& type = types[r];
    if (IsType(type, 'L', 'O', 'T')) {
      ++s.Lots;
      const int32_t lty = rcds[r].FirstMbr;
      if (lty != lastType) {
        lastType = lty;
        // A lot without a lot type (row 0, a row outside the table, or a
        // row that is no LTY) has no graves to count.
        lastGraves = lty > 0 && size_t(lty) < rows && IsType(types[size_t(lty)], 'L', 'T', 'Y')
                         ? core::RoundHalfEven(rcds[size_t(lty)].XSize) * core::RoundHalfEven(rcds[size_t(lty)].YSize)
                         : 0;
      }
      s.Graves += lastGraves;
    } else if (IsType(type, 'C', 'E', 'M')) {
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
