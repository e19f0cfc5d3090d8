#pragma once
// The map editor: the map configuration (table map) as plain text, compiled
// into the structure table (struc) with its listing, and four diagrams of the
// compiled map: the current lot, its block, its section and its cemetery.
// Modal; opened by the main window's Map Edit command (MapEditCommand).
//
// Save and Exit keeps the compiled tables in memory for the caller to save;
// Cancel and the close box read map and struc back from their files, which
// Form_Load made equal to memory. The text is kept after every change in a
// recovery file of this database, offered again at the next opening.
#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <array>
#include <memory>
#include <string>

#include "mapcompiler/maptext.h"
#include "mapeditor/logic/mapedit_logic.h"

namespace platform { class ImageSurface; }

class frmMapEdit : public QDialog {
  Q_OBJECT
 public:
  explicit frmMapEdit(QWidget* parent = nullptr);
  ~frmMapEdit() override;

  // --- event procedures ---
  void Form_Load();
  // Runs once per opening (the first show starts it); later calls do nothing.
  void Form_Activate();
  void mnuCompile_Click();
  void mnuSave_Click();
  void mnuprint_Click();
  void mnuNew_Click();
  void mnuPikUpdate_Click();
  void mnuHelp_Click();
  void mnuCancel_Click();
  void mnuQuickRef_Click();
  void mnuFind_Click();
  void mnuFindNext_Click();
  void mnuFinderror_Click();
  // A mouse button released over diagram i (1..4) at a pixel of its picture.
  void picCem_MouseUp(int index, Qt::MouseButton button, int x, int y);
  void picBig_Click();

  // --- the window's procedures ---
  void LayoutMapEdit();
  void DrawDiagrams();
  void DrawDiagram(int index, int32_t record, const std::string& level, const std::string& suffix);
  // Puts the text in the editor as the window's own load: no change is marked.
  void LoadEditorText(const QString& text);
  // The editor's text into table map; the errors of lines that a table file
  // could not give back as typed.
  mapcompiler::MapRowErrors SaveMapText();

  // --- controls ---
  QMenuBar* menuBar = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction *mnuCompile, *mnuSave, *mnuprint, *mnuNew, *mnuPikUpdate;
  QAction *mnuHelp, *mnuCancel, *mnuQuickRef;
  QAction *mnuFind, *mnuFindNext, *mnuFinderror;
  QWidget* canvas = nullptr;  // the inner area below the menu bar; controls are placed in it in twips
  QPlainTextEdit* rtfMap = nullptr;
  std::array<QLabel*, 5> picCem{};  // 0: the template, hidden; 1..4 the diagrams
  std::array<QLabel*, 5> lblPic{};
  QLabel* lblProgress = nullptr;
  QLabel* lblFerr = nullptr;
  QFrame* fraBig = nullptr;
  QLabel* lblBigCaption = nullptr;  // the frame's caption
  QLabel* picBig = nullptr;
  QTimer* tmrRecovery = nullptr;  // the recovery file is written this long after the last change

  // --- window state ---
  std::string ExitStatus;  // "OK" after Save and Exit
  int TextChanged = 0;     // -1 after a change of the text in this opening
  bool Compiling = false;  // a compile runs: close, menus and clicks are ignored
  mapeditor::FindState Finder;
  static constexpr int DiagramCount = 4;
  // The record each diagram shows (0 when none is drawn).
  std::array<int32_t, 5> DiagramRecord{};
  // The recovery file of this database ("" when its name cannot be one).
  std::string RecoveryPath() const;
  // Writes the recovery file now (the timer does it after a change).
  void SaveRecoveryFile();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Escape: Cancel's way out
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Compiles (the editor's text first when fromEditor), shows the listing
  // and redraws the diagrams.
  void RunCompile(bool fromEditor);
  void ShowListing();
  void TextEdited();
  void ShowExpandedView(int index);
  // Closes the window: the unload, then the dialog's end.
  void Finish(int result);
  // The unload: the tables discarded unless saved.
  void Form_Unload();
  bool QueryUnload(bool fromCancel);
  void ReplaceText(const QString& text);

  bool activated_ = false;
  bool activationStarted_ = false;
  bool loading_ = false;
  bool finished_ = false;
  bool recoveryFailureShown_ = false;
  std::array<std::unique_ptr<platform::ImageSurface>, 5> surfaces_;
  std::unique_ptr<platform::ImageSurface> bigSurface_;
};

namespace mapeditor {

// The main window's Map Edit command: the editor, modal, over the work area;
// afterwards the changed tables are saved and the open database is loaded
// again. True when the editor ended with Save and Exit.
bool MapEditCommand(QWidget* parent);

}  // namespace mapeditor
