/*
 * Shows a picture from the picture folder in a small tool window beside the main window, or the
 * words "PICTURE NOT AVAILABLE" when it cannot be read. ShowPeekWindow stores the file name and
 * side in the shared pictures state, builds the window, runs Form_Activate to size, place and fill
 * it from that state, and shows it. The window takes neither focus nor mouse input, and it deletes
 * itself when closed.
 */
#include "pictures/frmPicShow.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <algorithm>

#include "core/markerpics.h"
#include "core/options_state.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "platform/system.h"
#include "platform/text.h"
#include "windowkit/navigation.h"
#include "windowkit/notices.h"

namespace {
namespace pf = platform::files;
// The size the window is built at, converted to pixels in the constructor; Form_Activate then
// moves it and, when the picture loads, resizes it.
constexpr int32_t kDesignWidth = 3270, kDesignHeight = 3480;  // twips
}  // namespace

frmPicShow::frmPicShow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("frmPicShow");
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Mouse events pass through to whatever lies beneath, so the window can never be clicked or
  // dragged.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setWindowTitle("Pictures");
  imgPic = new QLabel(this);
  imgPic->setObjectName("imgPic");
  imgPic->setFrameShape(QFrame::Box);
  imgPic->setLineWidth(1);
  lblAvlbl = new QLabel(QStringLiteral("PICTURE NOT AVAILABLE"), this);
  lblAvlbl->setObjectName("lblAvlbl");
  lblAvlbl->setTextFormat(Qt::PlainText);
  lblAvlbl->setAlignment(Qt::AlignCenter);
  lblAvlbl->setWordWrap(true);
  QFont f = lblAvlbl->font();
  f.setBold(true);
  f.setPointSize(12);
  lblAvlbl->setFont(f);
  lblAvlbl->hide();
  resize(platform::TwipsToPxX(kDesignWidth), platform::TwipsToPxY(kDesignHeight));
  Form_Load();
}

frmPicShow::~frmPicShow() { Form_Unload(); }

void frmPicShow::Form_Load() { SetFormColors(this); }

void frmPicShow::Form_Activate() {
  const pictures::PicturesState& p = pictures::Pictures();
  lblAvlbl->hide();
  setWindowTitle(platform::FromCp1252(core::Options().CemeteryName + " Picture of " + p.PicShowFile));
  const platform::WorkArea work = platform::ScreenWorkArea();
  pictures::PeekInput in;
  in.WorkWidth = platform::TwipsToPxX(work.widthTwips);
  in.WorkHeight = platform::TwipsToPxY(work.heightTwips);
  if (QWidget* main = windowkit::Navigator().MainWidget()) {
    in.MainWidth = main->frameGeometry().width();
    in.MainHeight = main->frameGeometry().height();
  }
  in.WindowWidth = width();
  in.WindowHeight = height();
  in.Side = p.PicShowSide;
  // Only a picture name of the picture folder is read.
  QImage picture;
  std::string path;
  // A name that fails PictureNameOk leaves the path empty and the picture size unset.
  if (core::PictureNameOk(p.PicShowFile)) {
    path = pf::JoinPath(core::Options().PicDir, p.PicShowFile);
    const QSize size = platform::pictures::ReadPictureSize(path);
    if (size.isValid()) {
      in.PictureWidth = size.width();
      in.PictureHeight = size.height();
    }
  }
  Geometry = pictures::ComputePeekGeometry(in);
  if (!Geometry.NotAvailable) {
    // The window's outer size: its frame takes a little of the picture.
    const QMargins frame = platform::WindowFrame(this);
    // Geometry is the outer size, so the frame margins come off it for resize(), clamped to at
    // least 1 pixel.
    const int w = std::max(1, Geometry.Width - frame.left() - frame.right());
    const int h = std::max(1, Geometry.Height - frame.top() - frame.bottom());
    picture = platform::pictures::ReadPicture(path, QSize(Geometry.Width, Geometry.Height));
    if (!picture.isNull()) {
      move(Geometry.Left, Geometry.Top);
      resize(w, h);
      imgPic->setGeometry(0, 0, Geometry.Width, Geometry.Height);
      // Stretched to exactly the computed size, ignoring the picture's own aspect ratio.
      imgPic->setPixmap(QPixmap::fromImage(picture.scaled(Geometry.Width, Geometry.Height, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation)));
      imgPic->show();
      return;
    }
    // Its header read, its pixels not: a damaged file.
    in.PictureWidth = in.PictureHeight = 0;
    // Computed again with a zero size so the window is placed as for a missing picture.
    Geometry = pictures::ComputePeekGeometry(in);
  }
  imgPic->clear();
  imgPic->hide();
  move(Geometry.Left, Geometry.Top);
  // The label fills the window at whatever size it already has, either the built size or an
  // earlier one.
  lblAvlbl->setGeometry(0, 0, width(), height());
  lblAvlbl->show();
}

void frmPicShow::Form_Unload() {
  // The destructor and closeEvent both call this, and the flag makes the help close run only once.
  if (unloaded_) return;
  unloaded_ = true;
  platform::CloseHelp();
}

void frmPicShow::closeEvent(QCloseEvent* e) {
  Form_Unload();
  QWidget::closeEvent(e);
}

namespace pictures {

// The state is written before construction because Form_Activate reads it. The returned window
// deletes itself on close, so the pointer must not be kept after that.
frmPicShow* ShowPeekWindow(QWidget* parent, const std::string& file, const std::string& side) {
  Pictures().PicShowFile = file;
  Pictures().PicShowSide = side;
  auto* w = new frmPicShow(parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->Form_Activate();
  w->show();
  return w;
}

}  // namespace pictures
