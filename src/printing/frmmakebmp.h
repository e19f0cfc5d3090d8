#pragma once
// The map bitmap export window: opened (not modally) by the map preview's
// "Make Bit Map File", it shows "Building Bit Map File" while it draws the
// previewed map into a picture, asks for a folder, writes PLOTWARD.BMP,
// reports the result and closes (printing/logic/mapbitmap.h does the work).
#include <QLabel>
#include <QWidget>

#include "printing/logic/mapbitmap.h"

class frmMakeBmp : public QWidget {
  Q_OBJECT
 public:
  explicit frmMakeBmp(printing::MapBitmapJob job, QWidget* parent = nullptr);

  // Opens the window for the map the preview shows; it deletes itself when
  // it closes.
  static frmMakeBmp* ShowMakeBmp(const printing::MapBitmapJob& job, QWidget* parent = nullptr);

  void Form_Load();
  // The export, once: every message box hands the activation back to the
  // window, and a later activation does nothing.
  void Form_Activate();

  QLabel* Label1;
  int BitmapStarted = 0;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  printing::MapBitmapJob job_;
};
