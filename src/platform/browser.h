#pragma once
// Showing a local file in a web browser: the user's own browser program
// when one is named (started with the file as its one argument, never
// through a shell), else the desktop's default for the file. Tests install
// a hook that records the request instead.
#include <functional>
#include <string>

namespace platform {

struct BrowserRequest {
  std::string file;     // absolute, cp1252
  std::string program;  // "" for the desktop's default
};

// True when the browser was started.
bool OpenInBrowser(const BrowserRequest& request);
// nullptr restores the real start. Returns the hook it replaced.
using BrowserHook = std::function<bool(const BrowserRequest&)>;
BrowserHook SetBrowserHook(BrowserHook hook);

}  // namespace platform
