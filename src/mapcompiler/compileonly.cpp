#include "mapcompiler/compileonly.h"

#include <string>

#include "core/database.h"
#include "core/loaders.h"
#include "core/strucmodel.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/listener.h"
#include "platform/events.h"
#include "platform/prompts.h"

namespace mapcompiler {
namespace {

// Nobody watches the listing; the windows stay painted and the loop
// question still reaches the user.
class UnattendedListener : public CompileListener {
 public:
  void Progress(const std::string&) override { platform::DoEvents(); }
  bool AskConfigLoop(const std::string& question) override {
    return platform::MsgBox(question, platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
  }
};

}  // namespace

bool RunCompileOnly() {
  core::TablesState& g = core::Tables();
  // The table files then hold what memory holds, so reading them back after
  // a fatal compile returns exactly to the state before it.
  core::SaveIfChanged();
  UnattendedListener listener;
  CompileMapForUse(listener);
  if (Compiler().CompileSeverity >= 2) {
    platform::MsgBox(platform::CrLines({"   !!! MAP CONFIGURATION NOT COMPILED !!!", "",
                                        "The map configuration from the update file has a fatal error",
                                        "(" + std::to_string(Compiler().CompileErrorCount) + " errors found).",
                                        "The map compiled before the update stays in use.", "",
                                        "Open the map editor to correct the configuration."}),
                     platform::MsgButtons::OK, "", 0, platform::MsgIcon::Exclamation);
    // A plain reload of the tables would leave the model built from the
    // failed compile.
    core::LoadMapTable();
    core::OpenStrucTable();
    core::BuildStrucArrays();
    return false;
  }
  if (g.StrucGrid) core::MarkTableChanged(*g.StrucGrid);
  if (g.MapGrid) core::MarkTableChanged(*g.MapGrid);
  if (Compiler().CompileErrorCount > 0)
    platform::MsgBox(platform::CrLines({"           --- NON FATAL ERRORS ----", "",
                                        "Non fatal errors were detected on the compile.",
                                        "You may continue but the map may not be correct.",
                                        "Notify technical support if you need further help."}));
  return true;
}

}  // namespace mapcompiler
