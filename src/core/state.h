#pragma once
// Program-wide state of the database core. One struct, one accessor, and a
// reset() so every test starts from the values the program starts with.
// Members keep the names the rest of the program knows them by.
#include <string>

// --- tables, column maps and options (core/tablegrid, loaders, options) ---
#include <deque>
#include <vector>
#include "core/colmaps.h"
#include "core/tablegrid.h"
// --- end tables includes ---

namespace core {

struct CoreState {
  // --- start-up values -------------------------------------------------
  int BackupNewStyle = -1;
  double EarthCircumference = 24901.0;
  unsigned FormBackColor = 0x00AAF778;    // RGB(120, 247, 170) as 0x00BBGGRR
  unsigned ButtonBackColor = 0x000582AA;  // RGB(170, 130, 5)
  std::string PlatformName;
  std::string ComputerName;
  std::string CrLf = "\r\n";
  std::string SystemTempDir;     // ends in "/"
  double ScreenDpiX = 96, ScreenDpiY = 96;
  double TwipsPerPoint = 20, TwipsPerInchX = 1440, TwipsPerInchY = 1440;
  int DevMode = 0;
  int AutoSaveLimit = 12;
  std::string DataBasePath;
  std::string ShowSelGraves = "N";
  std::string StartingForm = "P";
  std::string QuickFindStart;
  std::string HelpFile;          // the help folder; topics are pages in it
  std::string ProgramTempDir;
  std::string SampleFile;
  std::string WorkDir;           // no trailing "/"
  std::string PicsRoot;          // user data folder + "/PICS"
  std::string UpdateRoot;        // user data folder + "/UPDATE"
  std::string LabelTemplate;
  int LayoutMargin = 120;
  double LayoutLineWidth = 60;

  // --- file helpers: the last text-file open, for ShowFileError ----------
  std::string FileErrPath;
  std::string FileErrMode;
  int FileErrNumber = 0;
  std::string FileErrText;

  // --- notice windows ----------------------------------------------------
  int ScrollBarWidth = 0, ScrollBarHeight = 0;  // ScrollBarSize, twips

  // --- database pack file (core/packfile) ----------------------------------
  int DbRevision = 0;                     // revision of the open database file
  std::string WorkCopyPath;               // the work copy the last pack build wrote
  std::string PackNamesWarned;            // "|"-joined names already reported as not packable

  // --- tables, column maps and options (core/tablegrid, tablefiles, -----
  // --- loaders, options) -------------------------------------------------
  // The pool of table grids (the original's flxGrid control array): member 0
  // never holds a table; members are added when needed and never removed,
  // so a TableGrid* stays valid for the whole run (reset() aside).
  std::deque<TableGrid> flxGrid = std::deque<TableGrid>(1);
  TableGrid* FreeTableGrid = nullptr;   // a member known to be free
  // The table grids of the open database, set by their loaders.
  TableGrid* GrvGrid = nullptr;
  TableGrid* OwnersGrid = nullptr;
  TableGrid* LotcomGrid = nullptr;
  TableGrid* LogGrid = nullptr;
  TableGrid* MapGrid = nullptr;
  TableGrid* StrucGrid = nullptr;       // set by the structure model's loader
  TableGrid* ConfigGrid = nullptr;
  GrvColumns GrvCols;
  OwnersColumns OwnersCols;
  LotcomColumns LotcomCols;
  LogColumns LogCols;
  MapColumns MapCols;
  ConfigColumns ConfigCols;
  ColumnGroup HiddenCols{};             // group "A": always hidden in the select table
  ColumnGroup BurialCols{};             // group "B"
  ColumnGroup AddressCols{};            // group "O"
  // The finders' pattern per grave column; every grave table load empties it.
  std::vector<std::string> FindPatterns;
  // Options, named after their keys in table config. CemeteryName,
  // IdxExtraLines, IdxCemWidth, IdxMapWidth, IdxMapHeight and NameIndexFormat
  // are not reset by a load: they keep the previous database's values when
  // the new one has no row. StartingForm is the start-up member above.
  std::string CemeteryName;
  float MaxSecIdHeight = 960, MaxBlkIdHeight = 480, MaxLotIdHeight = 96, MaxNameHeight = 12;
  int IdxExtraLines = 0, IdxCemPos = 0;
  float IdxCemWidth = 0, IdxMapWidth = 0, IdxMapHeight = 0;
  int NameIndexFormat = 0;
  std::string NameIndexOpts = "BORC";
  std::string LabelOpts;
  int DimensionFormat = 1;
  std::string FirstUpdatePicType = "Lot";
  std::string IncludeYearInLot = "YES";
  std::string GraveNameBold = "YES";
  std::string WebPubDir, WebUserId, WebLastUpdate, WebHome;
  int WebCompression = 0;
  bool ShowMemoCol = false, ShowAgeCol = true, ShowFunDirCol = true, ShowBurialDateCol = true,
       ShowBurialIdCol = true, ShowPurchDateCol = true, ShowPurchPriceCol = true;
  std::string MapFont = "Arial";
  // Settings set with the options at every load but not stored in config.
  std::string PicDir, PicSourceDir, UpdateDir;
  double ReportFontSize = 9, LotFontSize = 9, SplitRatio = 0.45;
  unsigned CurLotColor = 0x0000FF, CurLotPrintColor = 0x808080, SelectColor = 0xFAB43C,
           SelectPrintColor = 0xC0C0C0, RowHiliteBackColor = 0xC0C0C0, RowHiliteForeColor = 0,
           CellHiliteBackColor = 0xA096FA, CellHiliteForeColor = 0, ErrorRowColor = 0xA064FA;
  int LotSplitPercents[3] = {20, 60, 0};
  std::string MapNameTypes = "BORC";    // the print preview changes it around a name index
  // "CEMETERY" or "CAMPGROUND": the word shown in captions; a campground is
  // drawn, indexed, printed and published in its own way. A database is a
  // campground when its CemeteryName is one of CampgroundNames (exactly).
  std::string SiteKind = "CEMETERY";
  std::vector<std::string> CampgroundNames = {"Pine Hollow Campground", "Lakeside RV Park"};
  // The one cemetery that keeps a deed value ("V-Deed") in place of the
  // purchase price; empty: none does.
  std::string DeedValueCemetery = "Old Stone Church Cemetery";
  // --- end tables, column maps and options -------------------------------

  void reset() { *this = CoreState(); }
};

CoreState& G();

}  // namespace core
