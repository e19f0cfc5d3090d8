#include "pictures/frmbigpic.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "core/filehelpers.h"
#include "core/markerpics.h"
#include "core/numbers.h"
#include "core/options_state.h"
#include "core/printer.h"
#include "core/recordedits_state.h"
#include "core/startup_state.h"
#include "pictures/dlgsetbigprint.h"
#include "pictures/frmpicselect.h"
#include "pictures/logic/convert.h"
#include "pictures/logic/picprint.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "platform/print_progress.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace pf = platform::files;

namespace {

constexpr int kHelpTopic = 6061;
// The design's places, in twips: the labels' row along the top, the
// picture below it; the picture keeps the side margin at the bottom too.
constexpr double kLabelLeft = 240, kLabelWidth = 324, kLabelHeight = 252;
constexpr double kImageLeft = 240, kImageTop = 480;
constexpr unsigned kRed = 0x0000FF, kWhite = 0xFFFFFF;
// What the system calls a file that holds no picture it can read.
constexpr int kInvalidPicture = 481;

std::string LoadFailure(const std::string& path) {
  // A missing file has no error of its own: number 0, no description.
  return pf::IsFile(path) ? pictures::PictureFileError(kInvalidPicture, "Invalid picture", path)
                          : pictures::PictureFileError(0, "", path);
}

}  // namespace

frmBigPic::frmBigPic(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBigPic");
  setModal(true);
  // The window keeps its designed colours.
  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  menuBar->setNativeMenuBar(false);
  auto item = [this](const char* name, const char* caption, void (frmBigPic::*handler)()) {
    QAction* a = menuBar->addAction(platform::FromCp1252(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  mnuPrint = item("mnuPrint", "&Print", &frmBigPic::mnuPrint_Click);
  mnuPrintMult = item("mnuPrintMult", "Print &Multiples", &frmBigPic::mnuPrintMult_Click);
  mnuCompress = item("mnuCompress", "&Compress", &frmBigPic::mnuCompress_Click);
  mnuExit = item("mnuExit", "E&xit", &frmBigPic::mnuExit_Click);
  mnuHelp = item("mnuHelp", "&Help", &frmBigPic::mnuHelp_Click);
  menuBar->adjustSize();

  const int top = menuBar->sizeHint().height();
  auto* tmpl = new QLabel(this);
  tmpl->setObjectName("lblLotPics(0)");
  tmpl->setAlignment(Qt::AlignCenter);
  tmpl->setTextFormat(Qt::PlainText);
  tmpl->setGeometry(platform::TwipsToPxX(kLabelLeft), top, platform::TwipsToPxX(kLabelWidth),
                    platform::TwipsToPxY(kLabelHeight));
  tmpl->hide();
  lblLotPics.push_back(tmpl);

  imgBig = new QLabel(this);
  imgBig->setObjectName("imgBig");
  imgBig->move(platform::TwipsToPxX(kImageLeft), top + platform::TwipsToPxY(kImageTop));
  imgBig->installEventFilter(this);
}

frmBigPic::~frmBigPic() = default;

bool frmBigPic::PrepareShowing() {
  const std::string& file = core::RecordEdits().BigPicFile;
  setWindowTitle(platform::FromCp1252("FILE: " + file));
  return ShowPicture(file);
}

QImage frmBigPic::ReadFitted(const std::string& path, pictures::BigPictureFit& fit) {
  const QRect room = platform::WorkAreaRoom(this);
  roomUsed_ = room.size();
  const int side = imgBig->x();
  const QSize natural = platform::pictures::ReadPictureSize(path);
  QImage picture;
  if (natural.isValid()) {
    fit = pictures::FitBigPicture(room.width(), room.height(), side, imgBig->y(), side, natural.width(),
                                  natural.height());
    if (fit.shown) picture = platform::pictures::ReadPicture(path, QSize(fit.imageWidth, fit.imageHeight));
  }
  if (picture.isNull()) platform::MsgBox(LoadFailure(path));
  return picture;
}

bool frmBigPic::ShowPicture(const std::string& path) {
  pictures::BigPictureFit fit;
  QImage picture = ReadFitted(path, fit);
  if (picture.isNull()) return false;
  shown_ = path;
  image_ = std::move(picture);
  imgBig->setPixmap(QPixmap::fromImage(image_));
  BuildSetLabels();
  Arrange(fit);
  return true;
}

bool frmBigPic::ShowInPlace(const std::string& path) {
  QImage picture = platform::pictures::ReadPicture(path, imgBig->size());
  if (picture.isNull()) {
    platform::MsgBox(LoadFailure(path));
    return false;
  }
  image_ = std::move(picture);
  imgBig->setPixmap(QPixmap::fromImage(image_));
  return true;
}

void frmBigPic::Arrange(const pictures::BigPictureFit& fit) {
  imgBig->resize(fit.imageWidth, fit.imageHeight);
  // A narrow picture still leaves its menu bar whole.
  const int width = std::max<int>(fit.windowWidth, menuBar->sizeHint().width());
  setFixedSize(width, fit.windowHeight);
  menuBar->setGeometry(0, 0, width, menuBar->sizeHint().height());
  platform::CenterOnWorkArea(this);
}

void frmBigPic::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The frame is known once the window system has shown the window.
  QTimer::singleShot(0, this, [this] { FitToFrame(); });
}

void frmBigPic::FitToFrame() {
  const QSize room = platform::WorkAreaRoom(this).size();
  if (shown_.empty() || (room.width() >= roomUsed_.width() && room.height() >= roomUsed_.height())) return;
  ShowPicture(shown_);
}

void frmBigPic::BuildSetLabels() {
  // A label may be the one whose click is being handled: it goes once the
  // click is done.
  for (size_t i = 1; i < lblLotPics.size(); ++i) {
    lblLotPics[i]->removeEventFilter(this);
    lblLotPics[i]->hide();
    lblLotPics[i]->deleteLater();
  }
  lblLotPics.resize(1);
  const pictures::PicSetLabels labels = pictures::BigPicSetKey(shown_, core::Options().PicDir);
  if (labels.kind == 0) {
    // A burial, grave or marker picture leaves the sets as they were: the
    // record form's burial set among them.
    PicSetKind = 0;
    return;
  }
  PicSetKind = labels.kind;
  core::RecordEditState& edits = core::RecordEdits();
  std::vector<std::string>& set = labels.kind == 'L' ? edits.LotPicSet : edits.BurialPicSet;
  core::CollectPicSet(labels.key, set);
  if (set.size() < 2) return;
  QLabel* tmpl = lblLotPics[0];
  for (size_t n = 1; n <= set.size(); ++n) {
    auto* l = new QLabel(QString::number(n), this);
    l->setObjectName(QString("lblLotPics(%1)").arg(n));
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(tmpl->x() + int(n - 1) * tmpl->width(), tmpl->y(), tmpl->width(), tmpl->height());
    platform::SetBackColor(l, pictures::IsShownMember(set[n - 1], labels.baseName) ? kRed : kWhite);
    l->installEventFilter(this);
    l->show();
    lblLotPics.push_back(l);
  }
}

void frmBigPic::lblLotPics_Click(int n) {
  const core::RecordEditState& edits = core::RecordEdits();
  const std::vector<std::string>& set = PicSetKind == 'L' ? edits.LotPicSet : edits.BurialPicSet;
  if (PicSetKind == 0 || n < 1 || size_t(n) > set.size()) return;
  // A member that cannot be shown leaves the picture on the screen as it is.
  ShowPicture(pf::JoinPath(core::Options().PicDir, set[size_t(n) - 1]));
}

bool frmBigPic::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == imgBig) {
      close();
      return true;
    }
    for (size_t n = 1; n < lblLotPics.size(); ++n)
      if (watched == lblLotPics[n]) {
        lblLotPics_Click(int(n));
        return true;
      }
  }
  return QDialog::eventFilter(watched, e);
}

void frmBigPic::mnuCompress_Click() {
  const std::string shown = shown_;
  const auto before = pf::StampOf(shown);
  const std::string answer =
      platform::InputBox(pictures::CompressPrompt(before ? before->size : 0), "", "15");
  const pictures::CompressAnswer q = pictures::ReadCompressQuality(answer);
  if (!q.message.empty()) {
    platform::MsgBox(q.message);
    return;
  }
  if (q.quality == 0) return;
  const std::string temp = pictures::CompressScratchFile();
  pf::DeleteFile(temp);  // exactly this file; a failure shows in the conversion
  if (!pictures::ConvertImage(shown, temp, platform::pictures::kJpegFormatId, q.quality, "LZW")) {
    platform::MsgBox(pictures::Pictures().WiaErrorText);
    return;
  }
  // The shown file's picture is kept: unless the file is replaced, it is
  // what the window shows again, with no second decoding.
  const QImage kept = image_;
  const bool showsCopy = ShowInPlace(temp);
  const auto after = pf::StampOf(temp);
  bool replaced = false;
  // A picture outside the picture folder is somebody's original (a camera's
  // file in a source folder): the question names it before it is replaced.
  const std::string outside = pictures::InPictureFolder(shown, core::Options().PicDir) ? "" : shown;
  // Yes writes over the file for good: Enter keeps it.
  if (platform::AskBeforeDestroying(
          pictures::CompressQuestion(before ? before->size : 0, after ? after->size : 0, outside)) ==
      platform::MsgResult::Yes) {
    // The copy replaces the file whole or not at all.
    const int err = core::CopyFileStamped(temp, shown);
    if (err != 0)
      platform::MsgBox(pictures::PictureFileError(err, pf::ErrorText(err), shown));
    else
      replaced = true;
  }
  if (replaced && !showsCopy) {
    ShowInPlace(shown);
  } else if (!replaced) {
    image_ = kept;
    imgBig->setPixmap(QPixmap::fromImage(image_));
  }
}

void frmBigPic::mnuPrint_Click() {
  if (!core::CheckPrinter()) return;
  pictures::PicPrintSize& size = pictures::PrintSize();
  size.PicShownWidth = core::RoundHalfEven32(platform::PxToTwipsX(imgBig->width()));
  size.PicShownHeight = core::RoundHalfEven32(platform::PxToTwipsY(imgBig->height()));
  {
    dlgSetBigPrint dialog(this);
    dialog.exec();
  }
  if (size.PicPrintWidth <= 0 || size.PicPrintHeight <= 0) return;
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob(core::GetFileBaseName(shown_));
  if (!pictures::PaintPictureFile(job->Page(), shown_, size.PicPrintWidth, size.PicPrintHeight)) {
    job->Abort();
    platform::MsgBox(LoadFailure(shown_));
    return;
  }
  core::FinishPrintJob(*job);
}

void frmBigPic::mnuPrintMult_Click() {
  if (!core::CheckPrinter()) return;
  bool chosen = false;
  {
    frmPicSelect select(this);
    select.PrepareShowing();
    chosen = select.exec() == QDialog::Accepted;
  }
  // A window left without OK chose nothing, whatever an earlier OK wrote.
  const pictures::MultPicList list = chosen ? pictures::ReadMultPicPrintFile() : pictures::MultPicList();
  if (list.empty) {
    platform::MsgBox("No pictures were selected. - try again");
    return;
  }
  pictures::PrintPictureList(list.names, this);
  close();
}

void frmBigPic::mnuExit_Click() { close(); }

void frmBigPic::mnuHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kHelpTopic); }

void frmBigPic::done(int r) {
  if (!unloaded_) {
    unloaded_ = true;
    platform::CloseHelp();
  }
  QDialog::done(r);
}

namespace pictures {

void OpenBigPicture(QWidget* parent) {
  frmBigPic w(parent);
  if (!w.PrepareShowing()) return;
  w.exec();
}

void PrintPictureList(const std::vector<std::string>& names, QWidget* owner) {
  // The job takes the printer's orientation when it starts.
  core::SetPrinterOrientation(2);
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob("Pictures");
  const std::string& dir = core::Options().PicDir;
  const std::string total = std::to_string(names.size());
  bool cancelled = false;
  {
    platform::PrintProgress progress(owner);
    int done = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      // Only files of the picture folder itself; a missing one is passed over.
      if (!pf::IsSafeName(name)) continue;
      const std::string path = pf::JoinPath(dir, name);
      if (!pf::IsFile(path)) continue;
      const QSize size = platform::pictures::ReadPictureSize(path);
      if (!size.isValid() || size.isEmpty()) {
        platform::MsgBox(LoadFailure(path));
        continue;
      }
      if (done == 0 && !progress.Begin(*job)) break;  // the file question cancelled
      if (!progress.Step("Printing picture " + std::to_string(i + 1) + " of " + total)) {
        cancelled = true;
        break;
      }
      const PageFit fit =
          FitPictureToPage(job->PageSize().widthTwips, job->PageSize().heightTwips, size.width(), size.height());
      if (!PaintPictureFile(job->Page(), path, fit.width, fit.height)) {
        platform::MsgBox(LoadFailure(path));
        continue;
      }
      job->NewPage();
      ++done;
    }
  }
  if (cancelled) {
    job->Abort();
    platform::MsgBox("!!! PRINT JOB CANCELED !!!");
  } else {
    core::FinishPrintJob(*job);
  }
  job.reset();
  core::SetPrinterOrientation(1);
}

}  // namespace pictures
