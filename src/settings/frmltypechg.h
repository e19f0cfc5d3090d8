#pragma once
// The lot type dialog: adds a lot type to the compiled structure or modifies
// one (name, grave columns and rows, one grave's width and height, and the
// id of every grave in boxes laid out like the lot's graves). Opened modally
// by the lot type selection window, which sets the hand-over values
// (settings/logic/lot_types_state.h) and reads LtypeResult afterwards.
#include <string>
#include <vector>

#include "platform/forms.h"
#include "settings/logic/lot_types.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class frmLtypeChg : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmLtypeChg(QWidget* parent = nullptr);

  void Form_Load();
  // Once per showing: the fields from the type named by LtypeSelName.
  void Form_Activate();
  void LoadLotTypeFields();
  // Rebuilds the grid of id boxes for the counts typed, keeping the boxes
  // that stay (and the focus in them).
  void BuildGraveIdGrid();
  void txtCols_LostFocus();
  void txtRows_LostFocus();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void Form_Unload() override;

  QLabel *lblName, *lblGrvSizeY, *lblGrvSizeX, *lblRows, *lblCols, *lblIDs;
  QLineEdit *txtName, *txtGrvSizeY, *txtGrvSizeX, *txtRows, *txtCols;
  QLineEdit* txtIDsTemplate;        // the hidden template box
  std::vector<QLineEdit*> txtIDs;   // box k - 1 holds grave k
  QPushButton *cmdOK, *cmdCancel, *cmdHelp;

  std::vector<std::string> GraveIdList;  // element k: the id of grave k
  bool IdsUnconfirmed = false;
  int32_t GridRows = 0, GridCols = 0;    // the grid of boxes shown

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the close box are Cancel

 private:
  void KeepTypedIds();
  void CountLeft(bool columns);
  void QueueGridRebuild();
  QLineEdit* FieldBox(settings::LotTypeField field, int32_t box);
  bool activated_ = false;
  bool closing_ = false;
  bool gridQueued_ = false;  // a rebuild waits for the focus change to end
};
