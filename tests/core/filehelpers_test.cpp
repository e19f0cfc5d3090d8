/*
 * Tests the core file helpers, each fixture test working in a fresh temporary folder. The areas
 * covered are path splitting, numbered text files opened by a mode letter, the remembered last
 * file error and its message box, existence checks, copy, move and delete, and the file-pick
 * dialogs. Each fixture test resets shared core state, makes its own folder, and on teardown
 * closes the numbered files before removing the folder. A scripted prompt handler answers every
 * dialog and message, and the tests read its transcript back to compare the exact text that was
 * shown.
 */
#include "core/filehelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/filehelpers_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using platform::PromptKind;

namespace {

// Gives each test an empty folder and short helpers for names inside it, so no path depends on the
// working folder or on an earlier test.
class FileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs first, so file numbers and the last file error seen by a test do not depend on which
    // test ran before it.
    core::ResetAllState();
    dir = test_support::MakeTempFolder("fh");
    // An empty name means no folder was made; P would then build paths such as "/t.txt" at the
    // root, so the test stops here.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    // Numbered files are closed before the folder goes, so a writer still open at the end of a
    // test has its handle released before its folder is removed.
    core::CloseAllFiles();
    test_support::RemoveFolder(dir);
  }
  // Joins with a forward slash; a name may include a subfolder, as in "pics/a01.JPG".
  std::string P(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the "\r\n" endings byte for byte, and the temporary stream flushes and
    // closes at the end of the statement.
    std::ofstream(P(name), std::ios::binary) << bytes;
  }
  // The read's status is discarded; only the content is compared.
  std::string Get(const std::string& name) const {
    std::string s;
    (void)platform::files::ReadAll(P(name), s);
    return s;
  }
  std::string dir;
};

// GetFilePath gives the folder without its trailing slash, or "C:" for a bare name, and
// GetFileBaseName gives the name up to its last dot, so "b.tar.gz" loses only ".gz" and a name
// that is only an extension gives "Unknown".
TEST(FileHelperNames, PathAndBaseName) {
  struct Case { const char* path; const char* folder; const char* base; };
  const Case cases[] = {
      {"C:/A/B.CMF", "C:/A", "B"},
      {"/home/x/B.CMF", "/home/x", "B"},
      {"B.CMF", "C:", "B"},                // a bare name is still the database's own name
      {"C:/A/B", "C:/A", "B"},             // no dot: the whole name
      {"C:/A.B/C", "C:/A.B", "C"},         // the last dot lies before the last "/"
      {"C:/A/.cmf", "C:/A", "Unknown"},    // nothing before the extension
      {"C:/A/b.tar.gz", "C:/A", "b.tar"},
  };
  // Streaming c.path into each expectation names the failing case in the test output.
  for (const auto& c : cases) {
    EXPECT_EQ(core::GetFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(core::GetFileBaseName(c.path), c.base) << c.path;
  }
}

// An unknown mode letter fails before any file is touched, yet the path and mode are still
// recorded so the error message can name them.
TEST_F(FileHelpersTest, BadModeOpensNothingAndExplainsItself) {
  Put("t.txt", "a\r\n");
  // Preset to another number so the check below shows the bad mode overwrites it with -9999 rather
  // than leaving an older value.
  core::LastFileError().FileErrNumber = 53;
  EXPECT_EQ(core::OpenTextFile(P("t.txt"), "i", 1), -9999);
  EXPECT_EQ(core::LastFileError().FileErrNumber, -9999);
  EXPECT_EQ(core::LastFileError().FileErrText, "Bad file type i on open file function.");
  EXPECT_EQ(core::LastFileError().FileErrPath, P("t.txt"));
  EXPECT_EQ(core::LastFileError().FileErrMode, "i");
  std::string line = "x";
  // Reading a number that was never opened returns 1, the same result as reading past the end of a
  // file.
  EXPECT_EQ(core::ReadFileLine(1, line), 1);  // nothing was opened
  // Number 1 is still free.
  EXPECT_EQ(core::OpenTextFile(P("t.txt"), "I", 1), 0);
}

// ReadFileLine returns 0 with a line and 1 once nothing is left, setting the line to empty; both
// "\r\n" and "\n" are stripped, and a last line without an ending is still returned.
TEST_F(FileHelpersTest, ReadsLinesThenReportsTheEnd) {
  Put("empty.txt", "");
  Put("t.txt", "one\r\ntwo\nthree");
  std::string line = "x";
  ASSERT_EQ(core::OpenTextFile(P("empty.txt"), "I", 2), 0);
  EXPECT_EQ(core::ReadFileLine(2, line), 1);
  EXPECT_EQ(line, "");
  EXPECT_EQ(core::CloseFileNumber(2), 0);

  // Opened by an upper-case name though the file was written as t.txt, so the name is matched
  // without regard to case.
  ASSERT_EQ(core::OpenTextFile(P("T.TXT"), "I", 1), 0);
  std::vector<std::string> got;
  while (core::ReadFileLine(1, line) == 0) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
  // A second open on a number already in use fails with kFileAlreadyOpen instead of replacing the
  // open file.
  EXPECT_EQ(core::OpenTextFile(P("t.txt"), "I", 1), platform::files::kFileAlreadyOpen);
  core::CloseFile();
  // After CloseFile, number 1 reads as not open again.
  EXPECT_EQ(core::ReadFileLine(1, line), 1);
}

// Only a failed open writes the error number and text; a later success still updates the recorded
// path and mode. The message built below therefore pairs 53 and "File not found" with ok.txt and
// mode A.
TEST_F(FileHelpersTest, FailedOpenIsRememberedAndShown) {
  platform::ScriptedPromptsScope prompts;
  EXPECT_EQ(core::OpenTextFile(P("missing.txt"), "I", 1), 53);
  EXPECT_EQ(core::LastFileError().FileErrNumber, 53);
  EXPECT_EQ(core::LastFileError().FileErrText, "File not found");
  // A later successful open leaves the failure as it was.
  Put("ok.txt", "");
  EXPECT_EQ(core::OpenTextFile(P("ok.txt"), "A", 3), 0);
  EXPECT_EQ(core::LastFileError().FileErrNumber, 53);
  EXPECT_EQ(core::LastFileError().FileErrMode, "A");

  // The box must carry the FILE ERROR title and is answered OK; its text uses "\r" as the line
  // break and puts the caller's note on the last line.
  prompts->ExpectMessage("FILE ERROR", platform::MsgResult::OK);
  core::ShowFileError("Program will terminate");
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  EXPECT_EQ(prompts->Transcript()[0].text,
            "      !!! FILE ERROR !!!\r\rFile error: 53 - File not found\rFile: " + P("ok.txt") +
                "\rType: A\rProgram will terminate");
  EXPECT_TRUE(prompts->AllAnswered());
}

// Mode O leaves the earlier content in place until the number is closed, after which the file
// holds only the new lines, each ended by "\r\n"; mode A adds to the end across separate opens.
TEST_F(FileHelpersTest, WritersProduceCrLfAndKeepTheOldFileUntilClosed) {
  Put("out.txt", "old\r\n");
  ASSERT_EQ(core::OpenTextFile(P("out.txt"), "O", 4), 0);
  EXPECT_EQ(core::WriteFileLine(4, "new 1"), 0);
  EXPECT_EQ(core::WriteFileLine(4, "new 2"), 0);
  EXPECT_EQ(Get("out.txt"), "old\r\n");  // an interruption here loses nothing
  EXPECT_EQ(core::CloseFileNumber(4), 0);
  EXPECT_EQ(Get("out.txt"), "new 1\r\nnew 2\r\n");

  // Two opens in mode A, one line each, leave "a\r\nb\r\n", so appending keeps earlier lines in
  // order.
  ASSERT_EQ(core::OpenTextFile(P("log.txt"), "A", 5), 0);
  EXPECT_TRUE(fs::exists(P("log.txt")));  // created by the open, as before
  core::WriteFileLine(5, "a");
  EXPECT_EQ(core::CloseFileNumber(5), 0);
  ASSERT_EQ(core::OpenTextFile(P("log.txt"), "A", 5), 0);
  core::WriteFileLine(5, "b");
  EXPECT_EQ(core::CloseFileNumber(5), 0);
  EXPECT_EQ(Get("log.txt"), "a\r\nb\r\n");

  ASSERT_EQ(core::OpenTextFile(P("log.txt"), "I", 6), 0);
  // Writing to a number opened for input fails with the bad-mode code instead of writing.
  EXPECT_EQ(core::WriteFileLine(6, "x"), platform::files::kBadFileMode);

  fs::create_directory(P("d"));
  // An output open on a folder gives path/file access and one inside a missing folder gives path
  // not found. The second call can reuse number 7 only because the failed first open did not take
  // it.
  EXPECT_EQ(core::OpenTextFile(P("d"), "O", 7), platform::files::kPathFileAccess);
  EXPECT_EQ(core::OpenTextFile(P("none/x.txt"), "O", 7), platform::files::kPathNotFound);
}

// FileExists and DirExists return -1 for yes and 0 for no, and wildcards match without case. A
// dot-file or a folder counts for DirExists but not for FileExists, and an empty path is 0 for
// both.
TEST_F(FileHelpersTest, ExistenceChecks) {
  fs::create_directory(P("pics"));
  Put("pics/a01.JPG", "");
  Put("pics/.hidden", "");
  Put("plain.txt", "");
  struct Case { std::string path; int file, folder; };
  const Case cases[] = {
      {P("pics/*.jpg"), -1, -1},
      {P("pics/*.gif"), 0, 0},
      {P("pics/.hidden"), 0, -1},
      {P("pics"), 0, -1},
      {P("plain.txt"), -1, -1},  // an existing file passes the folder check too
      {P("PLAIN.TXT"), -1, -1},
      {P("nowhere/x.txt"), 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(core::DirExists(c.path), c.folder) << c.path;
  }
}

// CopyOrMoveFile returns 1 when it copied and 0 when the source is missing. Only the exact word
// "DELETE" removes the source afterwards, and a target that names the same file in another case
// leaves the file in place.
TEST_F(FileHelpersTest, CopyAndMove) {
  Put("a.txt", "alpha");
  EXPECT_EQ(core::CopyOrMoveFile(P("missing"), P("b.txt"), "DELETE"), 0);
  EXPECT_FALSE(fs::exists(P("b.txt")));
  EXPECT_TRUE(fs::exists(P("a.txt")));
  EXPECT_EQ(core::CopyOrMoveFile(P("a.txt"), P("b.txt"), "delete"), 1);  // not exactly DELETE: a copy
  EXPECT_TRUE(fs::exists(P("a.txt")));
  EXPECT_EQ(core::CopyOrMoveFile(P("a.txt"), P("c.txt"), "DELETE"), 1);
  EXPECT_FALSE(fs::exists(P("a.txt")));
  EXPECT_EQ(Get("c.txt"), "alpha");
  // Moving a file onto itself must not delete the only copy.
  EXPECT_EQ(core::CopyOrMoveFile(P("c.txt"), P("C.TXT"), "DELETE"), 1);
  EXPECT_EQ(Get("c.txt"), "alpha");

  // TryCopyFile counts the other way: 0 on success, and 1 when the source is missing or the
  // target's folder does not exist.
  EXPECT_EQ(core::TryCopyFile(P("c.txt"), P("d.txt")), 0);
  EXPECT_EQ(core::TryCopyFile(P("missing"), P("e.txt")), 1);
  EXPECT_EQ(core::TryCopyFile(P("c.txt"), P("none/e.txt")), 1);
}

// DeleteJpgFiles removes .jpg files of either case and KillFile removes wildcard matches, both
// only directly in the named folder, leaving subfolders and files outside untouched. KillDirectory
// removes a folder only once it is empty.
TEST_F(FileHelpersTest, DeletesStayInTheirFolder) {
  fs::create_directory(P("w"));
  fs::create_directory(P("w/sub"));
  for (const char* n : {"w/a.jpg", "w/B.JPG", "w/c.txt", "w/sub/d.jpg", "e.jpg"}) Put(n, "");
  core::DeleteJpgFiles(P("w"));
  EXPECT_FALSE(fs::exists(P("w/a.jpg")));
  EXPECT_FALSE(fs::exists(P("w/B.JPG")));
  for (const char* n : {"w/c.txt", "w/sub/d.jpg", "e.jpg"}) EXPECT_TRUE(fs::exists(P(n))) << n;
  core::KillFile(P("w/*"));
  EXPECT_FALSE(fs::exists(P("w/c.txt")));
  EXPECT_TRUE(fs::exists(P("w/sub/d.jpg")));
  core::KillFile(P("w/nothing*"));  // ignored

  // A folder that still holds something stays.
  core::KillDirectory(P("w"));
  EXPECT_TRUE(fs::exists(P("w/sub/d.jpg")));
  core::KillDirectory(P("w/sub"));
  EXPECT_FALSE(fs::exists(P("w/sub")));
  core::KillDirectory(P("w"));
  EXPECT_FALSE(fs::exists(P("w")));
  EXPECT_TRUE(fs::exists(P("e.jpg")));

  // MakeDirectory returns 0 when it creates the folder and the path/file access code when the
  // folder already exists.
  EXPECT_EQ(core::MakeDirectory(P("m")), 0);
  EXPECT_EQ(core::MakeDirectory(P("m")), platform::files::kPathFileAccess);
}

// KillFileWarn returns 0 when a match is deleted; with no match it shows a FILE DELETE ERROR box
// carrying the file-not-found error and returns -1.
TEST_F(FileHelpersTest, KillFileWarnShowsTheFailure) {
  platform::ScriptedPromptsScope prompts;
  Put("x.tmp", "");
  EXPECT_EQ(core::KillFileWarn(P("*.tmp")), 0);
  EXPECT_FALSE(fs::exists(P("x.tmp")));
  prompts->ExpectMessage("FILE DELETE ERROR", platform::MsgResult::OK);
  EXPECT_EQ(core::KillFileWarn(P("*.tmp")), -1);
  ASSERT_EQ(prompts->Transcript().size(), 1u);
  EXPECT_EQ(prompts->Transcript()[0].text,
            "      !!! FILE DELETE ERROR !!!\r\rFile error: 53 - File not found");
}

// Each dialog answer comes back as an absolute path with "." and ".." folded out, and a relative
// answer is joined to the working folder rather than the starting one. A cancel becomes "$$CANCEL"
// and a blank answer is passed through unchanged.
TEST_F(FileHelpersTest, OpenDialogsStartWhereTheyAreToldAndAnswerAbsolutePaths) {
  platform::ScriptedPromptsScope prompts;
  prompts->Expect(PromptKind::OpenFile, "Select cemetery file", std::string("/data/./old/../x.cmf"));
  prompts->Expect(PromptKind::OpenFile, "Pick", std::string("sub/y.txt"));
  prompts->Expect(PromptKind::OpenFile, "Pick", std::nullopt);
  prompts->Expect(PromptKind::OpenFile, "Pick", std::string("  "));
  EXPECT_EQ(core::GetOpenFileName("Select cemetery file", dir), "/data/x.cmf");
  // A relative answer names a file of the working folder, fixed now.
  EXPECT_EQ(core::GetAnyFile("Pick", "/elsewhere"),
            *platform::files::FromSystemPath((fs::current_path() / "sub/y.txt").string()));
  EXPECT_EQ(core::GetAnyFile("Pick", dir), "$$CANCEL");
  EXPECT_EQ(core::GetAnyFile("Pick", dir), "  ");  // blank: no choice, as the callers read it
  // One transcript entry per dialog: text holds the file filter, with the cemetery filter for
  // GetOpenFileName and none for GetAnyFile, and detail holds the starting folder.
  ASSERT_EQ(prompts->Transcript().size(), 4u);
  EXPECT_EQ(prompts->Transcript()[0].text, "Cemetery files (*.cmf)|*.cmf");
  EXPECT_EQ(prompts->Transcript()[1].text, "");
  EXPECT_EQ(prompts->Transcript()[0].detail, dir);
  EXPECT_EQ(prompts->Transcript()[1].detail, "/elsewhere");
  EXPECT_TRUE(prompts->AllAnswered());
}

// A dialog that cannot be shown at all.
class BrokenDialog : public platform::ScriptedPrompts {
 public:
  // Every open-file request throws, as when no display exists; message boxes still go through the
  // scripted base and its expectations.
  std::optional<std::string> OpenFile(const platform::FileRequest&) override {
    throw std::runtime_error("no display");
  }
};

// When the dialog throws, GetAnyFile shows an OPEN FILE ERROR message and then ends the program by
// throwing ProgramEnd.
TEST_F(FileHelpersTest, DialogFailureEndsTheProgram) {
  // Ownership passes to the prompt handler below; the raw pointer stays usable for checks only
  // while that handler is installed.
  auto* broken = new BrokenDialog;
  broken->ExpectMessage("!!! OPEN FILE ERROR: ", platform::MsgResult::OK);
  // SetPromptHandler hands back the handler it replaces, which is put back at the end so later
  // tests get the handler they expect.
  auto previous = platform::SetPromptHandler(std::unique_ptr<platform::PromptHandler>(broken));
  EXPECT_THROW(core::GetAnyFile("Pick", dir), platform::ProgramEnd);
  EXPECT_TRUE(broken->AllAnswered());
  ASSERT_EQ(broken->Transcript().size(), 1u);
  // rfind from position 0 checks only for a prefix, returning 0 when the text starts with the
  // title.
  EXPECT_EQ(broken->Transcript()[0].text.rfind("!!! OPEN FILE ERROR: ", 0), 0u);
  EXPECT_EQ(broken->Transcript()[0].text.substr(broken->Transcript()[0].text.size() - 4), " !!!");
  platform::SetPromptHandler(std::move(previous));
}

}  // namespace
