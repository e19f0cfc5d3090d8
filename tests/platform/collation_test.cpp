// The one filing order of names a clerk reads: an accented letter under its
// base letter, a ligature as its letters, the name without the accent before
// the one with it; a strict weak ordering whatever the bytes.
#include "platform/collation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Upper-cased code page 1252 names in filing order: \xC5 A ring, \xC6 AE,
// \xC9 E acute, \xD8 O stroke, \xD6 O diaeresis, \x8A S caron, \xDF sharp s.
const std::vector<std::string> kFiled = {
    "",          "'T HOOFT",  "ADAMS",    "\xC6SIR",    "AEZ",        "\xC5NGSTR\xD6M", "AZ",
    "ELUARD",    "\xC9LUARD", "EVANS",    "OLSEN",      "\xD6LSEN",   "\xD8LSEN",       "ORTIZ",
    "SAAS",      "\x8A" "AAS", "STRASSE", "STRA\xDF" "E", "WHITCOMB",  "ZIMMER",         "[BRACKET",
};

TEST(Collation, NamesFileUnderTheirBaseLetters) {
  for (size_t i = 0; i < kFiled.size(); ++i)
    for (size_t j = 0; j < kFiled.size(); ++j) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(platform::CompareNames(kFiled[i], kFiled[j]), expected) << kFiled[i] << " / " << kFiled[j];
    }
  EXPECT_EQ(platform::NameSortForm("\xC6SIR \xDE" "OR"), "AESIR THOR");
}

TEST(Collation, EachNameFilesUnderOneLetter) {
  const struct {
    const char* name;
    char letter;
  } cases[] = {{"\xC5ngstr\xF6m", 'A'}, {"\xE6sir", 'A'}, {"\xC9luard", 'E'}, {"\xF8lsen", 'O'},
               {"'t Hooft", 'A'},       {"", 'A'},        {"[x", 'Z'},       {"\xB5x", 'Z'}};
  for (const auto& c : cases) EXPECT_EQ(platform::NameLetter(c.name), c.letter) << c.name;
}

}  // namespace
