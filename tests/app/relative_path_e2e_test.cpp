// The real executable started the way a user starts it from a terminal: in
// some folder, with the database named relative to it. An update file waits
// for each run, so the open ends in a save the test can watch; a second run
// opens the saved file the same way and saves again. Every entry of the
// database (tables and pictures) must come through both saves, and the
// sample must never be written back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "core/packfile.h"
#include "platform/files.h"
#include "core/startup.h"
#include "platform/text.h"
#include "support/program_run.h"
#include "support/test_paths.h"

namespace {
namespace pf = platform::files;
using testsupport::FontAnswer;
using testsupport::RunningProgram;

using Entries = std::map<std::string, std::string>;  // unpacked name -> bytes

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists what differs between two sets of entries ("" when none).
std::string Differences(const Entries& got, const Entries& want) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end())
      out += " missing " + name;
    else if (it->second != bytes)
      out += " changed " + name;
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += " extra " + name;
  return out;
}

class RelativePathRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const std::optional<std::string> r = pf::FromQtPath(dir.path());
    ASSERT_TRUE(r.has_value());
    root = *r;
  }

  // Every entry of a database file. The file is copied to a plain folder of
  // the test first, so that a file in a folder code page 1252 cannot spell
  // is read too. Empty when the file is missing or not a pack.
  Entries Contents(const QString& cmf, const std::string& name) {
    const std::string look = root + "/look" + std::to_string(++looks);
    if (pf::MakeDir(look) != 0 || !QFile::copy(cmf, pf::QtPath(look + "/" + name + ".cmf"))) return {};
    const core::UnpackResult u = core::UnpackFile(look + "/" + name + ".cmf", look, name);
    Entries e;
    if (!u.ok()) return e;
    for (const std::string& n : u.names) EXPECT_EQ(pf::ReadAll(look + "/" + n, e[n]), 0) << n;
    return e;
  }

  // A database of that name made from the sample: its background picture is
  // named after the database, and the pictures that travel only with the
  // sample are left out, so that every entry is one a save of it carries.
  QString MakeDatabase(const std::string& name) {
    const std::string staging = root + "/staging";
    EXPECT_EQ(pf::MakeDir(staging), 0);
    const core::UnpackResult u = core::UnpackFile(PLOTWARD_SHARE_DIR + "/sample.cmf", staging, "sample");
    EXPECT_TRUE(u.ok());
    std::vector<core::PackEntry> entries;
    for (const std::string& n : u.names) {
      bool samplePicture = false;
      for (const std::string& p : core::SamplePictures()) samplePicture |= platform::EqualsNoCase(n, p);
      if (samplePicture) continue;
      if (platform::EqualsNoCase(n, "sample.jpg")) {
        EXPECT_EQ(pf::MoveFile(staging + "/" + n, staging + "/" + name + ".jpg"), 0);
        entries.push_back({name + ".jpg", true, {}});
      } else {
        entries.push_back({n, true, {}});
      }
    }
    const std::string made = root + "/" + name + ".cmf";
    EXPECT_TRUE(core::BuildPack(staging, entries, made, name).ok());
    return pf::QtPath(made);
  }

  void PutUpdate(const std::string& name, const std::string& table, const std::string& bytes) {
    const std::string folder = root + "/data/UPDATE/" + name;
    ASSERT_TRUE(QDir().mkpath(pf::QtPath(folder)));
    ASSERT_EQ(pf::AtomicReplace(folder + "/" + table, bytes), 0);
  }

  // Nothing of the run went to a folder named "Unknown", shared by every
  // database whose name could not be told.
  void ExpectOwnFolders(const std::string& name) {
    EXPECT_TRUE(QFileInfo(pf::QtPath(root + "/data/PICS/" + name)).isDir());
    EXPECT_FALSE(QFileInfo::exists(pf::QtPath(root + "/data/PICS/Unknown")));
    EXPECT_FALSE(QFileInfo::exists(pf::QtPath(root + "/data/UPDATE/Unknown")));
    EXPECT_FALSE(pf::Exists(root + "/data/UPDATE/" + name + "/grv.txt")) << "the update was used";
  }

  QTemporaryDir dir;
  std::string root;  // dir's path in cp1252
  int looks = 0;
};

struct RelativeCase {
  const char* label;
  const char* workingDir;  // UTF-8, inside the test's folder
  const char* dbFile;      // UTF-8, inside the test's folder
  std::vector<const char*> args;
};

void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.label; }

class RelativePathEndToEnd : public RelativePathRuns, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(RelativePathEndToEnd, TheDatabaseIsSavedWhereItIsAndReopensWithNothingLost) {
  const RelativeCase& c = GetParam();
  const QString db = dir.filePath(U(c.dbFile));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(db).path()));
  ASSERT_TRUE(QFile::copy(MakeDatabase("hill"), db));
  const Entries original = Contents(db, "hill");
  ASSERT_TRUE(original.count("GRV.TXT") && original.count("HILL.JPG") && original.count("WCHPIK1.JPG"));
  QStringList args;
  for (const char* a : c.args) args << U(a);

  std::string grv = original.at("GRV.TXT");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    grv.erase(0, grv.find("\r\n") + 2);  // one grave row fewer each time
    PutUpdate("hill", "grv.txt", grv);
    // The run before was ended by a kill, which leaves its busy stamp: fresh
    // as it is, the next start would take it for a second copy running.
    QFile::remove(dir.filePath(QString("PLOTWARD-%1/BusyBusyBusy").arg(::getuid())));
    const QByteArray before = Bytes(db);
    RunningProgram program(dir,
                         FontAnswer() + "Message|Updates were made from the update file.|OK\n" +
                             "Message|The sample database is never saved|OK\n", args,
                           dir.filePath(U(c.workingDir)));
    ASSERT_TRUE(program.Started());
    // Saved, and no write of the program under way: the run is ended by a
    // kill, and one that lands inside a later write is a cut-short write the
    // next start rightly reports. Each write is recorded in the record
    // folder from before its aside is made until it is in place.
    const QDir writes(dir.filePath(QString("data/%1/.plotward-asides").arg(core::kRecordFolderName)));
    const bool saved = program.WaitUntil([&] {
      return Bytes(db) != before && writes.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    });
    const bool stillRunning = program.Running();
    program.Stop();
    const std::string transcript = program.Transcript().toStdString();
    ASSERT_TRUE(saved) << transcript;
    EXPECT_TRUE(stillRunning) << transcript;
    EXPECT_EQ(transcript.find("UNEXPECTED"), std::string::npos) << transcript;

    Entries expected = original;
    expected["GRV.TXT"] = grv;
    EXPECT_EQ(Differences(Contents(db, "hill"), expected), "");
  }
  ExpectOwnFolders("hill");
}

INSTANTIATE_TEST_SUITE_P(
    StartedElsewhere, RelativePathEndToEnd,
    ::testing::Values(
        RelativeCase{"BareNameInItsOwnFolder", "cem", "cem/hill.cmf", {"hill.cmf"}},
        RelativeCase{"FolderAndName", "cem", "cem/sub/hill.cmf", {"sub/hill.cmf"}},
        RelativeCase{"AccentedFoldersThroughFIL", "Cimeti\u00e8re Sainte-H\u00e9l\u00e8ne",
                     "Cimeti\u00e8re Sainte-H\u00e9l\u00e8ne/All\u00e9e B/hill.cmf",
                     {"/FIL", "All\u00e9e B/../All\u00e9e B/hill.cmf"}},
        // Such a folder stays the working folder, so the relative path still
        // names the file.
        RelativeCase{"WorkingFolderCp1252CannotSpell", "\u0414\u043e\u043c", "\u0414\u043e\u043c/hill.cmf",
                     {"./hill.cmf"}}),
    [](const ::testing::TestParamInfo<RelativeCase>& info) { return std::string(info.param.label); });

TEST_F(RelativePathRuns, TheSampleOpenedByItsBareNameIsNeverWrittenBack) {
  const QString sample = dir.filePath("cem/sample.cmf");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("cem")));
  ASSERT_TRUE(QFile::copy(U((PLOTWARD_SHARE_DIR + "/sample.cmf").c_str()), sample));
  const QByteArray sampleBytes = Bytes(sample);
  const Entries original = Contents(sample, "sample");
  ASSERT_TRUE(original.count("GRV.TXT") && original.count("SAMPLE.JPG"));
  std::string grv = original.at("GRV.TXT");
  grv.erase(0, grv.find("\r\n") + 2);
  PutUpdate("sample", "grv.txt", grv);

  // The sample's saves go no further than its work copy.
  const QString workCopy = dir.filePath(QString("PLOTWARD-%1/sample.cmf").arg(::getuid()));
  RunningProgram program(dir,
                         FontAnswer() + "Message|Updates were made from the update file.|OK\n" +
                             "Message|The sample database is never saved|OK\n",
                         {U("sample.cmf")}, dir.filePath("cem"));
  ASSERT_TRUE(program.Started());
  const bool saved = program.WaitUntil([&] {
    const Entries e = Contents(workCopy, "sample");
    return e.count("GRV.TXT") && e.at("GRV.TXT") == grv;
  });
  program.Stop();
  const std::string transcript = program.Transcript().toStdString();
  ASSERT_TRUE(saved) << transcript;
  EXPECT_EQ(transcript.find("UNEXPECTED"), std::string::npos) << transcript;

  EXPECT_TRUE(Bytes(sample) == sampleBytes) << "the sample was written back";
  // Its pictures, the eight that travel only with it included, are all kept.
  Entries expected = original;
  expected["GRV.TXT"] = grv;
  EXPECT_EQ(Differences(Contents(workCopy, "sample"), expected), "");
  for (const std::string& p : core::SamplePictures())
    EXPECT_TRUE(pf::IsFile(root + "/data/PICS/sample/" + p)) << p;
  ExpectOwnFolders("sample");
}

}  // namespace
