/*
 * Keeps one instance of each core state area for the whole run and a list of reset functions. Each
 * accessor returns its area's single object, made at its first call. Any file can register a reset
 * through a StateResetRegistration object. ResetAllState runs every registered reset, this file's
 * reset of all core areas included. Captions of message and input boxes are also tied to the open
 * cemetery's name.
 */
#include "core/state_reset.h"

#include <vector>

#include "core/database_state.h"
#include "core/filehelpers_state.h"
#include "core/find_state.h"
#include "core/options_state.h"
#include "core/printer_state.h"
#include "core/recordchecks_state.h"
#include "core/recordedits_state.h"
#include "core/selecttable_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "platform/prompts.h"

namespace core {
namespace {
// A function-local static is built at its first use, so registrations from other files' static
// initializers find it ready, whatever order those files are initialized in.
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}

// Each area type gets one object, made at the first call; every call hands out that same object.
template <class Area>
Area& The() {
  static Area area;
  return area;
}
}  // namespace

StateResetRegistration::StateResetRegistration(void (*reset)()) { Resets().push_back(reset); }

// Calls the resets in the order they were registered.
void ResetAllState() {
  for (void (*reset)() : Resets()) reset();
}

StartUpState& StartUpValues() { return The<StartUpState>(); }
FileErrorState& LastFileError() { return The<FileErrorState>(); }
DatabaseFileState& DatabaseFile() { return The<DatabaseFileState>(); }
TablesState& Tables() { return The<TablesState>(); }
OptionsState& Options() { return The<OptionsState>(); }
StructureModelState& StructureModel() { return The<StructureModelState>(); }
RecordCheckState& RecordChecks() { return The<RecordCheckState>(); }
SelectTableState& SelectTable() { return The<SelectTableState>(); }
RecordEditState& RecordEdits() { return The<RecordEditState>(); }
MapPreviewState& MapPreviewRequest() { return The<MapPreviewState>(); }
FindState& Finds() { return The<FindState>(); }

namespace {
// Puts each area back to the values its struct starts with.
const StateResetRegistration kCoreAreas([] {
  StartUpValues().reset();
  LastFileError().reset();
  DatabaseFile().reset();
  Tables().reset();
  Options().reset();
  StructureModel().reset();
  RecordChecks().reset();
  SelectTable().reset();
  RecordEdits().reset();
  MapPreviewRequest().reset();
  Finds().reset();
});

// A message or input box given no caption of its own carries the open
// cemetery's name, as every other caption of the program starts with it.
[[maybe_unused]] const bool kCemeteryCaptions = (platform::SetDefaultCaptionSource([] { return Options().CemeteryName; }), true);
}  // namespace

}  // namespace core
