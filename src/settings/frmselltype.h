#pragma once
// The lot type selection window (developer mode, "&Table Stuff" / "Lot
// Types..."): the lot types of the compiled map as a sorted list and as up
// to 16 drawings at one common scale on a yellow frame, the lots of the
// selected type, the change of the current lot's type to the selected one
// (same size only), and the lot type dialog to add or modify a type.
#include <QPixmap>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/forms.h"
#include "settings/logic/lot_types.h"

class QFrame;
class QLabel;
class QListView;
class QListWidget;
class QStringListModel;
class QPushButton;
class QShowEvent;

namespace windowkit { class PictureBox; }

class frmSelLType : public platform::UnloadOnceDialog {
  Q_OBJECT
 public:
  explicit frmSelLType(QWidget* parent = nullptr);

  void Form_Load();
  // Once per showing: the types drawn from the current lot's type.
  void Form_Activate();
  void lstTypes_Click();
  // Drawing k (from 1) clicked.
  void picLot_Click(int k);
  void cmdAdd_Click();
  void cmdModify_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void Form_Unload() override;

  void EditLotType(const std::string& mode);
  void ListLotTypes(const std::string& id);
  void DrawLotTypes(const std::string& id);

  QLabel *lblTypes, *lblUsedOn, *lblLotFrame;
  QListWidget* lstTypes;
  // The lots of the selected type: a whole cemetery's type lists thousands,
  // which a plain string model takes at once.
  QListView* lstLots;
  QStringListModel* lstLotsModel;
  QFrame* fraLot;
  QLabel* lblLotTemplate;                  // element 0 of the captions, hidden
  windowkit::PictureBox* picLotTemplate;  // element 0 of the drawings, hidden
  // The captions and drawings shown: caption k - 1 and drawing k - 1 of the
  // k-th type drawn (nullptr for a type without size).
  std::vector<QLabel*> lblLot;
  std::vector<windowkit::PictureBox*> picLot;
  QPushButton *cmdOK, *cmdAdd, *cmdModify, *cmdCancel, *cmdHelp;

  int32_t FirstShown = 0;
  bool TypesShown = false;
  settings::LotTypeLists Lists;  // what the lists show
  settings::ThumbTemplate Template;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the close box are Cancel
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void RemoveDrawings();
  struct Thumb {
    uint64_t generation = 0;  // StructureModel().Generation it was drawn at
    QPixmap pixmap;
  };
  std::unordered_map<int32_t, Thumb> thumbs_;  // by LTY row
  std::vector<QLabel*> captionPool_;
  std::vector<windowkit::PictureBox*> picturePool_;
};

namespace settings {
// "Lot Types...": the window on the current lot, modal.
void ShowLotTypeWindow(QWidget* parent);
}  // namespace settings
