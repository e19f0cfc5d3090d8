#include "core/dbinit.h"

#include <cstdint>
#include <vector>

#include "core/burials.h"
#include "core/corewindows.h"
#include "core/database.h"
#include "core/database_state.h"
#include "core/filehelpers.h"
#include "core/find_state.h"
#include "core/loaders.h"
#include "core/notices.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "core/undolog.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/prompts.h"

namespace core {
namespace {

constexpr int kMapFontHelp = 7950;

// Gives the lot and grave columns of the grave and owners tables their
// types, or those of the select table.
void TypeIdColumns(const std::string& lotType, const std::string& graveType, bool selectTable) {
  TablesState& tables = Tables();
  TableGrid* const grid = selectTable ? &SelectTable().ReportGrid : tables.GrvGrid;
  if (grid) {
    if (tables.GrvCols.Lot > 0) SetColType(*grid, tables.GrvCols.Lot, lotType);
    if (tables.GrvCols.Grave > 0) SetColType(*grid, tables.GrvCols.Grave, graveType);
  }
  if (!selectTable && tables.OwnersGrid) {
    if (tables.OwnersCols.Lot > 0) SetColType(*tables.OwnersGrid, tables.OwnersCols.Lot, lotType);
    if (tables.OwnersCols.Grave > 0) SetColType(*tables.OwnersGrid, tables.OwnersCols.Grave, graveType);
  }
}

// The progress box is closed and the main window given back however the
// load ends; a loader that ends the program leaves through here too.
struct LoadScope {
  bool progressOpen = false;
  bool windowDisabled = false;
  ~LoadScope() {
    if (progressOpen) Windows().EndProgress();
    if (windowDisabled) Windows().EnableMainWindow(true);
  }
};

}  // namespace

std::string IdColumnType(const std::string& id) { return Val(id) != 0 ? "N" : "T"; }

void ShowProgress(const std::string& step) {
  const DatabaseFileState& g = DatabaseFile();
  if (g.ProgressCaption.empty()) return;
  if (step == "BEGIN")
    Windows().ShowProgress(g.ProgressCaption);
  else if (step == "END")
    Windows().EndProgress();
  else
    platform::DoEvents();
}

void CheckMapFont() {
  OptionsState& g = Options();
  CoreWindows& ui = Windows();
  const std::string mainFont = ui.MainFontName();
  const std::string given = ui.FontGiven(g.MapFont);
  if (given == g.MapFont) return;
  platform::MsgBox(platform::CrLines({" !!! MAP FONT INVALID !!!", "", "Map Font: " + g.MapFont + " Invalid.",
                                      "Font: " + mainFont + " will be used instead",
                                      "Go to advanced options form to change if not what you want."}),
                   platform::MsgButtons::OKHelp, "", kMapFontHelp);
  g.MapFont = given;
}

int LoadBackground(const std::string& path) {
  // The unpack writes entry names in its own letter case.
  return Windows().ShowBackground(platform::files::Resolve(path)) ? 1 : 0;
}

void LoadDatabaseTables(void (*afterEach)()) {
  for (void (*load)() : {&LoadOwnersTable, &OpenStrucTable, &LoadMapTable, &LoadGrvTable, &LoadLotcomTable,
                         &LoadLogTable}) {
    load();
    if (afterEach) afterEach();
  }
}

void FormInitialize(const std::string& caption) {
  StartUpState& startUp = StartUpValues();
  DatabaseFileState& dbFile = DatabaseFile();
  TablesState& tables = Tables();
  OptionsState& options = Options();
  StructureModelState& model = StructureModel();
  SelectTableState& selectTable = SelectTable();
  CoreWindows& ui = Windows();
  LoadScope scope;
  dbFile.ProgressCaption = caption;
  ui.HideMainMaps();
  dbFile.SaveErrorsSilent = 0;
  dbFile.AutoSaveCounters = {};
  dbFile.DataBaseName = GetFileBaseName(startUp.DataBasePath);
  ui.EnableMainWindow(false);
  scope.windowDisabled = true;

  ShowProgress("BEGIN");
  scope.progressOpen = !caption.empty();
  if (!caption.empty()) platform::DoEvents();

  // The options first: the grave table's columns depend on them. The load
  // of the options checks the map font.
  LoadConfiguration();
  ShowProgress("Configuration loaded ------ Doing Owner ");
  ui.ShowDatabaseCaptions(options.CemeteryName, options.SiteKind);
  LoadBackground(platform::files::JoinPath(startUp.WorkDir, dbFile.DataBaseName + ".jpg"));

  LoadDatabaseTables([] { ShowProgress("Table loaded"); });
  BuildStrucArrays();
  ShowProgress("END");
  scope.progressOpen = false;

  // The updates live only in the work folder now (their files wait aside
  // for this save): they must reach the database file at once.
  if (dbFile.UpdatesApplied > 0) {
    platform::MsgBox(
        platform::CrLines({"Updates were made from the update file.", "The database will be saved immediately."}));
    SaveDataBase(startUp.DataBasePath);
    dbFile.UpdatesApplied = 0;
  }

  // A map configuration that came by update has no structure compiled from
  // it yet.
  if (dbFile.MapChangedByUpdate == -1) {
    platform::DoEvents();
    platform::MsgBox(platform::CrLines({"---------------------------------------------", " !!!!!!!!  NOTICE  !!!!!! ",
                                        "---------------------------------------------", "",
                                        "Map file has been changed.  A reconfiguration ",
                                        "process is going to be started which",
                                        "may take several seconds to a or minutes",
                                        "depending on the size of your database", "and speed of your computer."}));
    const bool compiled = ui.CompileMapOnly();
    dbFile.MapChangedByUpdate = 0;
    // The update has been saved already; the structure compiled from it is
    // saved with it, so that a run that ends before the next save cannot
    // leave a database whose structure no longer matches its map.
    if (compiled) SaveIfChanged();
    // The structure may have changed: the model is built again from it.
    BuildStrucArrays();
  }

  model.WholeCemeteryView = 0;
  ui.ShowSectionOption("Show Whole Cemetery", model.SectionCount > 1);

  // The lots of the grave rows, looked up once for the burial lists and the
  // search set below: nothing between changes a lot cell.
  std::vector<int32_t> graveLots;
  BuildBurialLists(*tables.GrvGrid, graveLots);
  const int32_t lot = FindFirstLot(FindStrucRcd("1", "CEM"));
  SetCurrentRcd(lot);
  LoadLotGraves(lot);
  const std::string lotType = IdColumnType(model.StrucIds.at(size_t(lot)));
  const std::string graveType = IdColumnType(model.LotGraves[1]);
  // The grave table takes its id types before the select table copies it:
  // the copy then shares the grave table's cells, which a type set on the
  // grave table afterwards would make it copy after all.
  TypeIdColumns(lotType, graveType, false);
  CopyGridTable(*tables.GrvGrid, selectTable.ReportGrid, "ALL", 0);
  // An undo record and a find name rows of the tables just replaced.
  ResetUndo();
  Finds().StoredFind.State = kFindFinished;
  TypeIdColumns(lotType, graveType, true);
  ShowGridChanges(selectTable.ReportGrid);

  SetScrollBarSize();
  // The select table is the whole grave table just copied: its search set
  // is read from the grave rows with the lots the burial lists found.
  BuildSearchSetOfWholeCopy(selectTable.ReportGrid, graveLots);
  ReleaseTableBuffers();
  dbFile.OpenChangeMarks = TableGrid::ChangeMarksMade();

  ui.EnableMainWindow(true);
  scope.windowDisabled = false;
  ui.OpenStartingWindow(startUp.StartingForm);
}

}  // namespace core
