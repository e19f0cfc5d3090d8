#pragma once
// Which characters of a Unicode text have a code in code page 1252, the one
// character set of every stored text (text.h), and the nearest letter for
// those that have none (defined in text_fit.cpp). The text guard of the window system (text_guard.h)
// uses these on everything typed or pasted, the CSV import on a file's text.
#include <QString>
#include <string>
#include <vector>

namespace platform {

// A character code page 1252 lacks and what took its place: its nearest
// letter (or letters), or "" where there is none and it was left out.
struct Cp1252Change {
  QString from;
  QString to;
};

// The nearest text code page 1252 has for a code point it lacks: the letter
// without its marks (ś, ő, č, ầ as s, o, c, â: the canonical decomposition
// with marks dropped from the end until it fits), or from a short table for
// letters that have no decomposition (ł, đ, ı, ħ, ...); "" for none.
QString NearestCp1252(char32_t code);

// A character code page 1252 lacks, named in letters that code page has, for
// a message that cannot show the character itself: "r with caron", "L with
// stroke", "dotless i", "K" (the Kelvin sign); "" when it is no letter of
// that kind (中, an emoji). Every letter NearestCp1252 gives a letter for
// has a name.
std::string Cp1252LetterName(char32_t code);

// The text with every character that code page 1252 lacks replaced by its
// nearest letter or left out; each such character goes into changes (when
// given) once, in the order they first occur. A text that fits comes back
// as it is.
QString FitCp1252(const QString& text, std::vector<Cp1252Change>* changes = nullptr);

// Adds the changes not in `into` already, in order; whether any was new.
bool MergeCp1252Changes(std::vector<Cp1252Change>& into, const std::vector<Cp1252Change>& more);

// What became of those characters, showing them: "ś became s, Ł became L;
// 中 was left out. ..."; "" for no change.
QString Cp1252ChangeNote(const std::vector<Cp1252Change>& changes);

}  // namespace platform
