/*
 * Answers questions about the machine through Qt and POSIX: host and system names, user id, temp
 * folder, screen resolution and sizes in twips, scroll bar extent, and the program and user data
 * folders. The folder settings and the scroll bar source live in function-local statics, so a Set
 * call changes the answer of every later call, and setting an empty folder brings back the
 * computed one. Screen answers fall back to 96 dpi and a 1024 x 768 screen when no application
 * object or screen exists. Text from Qt passes through ToCp1252, so characters outside that code
 * page come back as "?".
 */
#include "system.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <unistd.h>

#include "files.h"
#include "text.h"

namespace platform {
namespace {
std::string& ProgramDirSetting() {
  static std::string dir;
  return dir;
}
std::string& UserDataSetting() {
  static std::string dir;
  return dir;
}
// Checking for the application instance first means primaryScreen is never asked before one
// exists; callers then take their fallback values.
QScreen* Screen() { return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr; }
std::function<int()>& ScrollBarExtent() {
  static std::function<int()> pixels;
  return pixels;
}
}  // namespace

std::string ComputerName() { return ToCp1252(QSysInfo::machineHostName()); }

std::string SystemTempDir() {
  // The system's own /tmp stands in for a temp folder (TMPDIR) that is
  // missing (Qt then answers ""), not a folder, or whose name code page 1252
  // cannot spell (the program's paths could not reach it). A relative TMPDIR
  // is fixed against the working folder here.
  std::string t = files::AbsolutePath(files::FromQtPath(QDir::tempPath()).value_or(""));
  if (t.empty() || t[0] != '/' || !files::IsDirectory(t)) t = "/tmp";
  // Gives the trailing slash the header promises, e.g. /var/tmp becomes /var/tmp/; t cannot be
  // empty here.
  if (t.back() != '/') t += '/';
  return t;
}

double ScreenDpiX() {
  QScreen* s = Screen();
  return s ? s->logicalDotsPerInchX() : 96.0;
}
double ScreenDpiY() {
  QScreen* s = Screen();
  return s ? s->logicalDotsPerInchY() : 96.0;
}
// Twips are 1440 to the inch, so at 96 dpi one pixel is 15 twips, at 120 dpi 12.
double TwipsPerPixelX() { return 1440.0 / ScreenDpiX(); }
double TwipsPerPixelY() { return 1440.0 / ScreenDpiY(); }

WorkArea ScreenWorkArea() {
  QScreen* s = Screen();
  QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  if (r.width() <= 0 || r.height() <= 0) r = QRect(0, 0, 1024, 768);
  // Adding 0.5 before the cast rounds to nearest: 1024 pixels at 96 dpi give 15360 twips.
  return {int(r.width() * TwipsPerPixelX() + 0.5), int(r.height() * TwipsPerPixelY() + 0.5)};
}

WorkArea ScreenSize() {
  QScreen* s = Screen();
  QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
  if (r.width() <= 0 || r.height() <= 0) r = QRect(0, 0, 1024, 768);
  return {int(r.width() * TwipsPerPixelX() + 0.5), int(r.height() * TwipsPerPixelY() + 0.5)};
}

int ScrollBarSizeTwips() {
  int px = ScrollBarExtent() ? ScrollBarExtent()() : 0;
  // A missing source, or an answer of zero or less, gives 16 pixels, 240 twips at 96 dpi.
  if (px <= 0) px = 16;
  return int(px * TwipsPerPixelY() + 0.5);
}
void SetScrollBarExtentSource(std::function<int()> pixels) { ScrollBarExtent() = std::move(pixels); }

std::string PlatformName() { return ToCp1252(QSysInfo::prettyProductName()); }

std::string UserId() { return std::to_string(::getuid()); }

std::string ProgramDir() {
  if (!ProgramDirSetting().empty()) return ProgramDirSetting();
  // Without an application object Qt cannot report the executable's folder, so the working folder
  // "." is answered.
  if (QCoreApplication::instance()) return ToCp1252(QCoreApplication::applicationDirPath());
  return ".";
}
void SetProgramDir(const std::string& dir) { ProgramDirSetting() = dir; }

std::string UserDataDir() {
  if (!UserDataSetting().empty()) return UserDataSetting();
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
  // For example, a base of /home/u/.local/share gives /home/u/.local/share/plotward, with no
  // trailing slash.
  return ToCp1252(base) + "/plotward";
}
void SetUserDataDir(const std::string& dir) { UserDataSetting() = dir; }

void ChooseEventDispatcher() {
  // The variable is set only when it is unset or empty, so any non-empty value already there is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace platform
