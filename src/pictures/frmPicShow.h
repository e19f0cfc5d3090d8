#pragma once
// The picture peek window: one picture of the picture folder shown for as
// long as the user holds the mouse button on the lot window's map. It takes
// no focus and no mouse (the lot map keeps the press and gets the release,
// which closes it); the picture is pictures::Pictures().PicShowFile, at the
// screen's left edge when PicShowSide is "LEFT" in any case, else from the
// middle of the work area. A picture that cannot be read gives the window
// at its designed size over the main window with "PICTURE NOT AVAILABLE".
#include <QWidget>

#include "pictures/logic/marker_layout.h"

class QLabel;

class frmPicShow : public QWidget {
  Q_OBJECT
 public:
  explicit frmPicShow(QWidget* parent = nullptr);
  ~frmPicShow() override;

  void Form_Load();
  // The activation's steps, run as the window is shown: the caption, the
  // place and size, the picture.
  void Form_Activate();
  void Form_Unload();

  pictures::PeekGeometry Geometry;  // what the last activation chose, in pixels
  QLabel* imgPic;
  QLabel* lblAvlbl;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  bool unloaded_ = false;
};

namespace pictures {
// Shows the peek window without waiting (it is deleted when it closes);
// the caller closes it through the pointer it gets.
frmPicShow* ShowPeekWindow(QWidget* parent, const std::string& file, const std::string& side);
}
