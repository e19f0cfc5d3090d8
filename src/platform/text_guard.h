#pragma once
// Every record, option and table text is kept in code page 1252. Text typed,
// pasted or dropped into any editable box of the program passes this one
// guard on its way in: a character with no code page 1252 form is refused
// as it is typed and left out of a paste or a drop, and the box says which
// characters those were, once for each input. Nothing becomes "?" in silence.
// The boxes of the system's file, font, colour and printer dialogs are left
// alone: they hold names the system gives.
class QWidget;

namespace platform {

// Installs the guard on the application, once (UseWindowSystem calls it).
void GuardTextInput();

// Whether the guard watches this widget's input: an editable line box or
// plain text box (or the viewport of one) outside the system's dialogs.
bool IsGuardedTextBox(const QWidget* w);

}  // namespace platform
