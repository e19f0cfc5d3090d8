// The code page 1252 checks of typed text: which characters have no code
// there, named once each, and the text without them.
#include "platform/text.h"
#include "platform/text_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252Misfits, NamesEachCharacterWithoutACodeOnceAndLeavesOnlyThem) {
  struct Case {
    const char* utf8;
    const char* misfits;
    const char* kept;
  } cases[] = {
      {"plain text, 100%", "", "plain text, 100%"},
      {"\xE2\x82\xAC \xC5\x93 \xC3\xBF ?", "", "\xE2\x82\xAC \xC5\x93 \xC3\xBF ?"},  // euro, oe, y-diaeresis, "?"
      {"\xC5\x82ukasz", "U+0142", "ukasz"},                                          // l-stroke
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA \xC5\x81\xC3\xB3\x64\xC5\xBA", "U+0141 U+017A", "\xC3\xB3\x64 \xC3\xB3\x64"},
      {"a\xF0\x9F\x98\x80" "b", "U+1F600", "ab"},  // a pair of surrogates is one character
      {"\xC2\x80\xC2\x81", "U+0080", "\xC2\x81"},  // 0x80 is the euro's code; 0x81 has none and passes
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.utf8);
    EXPECT_EQ(platform::Cp1252Misfits(text), c.misfits) << c.utf8;
    const QString kept = platform::WithoutCp1252Misfits(text);
    EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.utf8;
    // What is left is stored exactly: nothing becomes "?".
    EXPECT_EQ(platform::FromCp1252(platform::ToCp1252(kept)), kept) << c.utf8;
  }
  QString lone;
  lone.append(QChar(0xD800)).append('x');
  EXPECT_EQ(platform::Cp1252Misfits(lone), "U+D800");
  EXPECT_EQ(platform::WithoutCp1252Misfits(lone), "x");
  EXPECT_NE(platform::Cp1252MisfitMessage("U+0142").find("cannot be stored and were left out: U+0142"),
            std::string::npos);
}

}  // namespace
