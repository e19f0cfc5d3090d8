#pragma once
// The multiple-lot choice: every lot of the cemetery on the left, the lots
// to print on the right, ">" and "<" between them. OK leaves the chosen ids
// in PrintRun().MultiLotList after a confirmation; any other way out leaves
// it "". Each item shows its id right-aligned with "." (LotListText) and
// keeps the whole id as its Qt::UserRole data, which MultiLotList is built
// from.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "printing/logic/lotforms.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmMultiLotPrt : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmMultiLotPrt(QWidget* parent = nullptr);

  void Form_Load();
  // Once per showing (the leftover question and the confirmation activate
  // the dialog again and must not wipe the choice): centred, the caption,
  // every lot on the left, none on the right, MultiLotList "".
  void Form_Activate();
  void cmdAddLots_Click();  // ">"
  void cmdDelLots_Click();  // "<"
  void CMDok_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // Every way of closing: the help window closed.
  void Form_Unload() override;

  // The lot ids of a list in list order, from the items' data.
  static std::vector<std::string> ListIds(const QListWidget* list);

  QLabel* lblLots;
  QLabel* lblSelLots;
  QListWidget* lstLots;
  QListWidget* lstSelLots;
  QPushButton* cmdAddLots;
  QPushButton* cmdDelLots;
  QPushButton* CMDok;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the close box are Cancel

 private:
  // Moves the selected items of from into to, which stays sorted.
  void MoveSelected(QListWidget* from, QListWidget* to);
  void Fill(QListWidget* list, const std::vector<printing::LotListItem>& items);
  enum class Which { All, Selected, Unselected };
  static std::vector<printing::LotListItem> Items(const QListWidget* list, Which which);
  bool activated_ = false;
};

namespace printing {

// frmMultiLotPrt, modal; PrintRun().MultiLotList holds the answer.
void ShowMultiLotSelection(QWidget* parent);

}  // namespace printing
