#pragma once
// A label that shows its picture the same whether its window is enabled or
// not. The main window is disabled while it lays itself out; a plain label
// then greys its picture at every repaint, which for the background and the
// map panes costs more than drawing the panes.
#include <QLabel>
#include <QPixmap>

namespace mainwindow {

class PictureBox : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap scaled_;  // the picture at the label's size, for scaled contents
  qint64 scaledFrom_ = 0;
};

}  // namespace mainwindow
