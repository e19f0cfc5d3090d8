#pragma once
// The gallery picture conversion window: it names the folder the pictures
// are taken from and converts them on OK (web::ConvertGallery). Opened by
// the developer-mode item "Gallery Picture Conversion" of the web build
// window's File menu, after the user picked the gallery's base folder.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

class frmBldJoomlaPics : public QDialog {
  Q_OBJECT
 public:
  frmBldJoomlaPics(const std::string& base, QWidget* parent = nullptr);

  void Form_Load();
  void CMDok_Click();

  QLabel* lblPrompt;
  QPushButton* CMDok;

 private:
  std::string base_;
};

namespace web {
// Asks for the gallery's base folder, then shows the conversion window.
void RunGalleryConversion(QWidget* parent);
}  // namespace web
