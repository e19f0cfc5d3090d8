#pragma once
// A modal window that closes names the window to open next with a key text
// (PanReturnKey, PicMoverReturnKey, MarkerWdwReturnKey): "F5" the lot
// window, "F6" the select table, "F8" the pan window. The text is compared
// exactly, so "f5", " F5" and "" open nothing.
//
// The main window registers an opener for each window that exists; a key
// whose window has no opener opens nothing, and Open says so.
#include <array>
#include <functional>
#include <string>

namespace windowkit {

enum class HandBackTarget { None, LotWindow, SelectTable, PanWindow };

HandBackTarget HandBackTargetOf(const std::string& key);

class HandBackDispatcher {
 public:
  // Replaces the opener of `target`; an empty function removes it.
  void Register(HandBackTarget target, std::function<void()> opener);
  // Runs the opener the key names once; false when the key names no window
  // or its window has no opener.
  bool Open(const std::string& key) const;

 private:
  std::array<std::function<void()>, 4> openers_;
};

}  // namespace windowkit
