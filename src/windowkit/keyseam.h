#pragma once
// Where each key the platform hands to Qt (X's, or a test's) passes before
// Qt's modal blocking decides whether the window it is for may take it, and
// the window-system word that a window has the keyboard. Qt offers neither
// publicly (a native event filter sees X's keys only, and sees them before
// Qt's queue, not where Qt delivers them): keyseam.cpp alone reaches into
// Qt's private window-system interface, for the Qt it was written for
// (6.4, Debian 12's). Under any other Qt, or when another handler holds
// Qt's one slot for it, nothing is installed, the log says so, and keys go
// where Qt sends them.
class QWindow;

namespace windowkit {

// Where a key typed toward `to` goes instead, null to leave it there. `to`
// is the window the window system gave the key to, or the window that has
// the keyboard when it named none (or null); every key press and release
// passes, in the order typed.
using KeyRoute = QWindow* (*)(QWindow* to);

// Installs `route` for the rest of the program; true once it is in place
// (again true for the route already there). False when it cannot be: the
// program's log (standard error) says why, and Qt's own handling stays.
bool RouteWindowSystemKeys(KeyRoute route);

// Makes `window` the window that has the keyboard at once, as when the
// window system says so (Qt's focus window and active window, the focus
// box told); from a route, for the key it passes on.
void ActivateWindowNow(QWindow* window);

// The window system's clock now, in the milliseconds its key events carry
// (QInputEvent::timestamp(): X's server time); 0 where it keeps none (the
// offscreen platform) or cannot say. Asks the X server: a round trip.
unsigned WindowSystemTimeNow();

}  // namespace windowkit
