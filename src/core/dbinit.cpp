#include "core/dbinit.h"

#include "core/burials.h"
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/loaders.h"
#include "core/notices.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/searchset.h"
#include "core/selecttable.h"
#include "core/state.h"
#include "core/strucmodel.h"
#include "core/tablegrid.h"
#include "core/ui.h"
#include "core/undolog.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/prompts.h"

namespace core {
namespace {

constexpr int kMapFontHelp = 7950;

// Gives the lot and grave columns of the grave, select and owners tables
// their types.
void TypeIdColumns(CoreState& g, const std::string& lotType, const std::string& graveType) {
  for (TableGrid* grid : {g.GrvGrid, &g.ReportGrid}) {
    if (!grid) continue;
    if (g.GrvCols.Lot > 0) SetColType(*grid, g.GrvCols.Lot, lotType);
    if (g.GrvCols.Grave > 0) SetColType(*grid, g.GrvCols.Grave, graveType);
  }
  if (g.OwnersGrid) {
    if (g.OwnersCols.Lot > 0) SetColType(*g.OwnersGrid, g.OwnersCols.Lot, lotType);
    if (g.OwnersCols.Grave > 0) SetColType(*g.OwnersGrid, g.OwnersCols.Grave, graveType);
  }
}

// The progress box is closed and the main window given back however the
// load ends; a loader that ends the program leaves through here too.
struct LoadScope {
  bool progressOpen = false;
  bool windowDisabled = false;
  ~LoadScope() {
    if (progressOpen) Ui().EndProgress();
    if (windowDisabled) Ui().EnableMainWindow(true);
  }
};

}  // namespace

std::string IdColumnType(const std::string& id) { return Val(id) != 0 ? "N" : "T"; }

void ShowProgress(const std::string& step) {
  const CoreState& g = G();
  if (g.ProgressCaption.empty()) return;
  if (step == "BEGIN")
    Ui().ShowProgress(g.ProgressCaption);
  else if (step == "END")
    Ui().EndProgress();
  else
    platform::DoEvents();
}

void CheckMapFont() {
  CoreState& g = G();
  CoreUi& ui = Ui();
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
  return Ui().ShowBackground(platform::files::Resolve(path)) ? 1 : 0;
}

void LoadDatabaseTables(void (*afterEach)()) {
  for (void (*load)() : {&LoadOwnersTable, &OpenStrucTable, &LoadMapTable, &LoadGrvTable, &LoadLotcomTable,
                         &LoadLogTable}) {
    load();
    if (afterEach) afterEach();
  }
}

void FormInitialize(const std::string& caption) {
  CoreState& g = G();
  CoreUi& ui = Ui();
  LoadScope scope;
  g.ProgressCaption = caption;
  ui.HideMainMaps();
  g.SaveErrorsSilent = 0;
  g.AutoSaveCounters = {};
  g.DataBaseName = GetFileBaseName(g.DataBasePath);
  ui.EnableMainWindow(false);
  scope.windowDisabled = true;

  ShowProgress("BEGIN");
  scope.progressOpen = !caption.empty();
  if (!caption.empty()) platform::DoEvents();

  // The options first: the grave table's columns depend on them. The load
  // of the options checks the map font.
  LoadConfiguration();
  ShowProgress("Configuration loaded ------ Doing Owner ");
  ui.ShowDatabaseCaptions(g.CemeteryName, g.SiteKind);
  LoadBackground(platform::files::JoinPath(g.WorkDir, g.DataBaseName + ".jpg"));

  LoadDatabaseTables([] { ShowProgress("Table loaded"); });
  BuildStrucArrays();
  ShowProgress("END");
  scope.progressOpen = false;

  // The updates live only in the work folder now (their files wait aside
  // for this save): they must reach the database file at once.
  if (g.UpdatesApplied > 0) {
    platform::MsgBox(
        platform::CrLines({"Updates were made from the update file.", "The database will be saved immediately."}));
    SaveDataBase(g.DataBasePath);
    g.UpdatesApplied = 0;
  }

  // A map configuration that came by update has no structure compiled from
  // it yet.
  if (g.MapChangedByUpdate == -1) {
    platform::DoEvents();
    platform::MsgBox(platform::CrLines({"---------------------------------------------", " !!!!!!!!  NOTICE  !!!!!! ",
                                        "---------------------------------------------", "",
                                        "Map file has been changed.  A reconfiguration ",
                                        "process is going to be started which",
                                        "may take several seconds to a or minutes",
                                        "depending on the size of your database", "and speed of your computer."}));
    const bool compiled = ui.CompileMapOnly();
    g.MapChangedByUpdate = 0;
    // The update has been saved already; the structure compiled from it is
    // saved with it, so that a run that ends before the next save cannot
    // leave a database whose structure no longer matches its map.
    if (compiled) SaveIfChanged();
    // The structure may have changed: the model is built again from it.
    BuildStrucArrays();
  }

  g.WholeCemeteryView = 0;
  ui.ShowSectionOption("Show Whole Cemetery", g.SectionCount > 1);

  BuildBurialLists(*g.GrvGrid);
  CopyGridTable(*g.GrvGrid, g.ReportGrid, "ALL", 0);
  // An undo record names rows of the tables just replaced.
  ResetUndo();

  const int32_t lot = FindFirstLot(FindStrucRcd("1", "CEM"));
  SetCurrentRcd(lot);
  LoadLotGraves(lot);
  TypeIdColumns(g, IdColumnType(g.StrucIds.at(size_t(lot))), IdColumnType(g.LotGraves[1]));
  ShowGridChanges(g.ReportGrid);

  SetScrollBarSize();
  BuildSearchSet(g.ReportGrid);

  ui.EnableMainWindow(true);
  scope.windowDisabled = false;
  ui.OpenStartingWindow(g.StartingForm);
}

}  // namespace core
