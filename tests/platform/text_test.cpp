// The code page 1252 fit of typed, pasted and imported text: each character
// without a code there becomes its nearest letter (or is left out where
// there is none), and the note names each one once, showing the letters.
#include "platform/text.h"
#include "platform/text_fit.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

TEST(FitCp1252, GivesEachLetterWithoutACodeItsNearestAndNamesItOnce) {
  struct Case {
    const char* utf8;
    const char* fit;
    const char* note;  // "" for no change
  } cases[] = {
      {"plain text, 100%", "plain text, 100%", ""},
      {"\xE2\x82\xAC \xC5\x93 \xC3\xBF ?", "\xE2\x82\xAC \xC5\x93 \xC3\xBF ?", ""},  // euro, oe, y-diaeresis, "?"
      // Wiśniewska-Łącka: canonical decomposition (ś, ą) and the table (Ł).
      {"Wi\xC5\x9Bniewska-\xC5\x81\xC4\x85" "cka", "Wisniewska-Lacka",
       "\xC5\x9B became s, \xC5\x81 became L, \xC4\x85 became a"},
      // ő č ł đ ı ħ, and each only once however often it comes.
      {"\xC5\x91\xC4\x8D\xC5\x82\xC4\x91\xC4\xB1\xC4\xA7\xC5\x82", "ocldihl",
       "\xC5\x91 became o, \xC4\x8D became c, \xC5\x82 became l, \xC4\x91 became d, \xC4\xB1 became i, "
       "\xC4\xA7 became h"},
      // Vietnamese ầ keeps the circumflex code page 1252 has; a decomposed
      // s with its acute is one letter too.
      {"\xE1\xBA\xA7 s\xCC\x81", "\xC3\xA2 s", "\xE1\xBA\xA7 became \xC3\xA2, \xC5\x9B became s"},
      {"a\xF0\x9F\x98\x80" "b\xE4\xB8\xAD", "ab", "\xF0\x9F\x98\x80 \xE4\xB8\xAD were left out"},  // no letter near
      {"\xC2\x80\xC2\x81", "\xC2\x81", "\xC2\x80 was left out"},  // 0x80 is the euro's code; 0x81 has none and passes
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.utf8);
    std::vector<platform::Cp1252Change> changes;
    const QString fit = platform::FitCp1252(text, &changes);
    EXPECT_EQ(fit, QString::fromUtf8(c.fit)) << c.utf8;
    // What is left is stored exactly: nothing becomes "?".
    EXPECT_EQ(platform::FromCp1252(platform::ToCp1252(fit)), fit) << c.utf8;
    const QString note = platform::Cp1252ChangeNote(changes);
    if (*c.note) {
      EXPECT_TRUE(note.startsWith(QString::fromUtf8(c.note) + ":")) << note.toStdString();
      EXPECT_FALSE(note.contains("U+")) << note.toStdString();
    } else {
      EXPECT_TRUE(changes.empty()) << c.utf8;
      EXPECT_TRUE(note.isEmpty()) << c.utf8;
    }
  }
  QString lone;
  lone.append(QChar(0xD800)).append('x');
  EXPECT_EQ(platform::FitCp1252(lone), "x");
}

// Where a message cannot show a letter, it names it in letters it has.
TEST(Cp1252LetterName, NamesTheLetterByItsBaseAndMarks) {
  const struct {
    const char* utf8;
    const char* name;
  } cases[] = {
      {"\xC5\x99", "r with caron"},                          // ř
      {"\xC5\x81", "L with stroke"},                         // Ł
      {"\xC4\xB1", "dotless i"},                             // ı
      {"\xC5\x91", "o with double acute"},                   // ő
      {"\xE1\xBA\xA7", "a with circumflex and grave"},      // ầ
      {"\xE4\xB8\xAD", ""},                                 // 中
      {"\xCE\xAC", ""},                                      // ά: its base is no letter of the code page
      {"\xF0\x9F\x98\x80", ""},                            // an emoji
  };
  for (const auto& c : cases) {
    const QString one = QString::fromUtf8(c.utf8);
    EXPECT_EQ(platform::Cp1252LetterName(one.toUcs4().at(0)), c.name) << c.utf8;
  }
}

TEST(FitCp1252, ChangesAreMergedOncePerLetter) {
  std::vector<platform::Cp1252Change> told;
  EXPECT_TRUE(platform::MergeCp1252Changes(told, {{QString::fromUtf8("\xC5\x9B"), "s"}}));
  EXPECT_FALSE(platform::MergeCp1252Changes(told, {{QString::fromUtf8("\xC5\x9B"), "s"}}));
  EXPECT_TRUE(platform::MergeCp1252Changes(told, {{QString::fromUtf8("\xC5\x81"), "L"}}));
  EXPECT_EQ(told.size(), 2u);
}

// A letter the fit gives a nearest letter is a letter the messages can name
// (the CSV import's note says "r with caron as r"): never "a character with
// no letter near it" for one that was fitted.
TEST(Cp1252LetterName, EveryLetterFittedToANearestOneHasAName) {
  std::string unnamed;
  for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    if (!QChar::isLetter(code) || platform::InCp1252(code)) continue;
    if (platform::NearestCp1252(code).isEmpty() || !platform::Cp1252LetterName(code).empty()) continue;
    unnamed += QString::fromUcs4(&code, 1).toStdString() + " ";
  }
  EXPECT_EQ(unnamed, "");
}

}  // namespace
