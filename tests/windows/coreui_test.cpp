/*
 * Checks that AssembleCoreWindows, given a CoreWindowsParts of separately built parts, returns one
 * object whose hooks each reach a fixed part. The map, report-line and cemetery information hooks
 * go to the main window part, the record form to the lots part, the map preview to printing, map
 * compiling to the map editor and the big picture to pictures. Every part here is a Recording that
 * logs each call under its own name, so one shared log shows which part answered and in what
 * order. With only the main window part given, the other hooks log nothing, CompileMapOnly returns
 * false and FontGiven("Arial") gives "Arial".
 */
#include "mainwindow/coreui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A part that records which hooks reached it.
class Recording : public core::CoreWindows {
 public:
  // log_ is held by reference, so the vector must outlive every Recording; all parts write to the
  // same vector, which keeps the order of calls across parts.
  Recording(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void HideMainMaps() override { log_.push_back(name_ + " HideMainMaps"); }
  void ShowReportLines(const std::string& caption) override { log_.push_back(name_ + " " + caption); }
  void ShowRecordForm() override { log_.push_back(name_ + " ShowRecordForm"); }
  void ShowCemeteryInfo() override { log_.push_back(name_ + " ShowCemeteryInfo"); }
  void ShowMapPreview() override { log_.push_back(name_ + " ShowMapPreview"); }
  void ShowBigPicture() override { log_.push_back(name_ + " ShowBigPicture"); }
  // Returning true lets the test tell a call that reached this part from the assembled object's
  // false when no part is there.
  bool CompileMapOnly() override {
    log_.push_back(name_ + " CompileMapOnly");
    return true;
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(CoreWindowsAssemblyTest, EachHookReachesItsSubsystemOnce) {
  std::vector<std::string> log;
  CoreWindowsParts parts;
  for (auto [part, name] : {std::pair{&parts.mainwindow, "main"}, {&parts.lots, "lots"},
                            {&parts.printing, "printing"}, {&parts.mapeditor, "mapeditor"},
                            {&parts.pictures, "pictures"}})
    *part = std::make_unique<Recording>(log, name);
  auto w = AssembleCoreWindows(std::move(parts));
  w->HideMainMaps();
  w->ShowReportLines("3 lines");
  w->ShowRecordForm();
  w->ShowCemeteryInfo();
  w->ShowMapPreview();
  EXPECT_TRUE(w->CompileMapOnly());
  w->ShowBigPicture();
  EXPECT_EQ(log, (std::vector<std::string>{"main HideMainMaps", "main 3 lines", "lots ShowRecordForm",
                                           "main ShowCemeteryInfo",
                                           "printing ShowMapPreview", "mapeditor CompileMapOnly",
                                           "pictures ShowBigPicture"}));
}

// Windows not built yet: their hooks show nothing, as without any windows.
TEST(CoreWindowsAssemblyTest, AMissingPartShowsNothing) {
  std::vector<std::string> log;
  CoreWindowsParts parts;
  parts.mainwindow = std::make_unique<Recording>(log, "main");
  auto w = AssembleCoreWindows(std::move(parts));
  w->ShowRecordForm();
  w->ShowMapPreview();
  w->ShowBigPicture();
  EXPECT_FALSE(w->CompileMapOnly());
  EXPECT_EQ(w->FontGiven("Arial"), "Arial");
  EXPECT_TRUE(log.empty());
}

}  // namespace
