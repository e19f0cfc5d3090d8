// ResetAllState puts back every state area of every layer the program links,
// though the core that holds it knows none of the layers above it.
#include <gtest/gtest.h>

#include "core/database_state.h"
#include "core/filehelpers_state.h"
#include "core/options_state.h"
#include "core/printer_state.h"
#include "core/recordchecks_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler_state.h"
#include "printing/logic/printrun_state.h"
#include "render/drawing_state.h"

namespace {

// Gives one field in each state area, from the core and from the map compiler, drawing and print
// layers, a value unlike its reset value, so each check below can tell an area put back from one
// the reset never reached.
TEST(ResetAllState, PutsBackEveryAreaOfEveryLayer) {
  core::StartUpValues().WorkDir = "/tmp/elsewhere";
  core::LastFileError().FileErrNumber = 53;
  core::DatabaseFile().SavePending = true;
  core::Tables().GrvCols.Lot = 4;
  core::Options().MapFont = "Courier";
  core::StructureModel().CurLot = 9;
  core::RecordChecks().GraveList = "1,2";
  core::SelectTable().ReportShowMode = "B";
  core::RecordEdits().UndoSlot.Action = "Update";
  core::MapPreviewRequest().PreviewCaller = "SEL";
  mapcompiler::Compiler().CompileSeverity = 2;
  render::Drawing().DrawTopRecord = 7;
  printing::PrintRun().PrintCancelled = -1;

  // One call has to reach all thirteen fields set above; no layer is reset on its own here.
  core::ResetAllState();

  EXPECT_EQ(core::StartUpValues().WorkDir, "");
  EXPECT_EQ(core::LastFileError().FileErrNumber, 0);
  EXPECT_FALSE(core::DatabaseFile().SavePending);
  EXPECT_EQ(core::Tables().GrvCols.Lot, 0);
  // Reset values are not always blank: the map font comes back as "Arial" and the show mode as
  // "OB", so a reset that only cleared strings would fail these checks.
  EXPECT_EQ(core::Options().MapFont, "Arial");
  EXPECT_EQ(core::StructureModel().CurLot, 0);
  EXPECT_EQ(core::RecordChecks().GraveList, "");
  EXPECT_EQ(core::SelectTable().ReportShowMode, "OB");
  EXPECT_EQ(core::RecordEdits().UndoSlot.Action, "");
  EXPECT_EQ(core::MapPreviewRequest().PreviewCaller, "");
  EXPECT_EQ(mapcompiler::Compiler().CompileSeverity, 0);
  EXPECT_EQ(render::Drawing().DrawTopRecord, 0);
  EXPECT_EQ(printing::PrintRun().PrintCancelled, 0);
}

}  // namespace
