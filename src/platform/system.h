#pragma once
// Facts about the machine the program runs on.
#include <functional>
#include <string>

namespace platform {

struct WorkArea {
  int widthTwips = 0, heightTwips = 0;
};

std::string ComputerName();       // as the system reports it (host name)
std::string SystemTempDir();      // ends in "/"
double ScreenDpiX();
double ScreenDpiY();
double TwipsPerPixelX();          // 1440 / dpi
double TwipsPerPixelY();
WorkArea ScreenWorkArea();        // twips; a fixed 1024 x 768 screen when none exists
WorkArea ScreenSize();
int ScrollBarSizeTwips();         // the style's scroll bar extent in twips
// Where the scroll bar extent in pixels comes from: the widget style once
// the window system is in use (platform::UseWindowSystem); 16 pixels when
// there is none or it gives no positive answer.
void SetScrollBarExtentSource(std::function<int()> pixels);
std::string PlatformName();     // the operating system, as the about box shows it
std::string UserId();             // numeric user id, as text

// Folders. The program folder holds read-only files (template database,
// help pages, web icons); the user data folder holds PICS and UPDATE.
std::string ProgramDir();         // no trailing "/"
void SetProgramDir(const std::string& dir);
std::string UserDataDir();        // ~/.local/share/plotward unless set
void SetUserDataDir(const std::string& dir);

// Chooses Qt's plain Unix event dispatcher for the application object made
// next: the glib one writes to its wake-up pipe for every event posted (a
// window shown posts dozens), the plain one once until the loop wakes. A
// choice already made in the environment is kept. Call before the
// application object is made; platform::Application calls it itself.
void ChooseEventDispatcher();

}  // namespace platform
