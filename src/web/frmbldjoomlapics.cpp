/*
 * A modal window shows the gallery prompt for one folder and, on OK, converts that folder, closing
 * only once a conversion reports it is done. RunGalleryConversion first asks for the folder and
 * opens the window only when one is given.
 */
#include "web/frmbldjoomlapics.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "web/logic/gallery_conversion.h"

frmBldJoomlaPics::frmBldJoomlaPics(const std::string& base, QWidget* parent) : QDialog(parent), base_(base) {
  setObjectName("frmBldJoomlaPics");
  setModal(true);
  setWindowTitle("Build Joomla Pics");
  // The window keeps its designed colours: no colour scheme.
  auto* layout = new QVBoxLayout(this);
  lblPrompt = new QLabel(this);
  lblPrompt->setObjectName("lblPrompt");
  lblPrompt->setTextFormat(Qt::PlainText);
  lblPrompt->setWordWrap(true);
  layout->addWidget(lblPrompt);
  CMDok = new QPushButton("OK", this);
  CMDok->setObjectName("CMDok");
  CMDok->setDefault(true);
  layout->addWidget(CMDok, 0, Qt::AlignHCenter);
  connect(CMDok, &QPushButton::clicked, this, [this] { CMDok_Click(); });
  resize(520, 180);
  Form_Load();
}

void frmBldJoomlaPics::Form_Load() {
  QString text = platform::FromCp1252(web::GalleryPromptText(base_));
  // Each carriage return becomes a line feed, so a CR LF pair in the prompt gives two line feeds.
  text.replace('\r', '\n');
  lblPrompt->setText(text);
}

void frmBldJoomlaPics::CMDok_Click() {
  // The conversion serves window events as it runs, so OK is disabled to keep a second click from
  // starting another conversion.
  CMDok->setEnabled(false);
  const web::GalleryResult r = web::ConvertGallery(base_, [] { platform::DoEvents(); });
  CMDok->setEnabled(true);
  platform::MsgBox(r.message);
  // On failure the window stays open, so OK can be tried again.
  if (r.done) accept();
}

namespace web {

void RunGalleryConversion(QWidget* parent) {
  const std::optional<std::string> base =
      platform::Prompts().Folder("Gallery folder (pictures in its folder frompics)", platform::UserDataDir());
  // Cancel or a blank folder opens no window.
  if (!base || platform::Trim(*base).empty()) return;
  frmBldJoomlaPics window(platform::files::AbsolutePath(*base), parent);
  window.exec();
}

}  // namespace web
