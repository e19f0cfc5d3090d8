#include "mainwindow/coreui.h"

#include <QApplication>
#include <QPointer>

#include "mainwindow/frm1.h"
#include "mainwindow/notices.h"
#include "platform/text.h"

namespace {

class QtCoreUi : public core::CoreUi {
 public:
  void ShowSavedNotice(const std::string& cemeteryName, const std::string& dataBaseName) override {
    frmSavewarn notice(cemeteryName, dataBaseName, MainWindow());
    notice.exec();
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

 private:
  // Parented to the main window, which deletes it if it goes first.
  QPointer<dlgIntlzng> progress_;
};

}  // namespace

std::unique_ptr<core::CoreUi> NewQtCoreUi() { return std::make_unique<QtCoreUi>(); }
