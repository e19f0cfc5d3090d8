#pragma once
// The notes window ("Program Notes"): our notes page, ProgramDir() +
// "/notes.html", in a text browser, as large as the main window at the top
// left of the screen. Not modal.
#include <QDialog>
#include <string>

class QPushButton;
class QTextBrowser;

class dlgVistaNotes : public QDialog {
  Q_OBJECT
 public:
  // The window takes the main window's width and height.
  explicit dlgVistaNotes(QWidget* mainWindow = nullptr);
  void Form_Load();
  void OKButton_Click();
  // The notes page's path.
  static std::string NotesPath();

  QTextBrowser* rtfNotes;
  QPushButton* OKButton;
};

// The Help menu's "Program Notes": the window shown, not modal.
dlgVistaNotes* ShowProgramNotes(QWidget* mainWindow);
