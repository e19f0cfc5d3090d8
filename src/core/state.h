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
// --- structure model, burial lists, search set (core/strucmodel, struccells, burials, searchset) ---
#include <array>
#include "core/structypes.h"
// --- end structure model includes ---
// --- select table (core/selecttable) ---
#include "core/selecttable.h"
// --- end select table includes ---
// --- record edits, undo and change log (core/recordedits, undolog) ---
#include "core/edittypes.h"
// --- end record edits includes ---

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

  // --- database load, save and update files (core/database, markerpics) ----
  std::string DataBaseName;               // base name of DataBasePath, set by FormInitialize
  struct SaveCounters {
    int32_t RecordUpdates = 0;            // record edits since the last save
    int32_t CommentUpdates = 0;           // lot comment updates since the last save
  };
  SaveCounters AutoSaveCounters;
  int SaveErrorsSilent = 0;               // -1: the user asked not to hear of save errors again
  int ShowSaveNotice = 0;                 // -1 while an explicit Save command runs
  int VolumeTestFlag = 0;                 // -1: saves stop at the work folder
  int MarkerChgCount = 0;                 // marker file writes since the last load or save
  int UpdatesApplied = 0;                 // update files moved in by the last load
  int MapChangedByUpdate = 0;             // -1 when the last load moved in map.txt
  // The update files the last load applied, kept aside until a save carries
  // them into the database file (then removed), so a start that ends before
  // applies them again.
  std::vector<std::string> UpdatesAside;
  std::string LoadStep;                   // the last step LoadDataBase reached
  // The last save of the open database did not reach its file (the pack
  // could not be built, or the file could not be replaced): the next
  // SaveIfChanged saves again even when nothing else changed.
  bool SavePending = false;
  std::vector<std::string> BurialPicSet;  // one burial's picture file names
  // --- end database load, save and update files ----------------------------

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

  // --- structure model (core/strucmodel, struccells) ----------------------
  // The compiled map as arrays by struc row; rebuilt whole by BuildStrucArrays.
  StrucColumns StrucCols;
  std::vector<StrucRcd> StrucRcds;
  std::vector<std::string> StrucIds;    // trimmed, upper case
  std::vector<std::string> StrucTypes;  // trimmed, upper case
  std::vector<std::string> StrucAttrs;  // trimmed, case kept, LTY and "ROT/" rewritten
  StrucIdIndex StrucIndex;              // FindStrucRcd's index over StrucTypes/StrucIds
  int32_t SectionCount = 0;
  int32_t IdxRcd = 0;                   // the last IDX record; kept when a build finds none
  // CurrentLocation: the current lot and its owners up the chain.
  int32_t CurLot = 0, CurBlk = 0, CurSec = 0, CurCem = 0, CurMap = 0;
  std::array<int32_t, 3> PaneRcds{};    // the lot, its section, its cemetery
  int32_t CurLevel = 0, CurLevelCount = 0;
  int32_t LotNumberLength = 9;          // trailing characters of a lot id that number it
  // --- burial lists (core/burials) ------------------------------------------
  std::vector<BurialNode> BurialNodes = std::vector<BurialNode>(1);  // node 0 means none
  int32_t FreeHead = 0;
  int32_t NodesUsed = 0;
  BurialIdIndex BurialIds;  // see structypes.h; made by BuildBurialLists
  // --- search set and lot graves (core/searchset) --------------------------
  LotGraveLayout LotGraveGrid;
  int32_t GraveNameLineHeight = 0;
  LotGraveIds LotGraves{};
  // The main window's line count label: BuildSearchSet keeps the caption here
  // and shows it through CoreUi::ShowReportLines.
  std::string ReportLinesCaption;
  // --- end structure model, burial lists, search set -----------------------

  // --- grave ranges and record checks (core/graveranges, recordchecks) ---
  // The last ExpandGraveRange: a grave list or the bad range text. Callers
  // read it right after their own expansion.
  std::string GraveList;
  std::string RangeFirst, RangeLast;      // the bounds of the last ParseRangePart
  // Which record errors are looked for: -1 on, 0 off; all off at start.
  int ErrChkBadGraveId = 0, ErrChkBadLotId = 0, ErrChkBadDate = 0, ErrChkGraveOverfull = 0,
      ErrChkDupRecord = 0, ErrChkMultiOwner = 0;
  std::string RcdErrText;                 // error of the last CheckBurialRcd, "" when it passed
  std::string GraveIdErrText;             // error of the last CheckGraveId, "" when it passed
  // --- end grave ranges and record checks ----------------------------------

  // --- select table (core/selecttable) ------------------------------------
  // The main window's select table (msfReport): a copy of one table grid,
  // the grave table after every load. Not in the pool, never saved.
  TableGrid ReportGrid;
  // Column groups of the grave table it shows: "OB" both, "B" the burial
  // columns, "O" the purchase and address columns; "" counts as "OB".
  std::string ReportShowMode = "OB";
  HiliteInfo HiliteState;               // the highlighted row; col 0: none
  std::vector<GridView> GridViews;      // controls showing copies (AttachGridControl)
  // --- end select table ------------------------------------------------------

  // --- record edits, undo and change log (core/recordedits, undolog) -------
  EditInfo EditState;                   // the record edit in progress
  UndoRecord UndoSlot;                  // the last edit or undo; empty until the first
  // --- end record edits, undo and change log -------------------------------

  // --- database initialization and printer access (core/dbinit, printer) ---
  // The caption FormInitialize was given; "" shows no progress box and
  // never yields during the load.
  std::string ProgressCaption;
  // -1 while the section pane shows the whole cemetery, 0 the current section.
  int WholeCemeteryView = 0;
  // The map preview request: the structure record to show first and the
  // window that asked ("SEL" the main window, "OWN" the lot window).
  std::string PreviewMapType, PreviewMapId, PreviewCaller;
  // The size in inches at which the previewed record prints over all its pages.
  double MapPrintWidth = 0, MapPrintHeight = 0;
  // --- end database initialization and printer access ----------------------

  void reset() { *this = CoreState(); }
};

CoreState& G();

}  // namespace core
