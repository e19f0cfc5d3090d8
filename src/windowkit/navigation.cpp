#include "windowkit/navigation.h"

namespace mainwindow {
namespace {

class NoNavigation : public Navigation {
 public:
  QWidget* MainWidget() override { return nullptr; }
  void ShowMain() override {}
  void HideMain() override {}
  void RefreshMain() override {}
  void Save() override {}
  std::string Open(Destination) override { return std::string(); }
  void HandBackKey(const std::string&) override {}
};

Navigation*& Installed() {
  static Navigation* installed = nullptr;
  return installed;
}

}  // namespace

Navigation& Navigator() {
  static NoNavigation none;
  Navigation* n = Installed();
  return n ? *n : none;
}

void SetNavigator(Navigation* navigation) { Installed() = navigation; }

}  // namespace mainwindow
