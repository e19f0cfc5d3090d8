#pragma once
// The one way the database core reaches the windows: the progress box of a
// load, the notice after an explicit save, the beep after an automatic one,
// the main window's select table, the record form, the cemetery information
// window, the map preview and the big picture window. The core holds no widgets, so the windows layer
// installs an implementation; until then (and in plain unit tests) nothing
// is shown and every record edit is a cancel.
#include <memory>
#include <string>

namespace core {

class CoreWindows {
 public:
  virtual ~CoreWindows() = default;
  // The saved notice, shown modally.
  virtual void ShowSavedNotice(const std::string& cemeteryName, const std::string& dataBaseName) {}
  // Opens the progress box with its caption; EndProgress closes it.
  virtual void ShowProgress(const std::string& caption) {}
  virtual void EndProgress() {}
  virtual void Beep() {}

  // --- the main window during a database load (core/dbinit) ---
  // Hides the select table, the map panes and everything around them.
  virtual void HideMainMaps() {}
  // No input reaches the main window while a load runs.
  virtual void EnableMainWindow(bool enabled) {}
  // The main window's caption and the About item, after the options load.
  virtual void ShowDatabaseCaptions(const std::string& cemeteryName, const std::string& siteKind) {}
  // Shows the picture stretched over the main window; false (and the
  // built-in picture shown) when it cannot be read.
  virtual bool ShowBackground(const std::string& path) { return false; }
  // The section pane's "Show Whole Cemetery" item: its caption and whether
  // it shows.
  virtual void ShowSectionOption(const std::string& caption, bool visible) {}
  // The starting window named by the option StartingForm.
  virtual void OpenStartingWindow(const std::string& startingForm) {}
  // The font name a label reports once it is given the name, and the main
  // window's own font name. Without windows every font is taken as given.
  virtual std::string FontGiven(const std::string& name) { return name; }
  virtual std::string MainFontName() { return std::string(); }
  // The map editor in compile-only mode: compiles the map table into the
  // structure table. True when it did; false when nothing was compiled
  // (no editor, or a fatal compile the user did not correct).
  virtual bool CompileMapOnly() { return false; }

  // --- the main window's select table (core/searchset, selecttable, undolog) ---
  // The line count label under the select table, after BuildSearchSet.
  virtual void ShowReportLines(const std::string& caption) {}
  // The Undo item (mnuDoUndo): a refill of the select table disables it.
  virtual void SetUndoEnabled(bool enabled) {}
  // Redraws the main window after the select table took another table (the
  // log table).
  virtual void RefreshMainWindow() {}

  // --- record edits (core/recordedits) ---
  // The record form (frmUpdate), shown modally by EditRecord on EditState's
  // Grid and Row; it ends by calling AddRecord, UpdateRecord or DeleteRecord,
  // or leaves Result "Cancel".
  virtual void ShowRecordForm() {}

  // --- a new database (mainwindow/logic/dbcommands) ---
  // The cemetery information window on the open database, modally; while a
  // new database is made its name is in DatabaseFile().NewDataBaseName.
  virtual void ShowCemeteryInfo() {}

  // --- printing (core/printer) ---
  // Opens the map preview on the request in PreviewMapType, PreviewMapId
  // and PreviewCaller.
  virtual void ShowMapPreview() {}

  // --- pictures (core/markerpics) ---
  // The big picture window on RecordEdits().BigPicFile, modally.
  virtual void ShowBigPicture() {}
};

CoreWindows& Windows();
// Installs an implementation; nullptr puts back the one that shows nothing.
// Returns the previous one.
std::unique_ptr<CoreWindows> SetWindows(std::unique_ptr<CoreWindows> ui);

}  // namespace core
