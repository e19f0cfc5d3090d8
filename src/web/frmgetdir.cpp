/*
 * Opens the platform folder prompt on start, titled with the cemetery's name, and returns its
 * answer unchanged.
 */
#include "web/frmgetdir.h"

#include "core/options_state.h"
#include "platform/prompts.h"

namespace web {

std::optional<std::string> GetDir(const std::string& start) {
  return platform::Prompts().Folder(core::Options().CemeteryName + " Select or enter directory name.", start);
}

}  // namespace web
