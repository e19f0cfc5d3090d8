#pragma once
// The main window. It is also the start-up object: its load event runs the
// start-up, its query-unload and unload events the shut-down, and its busy
// timer keeps the second-copy stamp fresh.
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "mainwindow/layout.h"
#include "mainwindow/logic/handback.h"

class dlgPrintInfo;
class QPushButton;
namespace platform {
class FlexGrid;
}

// How a close was asked for: the window's menu, code, the system ending
// the session, or the task manager.
enum UnloadMode { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3 };

class frm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit frm1(QWidget* parent = nullptr);
  ~frm1() override;

  // The start-up road; ends the program (platform::ProgramEnd) where it must stop.
  void Form_Load(const std::vector<std::string>& args);
  void Form_QueryUnload(int& cancel, int unloadMode);
  void Form_Unload();
  void tmrBusy_Timer();
  // The Exit command: closes without the question.
  void mnuExit_Click();

  // The print progress box, loaded on demand and unloaded at shut-down.
  dlgPrintInfo* PrintInfoBox(bool create);
  void UnloadPrintInfoBox();

  // Controls.
  QWidget* canvas;  // client area; controls are placed on it in twips
  QTimer* tmrBusy;
  QFrame* linTop;
  QFrame* linBottom;
  QFrame* linLeft;
  QFrame* linRight;
  QLabel* imgBgrnd;
  QPixmap imgBgCopy;      // the built-in background picture
  QLabel* lblFontCheck;   // hidden font probe
  std::array<QLabel*, 3> picCmtry{};  // 0 is never shown; 1 and 2 are the map panes
  // The select table (showing core's ReportGrid) and its caption; hidden
  // until the layout places them.
  platform::FlexGrid* msfReport;
  QLabel* lblreport;
  // The map panes' captions, the select table's buttons "V", "+" and "-",
  // and the splitter; placed by the layout (mainwindow/layout.h).
  QLabel* lblSection = nullptr;
  QLabel* lblCemetery = nullptr;
  QPushButton* cmdViewCycle = nullptr;
  QPushButton* cmdPlusFont = nullptr;
  QPushButton* cmdMinusFont = nullptr;
  QWidget* picHorizSep = nullptr;
  // The controls the layout places, for mainwindow::ArrangeMainWindow.
  mainwindow::MainControls LayoutControls() const;

  // --- the database on screen ---
  // Hides the select table and the map panes with their captions.
  void HideMainMaps();
  // Lays out the select table and the map panes and draws the panes
  // (mainwindow::ArrangeMainWindow).
  void RefreshMainWindow();
  // The picture stretched over the window, or the built-in one when the
  // file cannot be read: true when the file was shown.
  bool LoadBackground(const std::string& path);
  // Opens the window a closing modal window names ("F5", "F6", "F8"):
  // each window that exists registers its opener here.
  mainwindow::HandBackDispatcher HandBack;

  // Inner size of the window in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;
  void PlaceBorderLines();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  dlgPrintInfo* printInfo_ = nullptr;
  bool unloaded_ = false;
};

// The one main window of the program.
frm1* MainWindow();
