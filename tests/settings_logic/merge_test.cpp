// Merging another database's CSV file into the grave table.
#include "settings/logic/merge.h"

#include <gtest/gtest.h>

#include "core/export.h"
#include "platform/files.h"
#include "record_tables_fixture.h"

namespace {

class Merge : public settings_test::RecordTablesTest {
 protected:
  // The plan and, when it is not refused, the rows added.
  settings::MergePlan MergeCsv(const std::string& csv, int32_t* added = nullptr,
                               const settings::IsRecordQuestion& isRecord = nullptr) {
    const core::TableGrid& import = ImportOf(csv);
    settings::MergePlan plan = settings::PlanMerge(import, Graves(), isRecord);
    const int32_t rows = Graves().Rows();
    const int32_t first = settings::MergeImportRows(plan, import, Graves());
    if (added) *added = Graves().Rows() - first;
    if (!plan.refusal.empty()) {
      EXPECT_EQ(first, rows);
      EXPECT_EQ(Graves().Rows(), rows);
    }
    return plan;
  }
  static std::string Line(int columns, const std::string& prefix) {
    std::string l;
    for (int i = 0; i < columns; ++i) l += (i ? "," : "") + prefix + std::to_string(i + 2);
    return l + "\n";
  }
};

// The program's own export of the select table, three columns hidden: each
// value lands under its title.
TEST_F(Merge, TheOwnExportMergesByItsTitles) {
  const int32_t a = AddGrave({"Ann", "Lee", "101", "1", "B", "3/2/1901", "4/5/1970"});
  Graves().SetText(a, 16, "L-1");
  Graves().SetText(a, 24, "O1");
  const int32_t b = AddGrave({"Bo", "Lee, Jr.", "101", "2", "O"});
  Graves().SetText(b, 15, "said \"hi\"");
  Graves().SetText(b, 19, "1 Elm St");
  core::TableGrid& report = core::SelectTable().ReportGrid;
  core::CopyGridTable(Graves(), report, "ALL", 0);
  for (int32_t hidden : {9, 14, 24}) report.ColWidth(hidden) = 0;
  const std::string path = dir.path().toStdString() + "/export.csv";
  ASSERT_EQ(core::ExportReport(report, "XCL", path), 3);
  std::string csv;
  ASSERT_EQ(platform::files::ReadAll(path, csv), 0);

  // Into a database that already has rows.
  AddGrave({"Zed"});
  const int32_t before = Graves().Rows();
  int32_t added = 0;
  const settings::MergePlan plan = MergeCsv(csv, &added);
  ASSERT_EQ(plan.refusal, "");
  EXPECT_EQ(plan.titleLines, 1);
  ASSERT_EQ(added, 2);
  for (int32_t c = 2; c < Graves().Cols(); ++c) {
    const bool hidden = c == 9 || c == 14 || c == 24;
    const std::string quoted = c == 15 ? "said 'hi'" : "";
    EXPECT_EQ(Graves().Text(before, c), hidden ? std::string() : Graves().Text(a, c).str()) << c;
    EXPECT_EQ(Graves().Text(before + 1, c), hidden ? "" : c == 15 ? quoted : Graves().Text(b, c)) << c;
  }
  EXPECT_EQ(core::GetRowKind(Graves(), before + 1), "D");
}

TEST_F(Merge, TitleLessFilesNeedOneColumnPerSavedColumn) {
  int32_t added = 0;
  // Three rows without titles add three.
  EXPECT_EQ(MergeCsv(Line(23, "a") + Line(23, "b") + Line(23, "c"), &added).refusal, "");
  EXPECT_EQ(added, 3);
  EXPECT_EQ(Graves().Text(Graves().Rows() - 1, 24), "c24");
  // A short row is padded.
  EXPECT_EQ(MergeCsv(Line(23, "a") + "x,y\n", &added).refusal, "");
  EXPECT_EQ(Graves().Text(Graves().Rows() - 1, 3), "y");
  EXPECT_EQ(Graves().Text(Graves().Rows() - 1, 4), "");

  struct Case {
    std::string csv;
    const char* refusal;
  } cases[] = {
      {Line(22, "a"), "The file has 22 columns and no title line, and the grave table keeps 23"},
      {Line(24, "a"), "The file has 24 columns"},
      {"First,Last\n", "no rows after its titles"},
      {"First,Last\nAnn,Lee,extra\n", "Column 3 of the file (row 2: \"extra\") has no title"},
  };
  for (const Case& c : cases)
    EXPECT_NE(MergeCsv(c.csv).refusal.find(c.refusal), std::string::npos) << c.csv << MergeCsv(c.csv).refusal;
}

// A UTF-8 file's letters that code page 1252 lacks arrive as their nearest
// letters, never as "?"; a doubled quote as the single quote typed text keeps.
TEST_F(Merge, ForeignLettersArriveAsTheirNearestLetters) {
  std::string line = "\xC5\x81ucja,Wi\xC5\x9Bniewska-\xC5\x81\xC4\x85" "cka,\"O\"\"Brien\"";
  for (int i = 5; i <= 24; ++i) line += ",x" + std::to_string(i);
  int32_t added = 0;
  ASSERT_EQ(MergeCsv(line + "\n", &added).refusal, "");
  ASSERT_EQ(added, 1);
  const int32_t row = Graves().Rows() - 1;
  EXPECT_EQ(Graves().Text(row, 2), "Lucja");
  EXPECT_EQ(Graves().Text(row, 3), "Wisniewska-Lacka");
  EXPECT_EQ(Graves().Text(row, 4), "O'Brien");
}

TEST_F(Merge, AtMostThreeLeadingTitleLinesAreSkipped) {
  struct Case {
    std::string csv;
    int32_t titles;
    int32_t added;
  } cases[] = {
      {" first , LAST ,Lot\nAnn,Lee,3\n", 1, 1},
      {",,,,,Birth,Death\nFirst,Last\nAnn,Lee\n", 2, 1},      // header rows 4 and 5
      {"First\nFirst\nFirst\nFirst\nAnn\n", 3, 1},            // titles again later are no record
      {"Date,Date,Date,Age\n1/1/1900,2/2/1960,,60\n", 1, 1},  // equal titles fill in order
  };
  for (const Case& c : cases) {
    int32_t added = 0;
    const settings::MergePlan plan = MergeCsv(c.csv, &added);
    EXPECT_EQ(plan.refusal, "") << c.csv;
    EXPECT_EQ(plan.titleLines, c.titles) << c.csv;
    EXPECT_EQ(added, c.added) << c.csv;
  }
  const int32_t last = Graves().Rows() - 1;
  EXPECT_EQ(Graves().Text(last, 7), "1/1/1900");
  EXPECT_EQ(Graves().Text(last, 8), "2/2/1960");
  EXPECT_EQ(Graves().Text(last, 10), "60");
  EXPECT_EQ(Graves().Text(last - 1, 2), "Ann");
}

// The first three rows of a file that are no title lines of the grave table
// are put to the user until one is a record: a heading in other words, or
// lines of a report's head after a title line, are left out; a row whose
// cells are the titles is never a record, wherever it stands.
TEST_F(Merge, LeadingRowsThatAreNoTitlesAreAskedAbout) {
  std::string otherWords = "Given,Surname,Plot,Space";
  for (int i = 5; i <= 23; ++i) otherWords += ",c" + std::to_string(i);
  struct Case {
    std::string csv;
    std::vector<bool> answers;       // to the questions, in order
    std::vector<int32_t> asked;      // file rows asked about
    std::vector<int32_t> leftOut;    // file rows left out
    int32_t added;
    const char* firstAdded;          // First of the first row added
  } cases[] = {
      {otherWords + "\n" + Line(23, "a") + Line(23, "b"), {false, true}, {1, 2}, {1}, 2, "a2"},
      {"First,Last,Lot\nPrinted 12/16/2026\n----,----\nAnn,Lee,101\nBo,Lee,101\n", {false, false}, {2, 3},
       {1, 2, 3}, 2, "Ann"},
      {Line(23, "a") + Line(23, "b") + Line(23, "c"), {true}, {1}, {}, 3, "a2"},
      {"First,Last\nAnn,Lee\nfirst , LAST\nBo,Lee\n", {true}, {2}, {1, 3}, 2, "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv.substr(0, 40));
    std::vector<int32_t> asked;
    size_t next = 0;
    int32_t added = 0;
    const settings::MergePlan plan = MergeCsv(c.csv, &added, [&](int32_t row) {
      asked.push_back(row - core::kFirstRecordRow + 1);
      return next < c.answers.size() && c.answers[next++];
    });
    ASSERT_EQ(plan.refusal, "");
    EXPECT_EQ(asked, c.asked);
    std::vector<int32_t> leftOut;
    for (int32_t r : plan.leftOut) leftOut.push_back(r - core::kFirstRecordRow + 1);
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(Graves().Text(Graves().Rows() - added, 2), c.firstAdded);
  }
  // Every leading row answered "no record", and nothing after: refused.
  EXPECT_NE(MergeCsv(Line(23, "a"), nullptr, [](int32_t) { return false; }).refusal.find("no rows"),
            std::string::npos);
}

TEST_F(Merge, TheQuestionShowsTheRowAndItsNumber) {
  const core::TableGrid& import = ImportOf("First,Last\nPrinted on,12/16/2026,,\n");
  EXPECT_EQ(settings::IsRecordPrompt(import, core::kFirstRecordRow + 1),
            "Row 2 of the file:\r\nPrinted on,12/16/2026\r\nIs this row a record to add to the grave table?\r\n"
            "No leaves it out as a title line.");
}

}  // namespace
