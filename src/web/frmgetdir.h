#pragma once
// The directory picker of the web build window: the system's folder
// dialog, opened on the folder in use.
#include <optional>
#include <string>

namespace web {

// The folder chosen, as the dialog gives it; nullopt when the user
// cancelled (the caller keeps its folder).
std::optional<std::string> GetDir(const std::string& start);

}  // namespace web
