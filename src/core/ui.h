#pragma once
// The few things the database core shows on screen itself: the progress box
// of a load, the notice after an explicit save and the beep after an
// automatic one. The core holds no widgets, so the windows layer installs an
// implementation; until then (and in plain unit tests) nothing is shown.
#include <memory>
#include <string>

namespace core {

class CoreUi {
 public:
  virtual ~CoreUi() = default;
  // The saved notice, shown modally.
  virtual void ShowSavedNotice(const std::string& cemeteryName, const std::string& dataBaseName) {}
  // Opens the progress box with its caption; EndProgress closes it.
  virtual void ShowProgress(const std::string& caption) {}
  virtual void EndProgress() {}
  virtual void Beep() {}
};

CoreUi& Ui();
// Installs an implementation; nullptr puts back the one that shows nothing.
// Returns the previous one.
std::unique_ptr<CoreUi> SetUi(std::unique_ptr<CoreUi> ui);

}  // namespace core
