#pragma once
// Text boxes of the find dialogs take their whole text when they get the
// focus, so that typing replaces what the dialog put there.
class QLineEdit;

namespace windowkit {

// The box selects all its text whenever it gets the focus (after the click
// that gave it has placed the cursor), except when the focus only comes
// back with its window (after a message box): typing then goes on at the
// caret, and nothing typed before is overwritten.
void SelectAllOnFocus(QLineEdit* box);

}  // namespace windowkit
