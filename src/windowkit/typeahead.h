#pragma once
// The keys a fast typist sends behind a key that opens a window (Ctrl+F
// then the name to find; Alt+D B then a folder; Enter on a list row then
// the new entry). The window system gives each key to the window that had
// the keyboard when it was typed; on a busy desktop the window the key
// opens is shown some time before the window manager gives it the
// keyboard, and the keys typed meanwhile still go to the window the key
// was typed in. When the new window is modal, Qt drops them there, before
// any widget or filter sees them.
//
// So a window that a key opens takes them: until it has the keyboard (for
// as long as it is shown, when it is modal), every key aimed at the windows
// it came over goes to it instead, in order, caught where the window system
// hands the key to Qt, ahead of Qt's modal blocking. The window's modality
// is Qt's own, whatever opened it: the windows under a modal one take no
// keys, clicks, moves, wheels, drops or closes, and
// QApplication::activeModalWidget() names it. The shortcuts of the windows
// it came over do not fire while they wait for it.
//
// Any key counts, however it opens the window: a shortcut, a menu's letter
// or Return on a menu item, a window's own key handler, Enter in a list;
// so does a click (a row clicked opens its record form).
//
// Only a box that takes text takes them (a line, text, spin or editable
// combo box, where the window gives the keyboard): they go on into it. A
// window whose keys would go to anything else (a button, a list, a grid)
// takes none: every question, message and notice box, the program's and
// Qt's, whose focus is a button. The keys are dropped there, as Qt drops
// those typed at a window a modal one blocks, and the box waits for the
// keys typed at it once shown: a key typed before a question was on the
// screen never answers it, and a Return typed before a list was drawn
// never chooses from it.
//
// A window that had the keyboard and closes gives it back to the window it
// came from, where the window system leaves it with no window; the keys
// typed behind the key that closed it, still on their way to it, go to the
// window that has the keyboard then (or else the one it came from), which
// the clerk typed them for; they are dropped there only when it is a
// dialog whose keys go to anything but a box that takes text (a question
// under a help window that closed). The keys still on their way to a menu
// after its item opened a window go to that window, as the keys typed
// toward the windows it came over do. A key the window system gives a
// hidden window (the main window the labels window hides) is dropped.
//
// No letter reaches a menu bar unless Alt (or Ctrl) is held or the user
// has entered the menu bar (Alt alone, or Escape from one of its menus:
// an item shows chosen). Qt leaves the menu bar the focus when a menu
// opened by Alt and a letter closes in a window that had no box with the
// focus; a letter typed there takes the focus from the menu bar (the
// window's keys go to the window itself, as at the start) and is dropped,
// where it would open a menu and the next one run an item.
#include <QPointer>

class QWidget;

namespace windowkit {

// Watches, for the whole program, which key started a command and the
// window that command opens; installed once, by the main window. It only
// looks on: every event still goes to its receiver, through the receiver's
// own filters, once, apart from the keys it sends on to the window a key
// opened. Where Qt's window-system seam cannot be had (keyseam.h), no
// window a key opens takes the keys typed toward another: they go where Qt
// sends them.
void WatchCommandKeys();
// Whether a key's command is under way: from the key until the window it
// opens is shown or the event loop has nothing left to do.
bool CommandByKey();
// The window the last key opened while it still takes the keys typed
// toward another window; null when there is none.
QWidget* WindowOpenedByKey();
// The modal window the user sees on top (Qt's).
QWidget* ActiveModalWindow();

// The clock that times when each window was put on the screen, so that a
// key typed before a question was there never answers it (keyseam.h's
// WindowSystemTimeNow, which the window system's key events are stamped
// by; a test gives its own, null gives that one back). Returns the one
// before.
using ShowClock = unsigned (*)();
ShowClock SetShowClock(ShowClock clock);

}  // namespace windowkit
