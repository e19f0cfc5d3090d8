#pragma once
// The keys a fast typist sends behind a command key (Ctrl+F, then the name
// to find). The window system gives each key to the window that had the
// keyboard when it was typed; on a busy desktop the window the command
// opens is shown some time before the window manager gives it the
// keyboard, and the keys typed meanwhile still go to the window the
// command was typed in. A window blocked by a modal one drops them before
// any widget or filter sees them.
//
// So a window that a command key opens takes them: until it has the
// keyboard, every key aimed at the windows it came over goes to its focus
// box, in order. A modal window opened so is not made modal in the window
// system (which would drop those keys): its modality is kept here instead,
// for as long as it is shown; the windows it came over take no keys, clicks,
// wheels or closes of their own, as a modal window's would not. Windows
// opened from it later (its message boxes, the help window) stay usable.
//
// A window that had the keyboard and closes gives it back to the window it
// came from, where the window system leaves it with no window.
#include <QPointer>

class QWidget;

namespace windowkit {

// Watches, for the whole program, which command a key started (a menu
// item's shortcut) and the window that command opens; installed once, by
// the main window. It only looks on: every event still goes to its
// receiver, through the receiver's own filters, once.
void WatchCommandKeys();
// Whether a command started by its key is under way: from its shortcut
// until the window it opens is shown or the event loop has nothing left to
// do.
bool CommandByKey();
// The window the last command key opened while it still takes the keys
// typed toward another window; null when there is none.
QWidget* WindowOpenedByKey();
// The modal window the user sees on top: the window system's, or one that
// a command key opened (whose modality is kept here).
QWidget* ActiveModalWindow();

}  // namespace windowkit
