#pragma once
// The developer's colour test form ("Developer Options", caption
// "Options"): a click on the form, its button, its text box or its list
// asks for a colour and paints what was clicked. Not modal; "OK" does not
// close it, the close box does.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);
  void Form_Load();
  void Form_Unload();
  void Form_Click();
  void cmdButton_Click();
  void txtOption_Click();
  void lstOptions_Click();
  // The colour dialog's answer (0x00BBGGRR); Cancel keeps the dialog's
  // colour, black until one was chosen.
  unsigned PickColor();
  // The background colour each control (or the form) was given last.
  unsigned ColorOf(const QWidget* w) const;

  QPushButton* cmdButton;
  QLineEdit* txtOption;
  QListWidget* lstOptions;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Paint(QWidget* w);
  unsigned dialogColor_ = 0;  // the colour dialog's current colour
};

// The developer menu's "Developer Options": the form, shown not modal.
frmOptions* ShowDeveloperOptions(QWidget* parent);
