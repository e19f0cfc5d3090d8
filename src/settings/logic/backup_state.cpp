/*
 * Holds the one backup and restore hand-over state for the whole process, a function-local static
 * returned by reference and cleared by the registered state reset. Also picks where a folder
 * prompt starts: this run's last folder while it is still a directory, then the user's media
 * folders, then home, then the current directory.
 */
#include "settings/logic/backup_state.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/state_reset.h"
#include "platform/files.h"

namespace settings {
namespace pf = platform::files;

BackupHandOverState& BackupHandOver() {
  static BackupHandOverState s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { BackupHandOver().reset(); });

// The USER variable when set and not empty, else the password entry's name for the real user id;
// an empty result makes StartFolder skip the media folders.
std::string UserName() {
  if (const char* u = std::getenv("USER"); u && *u) return u;
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  return std::string();
}
}  // namespace

std::string StartFolder() {
  const std::string& last = BackupHandOver().LastFolder;
  if (!last.empty() && pf::IsDirectory(last)) return last;
  if (const std::optional<std::string> user = pf::FromSystemPath(UserName()); user && !user->empty())
    for (const std::string& media : {"/media/" + *user, "/run/media/" + *user})
      if (pf::IsDirectory(media)) return media;
  if (const char* home = std::getenv("HOME"))
    if (const std::optional<std::string> h = pf::FromSystemPath(home); h && pf::IsDirectory(*h))
      return pf::AbsolutePath(*h);
  return pf::AbsolutePath(".");
}

}  // namespace settings
