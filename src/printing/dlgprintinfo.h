#pragma once
// The print progress box of the map preview and the main window's print
// runs: its Cancel button (or Escape) asks the running build or print to
// stop; its owner closes it when the run has stopped.
#include <QDialog>
#include <QPushButton>

class dlgPrintInfo : public QDialog {
  Q_OBJECT
 public:
  explicit dlgPrintInfo(QWidget* parent = nullptr);
  void Form_Load();
  void Form_Activate();
  void CancelButton_Click();
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape is the Cancel button, not a close
};
