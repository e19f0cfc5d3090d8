#pragma once
// Every record, option and table text is kept in code page 1252. Text typed,
// pasted or dropped into any editable box of the program passes this one
// guard on its way in: a character with no code page 1252 form becomes its
// nearest letter (or is left out where there is none) in place, and a note
// beside the box shows which letters became what, once for each input.
// Nothing takes the keyboard: the keys typed after such a character go on
// into the box. Nothing becomes "?" in silence.
// The boxes of the system's file, font, colour and printer dialogs are left
// alone: they hold names the system gives.
#include <QString>
#include <string>

class QWidget;

namespace platform {

// Installs the guard on the application, once (UseWindowSystem calls it).
void GuardTextInput();

// Whether the guard watches this widget's input: an editable line box or
// plain text box (or the viewport of one) outside the system's dialogs.
bool IsGuardedTextBox(const QWidget* w);

// Says something about a box without taking the keyboard: a note in the
// box's window that hides no control (box, button, list, grid, picture,
// menu bar), no caption (a label's text, a group box's title) and not the
// box itself: right under the box, else beside or over it, else at the free
// place of the window nearest to it (narrower if need be); in a window with
// no such place, beside the window on the screen. Clicks pass through it;
// it goes after some seconds or with the next note. The box keeps what the
// note said, so that the guard's own note on the same change (a paste it
// fits) joins a window's note instead of replacing it.
void NoteBeside(QWidget* box, const QString& note);
// The note the window shows now; "" for none.
QString NoteShown(const QWidget* window);

}  // namespace platform
