/*
 * Builds the single core::CoreWindows the core calls from five parts: main window, lots, printing,
 * map editor and pictures. Each override forwards to one part. Most go to the main window, the
 * record form to lots, the map preview to printing, map compiling to the map editor and the big
 * picture to pictures. NewQtCoreWindows fills the parts from each module's hooks;
 * AssembleCoreWindows accepts parts that are left empty.
 */
#include "mainwindow/coreui.h"

#include <utility>

#include "lots/lot_hooks.h"
#include "mainwindow/mainwindow_hooks.h"
#include "mapeditor/mapeditor_hooks.h"
#include "pictures/bigpic_hooks.h"
#include "printing/frmprevue.h"

namespace {

class AssembledCoreWindows : public core::CoreWindows {
 public:
  explicit AssembledCoreWindows(CoreWindowsParts parts) : parts_(std::move(parts)) {
    // An empty part becomes a plain core::CoreWindows, so every forwarding call below has an
    // object to reach.
    for (std::unique_ptr<core::CoreWindows>* p : {&parts_.mainwindow, &parts_.lots, &parts_.printing, &parts_.mapeditor,
                                                  &parts_.pictures})
      if (!*p) *p = std::make_unique<core::CoreWindows>();
  }

  void ShowSavedNotice(const std::string& cemeteryName, const std::string& dataBaseName) override {
    parts_.mainwindow->ShowSavedNotice(cemeteryName, dataBaseName);
  }
  void ShowProgress(const std::string& caption) override { parts_.mainwindow->ShowProgress(caption); }
  void EndProgress() override { parts_.mainwindow->EndProgress(); }
  void Beep() override { parts_.mainwindow->Beep(); }
  void HideMainMaps() override { parts_.mainwindow->HideMainMaps(); }
  void EnableMainWindow(bool enabled) override { parts_.mainwindow->EnableMainWindow(enabled); }
  void ShowDatabaseCaptions(const std::string& cemeteryName, const std::string& siteKind) override {
    parts_.mainwindow->ShowDatabaseCaptions(cemeteryName, siteKind);
  }
  bool ShowBackground(const std::string& path) override { return parts_.mainwindow->ShowBackground(path); }
  void ShowSectionOption(const std::string& caption, bool visible) override {
    parts_.mainwindow->ShowSectionOption(caption, visible);
  }
  void OpenStartingWindow(const std::string& startingForm) override {
    // "L" is the lot window, which hides the main window.
    if (startingForm == "L")
      parts_.lots->OpenStartingWindow(startingForm);
    else
      parts_.mainwindow->OpenStartingWindow(startingForm);
  }
  std::string FontGiven(const std::string& name) override { return parts_.mainwindow->FontGiven(name); }
  std::string MainFontName() override { return parts_.mainwindow->MainFontName(); }
  void ShowReportLines(const std::string& caption) override { parts_.mainwindow->ShowReportLines(caption); }
  void SetUndoEnabled(bool enabled) override { parts_.mainwindow->SetUndoEnabled(enabled); }
  void RefreshMainWindow() override { parts_.mainwindow->RefreshMainWindow(); }
  void ShowCemeteryInfo() override { parts_.mainwindow->ShowCemeteryInfo(); }

  void ShowRecordForm() override { parts_.lots->ShowRecordForm(); }
  void ShowMapPreview() override { parts_.printing->ShowMapPreview(); }
  bool CompileMapOnly() override { return parts_.mapeditor->CompileMapOnly(); }
  void ShowBigPicture() override { parts_.pictures->ShowBigPicture(); }

 private:
  CoreWindowsParts parts_;
};

}  // namespace

// The parts are moved in, so the caller's CoreWindowsParts is left holding no windows.
std::unique_ptr<core::CoreWindows> AssembleCoreWindows(CoreWindowsParts parts) {
  return std::make_unique<AssembledCoreWindows>(std::move(parts));
}

std::unique_ptr<core::CoreWindows> NewQtCoreWindows() {
  CoreWindowsParts parts;
  parts.mainwindow = NewMainWindowHooks();
  parts.lots = NewLotWindowHooks();
  parts.printing = NewPrintingHooks();
  parts.mapeditor = NewMapEditorHooks();
  parts.pictures = NewBigPictureHooks();
  return AssembleCoreWindows(std::move(parts));
}
