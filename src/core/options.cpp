#include "core/options.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/dbinit.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace core {
namespace {

// A whole number that fits: stored values are typed by hand, and a huge one
// must not wrap around.
int Whole(double v) { return RoundHalfEven32(v); }

bool StartsWithUpperY(const std::string& v) { return !v.empty() && v[0] == 'Y'; }

// Keys without a variable whose rows stay: the cemetery information form's
// keys (their first four letters occur in this text), and the empty key.
bool KeptByInformationForm(const std::string& upperKey) {
  return std::string("SEXT,HELP,GRAV,COMM").find(upperKey.substr(0, 4)) != std::string::npos;
}

void SetLoadDefaults(CoreState& s) {
  // Not stored in the table, set afresh for every database.
  s.PicDir = platform::files::JoinPath(s.PicsRoot, s.DataBaseName);
  s.PicSourceDir = s.PicDir;
  s.UpdateDir = platform::files::JoinPath(s.UpdateRoot, s.DataBaseName);
  s.ReportFontSize = 9;
  s.LotFontSize = 9;
  s.SplitRatio = 0.45;
  const CoreState fresh;
  s.CurLotColor = fresh.CurLotColor;
  s.CurLotPrintColor = fresh.CurLotPrintColor;
  s.SelectColor = fresh.SelectColor;
  s.SelectPrintColor = fresh.SelectPrintColor;
  s.RowHiliteBackColor = fresh.RowHiliteBackColor;
  s.RowHiliteForeColor = fresh.RowHiliteForeColor;
  s.CellHiliteBackColor = fresh.CellHiliteBackColor;
  s.CellHiliteForeColor = fresh.CellHiliteForeColor;
  s.ErrorRowColor = fresh.ErrorRowColor;
  std::copy(std::begin(fresh.LotSplitPercents), std::end(fresh.LotSplitPercents),
            std::begin(s.LotSplitPercents));
  s.MapNameTypes = "BORC";

  // Options with a default. CemeteryName, IdxExtraLines, IdxCemWidth,
  // IdxMapWidth, IdxMapHeight and NameIndexFormat have none: they keep the
  // previous database's values when this one stores no row for them.
  s.SiteKind = "CEMETERY";
  s.MaxSecIdHeight = 960;
  s.MaxBlkIdHeight = 480;
  s.MaxLotIdHeight = 96;
  s.MaxNameHeight = 12;
  s.IdxCemPos = 0;
  s.NameIndexOpts = "BORC";
  s.LabelOpts.clear();
  s.DimensionFormat = 1;
  s.FirstUpdatePicType = "Lot";
  s.IncludeYearInLot = "YES";
  s.GraveNameBold = "YES";
  s.WebPubDir.clear();
  s.WebUserId.clear();
  s.WebLastUpdate.clear();
  s.WebHome.clear();
  s.WebCompression = 0;
  s.StartingForm = "P";
  s.ShowMemoCol = false;
  s.ShowAgeCol = s.ShowFunDirCol = s.ShowBurialDateCol = s.ShowBurialIdCol = true;
  s.ShowPurchDateCol = s.ShowPurchPriceCol = true;
  s.MapFont = "Arial";
}

// Applies a stored value; false when the key is none of the known ones.
bool ApplyOption(CoreState& s, const std::string& key, const std::string& value) {
  const double num = Val(value);
  if (key == "CEMETERYNAME") {
    s.CemeteryName = value;
    const auto& names = s.CampgroundNames;
    if (std::find(names.begin(), names.end(), value) != names.end()) s.SiteKind = "CAMPGROUND";
  } else if (key == "MAXSECIDHEIGHT") {
    s.MaxSecIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXBLKIDHEIGHT") {
    s.MaxBlkIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXLOTIDHEIGHT") {
    s.MaxLotIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXNAMEHEIGHT") {
    s.MaxNameHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "IDXEXTRALINES") {
    s.IdxExtraLines = Whole(std::max(0.0, num));
  } else if (key == "IDXCEMPOS") {
    s.IdxCemPos = Whole(num);
  } else if (key == "IDXCEMWIDTH") {
    s.IdxCemWidth = static_cast<float>(num);
  } else if (key == "IDXMAPWIDTH") {
    s.IdxMapWidth = static_cast<float>(num);
  } else if (key == "IDXMAPHEIGHT") {
    s.IdxMapHeight = static_cast<float>(num);
  } else if (key == "NAMEINDEXFORMAT") {
    s.NameIndexFormat = Whole(std::min(1.0, std::fabs(num)));
  } else if (key == "NAMEINDEXOPTS") {
    s.NameIndexOpts = value;
  } else if (key == "LABELOPTS") {
    s.LabelOpts = value;
  } else if (key == "DIMENSIONFORMAT") {
    s.DimensionFormat = Whole(std::min(1.0, std::fabs(num)));
  } else if (key == "FIRSTUPDATEPICTYPE") {
    s.FirstUpdatePicType = value;
  } else if (key == "INCLUDEYEARINLOT") {
    s.IncludeYearInLot = value;
  } else if (key == "GRAVENAMEBOLD") {
    s.GraveNameBold = value;
  } else if (key == "WEBPUBDIR") {
    s.WebPubDir = value;
  } else if (key == "WEBUSERID") {
    s.WebUserId = value;
  } else if (key == "WEBLASTUPDATE") {
    s.WebLastUpdate = value;
  } else if (key == "WEBHOME") {
    s.WebHome = value;
  } else if (key == "WEBCOMPRESSION") {
    s.WebCompression = Whole(num);
  } else if (key == "STARTINGFORM") {
    s.StartingForm = value.substr(0, 1);
  } else if (key == "SHOWMEMOCOL") {
    s.ShowMemoCol = StartsWithUpperY(value);
  } else if (key == "SHOWAGECOL") {
    s.ShowAgeCol = StartsWithUpperY(value);
  } else if (key == "SHOWFUNDIRCOL") {
    s.ShowFunDirCol = StartsWithUpperY(value);
  } else if (key == "SHOWBURIALDATECOL") {
    s.ShowBurialDateCol = StartsWithUpperY(value);
  } else if (key == "SHOWBURIALIDCOL") {
    s.ShowBurialIdCol = StartsWithUpperY(value);
  } else if (key == "SHOWPURCHDATECOL") {
    s.ShowPurchDateCol = StartsWithUpperY(value);
  } else if (key == "SHOWPURCHPRICECOL") {
    s.ShowPurchPriceCol = StartsWithUpperY(value);
  } else if (key == "MAPFONT" || key == "WEBBROWSE" || key == "WEBUPLOADER") {
    // Rows kept for their readers; the map font starts as "Arial" and is
    // checked by the database load.
  } else {
    return false;
  }
  return true;
}

}  // namespace

void LoadConfiguration() {
  CoreState& s = G();
  TableGrid& g = LoadTable("config");
  s.ConfigGrid = &g;
  MarkTableSaved(g);
  s.ConfigCols.Name = FindColumn(g, "Name");
  s.ConfigCols.Value = FindColumn(g, "Value");

  SetLoadDefaults(s);

  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    const std::string key = platform::UpperCase(platform::Trim(g.TextMatrix(r, s.ConfigCols.Name)));
    const std::string value = platform::Trim(g.TextMatrix(r, s.ConfigCols.Value));
    if (ApplyOption(s, key, value) || KeptByInformationForm(key)) continue;
    DeleteRow(g, r);
    MarkTableChanged(g);
  }
  CheckMapFont();
}

int32_t FindConfigRow(const std::string& key) {
  const CoreState& s = G();
  if (!s.ConfigGrid) return 0;
  const TableGrid& g = *s.ConfigGrid;
  const std::string want = platform::UpperCase(platform::Trim(key));
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r)
    if (platform::UpperCase(platform::Trim(g.TextMatrix(r, s.ConfigCols.Name))) == want) return r;
  return 0;
}

std::string GetConfigValue(const std::string& key) {
  const int32_t r = FindConfigRow(key);
  if (r == 0) return std::string();
  const CoreState& s = G();
  return platform::Trim(s.ConfigGrid->TextMatrix(r, s.ConfigCols.Value));
}

void SetConfigValue(const std::string& key, const std::string& value) {
  CoreState& s = G();
  // Options are stored only while a database is open.
  if (!s.ConfigGrid) return;
  std::string v = value;
  if (v.find('_') != std::string::npos) {
    platform::MsgBox(platform::CrLines({"Underscore character not allowed in configuration",
                                        "parameters.  All underscores will be removed.", "",
                                        "Configuration id: " + key,
                                        "Configuration value: " + value}));
    v.erase(std::remove(v.begin(), v.end(), '_'), v.end());
  }
  TableGrid& g = *s.ConfigGrid;
  int32_t r = FindConfigRow(key);
  if (r == 0) {
    InsertRow(g, g.Rows() - 1, "D");
    r = g.Rows() - 1;
  }
  g.TextMatrix(r, s.ConfigCols.Name) = platform::Trim(key);
  g.TextMatrix(r, s.ConfigCols.Value) = platform::Trim(v);
  MarkTableChanged(g);
}

}  // namespace core
