/*
 * Checks the record file format: a head line "Plotward <kind> <version>", the record's lines, and
 * an end line that starts with the line count, with names percent-encoded so each stays on one
 * line. Format and Parse must round-trip a record, and Parse must tell apart empty, foreign,
 * other-kind, newer, cut and changed input. Read and ReadBytes load from disk within a byte bound,
 * refuse links and folders, and report an injected read fault.
 */
#include "platform/recordfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace recordfile_test {
namespace {

namespace pr = platform::records;
namespace pf = platform::files;

pr::Record Sample() {
  pr::Record r;
  r.kind = "stage";
  r.version = 2;
  // The name's line feed and percent sign become %0A and %25, and the empty second line must come
  // back too.
  r.lines = {"token 1a2b", "", "name " + pr::Encode("a\nb%c")};
  return r;
}

TEST(RecordFile, RoundTripsAndEncodesAnyName) {
  std::string bytes;
  ASSERT_TRUE(pr::Format(Sample(), bytes));
  EXPECT_EQ(bytes.rfind("Plotward stage 2\ntoken 1a2b\n\nname a%0Ab%25c\nend 3 ", 0), 0u) << bytes;
  pr::Record back;
  ASSERT_EQ(pr::Parse(bytes, "stage", 2, back), pr::RecordProblem::None);
  EXPECT_EQ(back.lines, Sample().lines);
  EXPECT_EQ(back.version, 2);
  std::string name;
  ASSERT_TRUE(pr::Decode(back.lines[2].substr(5), name));
  EXPECT_EQ(name, "a\nb%c");
  EXPECT_TRUE(pr::HasHead(bytes, "stage"));
  EXPECT_FALSE(pr::HasHead(bytes, "stag"));
}

// Every way a record is not whole is told apart from a whole one.
TEST(RecordFile, RefusesWhatIsNotAWholeRecordOfItsKind) {
  std::string whole;
  ASSERT_TRUE(pr::Format(Sample(), whole));
  std::string flipped = whole;
  // Byte 20 lies in the "token" line, so every line is still there and only the change itself can
  // show as Damaged.
  flipped[20] ^= 1;
  std::string recounted = whole;
  // With the count in the end line changed, Parse reports Damaged, not CutShort.
  recounted.replace(recounted.find("end 3"), 5, "end 2");
  struct Row {
    const char* what;
    std::string bytes;
    std::string kind;
    int maxVersion;
    pr::RecordProblem problem;
  };
  const std::vector<Row> rows = {
      {"empty", "", "stage", 2, pr::RecordProblem::NotRecord},
      {"foreign text", "hello\n", "stage", 2, pr::RecordProblem::NotRecord},
      {"another kind", whole, "aside", 2, pr::RecordProblem::OtherKind},
      {"a newer version", whole, "stage", 1, pr::RecordProblem::NewerVersion},
      {"cut before its end line", whole.substr(0, whole.find("end ")), "stage", 2, pr::RecordProblem::CutShort},
      {"cut inside its end line", whole.substr(0, whole.size() - 3), "stage", 2, pr::RecordProblem::CutShort},
      {"a byte changed", flipped, "stage", 2, pr::RecordProblem::Damaged},
      {"a line count changed", recounted, "stage", 2, pr::RecordProblem::Damaged},
      {"a line added after its end", whole + "more\n", "stage", 2, pr::RecordProblem::CutShort},
  };
  for (const Row& row : rows) {
    pr::Record out;
    EXPECT_EQ(pr::Parse(row.bytes, row.kind, row.maxVersion, out), row.problem) << row.what;
  }
  // A raw line feed inside a line cannot be written, so Format refuses the record.
  pr::Record withBreak = Sample();
  withBreak.lines.push_back("two\nlines");
  std::string bytes;
  EXPECT_FALSE(pr::Format(withBreak, bytes));
  std::string value;
  // Decode refuses a cut escape, non-hex digits and a control byte, and also %41, whose digits are
  // hex.
  for (const char* bad : {"%2", "%41", "%zz", "a\x01"}) EXPECT_FALSE(pr::Decode(bad, value)) << bad;
}

TEST(RecordFile, ReadsWithinItsBoundAndNeverThroughALink) {
  test_support::TempFolder temp("records");
  const std::string path = pf::JoinPath(temp.path, "rec");
  ASSERT_EQ(pr::Write(path, Sample()), 0);
  pr::Record out;
  EXPECT_EQ(pr::Read(path, "stage", 2, 4096, out), pr::RecordProblem::None);
  EXPECT_EQ(out.lines, Sample().lines);
  // A 20-byte bound is below the file's size, so Read gives TooLarge.
  EXPECT_EQ(pr::Read(path, "stage", 2, 20, out), pr::RecordProblem::TooLarge);
  EXPECT_EQ(pr::Read(pf::JoinPath(temp.path, "none"), "stage", 2, 4096, out), pr::RecordProblem::Missing);
  // An earlier shape's plain lines come back as bytes for their reader,
  // within the same bound; a folder is no record.
  std::string bytes;
  ASSERT_EQ(pf::AtomicReplace(pf::JoinPath(temp.path, "old"), "old shape\r\n"), 0);
  EXPECT_EQ(pr::ReadBytes(pf::JoinPath(temp.path, "old"), 64, bytes), pr::RecordProblem::None);
  EXPECT_EQ(bytes, "old shape\r\n");
  EXPECT_EQ(pr::ReadBytes(pf::JoinPath(temp.path, "old"), 5, bytes), pr::RecordProblem::TooLarge);
  ASSERT_EQ(pf::MakeDir(pf::JoinPath(temp.path, "folder")), 0);
  EXPECT_EQ(pr::ReadBytes(pf::JoinPath(temp.path, "folder"), 64, bytes), pr::RecordProblem::NotRecord);
  const std::string link = pf::JoinPath(temp.path, "link");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  // A symbolic link never yields the record, even though it points at a good one.
  EXPECT_NE(pr::Read(link, "stage", 2, 4096, out), pr::RecordProblem::None);
  // Makes the first read of this path fail with EIO; the error comes back in the files module's
  // own code, and ClearFailures removes the fault for later tests.
  pf::FailStep(pf::FaultStep::Read, 1, EIO, path);
  int error = 0;
  EXPECT_EQ(pr::Read(path, "stage", 2, 4096, out, &error), pr::RecordProblem::Unreadable);
  EXPECT_EQ(error, pf::ErrorFromErrno(EIO));
  pf::ClearFailures();
}

}  // namespace
}  // namespace recordfile_test
