#pragma once
// A label that shows its picture the same whether its window is enabled or
// not. The main window is disabled while it lays itself out; a plain label
// then greys its picture at every repaint, which for the background and the
// map panes costs more than drawing the panes.
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QSize>

class QFont;

namespace windowkit {

// What a picture slot shows for a picture that is missing or cannot be
// read: "Pic Not Available" on white, in the font given, sized to the box.
QImage NotAvailablePicture(QSize size, const QFont& font);

class PictureBox : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap scaled_;  // the picture at the label's size, for scaled contents
  qint64 scaledFrom_ = 0;
};

}  // namespace windowkit
