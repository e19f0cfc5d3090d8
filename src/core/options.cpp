#include "core/options.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/database_state.h"
#include "core/dbinit.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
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

void SetLoadDefaults() {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  OptionsState& options = Options();
  // Not stored in the table, set afresh for every database.
  options.PicDir = platform::files::JoinPath(startUp.PicsRoot, dbFile.DataBaseName);
  options.PicSourceDir = options.PicDir;
  options.UpdateDir = platform::files::JoinPath(startUp.UpdateRoot, dbFile.DataBaseName);
  options.ReportFontSize = 9;
  options.LotFontSize = 9;
  options.SplitRatio = 0.45;
  const OptionsState fresh;
  options.CurLotColor = fresh.CurLotColor;
  options.CurLotPrintColor = fresh.CurLotPrintColor;
  options.SelectColor = fresh.SelectColor;
  options.SelectPrintColor = fresh.SelectPrintColor;
  options.RowHiliteBackColor = fresh.RowHiliteBackColor;
  options.RowHiliteForeColor = fresh.RowHiliteForeColor;
  options.CellHiliteBackColor = fresh.CellHiliteBackColor;
  options.CellHiliteForeColor = fresh.CellHiliteForeColor;
  options.ErrorRowColor = fresh.ErrorRowColor;
  std::copy(std::begin(fresh.LotSplitPercents), std::end(fresh.LotSplitPercents),
            std::begin(options.LotSplitPercents));
  options.MapNameTypes = "BORC";

  // Options with a default. CemeteryName, IdxExtraLines, IdxCemWidth,
  // IdxMapWidth, IdxMapHeight and NameIndexFormat have none: they keep the
  // previous database's values when this one stores no row for them.
  options.SiteKind = "CEMETERY";
  options.MaxSecIdHeight = 960;
  options.MaxBlkIdHeight = 480;
  options.MaxLotIdHeight = 96;
  options.MaxNameHeight = 12;
  options.IdxCemPos = 0;
  options.NameIndexOpts = "BORC";
  options.LabelOpts.clear();
  options.DimensionFormat = 1;
  options.FirstUpdatePicType = "Lot";
  options.IncludeYearInLot = "YES";
  options.GraveNameBold = "YES";
  options.WebPubDir.clear();
  options.WebUserId.clear();
  options.WebLastUpdate.clear();
  options.WebHome.clear();
  options.WebCompression = 0;
  startUp.StartingForm = "P";
  options.ShowMemoCol = false;
  options.ShowAgeCol = options.ShowFunDirCol = options.ShowBurialDateCol = options.ShowBurialIdCol = true;
  options.ShowPurchDateCol = options.ShowPurchPriceCol = true;
  options.MapFont = "Arial";
}

// Applies a stored value; false when the key is none of the known ones.
bool ApplyOption(const std::string& key, const std::string& value) {
  StartUpState& startUp = StartUpValues();
  OptionsState& options = Options();
  const double num = Val(value);
  if (key == "CEMETERYNAME") {
    options.CemeteryName = value;
    options.SiteKind = SiteKindFor(value);
  } else if (key == "MAXSECIDHEIGHT") {
    options.MaxSecIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXBLKIDHEIGHT") {
    options.MaxBlkIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXLOTIDHEIGHT") {
    options.MaxLotIdHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "MAXNAMEHEIGHT") {
    options.MaxNameHeight = static_cast<float>(std::max(1.0, num));
  } else if (key == "IDXEXTRALINES") {
    options.IdxExtraLines = Whole(std::max(0.0, num));
  } else if (key == "IDXCEMPOS") {
    options.IdxCemPos = Whole(num);
  } else if (key == "IDXCEMWIDTH") {
    options.IdxCemWidth = static_cast<float>(num);
  } else if (key == "IDXMAPWIDTH") {
    options.IdxMapWidth = static_cast<float>(num);
  } else if (key == "IDXMAPHEIGHT") {
    options.IdxMapHeight = static_cast<float>(num);
  } else if (key == "NAMEINDEXFORMAT") {
    options.NameIndexFormat = Whole(std::min(1.0, std::fabs(num)));
  } else if (key == "NAMEINDEXOPTS") {
    options.NameIndexOpts = value;
  } else if (key == "LABELOPTS") {
    options.LabelOpts = value;
  } else if (key == "DIMENSIONFORMAT") {
    options.DimensionFormat = Whole(std::min(1.0, std::fabs(num)));
  } else if (key == "FIRSTUPDATEPICTYPE") {
    options.FirstUpdatePicType = value;
  } else if (key == "INCLUDEYEARINLOT") {
    options.IncludeYearInLot = value;
  } else if (key == "GRAVENAMEBOLD") {
    options.GraveNameBold = value;
  } else if (key == "WEBPUBDIR") {
    options.WebPubDir = value;
  } else if (key == "WEBUSERID") {
    options.WebUserId = value;
  } else if (key == "WEBLASTUPDATE") {
    options.WebLastUpdate = value;
  } else if (key == "WEBHOME") {
    options.WebHome = value;
  } else if (key == "WEBCOMPRESSION") {
    options.WebCompression = Whole(num);
  } else if (key == "STARTINGFORM") {
    startUp.StartingForm = value.substr(0, 1);
  } else if (key == "SHOWMEMOCOL") {
    options.ShowMemoCol = StartsWithUpperY(value);
  } else if (key == "SHOWAGECOL") {
    options.ShowAgeCol = StartsWithUpperY(value);
  } else if (key == "SHOWFUNDIRCOL") {
    options.ShowFunDirCol = StartsWithUpperY(value);
  } else if (key == "SHOWBURIALDATECOL") {
    options.ShowBurialDateCol = StartsWithUpperY(value);
  } else if (key == "SHOWBURIALIDCOL") {
    options.ShowBurialIdCol = StartsWithUpperY(value);
  } else if (key == "SHOWPURCHDATECOL") {
    options.ShowPurchDateCol = StartsWithUpperY(value);
  } else if (key == "SHOWPURCHPRICECOL") {
    options.ShowPurchPriceCol = StartsWithUpperY(value);
  } else if (key == "MAPFONT") {
    // The face chosen in the options; the load then checks that the system
    // gives it (an empty row keeps the default).
    if (!value.empty()) options.MapFont = value;
  } else if (key == "WEBBROWSE" || key == "WEBUPLOADER") {
    // Rows kept for their readers.
  } else {
    return false;
  }
  return true;
}

}  // namespace

void LoadConfiguration() {
  TablesState& s = Tables();
  TableGrid& g = LoadTable("config");
  s.ConfigGrid = &g;
  MarkTableSaved(g);
  s.ConfigCols.Name = FindColumn(g, "Name");
  s.ConfigCols.Value = FindColumn(g, "Value");

  SetLoadDefaults();

  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    const std::string key = platform::UpperCase(platform::Trim(g.Text(r, s.ConfigCols.Name)));
    const std::string value = platform::Trim(g.Text(r, s.ConfigCols.Value));
    if (ApplyOption(key, value) || KeptByInformationForm(key)) continue;
    DeleteRow(g, r);
    MarkTableChanged(g);
  }
  CheckMapFont();
}

std::string SiteKindFor(const std::string& cemeteryName) {
  const auto& names = Options().CampgroundNames;
  return std::find(names.begin(), names.end(), cemeteryName) != names.end() ? "CAMPGROUND" : "CEMETERY";
}

int32_t FindConfigRow(const std::string& key) {
  const TablesState& s = Tables();
  if (!s.ConfigGrid) return 0;
  const TableGrid& g = *s.ConfigGrid;
  const std::string want = platform::UpperCase(platform::Trim(key));
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r)
    if (platform::UpperCase(platform::Trim(g.Text(r, s.ConfigCols.Name))) == want) return r;
  return 0;
}

std::string GetConfigValue(const std::string& key) {
  const int32_t r = FindConfigRow(key);
  if (r == 0) return std::string();
  const TablesState& s = Tables();
  return platform::Trim(s.ConfigGrid->Text(r, s.ConfigCols.Value));
}

bool SetConfigValue(const std::string& key, const std::string& value) {
  TablesState& s = Tables();
  // Options are stored only while a database is open.
  if (!s.ConfigGrid) return false;
  // The table file cannot carry a double quote (its reader takes one as
  // the start of a quoted field and drops it), nor a line break (it ends the
  // row: the next load would read a blank in its place, or lose what
  // follows): a value holding one would come back changed at the next load,
  // so it is not stored at all.
  const auto refuse = [&key](const std::string& headline, const std::string& cannotKeep, const std::string& shown,
                             const std::string& retry) {
    platform::MsgBox(platform::CrLines({headline, "", "The database file cannot keep " + cannotKeep + " in a",
                                        "configuration value, so this value was not stored:", "",
                                        "Configuration id: " + key, "Configuration value: " + shown, "",
                                        "The value stored before is kept. " + retry}),
                     platform::MsgButtons::OK, "", 0, platform::MsgIcon::Exclamation);
    return false;
  };
  if (value.find('"') != std::string::npos)
    return refuse("!!! DOUBLE QUOTE NOT ALLOWED IN CONFIGURATION !!!", "a double quote (\")", value,
                  "Enter it without\rthe double quote and try again.");
  if (value.find_first_of("\r\n") != std::string::npos) {
    std::string shown = value;
    std::replace(shown.begin(), shown.end(), '\r', ' ');
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return refuse("!!! LINE BREAK NOT ALLOWED IN CONFIGURATION !!!", "a line break", shown,
                  "Enter it on one line\rand try again.");
  }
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
  g.SetText(r, s.ConfigCols.Name, platform::Trim(key));
  g.SetText(r, s.ConfigCols.Value, platform::Trim(v));
  MarkTableChanged(g);
  return true;
}

}  // namespace core
