#pragma once
// The cemetery information window: the cemetery's name, its three contacts
// and free comments, stored as options of the open database, with figures
// from the compiled map; "Print Comments" prints the comments box. Every
// way of closing but OK asks whether to save what was changed.
#include <array>
#include <string>

#include "platform/forms.h"
#include "settings/logic/cemetery_info.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmCemConfig : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmCemConfig(QWidget* parent = nullptr);

  void Form_Load();
  // Once per showing: the figures, the boxes filled, the focus on box 1.
  void Form_Activate();
  void cmdOK_Click();
  void cmdHelp_Click();
  void cmdPrint_Click();
  void Form_Unload() override;
  // Stores the boxes, gives the main window its captions and saves.
  void SaveCemConfig();

  bool ConfigChanged = false;

  QLabel* lblCemInfo;
  QLabel* lblInfo;
  // Element 0 of each array is the hidden template the others are made from.
  std::array<QLineEdit*, settings::kCemeteryInfoKeys.size() + 1> txtConfig{};
  std::array<QLabel*, settings::kCemeteryInfoKeys.size() + 1> lblConfig{};
  QLabel* lblComments;
  QPlainTextEdit* txtComments;
  QPushButton* cmdOK;
  QPushButton* cmdHelp;
  QPushButton* cmdPrint;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LayOut();
  void txtConfig_Change(QLineEdit* box);
  void txtComments_Change();

  bool activated_ = false;
  bool filling_ = false;        // the window's own fills are no edits
  bool commentsEdited_ = false;
};

namespace settings {
// Opens the window modally over the open database.
void ShowCemeteryInfo(QWidget* parent);
}  // namespace settings
