// Renders the program's windows and maps into PNG files for a person to look
// at: gallery [output folder]. Runs headless (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "mainwindow/frm1.h"
#include "mainwindow/notices.h"
#include "platform/system.h"

namespace {

QString g_out;

void Save(QWidget& w, const char* name) {
  w.show();
  QApplication::processEvents();
  const QString path = g_out + "/" + name + ".png";
  if (!w.grab().save(path)) std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/gallery";
  QDir().mkpath(g_out);

  {
    frm1 w;
    w.resize(1024, 700);
    w.imgBgrnd->setGeometry(0, 0, w.canvas->width(), w.canvas->height());
    w.imgBgrnd->setPixmap(w.imgBgCopy);
    w.show();
    w.PlaceBorderLines();
    Save(w, "main-window-start");
  }
  {
    dlgIntlzng d;
    d.lblIntlzng->setText("Initializing.");
    Save(d, "notice-initializing");
  }
  {
    dlgPrintInfo d;
    Save(d, "notice-printing");
  }
  {
    frmSavewarn d("Sample Hill", "sample");
    Save(d, "notice-saved");
  }
  return 0;
}
