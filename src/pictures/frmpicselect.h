#pragma once
// The picture selection of "Print Multiples": the files of the picture
// folder in a list of pictures not selected and a list of pictures
// selected, moved between them with ">" and "<". The choice goes back in
// the list file (pictures::MultPicPrintFile): the names, or "Empty" when
// nothing was chosen or the window was left without OK.
#include <string>
#include <vector>

#include "platform/forms.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmPicSelect : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmPicSelect(QWidget* parent = nullptr);
  // Once per showing, before exec(): centred, its caption, the left list
  // filled with the folder's files and the right one empty. Activations
  // after its questions keep the lists as they are.
  void PrepareShowing();
  void cmdAddPics_Click();
  void cmdDelPics_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // "Empty" written unless OK closed the window; the help window closed.
  void Form_Unload() override;

  // The names each list shows, in its order.
  const std::vector<std::string>& LeftNames() const { return left_; }
  const std::vector<std::string>& RightNames() const { return right_; }

  QLabel* Label1;
  QListWidget* lstPics;
  QLabel* Label2;
  QListWidget* lstSelPics;
  QPushButton* cmdAddPics;
  QPushButton* cmdDelPics;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 private:
  // Moves the selected entries of one list to the other, which stays in
  // order; nothing happens when the source is empty.
  void MoveSelectedPics(QListWidget* fromList, std::vector<std::string>& from, QListWidget* toList,
                        std::vector<std::string>& to);
  bool chosen_ = false;
  std::vector<std::string> left_, right_;
};
