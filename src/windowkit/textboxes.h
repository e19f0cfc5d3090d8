#pragma once
// Text boxes that take their whole text when they get the focus, so that
// typing replaces what the window put there; one mechanism for every window.
class QLineEdit;
class QPlainTextEdit;

namespace windowkit {

// The box selects all its text whenever it gets the focus, except when the
// focus only comes back with its window (after a message box): typing then
// goes on at the caret, and nothing typed before is overwritten.
//
// The keys a fast typist sent behind the Tab may already wait in the queue,
// so the selection is made at once, before any of them is typed; it is made
// again one turn of the event loop later (after the click that gave the
// focus has placed the caret, or after the window's own code has filled the
// box) only when no key has reached the box since: a key typed is never
// selected and typed over. A key that reaches the box before that later
// selection (a click, then keys typed at once) selects first, as the click
// would have, and is then typed over the selection.
void SelectAllOnFocus(QLineEdit* box);

// A plain text box selects its whole text only when the keyboard gives it
// the focus (Tab, Shift+Tab, a shortcut); a click places the caret where
// clicked, and a return with the window keeps it where it was.
void SelectAllOnKeyboardFocus(QPlainTextEdit* box);

}  // namespace windowkit
