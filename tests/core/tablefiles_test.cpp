#include "core/tablefiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <cstdio>
#include <random>
#include <algorithm>

#include "core/startup_state.h"
#include "core/tables_state.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "tables_fixture.h"

using namespace core;
using platform::MsgResult;

namespace {

class TableFilesTest : public tables_test::WorkFolderTest {};

TEST_F(TableFilesTest, SaveWritesTheFileFormatsByteForByte) {
  TableGrid& g = NewTableGrid("owners");
  g.SetText(5, 2, "Lot");
  InsertColumn(g, g.Cols(), "Pch Date", "D", 10);
  const int hidden = InsertColumn(g, g.Cols(), "Hidden", "T", 8);
  SetColWidth(g, hidden, 0);
  const int gone = InsertColumn(g, g.Cols(), "Gone", "T", 8);
  DeleteColumn(g, gone);
  const int last = InsertColumn(g, g.Cols(), "Name", "T", 12);
  g.SetText(3, last, "Full");
  for (int i = 0; i < 3; ++i) InsertRow(g, g.Rows() - 1, "D");
  auto set = [&](int r, const char* a, const char* b, const char* c) {
    g.SetText(r, 2, a);
    g.SetText(r, 3, b);
    g.SetText(r, hidden, "never");
    g.SetText(r, gone, "never");
    g.SetText(r, last, c);
  };
  set(7, " 1A ", "1/2/1990", "Smith, John");
  set(8, "2", "", "x");
  set(9, "3", "", "y");
  g.Row = 7;
  DeleteRow(g, 8);  // free rows are not written

  ASSERT_EQ(SaveTable(g, "owners"), 0);
  EXPECT_EQ(Get("owners.txt"), " 1A ,1/2/1990,Smith_ John\r\n3,,y\r\n");
  EXPECT_EQ(Get("owners.att"), "1,//Lot,T, 8 \r\n2,//Pch Date,D, 10 \r\n3,Full//Name,T, 12 \r\n");
  EXPECT_FALSE(IsTableChanged(g));

  // The same grid under another name is written but stays changed.
  MarkTableChanged(g);
  ASSERT_EQ(SaveTable(g, "copy"), 0);
  EXPECT_EQ(Get("copy.txt"), Get("owners.txt"));
  EXPECT_TRUE(IsTableChanged(g));
}

TEST_F(TableFilesTest, LoadReadsValuesHeadersAndWidths) {
  Put("grv.att", "1,//First,T, 8 \r\n3,Block/Lot,N,5\r\n\r\n   \r\n2,a/b/c/d/Mid,D, 3.4 \r\n");
  Put("grv.txt", "Ann,x,12\r\n\"Smith, J\",y,7\r\nBo_b,,  long value here  \r\n\r\n");
  TableGrid& g = LoadTable("grv");
  EXPECT_FALSE(IsTableChanged(g));
  ASSERT_EQ(g.Cols(), 5);
  ASSERT_EQ(g.Rows(), 11);
  // The attribute line 3,Block/Lot,N,5: column 4, rows 4 and 5, row 4 shown.
  EXPECT_EQ(g.Text(5, 4), "Lot");
  EXPECT_EQ(g.Text(4, 4), "Block");
  EXPECT_EQ(g.Text(3, 4), "");
  EXPECT_EQ(GetColType(g, 4), "N");
  EXPECT_EQ(GetColWidth(g, 4), 5);  // the file's width replaces that of the values
  EXPECT_GT(g.RowHeight(4), 0);
  // Only the last three "/" parts are headers.
  EXPECT_EQ(g.Text(3, 3), "c");
  EXPECT_EQ(g.Text(4, 3), "d");
  EXPECT_EQ(g.Text(5, 3), "Mid");
  EXPECT_EQ(GetColWidth(g, 3), 3);

  EXPECT_EQ(g.Text(7, 2), "Ann");
  EXPECT_EQ(g.Text(8, 2), "Smith J");  // quotes gone, and the comma inside them
  EXPECT_EQ(g.Text(8, 3), "y");
  EXPECT_EQ(g.Text(9, 2), "Bo,b");     // "_" reads as ","
  EXPECT_EQ(g.Text(9, 4), "long value here");
  for (int c = 2; c < 5; ++c) EXPECT_EQ(g.Text(10, c), "") << c;  // a blank line
  EXPECT_EQ(GetRowKind(g, 10), "D");
  for (int r = 7; r < 11; ++r) EXPECT_EQ(g.Text(r, 1), std::to_string(r));

  // The closing rewrite writes the grid back.
  EXPECT_EQ(Get("grv.txt"), "Ann,x,12\r\nSmith J,y,7\r\nBo_b,,long value here\r\n,,\r\n");
  EXPECT_EQ(Get("grv.att"), "1,//First,T, 8 \r\n2,c/d/Mid,D, 3 \r\n3,/Block/Lot,N, 5 \r\n");
}

// A load leaves the text file alone when writing it would give the same
// bytes; whatever it decides, the file must end up as a save writes it.
TEST_F(TableFilesTest, LoadLeavesTheTextFileAsASaveWouldWriteIt) {
  std::string wide;
  for (int i = 1; i <= 31; ++i) wide += (i > 1 ? "," : "") + std::string(i % 7 == 0 ? "a_b" : "v");
  struct Case { const char* name; std::string txt; std::string att; };
  const std::vector<Case> cases = {
      {"canonical", "a,b\r\nc_d,\r\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"empty file", "", "1,//A,T, 8 \r\n"},
      {"LF ends", "a,b\nc,d\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"CR ends", "a,b\rc,d\r", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"no last line end", "a,b\r\nc,d", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"blanks", "a ,b\r\n c,d\r\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"quotes", "\"a,x\",b\r\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"short line", "a,b\r\nc\r\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"long line", "a,b,c\r\n", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n"},
      {"31 fields", wide + "\r\n", ""},
      {"blank line", "\r\n\r\n", "1,//A,T, 8 \r\n"},
      {"column beyond", "a,b\r\n", "1,//A,T, 8 \r\n3,//C,T, 8 \r\n"},
      {"width 0", "a,b\r\n", "1,//A,T, 8 \r\n2,//B,T, 0 \r\n"},
      {"no attributes", "a,b\r\n", ""},
  };
  for (const auto& c : cases) {
    Put("t.txt", c.txt);
    std::remove(P("t.att").c_str());
    if (!c.att.empty()) Put("t.att", c.att);
    TableGrid& g = LoadTable("t");
    ASSERT_EQ(SaveTable(g, "u"), 0);
    EXPECT_EQ(Get("t.txt"), Get("u.txt")) << c.name;
    EXPECT_EQ(Get("t.att"), Get("u.att")) << c.name;
  }
}

// The values of a loaded line share its one copy in the grid: a value
// rewritten there, or changed after the load, leaves the others alone.
TEST_F(TableFilesTest, LoadedValuesChangeOneByOne) {
  Put("grv.att", "1,//A,T, 8 \r\n2,//B,T, 8 \r\n3,//C,T, 8 \r\n");
  Put("grv.txt", "a_b, c ,d\r\n\"x,y\",p_q_r,\r\n,,\r\nlast,one,here");
  TableGrid& g = LoadTable("grv");
  ASSERT_EQ(g.Rows(), 11);
  const std::vector<std::vector<std::string>> loaded = {
      {"a,b", "c", "d"}, {"xy", "p,q,r", ""}, {"", "", ""}, {"last", "one", "here"}};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(g.Text(7 + r, 2 + c), loaded[r][c]) << r << " " << c;
  g.SetText(8, 2, "a longer value than the line had");
  g.SetText(10, 3, "o");
  g.SetText(9, 4, "z");
  ASSERT_EQ(SaveTable(g, "grv"), 0);
  EXPECT_EQ(Get("grv.txt"), "a_b,c,d\r\na longer value than the line had,p_q_r,\r\n,,z\r\nlast,o,here\r\n");
}

// The data cells of a loaded table, row by row from row 7 (columns 2 on),
// after a check of each row's kind and record number; none for a table
// with only its free row.
std::vector<std::vector<std::string>> LoadedCells(const TableGrid& g) {
  std::vector<std::vector<std::string>> rows;
  if (g.Rows() == kFirstRecordRow + 1 && g.Text(kFirstRecordRow, 0) == "xxxxxx") return rows;
  for (int32_t r = kFirstRecordRow; r < g.Rows(); ++r) {
    EXPECT_EQ(g.Text(r, 0), "Dxxxxx") << r;
    EXPECT_EQ(g.Text(r, 1), std::to_string(r)) << r;
    std::vector<std::string> cells;
    for (int32_t c = 2; c < g.Cols(); ++c) cells.emplace_back(g.Text(r, c));
    rows.push_back(cells);
  }
  return rows;
}

// Lines as a file may hold them, each read into its cells wherever it
// falls in the bytes (the load looks at them 64 at a time): empty lines,
// every kind of line end, a CR LF or a blank on either side of the edge of
// 64 bytes, separators at the end, more than 30 fields, "_", quotes, a very
// long value, no last line end.
TEST_F(TableFilesTest, TrickyLinesLoadIntoTheirCells) {
  const std::string v62(62, 'v'), v63(63, 'v');
  const std::string longValue = std::string(3000, 'L') + "_" + std::string(2000, 'M');
  std::string twentyNine;
  for (int i = 0; i < 29; ++i) twentyNine += "f,";
  std::vector<std::string> wide(29, "f");
  wide.push_back("a,b,c,d,e");
  std::vector<std::string> commas(29, "");
  commas.push_back(std::string(71, ','));
  std::vector<std::string> alone(30, "");
  alone[0] = "q";
  struct Case {
    const char* name;
    std::string txt;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<Case> cases = {
      {"empty lines", "a,b\r\n\r\n\n\r,c\r\n", {{"a", "b"}, {"", ""}, {"", ""}, {"", ""}, {"", "c"}}},
      {"CR LF across 64 bytes", v62 + ",x\r\ny,z\r\n", {{v62, "x"}, {"y", "z"}}},
      {"lone CR at 64 bytes", v62 + ",x\ry,z", {{v62, "x"}, {"y", "z"}}},
      {"LF at 64 bytes", v63 + "\n\n,w", {{v63, ""}, {"", ""}, {"", "w"}}},
      {"blank before a comma past 64 bytes", v63 + " ,w\r\n", {{v63, "w"}}},
      {"blanks around a value past 64 bytes", v63 + ",  w \r\n", {{v63, "w"}}},
      {"blank after a comma past 64 bytes", v63 + ", w\r\n", {{v63, "w"}}},
      {"blanks opening a line past 64 bytes", v62 + "\r\n  q", {{v62}, {"q"}}},
      {"separators at the end", "a,b,\r\n,,\r\n", {{"a", "b", ""}, {"", "", ""}}},
      {"more than 30 fields", std::string(100, ',') + "\r\nq\r\n", {commas, alone}},
      {"30th value with underscores", twentyNine + "a_b,c_d,e\r\n", {wide}},
      {"no last line end", "a,b\r\nc", {{"a", "b"}, {"c", ""}}},
      {"very long value", " " + longValue + " ,x\r\n",
       {{std::string(3000, 'L') + "," + std::string(2000, 'M'), "x"}}},
      {"underscores", "_,a_,_b_\r\n", {{",", "a,", ",b,"}}},
      {"quotes", "\"x,y\",r_s , t\r\na\"b,c\r\n", {{"xy", "r,s", "t"}, {"ab", "c", ""}}},
      {"only blanks", "   \r\n  ,  \r\n", {{"", ""}, {"", ""}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    Put("t.txt", c.txt);
    std::remove(P("t.att").c_str());
    TableGrid& g = LoadTable("t");
    EXPECT_EQ(LoadedCells(g), c.rows) << c.name;
  }
}

// The table file format read the plain way, a character at a time: what
// a load must give for any bytes.
std::vector<std::vector<std::string>> ReadPlainly(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::vector<std::vector<std::string>> rows;
  for (std::string l : lines) {
    if (l.find('"') != std::string::npos) l = StripQuotes(l);
    std::vector<std::string> fields(1);
    for (char ch : l) {
      if (ch == ',' && fields.size() < 30)
        fields.emplace_back();
      else
        fields.back() += ch;
    }
    for (std::string& f : fields) {
      f.erase(0, f.find_first_not_of(' ') == std::string::npos ? f.size() : f.find_first_not_of(' '));
      f.erase(f.find_last_not_of(' ') + 1);
      std::replace(f.begin(), f.end(), '_', ',');
    }
    rows.push_back(fields);
  }
  size_t width = 1;
  for (const auto& r : rows) width = std::max(width, r.size());
  for (auto& r : rows) r.resize(width);
  return rows;
}

TEST_F(TableFilesTest, AnyBytesLoadAsReadPlainly) {
  // Files of random lines made of pieces that matter to the reader, with
  // runs long enough to carry them across every place in 64 bytes.
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "bc", " ", "  ", ",", ",,", "_", "\"", "\r\n", "\r", "\n",
                                           "\r\n\r\n", std::string(20, 'x'), std::string(57, 'y')};
  for (int file = 0; file < 40; ++file) {
    std::string txt;
    const int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) txt += pieces[random() % pieces.size()];
    Put("t.txt", txt);
    std::remove(P("t.att").c_str());
    const TableGrid& g = LoadTable("t");
    const auto want = ReadPlainly(txt);
    ASSERT_EQ(LoadedCells(g), want) << "file " << file << ": " << txt;
  }
}

// Whatever header a load takes in, the file it writes back loads into the
// same headers and is written back byte for byte; a header as the program
// writes it comes back unchanged from the first load.
TEST_F(TableFilesTest, HeadersSurviveALoadAndASave) {
  struct Case {
    std::string head;     // field 2 of the attribute line
    std::string rows[3];  // header rows 3, 4 and 5 after the load
    std::string saved;    // field 2 as the load writes it back
  };
  const std::string accents = "Caf\xe9/N\xb0 \xc0/\xa0Pr\xe9nom\xff";  // code page 1252
  const std::vector<Case> cases = {
      {"//T\"y", {"", "", "T\"y"}, "//T\"y"},
      {"\"/\"\"/\"Lot\"", {"\"", "\"\"", "\"Lot\""}, "\"/\"\"/\"Lot\""},
      {accents, {"Caf\xe9", "N\xb0 \xc0", "\xa0Pr\xe9nom\xff"}, accents},
      {"a/b/c/d/e/f/g/h/i/j", {"h", "i", "j"}, "h/i/j"},        // ten parts
      {"a/b/c/d/e/f/g/h/i/j/k/", {"j", "k", "C2"}, "j/k/C2"},   // an empty last part keeps the title
      {"a/b/c/d/e/f/g/h/i", {"g", "h", "i"}, "g/h/i"},          // nine parts
      {" x / y /  z ", {"x", "y", "z"}, "x/y/z"},
      {"Lot", {"", "", "Lot"}, "//Lot"},
      {"//", {"", "", "C2"}, "//C2"},
  };
  for (const auto& c : cases) {
    Put("t.txt", "v\r\n");
    Put("t.att", "1," + c.head + ",T, 8 \r\n");
    TableGrid& g = LoadTable("t");
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(g.Text(r, 2), c.rows[r - 3]) << c.head << " row " << r;
    const std::string written = Get("t.att");
    EXPECT_EQ(written, "1," + c.saved + ",T, 8 \r\n") << c.head;
    TableGrid& again = LoadTable("t");
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(again.Text(r, 2), c.rows[r - 3]) << c.head << " row " << r;
    EXPECT_EQ(Get("t.att"), written) << c.head;
  }

  // A "," typed into a header would move the type and width along; it is
  // written as a blank, and that header then stays.
  TableGrid& g = LoadTable("t");
  g.SetText(4, 2, "Last, First");
  g.SetText(5, 2, "Lot,Grave");
  ASSERT_EQ(SaveTable(g, "t"), 0);
  EXPECT_EQ(Get("t.att"), "1,/Last  First/Lot Grave,T, 8 \r\n");
  LoadTable("t");
  EXPECT_EQ(Get("t.att"), "1,/Last  First/Lot Grave,T, 8 \r\n");
}

// A width that no column can have is no width: the column keeps the width
// of its values. Nothing converted overflows.
TEST_F(TableFilesTest, AttributeWidthsPastTheRangeAreNoWidth) {
  const std::vector<std::pair<std::string, int32_t>> widths = {
      {" 1e30 ", 8}, {"1e19", 8}, {"-1e19", 8}, {"1e308", 8}, {"1e400", 8}, {"inf", 8}, {"nan", 8},
      {"&H8000000000000000", 8}, {"&O77777777777777777777", 8}, {"2147483647.5", 8},
      {"&H7FFFFFFF", INT32_MAX}, {" 2.5 ", 2}, {"0.2", 1},
  };
  std::string att, txt;
  for (size_t i = 0; i < widths.size(); ++i) {
    att += std::to_string(i + 1) + ",//W,T," + widths[i].first + "\r\n";
    txt += i ? ",v" : "v";
  }
  Put("t.att", att);
  Put("t.txt", txt + "\r\n");
  TableGrid& g = LoadTable("t");
  for (size_t i = 0; i < widths.size(); ++i) {
    const int32_t c = static_cast<int32_t>(i) + 2;
    EXPECT_EQ(GetColWidth(g, c), widths[i].second) << widths[i].first;
    EXPECT_GT(g.ColWidth(c), 0) << widths[i].first;  // the display width is held, not wrapped
  }
  const std::string written = Get("t.att");
  EXPECT_NE(written.find("11,//W,T, 2147483647 \r\n"), std::string::npos) << written;
  LoadTable("t");
  EXPECT_EQ(Get("t.att"), written);
}

TEST_F(TableFilesTest, ExtraFieldsBecomeCColumnsAndTheThirtiethTakesTheRest) {
  Put("map.att", "1,//Owner,T, 6 \r\n");
  std::string wide;
  for (int i = 1; i <= 32; ++i) wide += (i > 1 ? "," : "") + std::to_string(i);
  Put("map.txt", "a\r\nb,c,a value of twelve,d\r\n" + wide + "\r\n");
  TableGrid& g = LoadTable("map");
  ASSERT_EQ(g.Cols(), 2 + 30);
  EXPECT_EQ(g.Text(5, 2), "Owner");
  EXPECT_EQ(g.Text(5, 3), "C3");
  EXPECT_EQ(g.Text(5, 4), "C4");
  EXPECT_EQ(GetColType(g, 4), "T");
  EXPECT_EQ(GetColWidth(g, 4), 17);  // its longest value
  EXPECT_EQ(GetColWidth(g, 5), 8);   // at least 8
  EXPECT_EQ(g.Text(7, 3), "");
  EXPECT_EQ(g.Text(9, 31), "30,31,32");

  // Stable through a save and a load.
  ASSERT_EQ(SaveTable(g, "map"), 0);
  TableGrid& again = LoadTable("map");
  EXPECT_EQ(again.Cols(), 32);
  EXPECT_EQ(again.Text(9, 31), "30,31,32");
  EXPECT_EQ(again.Text(9, 30), "29");
}

TEST_F(TableFilesTest, AttributeLinesOutOfRangeAreSkippedAndGapsFilled) {
  Put("lotcom.att", "0,//Zero,N, 4 \r\n31,//Far,N, 4 \r\nx,//Text,N, 4 \r\n-2,//Neg,N,4\r\n1,//Lot,T, 4 \r\n5,//Fifth,N, 6 \r\n");
  Put("lotcom.txt", "A1,note\r\n");
  TableGrid& g = LoadTable("lotcom");
  ASSERT_EQ(g.Cols(), 7);  // position 5 is column 6
  EXPECT_EQ(g.Text(5, 2), "Lot");
  EXPECT_EQ(g.Text(5, 3), "C3");
  EXPECT_EQ(g.Text(5, 5), "C5");
  EXPECT_EQ(g.Text(5, 6), "Fifth");
  EXPECT_EQ(GetColWidth(g, 2), 4);
  EXPECT_EQ(g.Text(7, 2), "A1");
  EXPECT_EQ(g.Text(7, 6), "");
  EXPECT_EQ(Get("lotcom.txt"), "A1,note,,,\r\n");
}

TEST_F(TableFilesTest, MissingAttributeFileGivesDefaults) {
  Put("config.txt", "CemeteryName,Hill\nMaxNameHeight,12\rShort,1");  // LF, CR, no end
  TableGrid& g = LoadTable("config");
  ASSERT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Text(5, 2), "C2");
  EXPECT_EQ(g.Text(5, 3), "C3");
  EXPECT_EQ(GetColWidth(g, 2), 13);
  EXPECT_EQ(GetColWidth(g, 3), 8);
  EXPECT_EQ(g.Text(9, 2), "Short");
  EXPECT_EQ(Get("config.att"), "1,//C2,T, 13 \r\n2,//C3,T, 8 \r\n");
  EXPECT_EQ(Get("config.txt"), "CemeteryName,Hill\r\nMaxNameHeight,12\r\nShort,1\r\n");
}

TEST_F(TableFilesTest, MissingTextFileEndsTheProgram) {
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("!!! FILE ERROR !!!", MsgResult::OK);
  EXPECT_THROW(LoadTable("struc"), platform::ProgramEnd);
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  const std::string& text = prompts->Transcript()[0].text;
  EXPECT_NE(text.find("File: " + P("struc.txt")), std::string::npos) << text;
  EXPECT_NE(text.find("Type: I"), std::string::npos);
  EXPECT_NE(text.find("Program terminationg."), std::string::npos);
}

// An attribute file that is there but cannot be read is a file error naming
// it, not a table without column names.
TEST_F(TableFilesTest, AnUnreadableAttributeFileIsAFileError) {
  Put("config.txt", "CemeteryName,Hill\r\n");
  Put("config.att", "1,//Name,T, 13 \r\n2,//Value,T, 8 \r\n");
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("!!! FILE ERROR !!!", MsgResult::OK);
  platform::files::FailStep(platform::files::FaultStep::Open, 1, EIO, P("config.att"));
  EXPECT_THROW(LoadTable("config"), platform::ProgramEnd);
  platform::files::ClearFailures();
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  const std::string& text = prompts->Transcript()[0].text;
  EXPECT_NE(text.find("File: " + P("config.att")), std::string::npos) << text;
  EXPECT_NE(text.find(platform::files::ErrorText(platform::files::ErrorFromErrno(EIO))), std::string::npos)
      << text;
}

TEST_F(TableFilesTest, QuotesAndCommasNeverShiftColumns) {
  PutTable("grv", {"First", "Last", "Memo", "Lot"}, {});
  Put("grv.txt", "");
  TableGrid& g = LoadTable("grv");
  InsertRow(g, g.Rows() - 1, "D");
  g.SetText(7, 2, "Jo \"Red\", Jr");
  g.SetText(7, 3, "O\"Neil");
  g.SetText(7, 4, "a,b_c");
  g.SetText(7, 5, "A5");
  ASSERT_EQ(SaveTable(g, "grv"), 0);
  EXPECT_EQ(Get("grv.txt").find('"'), std::string::npos);

  TableGrid& back = LoadTable("grv");
  EXPECT_EQ(back.Text(7, 2), "Jo Red, Jr");
  EXPECT_EQ(back.Text(7, 3), "ONeil");
  EXPECT_EQ(back.Text(7, 4), "a,b,c");  // a typed "_" cannot survive; the forms refuse it
  EXPECT_EQ(back.Text(7, 5), "A5");
}

TEST_F(TableFilesTest, EncodedTextComesBackFromTheFileAsItWasStored) {
  PutTable("lotcom", {"Lot", "Comment"}, {});
  Put("lotcom.txt", "");
  TableGrid& g = LoadTable("lotcom");
  const std::string texts[] = {"a\"b", "a\x1e" "b", "say \"hi\", x_y/z\r\nnext", std::string("\0\x1f\x1e\x1d", 4)};
  for (const std::string& t : texts) {
    InsertRow(g, g.Rows() - 1, "D");
    g.SetText(g.Rows() - 1, 2, "L");
    g.SetText(g.Rows() - 1, 3, EncodeTableText(t));
  }
  ASSERT_EQ(SaveTable(g, "lotcom"), 0);
  const TableGrid& back = LoadTable("lotcom");
  ASSERT_EQ(back.Rows(), kFirstRecordRow + 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(DecodeTableText(back.Text(kFirstRecordRow + i, 3)), texts[i]) << i;

  // A comment with code 30 saved before it had its own escape loads as it was typed.
  Put("lotcom.txt", "L,a/_b\r\n");
  EXPECT_EQ(DecodeTableText(LoadTable("lotcom").Text(kFirstRecordRow, 3)), "a\x1e" "b");
}

TEST_F(TableFilesTest, ALineBreakInAValueDoesNotSplitTheRecord) {
  PutTable("lotcom", {"Lot", "Comment"}, {{"A1", "x"}});
  TableGrid& g = LoadTable("lotcom");
  g.SetText(7, 3, "two\r\nlines");
  ASSERT_EQ(SaveTable(g, "lotcom"), 0);
  TableGrid& back = LoadTable("lotcom");
  EXPECT_EQ(back.Rows(), 8);
  EXPECT_EQ(back.Text(7, 3), "two  lines");
}

TEST_F(TableFilesTest, DeletedColumnLeavesBothFiles) {
  PutTable("owners", {"First", "Mid", "Last"}, {{"a", "b", "c"}});
  TableGrid& g = LoadTable("owners");
  DeleteColumn(g, 3);
  ASSERT_EQ(SaveTable(g, "owners"), 0);
  TableGrid& back = LoadTable("owners");
  EXPECT_EQ(back.Cols(), 4);
  EXPECT_EQ(back.Text(5, 3), "Last");
  EXPECT_EQ(back.Text(7, 3), "c");
  EXPECT_EQ(Get("owners.att"), "1,//First,T, 10 \r\n2,//Last,T, 10 \r\n");
}

TEST_F(TableFilesTest, LogTableIsAlwaysSavedEmpty) {
  const std::vector<std::string> titles = {"Date", "Time", "Type", "File", "Before"};
  PutTable("log", titles, {});
  Tables().LogGrid = &LoadTable("log");
  // Examining the change log loads its lines into the log table: the
  // closing rewrite of that load keeps them.
  PutTable("log", titles, {{"1/1/2020", "10:00", "Add", "grv", "x"}, {"1/2/2020", "11:00", "Delete", "grv", "y"}});
  TableGrid& log = LoadTable("log");
  ASSERT_EQ(&log, Tables().LogGrid);
  EXPECT_EQ(log.Rows(), 9);
  EXPECT_EQ(Get("log.txt").substr(0, 9), "1/1/2020,");
  log.Row = 8;
  ASSERT_EQ(SaveTable(log, "log"), 0);
  EXPECT_EQ(Get("log.txt"), "");
  EXPECT_EQ(Get("log.att").substr(0, 15), "1,//Date,T, 10 ");
  EXPECT_EQ(log.Rows(), 8);
  EXPECT_EQ(GetRowKind(log, 7), "x");
  // Another table keeps its records.
  PutTable("grv", {"First"}, {{"Ann"}});
  ASSERT_EQ(SaveTable(LoadTable("grv"), "grv"), 0);
  EXPECT_EQ(Get("grv.txt"), "Ann\r\n");
}

TEST_F(TableFilesTest, UpperCaseFilesFromTheUnpackAreReadAndReplaced) {
  Put("GRV.ATT", "1,//First,T, 8 \r\n");
  Put("GRV.TXT", "Ann\r\n");
  TableGrid& g = LoadTable("grv");
  g.SetText(7, 2, "Bea");
  ASSERT_EQ(SaveTable(g, "grv"), 0);
  EXPECT_EQ(Get("GRV.TXT"), "Bea\r\n");
  struct stat st;
  EXPECT_NE(::stat(P("grv.txt").c_str(), &st), 0);  // no second file beside it
}

TEST_F(TableFilesTest, FailedSaveSaysSoAndKeepsTheTableChanged) {
  PutTable("grv", {"First"}, {{"Ann"}});
  TableGrid& g = LoadTable("grv");
  MarkTableChanged(g);
  StartUpValues().WorkDir = dir + "/gone";
  platform::ScriptedPromptsScope prompts;
  prompts->ExpectMessage("Table grv was not saved.", MsgResult::OK);
  EXPECT_NE(SaveTable(g, "grv"), 0);
  EXPECT_TRUE(IsTableChanged(g));
  EXPECT_TRUE(prompts->AllAnswered());
}

// A save that may leave a file alone compares the table's bytes with the
// text file's: the very bytes leave both files in place (not even replaced
// by an equal copy); a difference anywhere, in the text or the attribute
// file, writes what SaveTable writes. The table is larger than the
// comparison's piece and holds a record larger than it.
TEST_F(TableFilesTest, SaveIfDifferentLeavesOnlyAFileOfTheSameBytesAlone) {
  std::string txt;
  for (int i = 0; i < 6000; ++i) txt += "Ann" + std::to_string(i) + ",x_y," + std::to_string(i % 97) + "\r\n";
  txt += "Long," + std::string(300000, 'v') + ",1\r\nLast,z,2\r\n";
  const std::string att = "1,//First,T, 8 \r\n2,//Mid,T, 8 \r\n3,//No,N, 4 \r\n";
  const auto inode = [&](const std::string& name) {
    struct stat st;
    return ::stat(P(name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  struct Case {
    const char* what;
    std::string txt, att;  // the files beside the table, as the save finds them
    bool replaced;
  };
  std::string middle = txt;
  middle[txt.size() / 2] ^= 1;
  std::string last = txt;
  last[txt.size() - 3] = '3';
  const std::vector<Case> cases = {
      {"the very bytes", txt, att, false},
      {"a byte in the middle", middle, att, true},
      {"the last value", last, att, true},
      {"a line fewer", txt.substr(0, txt.size() - 8), att, true},
      {"a line more", txt + "more,,1\r\n", att, true},
      {"no text file", "", att, true},
      {"another attribute file", txt, "1,//First,T, 9 \r\n2,//Mid,T, 8 \r\n3,//No,N, 4 \r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("t.txt", txt);
    Put("t.att", att);
    TableGrid& g = LoadTable("t");
    std::remove(P("t.txt").c_str());
    if (!c.txt.empty()) Put("t.txt", c.txt);
    Put("t.att", c.att);
    const ino_t before = inode("t.txt");
    MarkTableChanged(g);
    bool replaced = !c.replaced;
    ASSERT_EQ(SaveTableIfDifferent(g, "t", replaced), 0);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_FALSE(IsTableChanged(g));
    EXPECT_EQ(Get("t.txt"), txt);
    EXPECT_EQ(Get("t.att"), att);
    if (!c.replaced) {
      EXPECT_EQ(inode("t.txt"), before);
    }
  }
}

// A save after edits writes only the lines of the rows changed since the
// load or the last save, copying the rest from the file in place: the file
// must come out byte for byte as a whole rewrite of the table writes it,
// whatever changed, and the file in place must be the one last written.
TEST_F(TableFilesTest, SaveAfterEditsWritesTheBytesOfAWholeRewrite) {
  std::string txt;
  for (int i = 0; i < 300; ++i) txt += "Ann" + std::to_string(i) + ",x," + std::to_string(i % 97) + "\r\n";
  Put("t.att", "1,//First,T, 8 \r\n2,//Mid,T, 8 \r\n3,//No,N, 4 \r\n");
  Put("t.txt", txt);
  TableGrid& g = LoadTable("t");
  struct Step {
    const char* what;
    std::function<void()> edit;
    bool changedRowsOnly;  // the save may write the changed lines alone
  };
  const std::vector<Step> steps = {
      {"a value longer, with a comma and a quote", [&] { g.SetText(100, 3, "Smith, \"J\" longer"); }, true},
      {"the first and last rows, shorter and longer",
       [&] {
         g.SetText(7, 2, "A");
         g.SetText(g.Rows() - 1, 4, "123456");
       },
       true},
      {"a row freed", [&] { DeleteRow(g, 50); }, true},
      {"a freed row taken again", [&] { InsertRow(g, 50, "D"); g.SetText(50, 2, "back"); }, true},
      {"rows swapped and a row cleared",
       [&] {
         g.SwapRowCells(8, 200);
         g.ClearRow(9);
         SetRowKind(g, 9, "D");
       },
       true},
      {"a row inserted", [&] { InsertRow(g, 20, "D"); g.SetText(21, 2, "new"); }, false},
      {"a value after the insert", [&] { g.SetText(250, 2, "late"); }, true},
      {"a column hidden", [&] { SetColWidth(g, 3, 0); }, false},
      {"a column shown again", [&] { SetColWidth(g, 3, 8); }, false},
      {"many rows", [&] { for (int32_t r = 7; r < g.Rows(); ++r) g.SetText(r, 4, std::to_string(r)); }, false},
      {"the file written behind the save",
       [&] {
         std::string other = Get("t.txt");
         other[10] = other[10] == 'Z' ? 'Y' : 'Z';
         // Another file in its place (a file the program writes is always
         // replaced whole, never written over).
         std::remove(P("t.txt").c_str());
         Put("t.txt", other);
         g.SetText(30, 2, "after");
       },
       false},
      {"nothing but the mark", [&] {}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    MarkTableChanged(g);
    EXPECT_EQ(SavesChangedRowsOnly(g, "t"), step.changedRowsOnly);
    ASSERT_EQ(SaveTable(g, "t"), 0);
    TableGrid whole = g;  // a copy knows no changed rows: written whole
    ASSERT_EQ(SaveTable(whole, "whole"), 0);
    EXPECT_EQ(Get("t.txt"), Get("whole.txt"));
    EXPECT_TRUE(SavesChangedRowsOnly(g, "t"));
  }
  // A load of the file written row by row gives the table back.
  const std::string saved = Get("t.txt");
  TableGrid& again = LoadTable("t");
  EXPECT_EQ(again.Text(101, 3), "Smith, J longer");
  EXPECT_EQ(Get("t.txt"), saved);
}

// The reads of the text file in place (a save copying the unchanged rows
// from it, a save comparing its bytes, the open that keeps it for the next
// save) go through the fault seam. None may cost a row: a read that fails
// or stops short makes the save write the whole table, as it would without
// the file in place.
TEST_F(TableFilesTest, PlantedReadFailuresOfTheFileInPlaceStillSaveTheWholeTable) {
  using platform::files::FaultStep;
  std::string txt;
  for (int i = 0; i < 300; ++i) txt += "Ann" + std::to_string(i) + ",x," + std::to_string(i % 97) + "\r\n";
  struct Case {
    const char* what;
    FaultStep step;
    bool compare;  // a save that leaves a file of the same bytes alone
    bool sameBytes;  // the table holds what the file does
  };
  const std::vector<Case> cases = {
      {"the copy of the unchanged rows fails", FaultStep::Read, false, false},
      {"the copy of the unchanged rows reads short", FaultStep::ShortRead, false, false},
      {"the comparison's read fails", FaultStep::Read, true, true},
      {"the comparison reads short", FaultStep::ShortRead, true, true},
      {"the file cannot be kept open for the next save", FaultStep::Open, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("t.att", "1,//First,T, 8 \r\n2,//Mid,T, 8 \r\n3,//No,N, 4 \r\n");
    Put("t.txt", txt);
    TableGrid& g = LoadTable("t");
    MarkTableChanged(g);
    ASSERT_EQ(SaveTable(g, "t"), 0);  // the file now one the save wrote and keeps open
    if (!c.sameBytes) g.SetText(100, 3, "changed");
    // The comparison reads the file when nothing else tells it is unchanged.
    if (c.compare) ForgetTableFileMaps();
    MarkTableChanged(g);
    platform::ScriptedPromptsScope prompts;  // nothing to say: nothing failed that the save cannot do without
    platform::files::FailStep(c.step, 1, EIO, P("t.txt"));
    bool replaced = false;
    ASSERT_EQ(c.compare ? SaveTableIfDifferent(g, "t", replaced) : SaveTable(g, "t"), 0);
    EXPECT_FALSE(platform::files::FailureLeft(c.step));
    platform::files::ClearFailures();
    if (c.compare) {
      EXPECT_TRUE(replaced);
    }
    TableGrid whole = g;
    ASSERT_EQ(SaveTable(whole, "whole"), 0);
    EXPECT_EQ(Get("t.txt"), Get("whole.txt"));
    EXPECT_FALSE(IsTableChanged(g));
    if (c.step == FaultStep::Open) {
      EXPECT_FALSE(SavesChangedRowsOnly(g, "t"));
    }
  }
}

TEST(TableText, StripQuotes) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"\"Smith, John\",5", "Smith John,5"},
      {"\"A,B\",\"C,D\",E", "AB,CD,E"},
      {"plain,text", "plain,text"},
      {"a\"b,c", "ab,c"},              // an unpaired quote is only removed
      {"\"x,y\",\"p,q", "xy,p,q"},     // the third quote has no partner
      {"\"\"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

TEST(TableText, EscapesRoundTripEveryCode) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string enc = EncodeTableText(all);
  // Nothing a table file changes on its way back: no control code, comma,
  // double quote or underscore.
  for (unsigned char ch : enc) EXPECT_FALSE(ch < 32 || ch == ',' || ch == '"' || ch == '_') << int(ch);
  EXPECT_EQ(DecodeTableText(enc), all);
  // Pairs of escapes and plain "/" and digits next to each other.
  for (const char* s : {"//", "/0", "/1,", "a/b/0/1", "\x1b/", "//00//11", "/"})
    EXPECT_EQ(DecodeTableText(EncodeTableText(s)), s) << s;

  EXPECT_EQ(EncodeTableText("/"), "/0");
  EXPECT_EQ(EncodeTableText(","), "/1");
  EXPECT_EQ(EncodeTableText("\n"), "/k");
  EXPECT_EQ(EncodeTableText("\x1b"), "/\\");
  EXPECT_EQ(EncodeTableText("a\"b"), "a/2b");
  EXPECT_EQ(EncodeTableText("a\x1e" "b"), "a/3b");
  EXPECT_EQ(EncodeTableText("a_b"), "a/4b");
  // Code 30 as texts written before its own escape hold it: "/_" as
  // written, "/," as a table file reads that back.
  EXPECT_EQ(DecodeTableText("a/_b"), "a\x1e" "b");
  EXPECT_EQ(DecodeTableText("a/,b"), "a\x1e" "b");
  EXPECT_EQ(DecodeTableText("/A/k/\\/z"), std::string("\x00\n\x1b/z", 5));
  // Pairs are read from the end: "//1" is a plain "/" and the pair "/1".
  EXPECT_EQ(DecodeTableText("//1"), "/,");

  // Into a buffer that held a longer text before: only the decoded text.
  std::string out = "a much longer text decoded earlier";
  DecodeTableTextInto("x/1y//0", out);
  EXPECT_EQ(out, "x,y//");
  DecodeTableTextInto("", out);
  EXPECT_EQ(out, "");
}

TEST(TableText, CheckUnderscoresWarnsAndReplaces) {
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(CheckUnderscores("no underscore"), "no underscore");
  prompts->ExpectMessage("Underscore character not allowed in text.\rAll underscores will be replaced by a space.",
                         MsgResult::OK);
  EXPECT_EQ(CheckUnderscores("a_b_c"), "a b c");
  EXPECT_TRUE(prompts->AllAnswered());
}

}  // namespace
