#include "mainwindow/mainwindow_hooks.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include "mainwindow/frm1.h"
#include "platform/fonts.h"
#include "platform/text.h"
#include "windowkit/logic/captions.h"
#include "windowkit/notices.h"

namespace {

class MainWindowHooks : public core::CoreWindows {
 public:
  void ShowSavedNotice(const std::string& cemeteryName, const std::string& dataBaseName) override {
    // Shown over the window the save was asked in (and closed with it), and
    // left there: the user goes on typing, and OK takes it away. A later
    // save's notice replaces it.
    delete notice_.data();
    QWidget* over = QApplication::activeWindow();
    if (!over) over = MainWindow();
    notice_ = new frmSavewarn(cemeteryName, dataBaseName, over);
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    notice_->show();
  }

  void ShowProgress(const std::string& caption) override {
    EndProgress();
    progress_ = new dlgIntlzng(MainWindow());
    progress_->lblIntlzng->setText(platform::FromCp1252(caption));
    progress_->show();
    progress_->raise();
  }

  void EndProgress() override {
    delete progress_.data();
    progress_ = nullptr;
  }

  void Beep() override { QApplication::beep(); }

  void HideMainMaps() override {
    if (frm1* w = MainWindow()) w->HideMainMaps();
  }

  void EnableMainWindow(bool enabled) override {
    if (frm1* w = MainWindow()) w->setEnabled(enabled);
  }

  void ShowDatabaseCaptions(const std::string& cemeteryName, const std::string& siteKind) override {
    frm1* w = MainWindow();
    if (!w) return;
    w->setWindowTitle(platform::FromCp1252(cemeteryName + " Select Table Form"));
    w->mnuChgConfig->setText(
        platform::FromCp1252(windowkit::MenuCaptionText("About " + cemeteryName + " " + siteKind)));
  }

  void ShowSectionOption(const std::string& caption, bool visible) override {
    frm1* w = MainWindow();
    if (!w) return;
    w->mnuSectionShowOpt->setText(platform::FromCp1252(caption));
    w->mnuSectionShowOpt->setVisible(visible);
  }

  void ShowCemeteryInfo() override {
    if (frm1* w = MainWindow()) w->ShowCemeteryInfo();
  }

  void SetUndoEnabled(bool enabled) override {
    if (frm1* w = MainWindow()) w->mnuDoUndo->setEnabled(enabled);
  }

  bool ShowBackground(const std::string& path) override {
    frm1* w = MainWindow();
    return w && w->LoadBackground(path);
  }

  void OpenStartingWindow(const std::string& startingForm) override {
    frm1* w = MainWindow();
    if (!w) return;
    w->activateWindow();
    // "L" names the lot window, which is not built yet: the select table is
    // the nearest window that is.
    if (startingForm == "R" || startingForm == "L") w->RefreshMainWindow();
  }

  std::string FontGiven(const std::string& name) override {
    frm1* w = MainWindow();
    if (!w) return platform::GivenFontName(name);
    w->lblFontCheck->setFont(QFont(platform::FromCp1252(name)));
    const std::string face = platform::FaceOf(w->lblFontCheck->font());
    // The label reports the face the system gives for the name it was given.
    return platform::GivenFontName(name) == name ? name : face;
  }

  std::string MainFontName() override {
    frm1* w = MainWindow();
    return w ? platform::FaceOf(w->font()) : std::string();
  }

  void ShowReportLines(const std::string& caption) override {
    if (frm1* w = MainWindow()) w->lblreport->setText(platform::FromCp1252(caption));
  }

  void RefreshMainWindow() override {
    if (frm1* w = MainWindow()) w->RefreshMainWindow();
  }

 private:
  // Parented to the main window, which deletes it if it goes first.
  QPointer<dlgIntlzng> progress_;
  QPointer<frmSavewarn> notice_;
};

}  // namespace

std::unique_ptr<core::CoreWindows> NewMainWindowHooks() { return std::make_unique<MainWindowHooks>(); }
