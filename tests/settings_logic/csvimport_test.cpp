// Reading CSV files from outside: quoting, line ends, text encodings, and
// what the table files can keep.
#include "settings/logic/csvimport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "core/tablefiles.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvRead, QuotesLineEndsAndUnkeepableCharacters) {
  struct Case {
    std::string bytes;
    Rows rows;
  } cases[] = {
      {"\"Smith, Jr.\",Ann", {{"Smith, Jr.", "Ann"}}},
      {"\"O\"\"Brien\"", {{"O'Brien"}}},                 // a table file cannot carry the quote: typed text's stand-in
      {"\"a\r\nb\",x\r\ny", {{"a b", "x"}, {"y"}}},      // one row: the break inside quotes is a blank
      {"\"a\rb\nc\",x", {{"a b c", "x"}}},
      {"first_name,x_", {{"first name", "x "}}},          // "_" would read back as ","
      {"a\rb\nc\r\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},   // CR, LF and CR LF end lines
      {"a,b,\n", {{"a", "b", ""}}},                       // a last empty field; no row after the last end
      {"a\n\n , ,\nb", {{"a"}, {"b"}}},                   // lines of nothing carry no record
      {"  \"x,y\"z ,w", {{"x,yz ", "w"}}},                // blanks before an opening quote; text after it kept
      {"ab\"c,d", {{"ab'c", "d"}}},                       // so is a quote inside a plain field
      {"\"\",a", {{"", "a"}}},
  };
  for (const Case& c : cases) {
    const settings::CsvTable t = settings::ReadCsv(c.bytes);
    EXPECT_EQ(t.error, "") << c.bytes;
    EXPECT_EQ(t.rows, c.rows) << c.bytes;
  }
}

TEST(CsvRead, RefusesAnUnclosedQuoteAndAFileWithoutRows) {
  struct Case {
    const char* bytes;
    const char* error;
  } cases[] = {
      {"a,\"b", "quoted value that starts on line 1"},
      {"x\r\ny\n\"a\nb\nc", "starts on line 3"},
      {"", "no rows"},
      {"\r\n\r\n,,\n", "no rows"},
      {"\xEF\xBB\xBF", "no rows"},
  };
  for (const Case& c : cases) {
    const settings::CsvTable t = settings::ReadCsv(c.bytes);
    EXPECT_NE(t.error.find(c.error), std::string::npos) << c.bytes << " -> " << t.error;
  }
}

TEST(CsvRead, TextBecomesCodePage1252WhateverItsEncoding) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBFM\xC3\xBCller", "M\xFCller"},        // UTF-8 with its mark
      {"M\xC3\xBCller", "M\xFCller"},                    // valid UTF-8 without a mark
      {"M\xFCller", "M\xFCller"},                        // code page 1252 as it is
      {"\xE2\x82\xAC 5", "\x80 5"},                      // the euro sign has a cp1252 code
      {"\xEF\xBB\xBFx\xE4\xB8\xAD\xF0\x9F\x98\x80", "x??"},  // no letter near: "?" keeps its place
      // Wiśniewska-Łącka, Dvořák, Mikuláš: each letter as its nearest.
      {"Wi\xC5\x9Bniewska-\xC5\x81\xC4\x85" "cka,Dvo\xC5\x99\xC3\xA1k", "Wisniewska-Lacka,Dvor\xE1k"},
      {std::string("\xFF\xFEM\0\xFC\0", 6), "M\xFC"},    // UTF-16 with its mark
      {"plain", "plain"},
      {"\xEF\xBB\xBFRen\xE9" "e", "Ren\xE9" "e"},          // a mark before text that is no UTF-8
      {"Zo\xC3\xAB M\xC3\xBCller", "Zo\xEB M\xFCller"},  // a spreadsheet's UTF-8 export
  };
  for (const Case& c : cases) EXPECT_EQ(settings::CsvTextToCp1252(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(settings::ReadCsv("\xEF\xBB\xBFName,x").rows, (Rows{{"Name", "x"}}));
}

// Each character the code page lacks is kept with the line it stands on,
// whatever ends the lines; the note names them; a file the code page
// covers has none.
TEST(CsvRead, CharactersTheCodePageLacksAreReportedWithTheirLines) {
  const settings::CsvTable csv =
      settings::ReadCsv("a,b\r\nDvo\xC5\x99\xC3\xA1k,x\nq\r\xF0\x9F\x98\x80,\"two\r\nlines \xE4\xB8\xAD\"\r\n?,\xE2\x82\xAC\r\n");
  ASSERT_TRUE(csv.error.empty()) << csv.error;
  ASSERT_EQ(csv.lacking.size(), 3u);
  EXPECT_EQ(csv.lacking[0].line, 2);
  EXPECT_EQ(csv.lacking[0].code, 0x159u);
  EXPECT_EQ(csv.lacking[1].line, 4);
  EXPECT_EQ(csv.lacking[1].code, 0x1F600u);
  EXPECT_EQ(csv.lacking[2].line, 5);
  EXPECT_EQ(csv.lacking[2].code, 0x4E2Du);
  EXPECT_EQ(csv.lacking[0].nearest, "r");
  EXPECT_EQ(csv.lacking[2].nearest, "?");
  EXPECT_EQ(settings::LackingCharsNote(csv),
            "Characters that code page 1252 lacks were stored as their nearest letters: line 2 r with caron as \"r\", "
            "line 4 a character with no letter near it as \"?\", line 5 a character with no letter near it as "
            "\"?\".");
  EXPECT_EQ(csv.rows.at(1), (std::vector<std::string>{"Dvor\xE1k", "x"}));
  settings::CsvTable grid;
  settings::CsvImportGrid("Zo\xC3\xAB,\xC5\x99\r\n", "import", grid);
  ASSERT_EQ(grid.lacking.size(), 1u);
  EXPECT_EQ(grid.lacking[0].line, 1);
  EXPECT_TRUE(settings::ReadCsv("Ren\xE9" "e,\xE2\x82\xAC").lacking.empty());
  EXPECT_EQ(settings::LackingCharsNote(settings::ReadCsv("x")), "");
  // A letter however often it comes is named once, at its first line.
  const settings::CsvTable again = settings::ReadCsv("\xC5\x82,x\n\xC5\x82\xC5\x82");
  EXPECT_EQ(again.lacking.size(), 3u);
  EXPECT_EQ(settings::LackingCharsNote(again),
            "Characters that code page 1252 lacks were stored as their nearest letters: line 1 l with stroke as \"l\".");
  EXPECT_EQ(again.rows.at(1), (std::vector<std::string>{"ll"}));
}

TEST(CsvRead, KeepsThirtyFieldsShortRowsPaddedAndSaysSo) {
  std::string wide;
  for (int i = 1; i <= 33; ++i) wide += (i > 1 ? "," : "") + std::to_string(i);
  settings::CsvTable t = settings::ReadCsv("a,b\n" + wide + "\nc\n");
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.columns, 30);
  EXPECT_EQ(t.widestLine, 33);
  EXPECT_EQ(t.firstCutLine, 2);
  EXPECT_NE(settings::CutColumnsNote(t).find("first 30 columns"), std::string::npos);
  EXPECT_EQ(settings::CutColumnsNote(settings::ReadCsv("a,b")), "");

  const core::TableGrid g = settings::CsvTableGrid(std::move(t), "import");
  ASSERT_EQ(g.Rows(), core::kFirstRecordRow + 3);
  ASSERT_EQ(g.Cols(), 32);
  EXPECT_EQ(g.Text(8, 31), "30");
  EXPECT_EQ(g.Text(9, 2), "c");
  EXPECT_EQ(g.Text(9, 3), "");  // padded
  for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) {
    EXPECT_EQ(core::GetRowKind(g, r), "D");
    EXPECT_EQ(g.Text(r, 1), std::to_string(r));
  }
  for (int32_t c = 2; c < g.Cols(); ++c) EXPECT_GT(core::GetColWidth(g, c), 0) << c;
}

// Cells as the export writes them read back as the same cells, but for what
// a table file cannot keep.
TEST(CsvRead, ReadsBackTheExportsCells) {
  std::mt19937 random(47);
  const std::string alphabet = "ab ,\"\r\nZ9\xE9";
  for (int round = 0; round < 200; ++round) {
    Rows rows;
    std::string file;
    for (int r = 0; r < 1 + int(random() % 4); ++r) {
      std::vector<std::string> row;
      std::string line;
      for (int c = 0; c < 1 + int(random() % 5); ++c) {
        std::string cell = "k";  // a cell of nothing but blanks would make a row of nothing
        for (int i = 0; i < int(random() % 7); ++i) cell += alphabet[random() % alphabet.size()];
        line += (c ? "," : "") + core::CsvCell(cell);
        std::string kept;
        for (size_t i = 0; i < cell.size(); ++i) {
          if (cell[i] == '"') {
            kept += '\'';  // the single quote typed text keeps for it
            continue;
          }
          if (cell[i] == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
          kept += cell[i] == '\r' || cell[i] == '\n' ? ' ' : cell[i];
        }
        row.push_back(kept);
      }
      rows.push_back(row);
      file += line + "\r\n";
    }
    const settings::CsvTable t = settings::ReadCsv(file);
    ASSERT_EQ(t.error, "") << file;
    ASSERT_EQ(t.rows, rows) << file;
  }
}

TEST(CsvRead, RandomBytesNeverBreakTheReader) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::string bytes(random() % 200, '\0');
    for (char& b : bytes) b = static_cast<char>("\",\r\n_a \xC3\xA9\xFF\0"[random() % 11]);
    settings::CsvTable t = settings::ReadCsv(bytes);
    if (!t.error.empty()) continue;
    const core::TableGrid g = settings::CsvTableGrid(std::move(t), "import");
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r)
      for (int32_t c = 2; c < g.Cols(); ++c) {
        const std::string& v = g.Text(r, c);
        EXPECT_EQ(v.find_first_of("\"\r\n_"), std::string::npos);
      }
  }
}

// The import reads its file straight into the table grid; it must be the
// grid of the rows ReadCsv gives.
TEST(CsvRead, TheImportGridIsTheGridOfTheReadRows) {
  std::mt19937 random(11);
  std::vector<std::string> files = {"a,b\n", " x , y \r\n\r\n , ,\nz", "\"q, r\",\" s \"\rt_u,v\n", "a,\"b", "", ",\n"};
  std::string wide;
  for (int i = 1; i <= 33; ++i) wide += (i > 1 ? ",w" : "w") + std::to_string(i);
  files.push_back("a\n" + wide + "\nb,c");
  files.push_back("M\xC3\xBCller, J\xC3\xA9r\xC3\xB4me \n");
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 200, '\0');
    for (char& b : bytes) b = static_cast<char>("\",\r\n_a \xC3\xA9\xFF\0"[random() % 11]);
    files.push_back(bytes);
  }
  for (const std::string& bytes : files) {
    settings::CsvTable info;
    const core::TableGrid g = settings::CsvImportGrid(bytes, "import", info);
    settings::CsvTable read = settings::ReadCsv(bytes);
    EXPECT_EQ(info.error, read.error) << bytes;
    EXPECT_EQ(info.columns, read.columns) << bytes;
    EXPECT_EQ(info.widestLine, read.widestLine) << bytes;
    EXPECT_EQ(info.firstCutLine, read.firstCutLine) << bytes;
    EXPECT_TRUE(info.rows.empty());
    if (!read.error.empty()) continue;
    const core::TableGrid want = settings::CsvTableGrid(std::move(read), "import");
    ASSERT_EQ(g.Rows(), want.Rows()) << bytes;
    ASSERT_EQ(g.Cols(), want.Cols()) << bytes;
    for (int32_t r = 0; r < g.Rows(); ++r) {
      EXPECT_EQ(g.RowTexts(r), want.RowTexts(r)) << bytes << " row " << r;
      EXPECT_EQ(g.RowHeight(r), want.RowHeight(r)) << bytes << " row " << r;
    }
    for (int32_t c = 0; c < g.Cols(); ++c) EXPECT_EQ(g.ColWidth(c), want.ColWidth(c)) << bytes << " column " << c;
    EXPECT_EQ(core::IsTableChanged(g), core::IsTableChanged(want));
  }
}

// Records without quotes and "_" are taken where they lie, 16 bytes looked
// at a time; any other record is rewritten. Long records put separators,
// line ends and the characters that send a record to be rewritten on both
// sides of those blocks.
TEST(CsvRead, TheImportReadsRecordsWhereTheyLieAsTheyReadRewritten) {
  std::string wide = "\r\n\r\n";
  for (int i = 1; i <= 33; ++i) wide += (i > 1 ? "," : "") + std::string(i % 3 ? 1 : 17, 'w') + std::to_string(i);
  struct Case {
    std::string bytes;
    Rows rows;  // the grid's values, blanks around them gone
  } cases[] = {
      {"abcdefghijklmnopq,rstuvwxyz0123456789AB,C\r\nD", {{"abcdefghijklmnopq", "rstuvwxyz0123456789AB", "C"}, {"D"}}},
      {"aaaaaaaaaaaaaaa\r\nb", {{"aaaaaaaaaaaaaaa"}, {"b"}}},            // CR LF across two blocks
      {"aaaaaaaaaaaaaaaa\rb\nc", {{"aaaaaaaaaaaaaaaa"}, {"b"}, {"c"}}},
      {"abcdefghijklmnopqrst,\"x,y\"\nplain,row", {{"abcdefghijklmnopqrst", "x,y"}, {"plain", "row"}}},
      {"0123456789012345678_9,z", {{"0123456789012345678 9", "z"}}},    // "_" past the first block
      {"  a  ,   b   ,c  \n , , , , , , , , , , , \nx", {{"a", "b", "c"}, {"x"}}},
      {"x\n01234567890123456789", {{"x"}, {"01234567890123456789"}}},  // no line end after a long run
      {"\"q\"\nplain,p\n\"r\",s\nt", {{"q"}, {"plain", "p"}, {"r", "s"}, {"t"}}},
      {"a,,b,\n,c\n", {{"a", "", "b", ""}, {"", "c"}}},
  };
  for (const Case& c : cases) {
    settings::CsvTable info;
    const core::TableGrid g = settings::CsvImportGrid(c.bytes, "import", info);
    ASSERT_EQ(info.error, "") << c.bytes;
    ASSERT_EQ(g.Rows(), core::kFirstRecordRow + static_cast<int32_t>(c.rows.size())) << c.bytes;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      const int32_t row = core::kFirstRecordRow + static_cast<int32_t>(r);
      for (int32_t col = 2; col < g.Cols(); ++col) {
        const size_t k = static_cast<size_t>(col - 2);
        EXPECT_EQ(g.Text(row, col), k < c.rows[r].size() ? c.rows[r][k] : "") << c.bytes << " row " << r;
      }
    }
  }
  // Fields past the thirtieth are counted, not kept, whatever their length.
  settings::CsvTable info;
  const core::TableGrid g = settings::CsvImportGrid("a" + wide + "\nb", "import", info);
  const settings::CsvTable read = settings::ReadCsv("a" + wide + "\nb");
  EXPECT_EQ(info.columns, 30);
  EXPECT_EQ(info.widestLine, 33);
  EXPECT_EQ(info.firstCutLine, 3);
  EXPECT_EQ(info.firstCutLine, read.firstCutLine);
  ASSERT_EQ(g.Cols(), 32);
  EXPECT_EQ(g.Text(8, 2), "w1");
  EXPECT_EQ(g.Text(8, 4), "wwwwwwwwwwwwwwwww3");
  EXPECT_EQ(g.Text(8, 31), "wwwwwwwwwwwwwwwww30");
  EXPECT_EQ(g.Text(9, 2), "b");
  EXPECT_EQ(core::GetColWidth(g, 4), 18);
}

// The import table goes through the table files: a comma inside a value
// comes back, and so does every value.
TEST(CsvRead, TheImportTableFilesGiveTheValuesBack) {
  core::ResetAllState();
  QTemporaryDir dir;
  core::StartUpValues().WorkDir = dir.path().toStdString();
  settings::CsvTable t = settings::ReadCsv("\"Smith, Jr.\", Ann ,3\nx\n\"  \",\" a b \"\n");
  core::TableGrid made = settings::CsvTableGrid(std::move(t), "import");
  ASSERT_EQ(core::SaveTable(made, "import"), 0);
  const core::TableGrid& g = core::LoadTable("import");
  // The import keeps the grid it made in place of this load: the same cells.
  ASSERT_EQ(g.Rows(), made.Rows());
  ASSERT_EQ(g.Cols(), made.Cols());
  for (int32_t r = 0; r < g.Rows(); ++r) EXPECT_EQ(g.RowTexts(r), made.RowTexts(r)) << r;
  ASSERT_EQ(g.Rows(), core::kFirstRecordRow + 3);
  EXPECT_EQ(g.Text(9, 3), "a b");
  EXPECT_EQ(g.Text(7, 2), "Smith, Jr.");
  EXPECT_EQ(g.Text(7, 3), "Ann");
  EXPECT_EQ(g.Text(7, 4), "3");
  EXPECT_EQ(g.Text(8, 2), "x");
  EXPECT_EQ(g.Text(8, 4), "");
  core::ResetAllState();
}

}  // namespace
