/*
 * Keeps one installed Navigation pointer and returns a do-nothing navigator while none is
 * installed, so callers never test for null.
 */
#include "windowkit/navigation.h"

namespace windowkit {
namespace {

class NoNavigation : public Navigation {
 public:
  QWidget* MainWidget() override { return nullptr; }
  void ShowMain() override {}
  void HideMain() override {}
  void RefreshMain() override {}
  void Save() override {}
  std::string Open(Destination, QWidget*) override { return std::string(); }
  QWidget* ShowPicturePeek(QWidget*, const std::string&) override { return nullptr; }
  void HandBackKey(const std::string&) override {}
};

Navigation*& Installed() {
  static Navigation* installed = nullptr;
  return installed;
}

}  // namespace

Navigation& Navigator() {
  // A static local, so the fallback exists on first use and outlives every caller.
  static NoNavigation none;
  Navigation* n = Installed();
  return n ? *n : none;
}

void SetNavigator(Navigation* navigation) { Installed() = navigation; }

}  // namespace windowkit
