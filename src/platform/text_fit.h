#pragma once
// Which characters of a Unicode text have a code in code page 1252, the one
// character set of every stored text (text.h). The text guard of the window
// system (text_guard.h) uses these on everything typed or pasted.
#include <QString>
#include <string>

namespace platform {

// The characters of text that code page 1252 has no code for, each once in
// the order they first occur, named by their code ("U+0142"), joined by
// blanks; "" when every character fits.
std::string Cp1252Misfits(const QString& text);
// text without those characters.
QString WithoutCp1252Misfits(const QString& text);
// The message that says which characters cannot be stored and were left out.
std::string Cp1252MisfitMessage(const std::string& misfits);

}  // namespace platform
