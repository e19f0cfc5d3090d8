/*
 * Shows the program's notes page in a modeless text browser sized to the main window, with an OK
 * button that closes it. The window deletes itself when closed, so the pointer ShowProgramNotes
 * returns is valid only while the window is open.
 */
#include "mainwindow/dlgvistanotes.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include "platform/files.h"
#include "platform/forms.h"
#include "platform/system.h"
#include "platform/text.h"
#include "windowkit/notices.h"

dlgVistaNotes::dlgVistaNotes(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("dlgVistaNotes");
  setWindowTitle("Program Notes");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, true);
  rtfNotes = new QTextBrowser(this);
  rtfNotes->setObjectName("rtfNotes");
  // Links in the notes page are not handed to the system browser.
  rtfNotes->setOpenExternalLinks(false);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  // Layout and loading happen here, after both child controls exist, because Form_Load places them
  // both.
  Form_Load();
}

std::string dlgVistaNotes::NotesPath() { return platform::files::JoinPath(platform::ProgramDir(), "notes.html"); }

void dlgVistaNotes::Form_Load() {
  SetFormColors(this);
  const QWidget* main = parentWidget();
  // Sizes are worked in twips. With no parent the window falls back to 12000 by 9000 twips.
  const double w = main ? platform::PxToTwipsX(main->width()) : 12000;
  const double h = main ? platform::PxToTwipsY(main->height()) : 9000;
  move(0, 0);
  setFixedSize(platform::TwipsToPxX(w), platform::TwipsToPxY(h));
  platform::PlaceTwips(rtfNotes, 400, 400, w - 900, h * 0.8);
  const double buttonW = 1215;
  // The button is centred under the browser. For example, with w = 12000 its left edge is (12000 -
  // 1215) / 2 = 5392.5 twips.
  platform::PlaceTwips(OKButton, (w - buttonW) / 2, h * 0.8 + 800, buttonW, 375);
  const std::string path = NotesPath();
  std::string html;
  // The page shows only if the file exists and ReadAll returns 0; otherwise the browser shows the
  // missing path as plain text.
  if (platform::files::IsFile(path) && platform::files::ReadAll(path, html) == 0) {
    // Relative references in the page, such as images, resolve against the program folder.
    rtfNotes->setSearchPaths({platform::files::QtPath(platform::ProgramDir())});
    rtfNotes->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
  } else {
    rtfNotes->setPlainText(platform::FromCp1252("Notes file not found: " + path));
  }
}

void dlgVistaNotes::OKButton_Click() { close(); }

dlgVistaNotes* ShowProgramNotes(QWidget* mainWindow) {
  auto* notes = new dlgVistaNotes(mainWindow);
  notes->show();
  notes->raise();
  return notes;
}
