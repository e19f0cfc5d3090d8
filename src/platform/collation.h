#pragma once
// The one order in which names are filed for a person to read: the select
// table's sort (and so the printed select table report and the printed name
// index, which list it) and the web site's name pages all compare names
// here. An accented letter files under its base letter and a ligature under
// its letters (Å under A, Æ as AE, É under E, Ø under O, ß as SS), never
// after Z as their codes would put them. Code page 1252 bytes.
#include <string>
#include <string_view>

namespace platform {

// The letters an upper-cased code page 1252 letter that carries an accent or
// is a ligature files under ("A" for Å, "AE" for Æ, "TH" for Þ); nullptr for
// any other byte. Lower-case letters are upper-cased before they get here,
// but for the sharp s ("SS"), which has no upper case of its own.
const char* CollationLetters(unsigned char c);

// Whether the text holds a byte CollationLetters gives letters for.
bool HasCollationLetters(std::string_view upperName);

// An upper-cased name as it files: each accented letter as its base letter,
// each ligature and the sharp s as their letters ("ÆSIR" as "AESIR").
std::string NameSortForm(std::string_view upperName);

// Two upper-cased names in filing order: -1 when a files before b, 0 equal,
// 1 after. By their NameSortForms; where those are equal, by their bytes, so
// that ELUARD and ÉLUARD are told apart (ELUARD first) and the order is a
// strict weak ordering.
int CompareNames(std::string_view upperA, std::string_view upperB);
// The same for names whose sort forms were made beforehand (NameSortForm,
// or the name itself where HasCollationLetters is false), for sorts that
// compare each name many times.
int CompareNames(std::string_view formA, std::string_view upperA, std::string_view formB,
                 std::string_view upperB);

// The letter a name files under: its first character upper-cased, an
// accented letter or a ligature under its (first) base letter, "A" for
// anything before "A" (an empty name too), "Z" for any other character
// after "Z".
char NameLetter(std::string_view name);

}  // namespace platform
