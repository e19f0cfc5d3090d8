// The restore's journal as the next open and the next restore meet it:
// whole, damaged, hostile, moved, an undo stopped half-way; the restore
// under planned failures; the bound on kept copies and the free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "backup_fixture.h"
#include "core/restorejournal.h"
#include "platform/recordfile.h"
#include "settings/logic/restore.h"
#include "support/kill_points.h"
#include "support/power_cut.h"

namespace backup_test {
namespace {

using settings::RestoreMode;

class RestoreJournal : public BackupFixture {
 protected:
  std::string Pics() const { return root + "/PICS"; }
  std::string Drive() const { return root + "/drive"; }
  // The stage a restore of hill made (its name carries a token of its
  // own; the one holding its record where a folder of the clerk's is
  // named like it), or a name where none is.
  std::string Stage() const {
    std::string first;
    for (const auto& [name, bytes] : Contents(Pics())) {
      if (name.rfind(".hill..stage-", 0) != 0) continue;
      const std::string path = Pics() + "/" + name;
      if (pf::KindAt(path + "/.plotward-restore") == pf::EntryKind::File) return path;
      if (first.empty()) first = path;
    }
    return first.empty() ? Pics() + "/.hill..stage-none" : first;
  }
  std::string JournalPath() const { return core::RestoreJournalPath(database); }
  std::string KeptDb(int n) const { return database + "..kept" + std::to_string(n); }
  std::string KeptPics(int n) const { return picDir + "..kept" + std::to_string(n); }

  void NewStyleBackup(const std::string& name, const std::map<std::string, std::string>& files,
                      const std::string& text) {
    const std::string folder = Drive() + "/" + name + "-bkup";
    std::filesystem::remove_all(folder);
    ASSERT_EQ(pf::MakeDir(folder), 0);
    MakePack(folder + "/" + name + ".cbu", text);
    for (const auto& [n, bytes] : files) Write(folder + "/" + n, bytes);
  }

  settings::RestoreResult Run(const std::string& entry, const std::string& from = "") {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, from.empty() ? Drive() : from, entry);
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    return settings::RunRestore(job);
  }

  // The steps of a restore of hill as RunRestore takes them, stopped as a
  // kill would stop it once `last` is done: nothing is cleaned up.
  enum Step { kBegun, kStageMade, kCopied, kSwapBegun, kKept, kReplaced, kHalfSwapped, kSwapped, kRecordGone };
  void StopAfter(Step last, const std::string& database_ = "", const std::string& picture = "old") {
    const std::string db = database_.empty() ? database : database_;
    if (picture.size() && !pf::IsFile(picDir + "/old.jpg")) Write(picDir + "/old.jpg", picture);
    old = Read(db);
    MakePack(root + "/restored.cbu", backupRows);
    restored = Read(root + "/restored.cbu");
    core::RestoreRun run(db, Pics());
    core::RestoreStepFailure f;
    ASSERT_TRUE(run.Begin(core::DatabaseFingerprint(root + "/restored.cbu"), true, f)) << f.reason;
    if (last == kBegun) return;
    ASSERT_TRUE(run.MakeStage(f)) << f.reason;
    if (last == kStageMade) return;
    Write(Stage() + "/a.jpg", "A");
    Write(Stage() + "/b.jpg", "B");
    if (last == kCopied) return;
    ASSERT_TRUE(run.BeginSwap(f)) << f.reason;
    if (last == kSwapBegun) return;
    ASSERT_TRUE(run.KeepDatabase(f)) << f.reason;
    if (last == kKept) return;
    ASSERT_TRUE(run.ReplaceDatabase(root + "/restored.cbu", f, {})) << f.reason;
    if (last == kReplaced) return;
    ASSERT_EQ(::rename(picDir.c_str(), KeptPics(1).c_str()), 0);
    if (last == kHalfSwapped) return;
    ASSERT_EQ(::rename(Stage().c_str(), picDir.c_str()), 0);
    if (last == kSwapped) return;
    // Complete removes the stage's record from the picture folder before
    // the journal.
    ASSERT_EQ(pf::DeleteExact(picDir + "/.plotward-restore"), 0);
  }

  core::RestoreJournal JournalNow() {
    core::RestoreJournal j;
    std::string problem;
    EXPECT_TRUE(core::ParseRestoreJournal(Read(JournalPath()), database, j, problem)) << problem;
    return j;
  }

  // A journal of the first version, naming its paths.
  static std::string OldJournal(const std::string& db, const std::string& id, const std::string& kept,
                                const std::string& pics, const std::string& stage, const std::string& keptPics) {
    return "PLOTWARD RESTORE JOURNAL\r\ndatabase=" + db + "\r\ndatabaseId=" + id + "\r\nkeptDatabase=" + kept +
           "\r\npicDir=" + pics + "\r\nstage=" + stage + "\r\nkeptPictures=" + keptPics + "\r\n";
  }
  // A journal of the second version, with its checksum.
  static std::string Journal2(const std::string& id, const std::string& print, bool staged, bool keptPictures,
                              bool undo) {
    return WithEndLine("PLOTWARD RESTORE JOURNAL 2\r\ndatabaseId=" + id + "\r\nrestored=" + print +
                       "\r\nstaged=" + (staged ? "1" : "0") + "\r\nkeptPictures=" + (keptPictures ? "1" : "0") +
                       "\r\nundo=" + (undo ? "1" : "0") + "\r\n");
  }
  // A body with the end line the program's journals and records carry.
  static std::string WithEndLine(const std::string& body) {
    std::uint32_t h = 2166136261u;
    for (const char c : body) {
      h ^= static_cast<unsigned char>(c);
      h *= 16777619u;
    }
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", h);
    return body + "end=" + sum + "\r\n";
  }

  // The fingerprint journals of earlier versions kept: the size and a hash
  // of the first and last 64 KB.
  static std::string EndsPrint(const std::string& path) {
    const std::string bytes = Read(path);
    const size_t n = std::min<size_t>(bytes.size(), 64 * 1024);
    std::uint64_t h = 14695981039346656037ull;
    for (const std::string& part : {bytes.substr(0, n), bytes.substr(bytes.size() - n)})
      for (const char c : part) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
      }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::to_string(bytes.size()) + ":" + hex;
  }

  // Folders outside the database's own that a hostile journal may name.
  void Bystanders() {
    for (const char* d : {"elsewhere", "other", ".other.Ab12Cd"}) ASSERT_EQ(pf::MakeDir(root + "/" + d), 0);
    Write(root + "/elsewhere/keep.jpg", "not the restore's");
    Write(root + "/other/own.jpg", "another database's");
    Write(root + "/.other.Ab12Cd/staged.jpg", "another restore's");
  }

  // The clerk's own folders and file, named like what a restore makes.
  void LookAlikes() {
    for (const char* d : {"hill.bak", ".hill.backup", ".hill.photos", ".HILL.Backup", ".hill.restore", ".hill.Ab12Cd"}) {
      // Made as the clerk's file manager would, in this very case.
      ASSERT_TRUE(std::filesystem::create_directory(Pics() + "/" + d));
      Write(Pics() + "/" + d + "/own.jpg", "the clerk's");
    }
    Write(database + ".bak", "the clerk's own copy");
  }
  void ExpectLookAlikesStay() {
    for (const char* d : {"hill.bak", ".hill.backup", ".hill.photos", ".HILL.Backup", ".hill.restore", ".hill.Ab12Cd"})
      EXPECT_EQ(Read(Pics() + "/" + d + "/own.jpg"), "the clerk's") << d;
    EXPECT_EQ(Read(database + ".bak"), "the clerk's own copy");
  }

  std::string old, restored;
  std::string backupRows = "rows of the backup\r\n";  // the grave rows of the backup StopAfter restores
};

// Journals the recovery must not follow: each is reported as it stands,
// nothing changes, and no restore runs while it is there.
TEST_F(RestoreJournal, HostileOrInconsistentJournalsAreReportedAndChangeNothing) {
  Picture("old.jpg", "old");
  Bystanders();
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string id = core::DatabaseIdentity(database);
  const std::string sum = "4:" + std::string(32, 'c');
  core::RestoreJournal v4;
  v4.hadDatabase = true;
  v4.databaseId = id + ":5";
  v4.restoredPrint = "10:" + std::string(32, 'a');
  v4.staged = true;
  v4.stageToken = "abcd1234";
  v4.stageKey = "abcdefghijklmnopqrstuvwx";
  v4.stageId = "1:2";
  v4.stageSum = sum;
  v4.hadPictures = true;
  v4.picturesId = "1:3";
  v4.picturesSum = sum;
  v4.kept = 1;
  v4.swapping = true;
  const std::string whole = core::FormatRestoreJournal(v4);
  {
    core::RestoreJournal parsed;
    std::string problem;
    ASSERT_TRUE(core::ParseRestoreJournal(whole, database, parsed, problem)) << problem;
  }
  auto with = [&](const std::function<void(core::RestoreJournal&)>& change) {
    core::RestoreJournal j = v4;
    change(j);
    return core::FormatRestoreJournal(j);
  };
  const std::vector<std::pair<std::string, std::string>> journals = {
      // The first version without the replaced file's identity would take
      // any database for the restored one.
      {"first version, no identity", OldJournal(database, "", "", picDir, Pics() + "/.hill.Ab12Cd", picDir + ".bak")},
      {"no kept database", OldJournal(database, id, "", picDir, "", "")},
      {"kept database line lost",
       "PLOTWARD RESTORE JOURNAL\r\ndatabase=" + database + "\r\ndatabaseId=" + id + "\r\npicDir=" + picDir +
           "\r\nstage=\r\nkeptPictures=\r\n"},
      // Another folder with a stage-named sibling.
      {"another picture folder", OldJournal(database, id, database + ".bak", root + "/other",
                                            root + "/.other.Ab12Cd", root + "/other.bak")},
      {"stage elsewhere", OldJournal(database, id, database + ".bak", picDir, root + "/.hill.Ab12Cd", "")},
      {"stage not a stage's name", OldJournal(database, id, database + ".bak", picDir, Pics() + "/elsewhere", "")},
      {"another database", OldJournal(root + "/db/ash.cmf", id, root + "/db/ash.cmf.bak", picDir, "", "")},
      {"second version damaged", Journal2(id, "10:0123456789abcdef", true, true, false).substr(1)},
      {"second version, kept pictures without a stage", Journal2(id, "10:0123456789abcdef", false, true, false)},
      {"no end line", whole.substr(0, whole.rfind("end "))},
      {"wrong checksum", whole.substr(0, whole.rfind("end ")) + "end 14 0000000000000000\n"},
      {"a record of another kind", "Plotward kept-copies 3\n" + whole.substr(whole.find('\n') + 1)},
      {"a version the program never wrote in this shape", [&] {
         platform::records::Record r;
         EXPECT_EQ(platform::records::Parse(whole, "restore-journal", 5, r), platform::records::RecordProblem::None);
         r.version = 4;
         std::string bytes;
         EXPECT_TRUE(platform::records::Format(r, bytes));
         return bytes;
       }()},
      {"a database replaced without its identity", with([](core::RestoreJournal& j) { j.databaseId.clear(); })},
      {"swapping without the stage's identity", with([](core::RestoreJournal& j) { j.stageId.clear(); })},
      {"kept pictures without their identity", with([](core::RestoreJournal& j) { j.picturesId.clear(); })},
      {"kept pictures without a stage", with([](core::RestoreJournal& j) {
         j.staged = false;
         j.stageToken.clear();
         j.stageId.clear();
       })},
      {"staged without the stage's token", with([](core::RestoreJournal& j) { j.stageToken.clear(); })},
      {"a stage's token that is a path", with([](core::RestoreJournal& j) { j.stageToken = "../../x"; })},
      {"swapping without a kept number", with([](core::RestoreJournal& j) { j.kept = 0; })},
      {"undoing before the swap", with([](core::RestoreJournal& j) {
         j.swapping = false;
         j.hadPictures = false;
         j.picturesId.clear();
         j.kept = 0;
         j.undoing = true;
       })},
      {"no fingerprint", with([](core::RestoreJournal& j) { j.restoredPrint.clear(); })},
      // The restored file known by its ends alone, as the third version
      // knew it: a file edited in its middle would pass.
      {"a fingerprint of the file's ends", with([](core::RestoreJournal& j) { j.restoredPrint = "10:0123456789abcdef"; })},
      {"swapping without what the stage held", with([](core::RestoreJournal& j) { j.stageSum.clear(); })},
      {"kept pictures without what they held", with([](core::RestoreJournal& j) { j.picturesSum.clear(); })},
      {"staged without the stage's key", with([](core::RestoreJournal& j) { j.stageKey.clear(); })},
      {"a stage's key of another shape", with([](core::RestoreJournal& j) { j.stageKey = "abcd1234"; })},
      {"not a journal", "hello\r\n"},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : journals) {
    ASSERT_EQ(pf::AtomicReplace(JournalPath(), bytes), 0);
    const auto before = Tree(root);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.found) << what;
    EXPECT_TRUE(rec.unusable) << what;
    const std::string text = core::RecoveryText(rec);
    EXPECT_NE(text.find("RESTORE JOURNAL NOT USABLE"), std::string::npos) << what << "\n" << text;
    EXPECT_NE(text.find("nothing was changed"), std::string::npos) << what;
    EXPECT_EQ(Tree(root), before) << what;
    const settings::RestoreResult r = Run("hill-bkup");
    EXPECT_FALSE(r.complete) << what;
    EXPECT_NE(settings::RestoreFailedText(r).find("RESTORE JOURNAL NOT USABLE"), std::string::npos) << what;
    EXPECT_EQ(Tree(root), before) << what;
  }
  // A journal that is a link is not read through.
  ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
  Write(root + "/elsewhere/journal", whole);
  std::filesystem::create_symlink(root + "/elsewhere/journal", JournalPath());
  const auto before = Tree(root);
  EXPECT_TRUE(core::RecoverInterruptedRestore(database, Pics()).unusable);
  EXPECT_EQ(Tree(root), before);
}

// Every cut and every single flipped bit of a whole journal is found
// (its end line carries a checksum of the rest): nothing changes.
TEST_F(RestoreJournal, AJournalCutShortOrWithAFlippedBitChangesNothing) {
  StopAfter(kReplaced);
  const std::string whole = Read(JournalPath());
  const auto before = Tree(root);
  auto unchanged = [&](const std::string& bytes, const std::string& what) {
    ASSERT_EQ(pf::AtomicReplace(JournalPath(), bytes, false), 0);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.unusable) << what;
    std::string left;
    EXPECT_EQ(pf::ReadAll(JournalPath(), left), 0);
    EXPECT_EQ(left, bytes) << what;
    auto now = Tree(root);
    now.erase("db/hill.cmf.restoring");
    auto then = before;
    then.erase("db/hill.cmf.restoring");
    EXPECT_EQ(now, then) << what;
  };
  for (size_t cut = 0; cut < whole.size(); ++cut) unchanged(whole.substr(0, cut), "cut at " + std::to_string(cut));
  for (size_t at = 0; at < whole.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      unchanged(flipped, "bit " + std::to_string(bit) + " of byte " + std::to_string(at));
    }
  // The whole one is followed: the restore is finished.
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), whole), 0);
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
}

// A restore stopped after each of its steps, as a kill leaves it, and the
// work folder emptied before the next start, as a power cut and the boot
// after it leave it: the next open finishes or undoes it, says FINISHED or
// UNDONE only once both halves hold, removes only what the journal proves the restore made, and
// leaves every folder and file of the clerk's, however it is named.
TEST_F(RestoreJournal, StoppedAfterEachStepTheNextOpenLeavesBothOldOrBothRestored) {
  enum Outcome { kAbandoned, kUndone, kFinished };
  const std::vector<std::pair<Step, Outcome>> rows = {
      {kBegun, kAbandoned}, {kStageMade, kAbandoned}, {kCopied, kAbandoned},    {kSwapBegun, kUndone},
      {kKept, kUndone},     {kReplaced, kFinished},   {kHalfSwapped, kFinished}, {kSwapped, kFinished},
      {kRecordGone, kFinished},
  };
  for (const auto& [step, outcome] : rows) {
    SCOPED_TRACE("stopped after step " + std::to_string(step));
    std::filesystem::remove_all(Pics());
    std::filesystem::remove_all(root + "/db");
    for (const std::string& d : {root + "/db", Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    MakePack(database, "grave rows of the hill\r\n");
    LookAlikes();
    StartWithWorkFolder();
    StopAfter(step);
    Restart();
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    const std::string text = core::RecoveryText(rec);
    ASSERT_TRUE(rec.problems.empty()) << text;
    ExpectLookAlikesStay();
    EXPECT_FALSE(pf::Exists(JournalPath()));
    EXPECT_EQ(pf::KindAt(Stage()), pf::EntryKind::None);
    std::vector<core::KeptCopy> kept;
    ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
    if (outcome == kFinished) {
      EXPECT_TRUE(rec.finished);
      EXPECT_EQ(text.rfind("--- INTERRUPTED RESTORE FINISHED ---", 0), 0u) << text;
      EXPECT_NE(text.find("The replaced database file is kept as: " + KeptDb(1)), std::string::npos) << text;
      EXPECT_NE(text.find("The replaced picture folder is kept as: " + KeptPics(1)), std::string::npos) << text;
      EXPECT_EQ(Read(database), restored);
      EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
      EXPECT_EQ(Read(KeptDb(1)), old);
      EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
      EXPECT_EQ(kept.size(), 2u);
    } else {
      EXPECT_EQ(Read(database), old);
      EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
      EXPECT_EQ(pf::KindAt(KeptDb(1)), pf::EntryKind::None);
      EXPECT_EQ(pf::KindAt(KeptPics(1)), pf::EntryKind::None);
      EXPECT_TRUE(kept.empty());
      if (outcome == kUndone) {
        EXPECT_TRUE(rec.undone);
        EXPECT_EQ(text.rfind("--- INTERRUPTED RESTORE UNDONE ---", 0), 0u) << text;
      } else {
        EXPECT_TRUE(rec.abandoned);
        EXPECT_EQ(text.rfind("The last restore of this database did not finish; nothing was changed", 0), 0u) << text;
        EXPECT_EQ(rec.removedLeft, step != kBegun);
      }
    }
    // A recovery whose first move fails says NOT MENDED with each file's
    // state; the next one mends it.
    if (step >= kReplaced) {
      std::filesystem::remove_all(Pics());
      std::filesystem::remove_all(root + "/db");
      for (const std::string& d : {root + "/db", Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
      MakePack(database, "grave rows of the hill\r\n");
      StopAfter(step);
      Restart();
      const auto before = Tree(root);
      pf::FailStep(pf::FaultStep::Rename, 1, EIO, picDir);
      pf::FailStep(pf::FaultStep::Flush, 1, EIO, Pics());
      const core::RestoreRecovery failed = core::RecoverInterruptedRestore(database, Pics());
      pf::ClearFailures();
      const std::string failedText = core::RecoveryText(failed);
      if (step >= kSwapped) {
        EXPECT_TRUE(failed.finished) << failedText;  // nothing left to move
      } else {
        EXPECT_FALSE(failed.finished);
        EXPECT_EQ(failedText.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << failedText;
        EXPECT_NE(failedText.find("Database file: " + database + " holds the backup's database."), std::string::npos)
            << failedText;
        EXPECT_TRUE(pf::IsFile(JournalPath()));
        const core::RestoreRecovery again = core::RecoverInterruptedRestore(database, Pics());
        EXPECT_TRUE(again.finished) << core::RecoveryText(again);
        EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
      }
      (void)before;
    }
  }
}

// The recovery proves both halves from the journal's identities, or
// changes nothing and says NOT MENDED with each file's state. Two
// databases of one name in two folders share a picture folder and its
// stage's name: one's open or restore never touches the other's stage.
TEST_F(RestoreJournal, ARecoveryThatCannotProveBothHalvesChangesNothing) {
  Picture("old.jpg", "old");
  ASSERT_EQ(pf::MakeDir(root + "/db2"), 0);
  const std::string other = root + "/db2/hill.cmf";
  MakePack(other, "another hill's rows\r\n");
  NewStyleBackup("hill", {{"c.jpg", "C"}}, "rows of another backup\r\n");

  // A's restore stopped once its pictures were staged, and once it had
  // begun its swap: B's open and B's restore leave A's stage alone, and A's
  // open then mends A.
  for (const Step step : {kCopied, kKept}) {
    SCOPED_TRACE(step);
    StopAfter(step);
    const auto before = Tree(root);
    EXPECT_FALSE(core::RecoverInterruptedRestore(other, Pics()).found);
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
    job.databaseFolder = root + "/db2";
    job.picsRoot = Pics();
    const settings::RestoreResult b = settings::RunRestore(job);
    EXPECT_FALSE(b.complete);
    EXPECT_EQ(b.file, Stage());
    EXPECT_EQ(Tree(root), before);
    const core::RestoreRecovery a = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(a.problems.empty()) << core::RecoveryText(a);
    EXPECT_TRUE(a.abandoned || a.undone);
    EXPECT_EQ(Read(database), old);
    EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
    EXPECT_EQ(pf::KindAt(Stage()), pf::EntryKind::None);
  }

  // A stage that is not the one the journal recorded (another restore's,
  // made after this one's was removed by hand; a link; the clerk's folder
  // in the very inode the stage had, as a removal and a new folder of that
  // name may get; the stage with the clerk's picture added): the database
  // is the restored one, yet nothing is finished or said finished.
  enum Stand { kAnotherFolder, kLink, kSameInode, kPictureAdded };
  for (const Stand stand : {kAnotherFolder, kLink, kSameInode, kPictureAdded}) {
    SCOPED_TRACE(stand);
    StopAfter(kReplaced);
    const std::string stage = Stage();
    switch (stand) {
      case kAnotherFolder:
        std::filesystem::remove_all(stage);
        ASSERT_EQ(pf::MakeDir(stage), 0);
        Write(stage + "/x.jpg", "another restore's");
        break;
      case kLink:
        std::filesystem::remove_all(stage);
        ASSERT_EQ(pf::MakeDir(root + "/elsewhere"), 0);
        Write(root + "/elsewhere/keep.jpg", "not the restore's");
        std::filesystem::create_symlink(root + "/elsewhere", stage);
        break;
      case kSameInode: {
        const auto made = pf::EntryIdentityAt(stage);
        for (const auto& [name, bytes] : Contents(stage)) ASSERT_EQ(pf::DeleteExact(stage + "/" + name), 0);
        Write(stage + "/mine.jpg", "the clerk's");
        ASSERT_EQ(pf::EntryIdentityAt(stage), made);
        break;
      }
      case kPictureAdded:
        Write(stage + "/mine.jpg", "the clerk's");
        break;
    }
    const auto before = Tree(root);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    const std::string text = core::RecoveryText(rec);
    EXPECT_FALSE(rec.finished);
    EXPECT_EQ(text.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << text;
    EXPECT_NE(text.find("Nothing was changed."), std::string::npos) << text;
    EXPECT_NE(text.find("Database file: " + database + " holds the backup's database."), std::string::npos) << text;
    EXPECT_NE(text.find("Picture folder: " + picDir + " holds the pictures as they were before the restore."),
              std::string::npos)
        << text;
    EXPECT_EQ(Tree(root), before);
    EXPECT_NE(text.find("remove the journal " + JournalPath()), std::string::npos) << text;
    // Put right by hand, the clerk's way: the journal removed.
    std::filesystem::remove_all(root + "/elsewhere");
    std::filesystem::remove_all(stage);
    ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
    ASSERT_EQ(pf::RenameOver(KeptDb(1), database), 0);
  }

  // The restored database edited since, one letter of a name in the middle
  // of a file far longer than its first and last 64 KB, the length kept:
  // whether the restore was being finished or undone, the clerk's database
  // is neither replaced nor moved, and the box says what each holds and
  // what the clerk can do.
  backupRows = std::string(150000, 'a') + "Anna Smith" + std::string(150000, 'z') + "\r\n";
  for (const bool undoing : {false, true}) {
    SCOPED_TRACE(undoing);
    StopAfter(kReplaced);
    if (undoing) {
      core::RestoreJournal j = JournalNow();
      j.undoing = true;
      ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
    }
    std::string edited = Read(database);
    const size_t at = edited.find("Anna Smith");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GT(at, 128u * 1024);
    edited[at] = 'E';  // "Enna Smith", saved as the program saves
    Write(database, edited);
    const auto before = Tree(root);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    const std::string text = core::RecoveryText(rec);
    EXPECT_FALSE(rec.finished || rec.undone || rec.cleared) << text;
    EXPECT_EQ(text.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << text;
    EXPECT_NE(text.find("The database file was changed since the restore stopped"), std::string::npos) << text;
    EXPECT_NE(text.find("The database as it was before the restore is kept as: " + KeptDb(1)), std::string::npos)
        << text;
    EXPECT_NE(text.find("remove the journal " + JournalPath()), std::string::npos) << text;
    EXPECT_EQ(Tree(root), before);
    EXPECT_EQ(Read(database), edited);
    std::filesystem::remove_all(Stage());
    ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
    ASSERT_EQ(pf::RenameOver(KeptDb(1), database), 0);
  }
  backupRows = "rows of the backup\r\n";

  // An undo under way (a failed restore's) whose kept file is gone, or is
  // another file now: the database stays the restored one, nothing moves,
  // and nothing says UNDONE.
  for (const bool gone : {true, false}) {
    SCOPED_TRACE(gone);
    StopAfter(kReplaced);
    core::RestoreJournal j = JournalNow();
    j.undoing = true;
    ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
    const std::string keptBytes = Read(KeptDb(1));
    ASSERT_EQ(pf::DeleteFile(KeptDb(1)), 0);
    if (!gone) Write(KeptDb(1), keptBytes + "the clerk's");  // another file, maybe in the same inode
    const auto before = Tree(root);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    const std::string text = core::RecoveryText(rec);
    EXPECT_FALSE(rec.undone);
    EXPECT_EQ(text.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << text;
    EXPECT_NE(text.find("is not under " + KeptDb(1)), std::string::npos) << text;
    EXPECT_EQ(Tree(root), before);
    EXPECT_EQ(Read(database), restored);
    std::filesystem::remove_all(Stage());
    ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
    if (!gone) {
      ASSERT_EQ(pf::DeleteFile(KeptDb(1)), 0);
    }
    MakePack(database, "grave rows of the hill\r\n");
  }
}

// A whole journal of the second version, stopped inside the picture swap's
// first half, with every fact: followed, its earlier copies never renamed;
// the old picture folder takes a kept name of this version, recorded.
TEST_F(RestoreJournal, AWholeJournalOfTheSecondVersionIsFollowed) {
  Picture("old.jpg", "old");
  old = Read(database);
  ASSERT_EQ(pf::MakeDir(Pics() + "/hill.bak"), 0);
  Write(Pics() + "/hill.bak/older.jpg", "kept by the earlier version");
  const std::string id = core::DatabaseIdentity(database);
  ASSERT_EQ(::link(database.c_str(), (database + ".bak").c_str()), 0);
  MakePack(root + "/restored.cbu", "rows of the backup\r\n");
  restored = Read(root + "/restored.cbu");
  ASSERT_EQ(::rename((root + "/restored.cbu").c_str(), database.c_str()), 0);
  ASSERT_EQ(pf::MakeDir(Pics() + "/.hill.restore"), 0);
  Write(Pics() + "/.hill.restore/a.jpg", "A");
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), Journal2(id, EndsPrint(database), true, true, false)), 0);
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  ASSERT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_EQ(Read(database), restored);
  EXPECT_EQ(Read(database + ".bak"), old);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
  EXPECT_EQ(Contents(Pics() + "/hill.bak"), (std::map<std::string, std::string>{{"older.jpg", "kept by the earlier version"}}));
  EXPECT_NE(core::RecoveryText(rec).find("The replaced picture folder is kept as: " + KeptPics(1)), std::string::npos);
  std::vector<core::KeptCopy> kept;
  ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].path, KeptPics(1));
}

// An undo stopped while it removed the staged pictures one by one: the
// database went back first, so the next open undoes again and never
// finishes with part of the pictures. The same where the undo was
// recorded and stopped before the database went back.
TEST_F(RestoreJournal, AnUndoStoppedHalfWayIsUndoneAtTheNextOpen) {
  for (const bool databaseBack : {true, false}) {
    SCOPED_TRACE(databaseBack);
    std::filesystem::remove_all(Pics());
    for (const std::string& d : {Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    StopAfter(kReplaced);
    core::RestoreJournal j = JournalNow();
    j.undoing = !databaseBack;
    if (databaseBack) {
      ASSERT_EQ(pf::RenameOver(KeptDb(1), database), 0);
    }
    ASSERT_EQ(pf::DeleteFile(Stage() + "/a.jpg"), 0);  // one of two gone
    ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);

    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
    EXPECT_TRUE(rec.undone);
    EXPECT_NE(core::RecoveryText(rec).find("--- INTERRUPTED RESTORE UNDONE ---"), std::string::npos);
    EXPECT_EQ(Read(database), old);
    EXPECT_EQ(pf::KindAt(KeptDb(1)), pf::EntryKind::None);
    EXPECT_EQ(Tree(Pics()), (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill/old.jpg", "old"}}));
    EXPECT_FALSE(pf::Exists(JournalPath()));
  }
}

// The database's folder moved with its journal: the journal is followed
// where the folder is now. Copied (a new file, neither the old nor the
// restored one): cleared with a message, nothing changed, and the next
// restore runs.
TEST_F(RestoreJournal, AJournalMovedWithItsFolderIsFollowedThereOrCleared) {
  StopAfter(kReplaced);
  const std::string journal = Read(JournalPath());
  ASSERT_EQ(::rename((root + "/db").c_str(), (root + "/moved").c_str()), 0);
  const std::string moved = root + "/moved/hill.cmf";
  core::RestoreRecovery rec = core::RecoverInterruptedRestore(moved, Pics());
  EXPECT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));
  EXPECT_EQ(Read(moved + "..kept1"), old);
  ASSERT_EQ(::rename((root + "/moved").c_str(), (root + "/db").c_str()), 0);

  // A journal of the first version naming the folder it was in then.
  ASSERT_EQ(pf::RenameOver(KeptDb(1), database), 0);
  std::filesystem::remove_all(picDir);
  ASSERT_EQ(::rename(KeptPics(1).c_str(), picDir.c_str()), 0);
  ASSERT_EQ(pf::DeleteFile(database + "..kept"), 0);
  ASSERT_EQ(pf::MakeDir(Pics() + "/.hill.Ab12Cd"), 0);
  ASSERT_EQ(pf::AtomicReplace(JournalPath(),
                              OldJournal("/gone/hill.cmf", core::DatabaseIdentity(database), "/gone/hill.cmf.bak",
                                         "/gone/PICS/hill", "/gone/PICS/.hill.Ab12Cd", "/gone/PICS/hill.bak")),
            0);
  rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.undone);
  EXPECT_TRUE(rec.problems.empty()) << core::RecoveryText(rec);
  EXPECT_EQ(Read(database), old);
  EXPECT_EQ(Tree(Pics()), (std::map<std::string, std::string>{{"hill", "<dir>"}, {"hill/old.jpg", "old"}}));

  // Copied: the copy's database file is a new file with the old bytes.
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), journal), 0);
  std::filesystem::copy(root + "/db", root + "/copy", std::filesystem::copy_options::recursive);
  ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
  const std::string copy = root + "/copy/hill.cmf";
  const auto before = Tree(root + "/PICS");
  rec = core::RecoverInterruptedRestore(copy, Pics());
  EXPECT_TRUE(rec.cleared) << core::RecoveryText(rec);
  EXPECT_TRUE(rec.problems.empty());
  EXPECT_NE(core::RecoveryText(rec).find("--- INTERRUPTED RESTORE JOURNAL CLEARED ---"), std::string::npos);
  EXPECT_EQ(Tree(root + "/PICS"), before);
  EXPECT_EQ(Read(copy), old);
  EXPECT_FALSE(pf::Exists(core::RestoreJournalPath(copy)));
  NewStyleBackup("hill", {{"c.jpg", "C"}}, "rows of another backup\r\n");
  settings::RestoreJob job;
  job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
  job.databaseFolder = root + "/copy";
  job.picsRoot = Pics();
  EXPECT_TRUE(settings::RunRestore(job).complete);
}

// Each step of the restore that writes, renames or flushes fails in turn
// as the system would (the flushes of the folders after its renames
// among them): the database file, the picture folder and the clerk's
// look-alikes are as they were, no journal or stage is left, and nothing
// says COMPLETE.
TEST_F(RestoreJournal, APlantedFailureAtEveryStepLeavesEverythingAsItWas) {
  Picture("old.jpg", "old");
  LookAlikes();
  NewStyleBackup("hill", {{"a.jpg", "A"}, {"b.jpg", "B"}}, "rows of the backup\r\n");
  const std::string cbu = Drive() + "/hill-bkup/hill.cbu";
  const auto db0 = Tree(root + "/db"), pics0 = Tree(Pics());
  // "@" stands for the stage's path, known once the restore made it: such
  // a failure is planted then.
  const std::vector<std::tuple<pf::FaultStep, int, std::string>> steps = {
      {pf::FaultStep::Open, 1, cbu},                 // the check of the backup's database
      {pf::FaultStep::Write, 1, JournalPath()},      // the journal, before anything is made
      {pf::FaultStep::Flush, 1, JournalPath()},
      {pf::FaultStep::Rename, 1, JournalPath()},
      {pf::FaultStep::Write, 2, JournalPath()},      // the stage's identity
      {pf::FaultStep::Write, 3, ""},                 // the stage's record (the third write of all)
      {pf::FaultStep::Write, 1, "@/a.jpg"},          // the staged pictures
      {pf::FaultStep::Flush, 1, "@/b.jpg"},
      {pf::FaultStep::Flush, 1, "@"},
      {pf::FaultStep::List, 2, "@"},                 // what the stage holds, once flushed
      {pf::FaultStep::List, 1, picDir},              // what the picture folder holds
      {pf::FaultStep::Write, 3, JournalPath()},      // the swap begun
      {pf::FaultStep::Rename, 1, KeptDb(1)},         // the old file's second name
      {pf::FaultStep::Flush, 1, root + "/db"},       // its name on disk
      {pf::FaultStep::Write, 1, database},           // the database's replacement
      {pf::FaultStep::Flush, 1, database},
      {pf::FaultStep::Rename, 1, database},
      {pf::FaultStep::Flush, 2, root + "/db"},       // the new file's name on disk
      {pf::FaultStep::Rename, 1, KeptPics(1)},       // the swap's two renames
      {pf::FaultStep::Rename, 1, picDir},
      {pf::FaultStep::Flush, 1, Pics()},             // both names on disk
  };
  for (const auto& [step, nth, target] : steps) {
    const std::string what = std::to_string(int(step)) + " " + std::to_string(nth) + " " + target;
    const bool atStage = !target.empty() && target[0] == '@';
    if (!atStage) pf::FailStep(step, nth, EIO, target);
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    bool planted = !atStage;
    const settings::RestoreResult r = settings::RunRestore(job, {}, [&] {
      if (!planted && pf::IsDirectory(Stage())) {
        planted = true;
        pf::FailStep(step, nth, EIO, Stage() + target.substr(1));
      }
    });
    EXPECT_TRUE(planted) << what;
    EXPECT_FALSE(pf::FailureLeft(step)) << what;
    pf::ClearFailures();
    EXPECT_FALSE(r.complete) << what;
    const std::string text = settings::RestoreFailedText(r);
    EXPECT_TRUE(r.state.empty()) << what << "\n" << text;
    EXPECT_EQ(text.find("COMPLETE ---"), std::string::npos) << what;
    EXPECT_EQ(Tree(root + "/db"), db0) << what;
    EXPECT_EQ(Tree(Pics()), pics0) << what;
  }
  // Unplanned, it completes.
  EXPECT_TRUE(Run("hill-bkup").complete);
  ExpectLookAlikesStay();
}

// The undo's own record fails to be written and its first rename fails
// too: the box says what each file holds and, truthfully, what the next
// start does; the next start does that, and says FINISHED only with both.
TEST_F(RestoreJournal, AnUndoThatCannotBeRecordedSaysWhatTheNextStartDoes) {
  Picture("old.jpg", "old");
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  settings::RestoreJob job;
  job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
  job.databaseFolder = root + "/db";
  job.picsRoot = Pics();
  const std::string cbu = Read(Drive() + "/hill-bkup/hill.cbu");
  bool planted = false;
  const settings::RestoreResult r = settings::RunRestore(job, {}, [&] {
    if (!planted && Read(database) == cbu) {
      planted = true;
      pf::FailStep(pf::FaultStep::Rename, 1, EIO, "", 2);  // the swap's first rename, the undo's first
      pf::FailStep(pf::FaultStep::Write, 1, EIO, JournalPath());
    }
  });
  pf::ClearFailures();
  ASSERT_FALSE(r.complete);
  const std::string text = settings::RestoreFailedText(r);
  EXPECT_NE(text.find("The undo could not be recorded in the journal"), std::string::npos) << text;
  EXPECT_NE(text.find("at the next start the restore is finished where the database file holds the backup's"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Database file: " + database + " holds the backup's database."), std::string::npos) << text;
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec.finished) << core::RecoveryText(rec);
  EXPECT_EQ(Read(database), cbu);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}}));
  EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"old.jpg", "old"}}));

  // Recorded, the same failure is undone at the next start, as its box says.
  EXPECT_FALSE(pf::Exists(JournalPath()));
  planted = false;
  const settings::RestoreResult r2 = settings::RunRestore(job, {}, [&] {
    if (pf::IsFile(KeptDb(2)) && !pf::SameEntry(database, KeptDb(2))) {
      planted = true;
      pf::FailStep(pf::FaultStep::Flush, 1, EIO, Pics());     // the swap's names on disk
      pf::FailStep(pf::FaultStep::Rename, 1, EIO, database);  // the undo's first rename
    }
  });
  pf::ClearFailures();
  ASSERT_FALSE(r2.complete);
  EXPECT_NE(settings::RestoreFailedText(r2).find("At the next start the restore is undone."), std::string::npos)
      << settings::RestoreFailedText(r2);
  const core::RestoreRecovery rec2 = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_TRUE(rec2.undone) << core::RecoveryText(rec2);
  EXPECT_EQ(Read(database), cbu);  // as before that restore: the first one's
  EXPECT_EQ(pf::KindAt(KeptDb(2)), pf::EntryKind::None);
}

// Each restore keeps the replaced database and picture folder under the
// next number; once one completes, only the newest three of each that the
// record proves stay, and the box names what went and the room the kept
// copies take. One that cannot be removed is said, neither blocks the
// others nor counts; a link or a file of the clerk's at a kept name is
// never counted or removed; a name taken by the clerk is skipped.
TEST_F(RestoreJournal, KeptCopiesStayWithinTheirBoundAfterACompletedRestore) {
  Picture("p0.jpg", std::string(3000, '0'));
  Write(database + ".bak", "the clerk's own copy");
  auto proven = [&](bool folders) {
    std::vector<core::KeptCopy> all;
    EXPECT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), all), 0);
    std::vector<int> numbers;
    for (const core::KeptCopy& k : all)
      if (k.folder == folders) numbers.push_back(k.number);
    return numbers;
  };
  for (int i = 1; i <= 5; ++i) {
    NewStyleBackup("hill", {{"p" + std::to_string(i) + ".jpg", std::string(3000, char('0' + i))}},
                   "rows of backup " + std::to_string(i) + "\r\n");
    const settings::RestoreResult r = Run("hill-bkup");
    ASSERT_TRUE(r.complete) << r.reason;
    EXPECT_EQ(proven(false).size(), static_cast<size_t>(std::min(i, 3))) << i;
    EXPECT_EQ(proven(true).size(), static_cast<size_t>(std::min(i, 3))) << i;
    EXPECT_EQ(r.keptPictures, KeptPics(i));
    // The newest kept picture folder is the one this restore replaced.
    EXPECT_TRUE(pf::IsFile(KeptPics(i) + "/p" + std::to_string(i - 1) + ".jpg")) << i;
    const std::string text = settings::RestoreCompleteText(r);
    EXPECT_NE(text.find("Kept copies take "), std::string::npos) << text;
    if (i >= 4) {
      EXPECT_EQ(r.removed, (std::vector<std::string>{KeptDb(i - 3), KeptPics(i - 3)})) << i;
      EXPECT_NE(text.find("these older ones were removed:\r\n" + KeptDb(i - 3) + "\r\n" + KeptPics(i - 3)),
                std::string::npos)
          << text;
    } else {
      EXPECT_TRUE(r.removed.empty()) << i;
    }
  }
  EXPECT_EQ(proven(true), (std::vector<int>{5, 4, 3}));

  // The clerk put a picture of their own into the oldest kept picture
  // folder; the oldest database copy cannot be deleted; a kept folder
  // cannot be totalled: the restore is complete all the same, and the box
  // says what could not be done. The clerk's folder stays whole, is named,
  // and no longer counts as a kept copy.
  Write(KeptPics(3) + "/mine.JPG", "the clerk's picture");
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, KeptDb(3));
  pf::FailStep(pf::FaultStep::List, 2, EIO, KeptPics(5));  // its content is proven first, then totalled
  settings::RestoreResult r = Run("hill-bkup");
  pf::ClearFailures();
  ASSERT_TRUE(r.complete);
  EXPECT_TRUE(r.removed.empty());
  EXPECT_EQ(r.changed, std::vector<std::string>{KeptPics(3)});
  EXPECT_EQ(r.keptBytes, -1);
  std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find("could not be removed:\r\n" + KeptDb(3)), std::string::npos) << text;
  EXPECT_NE(text.find("are yours to keep or remove:\r\n" + KeptPics(3)), std::string::npos) << text;
  EXPECT_NE(text.find("could not be found"), std::string::npos) << text;
  EXPECT_EQ(Contents(KeptPics(3)), (std::map<std::string, std::string>{{"mine.JPG", "the clerk's picture"},
                                                                       {"p2.jpg", std::string(3000, '2')}}));
  r = Run("hill-bkup");
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.removed, (std::vector<std::string>{KeptDb(3), KeptDb(4), KeptPics(4)}));
  EXPECT_TRUE(r.notRemoved.empty());
  EXPECT_TRUE(r.changed.empty());
  EXPECT_EQ(proven(true), (std::vector<int>{7, 6, 5}));
  EXPECT_EQ(proven(false), (std::vector<int>{7, 6, 5}));
  EXPECT_EQ(Read(KeptPics(3) + "/mine.JPG"), "the clerk's picture");

  // A link put at a kept name, and the clerk's file at the next number:
  // neither is counted nor touched; the new copies take the number after.
  ASSERT_EQ(pf::DeleteFile(KeptDb(7)), 0);
  std::filesystem::create_symlink(database + ".bak", KeptDb(7));
  Write(KeptDb(8), "the clerk's file at a kept name");
  r = Run("hill-bkup");
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.keptDatabase, KeptDb(9));
  EXPECT_EQ(proven(false), (std::vector<int>{9, 6, 5}));
  EXPECT_EQ(pf::KindAt(KeptDb(7)), pf::EntryKind::Link);
  EXPECT_EQ(Read(KeptDb(8)), "the clerk's file at a kept name");
  EXPECT_EQ(Read(database + ".bak"), "the clerk's own copy");
  EXPECT_EQ(proven(true), (std::vector<int>{9, 7, 6}));

  // A restore that fails removes none.
  const auto db0 = Tree(root + "/db"), pics0 = Tree(Pics());
  pf::FailStep(pf::FaultStep::Rename, 1, EIO, picDir);
  EXPECT_FALSE(Run("hill-bkup").complete);
  pf::ClearFailures();
  EXPECT_EQ(Tree(root + "/db"), db0);
  EXPECT_EQ(Tree(Pics()), pics0);
}

// A record of kept copies of the first version listed a picture folder
// without what it held: nothing proves it still holds only that, so the
// next completed restore names it once, leaves it whole and no longer
// counts it.
TEST_F(RestoreJournal, AKeptFolderAnEarlierRecordListedWithoutItsContentStays) {
  ASSERT_EQ(pf::MakeDir(KeptPics(1)), 0);
  Write(KeptPics(1) + "/old.jpg", "kept by an earlier version");
  const auto id = pf::EntryIdentityAt(KeptPics(1));
  ASSERT_TRUE(id);
  Write(database + "..kept", WithEndLine("PLOTWARD KEPT COPIES 1\r\npictures=1 " + std::to_string(id->device) + ":" +
                                         std::to_string(id->inode) + "\r\n"));
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const settings::RestoreResult r = Run("hill-bkup");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  const std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find(KeptPics(1) + " (an earlier version kept it without recording what it held"),
            std::string::npos)
      << text;
  EXPECT_EQ(Read(KeptPics(1) + "/old.jpg"), "kept by an earlier version");
  // Only this restore's copies are counted now.
  std::vector<core::KeptCopy> kept;
  ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].number, 2);
  EXPECT_EQ(kept[1].number, 2);
}

// A folder named like a restore's stage with no journal beside the
// database: one without a stage's record is no restore's, stays as it is
// and stops nothing; one with the record (a journal removed by hand after
// NOT MENDED, or another database's of this name) is named as what it is,
// with what to do, and stops the restore with nothing changed.
TEST_F(RestoreJournal, AStageNamedFolderWithoutItsJournalIsNamedAsWhatItIs) {
  Picture("old.jpg", "old");
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string handMade = Pics() + "/.hill..stage-abcd1234";
  ASSERT_TRUE(std::filesystem::create_directory(handMade));
  Write(handMade + "/own.jpg", "the clerk's");
  ASSERT_TRUE(Run("hill-bkup").complete);
  EXPECT_EQ(Contents(handMade), (std::map<std::string, std::string>{{"own.jpg", "the clerk's"}}));
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}}));

  std::string left;
  {
    core::RestoreRun run(database, Pics());
    core::RestoreStepFailure f;
    ASSERT_TRUE(run.Begin(core::DatabaseFingerprint(database), true, f)) << f.reason;
    ASSERT_TRUE(run.MakeStage(f)) << f.reason;
    left = run.Stage();
    Write(left + "/b.jpg", "B");
  }
  ASSERT_EQ(pf::DeleteFile(JournalPath()), 0);
  const auto before = Tree(root);
  const settings::RestoreResult r = Run("hill-bkup");
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.file, left);
  const std::string text = settings::RestoreFailedText(r);
  EXPECT_NE(text.find("holds pictures a restore of a database named hill staged"), std::string::npos) << text;
  EXPECT_NE(text.find("remove the folder, and restore again"), std::string::npos) << text;
  EXPECT_EQ(text.find("open that database first"), std::string::npos) << text;
  EXPECT_EQ(Tree(root), before);
  // Removed as the box says, the next restore runs.
  std::filesystem::remove_all(left);
  EXPECT_TRUE(Run("hill-bkup").complete);
  EXPECT_EQ(Read(handMade + "/own.jpg"), "the clerk's");
}

// A record of kept copies damaged (one byte changed, cut in half, empty)
// or not this program's (the clerk's notes, a folder) is set aside under a
// name the box states, kept as it was, and the restore goes on; the copies
// it listed stay where they are, no longer counted.
TEST_F(RestoreJournal, ADamagedOrForeignRecordOfKeptCopiesIsSetAsideAndTheRestoreGoesOn) {
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> records = {
      {"one byte changed", [&](const std::string& path) {
         std::string bytes = Read(path);
         bytes[bytes.find("=1 ") + 1] = '2';
         Write(path, bytes);
       }},
      {"cut in half", [&](const std::string& path) { Write(path, Read(path).substr(0, Read(path).size() / 2)); }},
      {"empty", [&](const std::string& path) { Write(path, ""); }},
      {"the clerk's notes", [&](const std::string& path) { Write(path, "the clerk's notes\r\n"); }},
      {"a folder", [&](const std::string& path) {
         ASSERT_EQ(pf::DeleteFile(path), 0);
         ASSERT_EQ(pf::MakeDir(path), 0);
         Write(path + "/notes.txt", "the clerk's");
       }},
  };
  for (const auto& [what, damage] : records) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(Pics());
    std::filesystem::remove_all(root + "/db");
    for (const std::string& d : {root + "/db", Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    MakePack(database, "grave rows of the hill\r\n");
    Picture("old.jpg", "old");
    NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
    ASSERT_TRUE(Run("hill-bkup").complete);
    const std::string record = database + "..kept";
    damage(record);
    const auto damaged = Tree(root + "/db");
    const settings::RestoreResult r = Run("hill-bkup");
    ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
    const std::string text = settings::RestoreCompleteText(r);
    EXPECT_NE(text.find("It was set aside as " + record + ".aside1"), std::string::npos) << text;
    // Kept as it was, under the name the box states.
    int setAside = 0;
    for (const auto& [name, bytes] : damaged)
      if (name == "hill.cmf..kept" || name.rfind("hill.cmf..kept/", 0) == 0) {
        const std::string moved = "hill.cmf..kept.aside1" + name.substr(14);
        EXPECT_EQ(Tree(root + "/db").at(moved), bytes) << name;
        ++setAside;
      }
    EXPECT_GE(setAside, 1);
    // The first restore's copies stay, no longer counted; this one's are
    // recorded anew.
    EXPECT_EQ(Read(KeptPics(1) + "/old.jpg"), "old");
    EXPECT_TRUE(pf::IsFile(KeptDb(1)));
    std::vector<core::KeptCopy> kept;
    ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].number, 2);
    EXPECT_TRUE(r.earlier.empty());
    // The next restore finds its own record and sets nothing aside.
    const settings::RestoreResult again = Run("hill-bkup");
    ASSERT_TRUE(again.complete);
    EXPECT_EQ(settings::RestoreCompleteText(again).find("set aside"), std::string::npos);
    EXPECT_EQ(pf::KindAt(record + ".aside2"), pf::EntryKind::None);
  }
}

// The free space is checked before the stage is copied: a disk too full
// for the pictures and the database stops the restore with nothing written.
TEST_F(RestoreJournal, TooLittleFreeSpaceStopsTheRestoreBeforeAnythingIsWritten) {
  Picture("old.jpg", "old");
  NewStyleBackup("hill", {{"a.jpg", std::string(50000, 'a')}}, "rows of the backup\r\n");
  const auto before = Tree(root);
  for (const std::int64_t free : {std::int64_t(0), std::int64_t(1) << 20, (std::int64_t(1) << 20) + 40000}) {
    settings::RestoreJob job;
    job.plan = settings::PlanRestore(RestoreMode::New, Drive(), "hill-bkup");
    job.databaseFolder = root + "/db";
    job.picsRoot = Pics();
    job.freeSpace = [free](const std::string&, std::int64_t& bytes) {
      bytes = free;
      return 0;
    };
    const settings::RestoreResult r = settings::RunRestore(job);
    EXPECT_FALSE(r.complete) << free;
    EXPECT_EQ(r.error, pf::kDiskFull) << free;
    EXPECT_NE(settings::RestoreFailedText(r).find("not enough free space"), std::string::npos);
    EXPECT_EQ(Tree(root), before) << free;
  }
}

// The backup folder itself may be chosen as well as the folder holding it;
// a restore of another database's backup names the file it writes and the
// database open afterwards.
TEST_F(RestoreJournal, TheBackupFolderItselfIsAcceptedAndAnotherDatabaseIsNamed) {
  NewStyleBackup("ash", {{"t.jpg", "T"}}, "ash rows\r\n");
  const settings::BackupListing l = settings::ListBackups(RestoreMode::New, Drive() + "/ash-bkup", "hill");
  EXPECT_EQ(l.error, 0);
  EXPECT_EQ(l.folder, Drive());
  EXPECT_EQ(l.entries, std::vector<std::string>{"ash-bkup"});
  const settings::RestorePlan plan = settings::PlanRestore(RestoreMode::New, l.folder, l.entries[0]);
  const std::string target = settings::RestoreTarget(plan, root + "/db");
  EXPECT_EQ(target, root + "/db/ash.cmf");
  const std::string question = settings::NameWarningText(target, false, database);
  EXPECT_NE(question.find("The restore writes the database file: " + target), std::string::npos) << question;
  EXPECT_NE(question.find("in place of " + database), std::string::npos) << question;
  EXPECT_NE(settings::NameWarningText(target, true, database).find("the replaced file is kept beside it"),
            std::string::npos);
  const settings::RestoreResult r = Run("ash-bkup", l.folder);
  ASSERT_TRUE(r.complete) << r.reason;
  EXPECT_EQ(Contents(Pics() + "/ash"), (std::map<std::string, std::string>{{"t.jpg", "T"}}));
  EXPECT_NE(settings::RestoreCompleteText(r).find("Database now open: " + root + "/db/ash.cmf"), std::string::npos);
  // A folder named like a backup folder without its database copy is listed as a folder of backups.
  ASSERT_EQ(pf::MakeDir(Drive() + "/ash-bkup/old-bkup"), 0);
  ASSERT_EQ(pf::DeleteFile(Drive() + "/ash-bkup/ash.cbu"), 0);
  const settings::BackupListing inner = settings::ListBackups(RestoreMode::New, Drive() + "/ash-bkup", "hill");
  EXPECT_EQ(inner.folder, Drive() + "/ash-bkup");
  EXPECT_EQ(inner.entries, std::vector<std::string>{"old-bkup"});
}


// A kept database copy is removed by the limit only while it holds the
// bytes it held when kept. The clerk's own file at its name in the very
// inode, its time set back as `touch -r` sets it, of the copy's size or
// another, stays, is named once and no longer counts.
TEST_F(RestoreJournal, AFileAtAKeptNameInTheSameInodeWithItsTimeSetBackStays) {
  for (const bool sameSize : {true, false}) {
    SCOPED_TRACE(sameSize ? "same size" : "another size");
    std::filesystem::remove_all(Pics());
    std::filesystem::remove_all(root + "/db");
    for (const std::string& d : {root + "/db", Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    MakePack(database, "grave rows of the hill\r\n");
    for (int i = 1; i <= 3; ++i) {
      NewStyleBackup("hill", {{"p.jpg", std::to_string(i)}}, "rows of backup " + std::to_string(i) + "\r\n");
      ASSERT_TRUE(Run("hill-bkup").complete);
    }
    const std::string kept = KeptDb(1);
    const auto before = pf::IdentityAt(kept);
    ASSERT_TRUE(before);
    const std::string mine = sameSize ? std::string(Read(kept).size(), 'm') : std::string("the clerk's own list\r\n");
    const int fd = ::open(kept.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, mine.data(), mine.size()), static_cast<ssize_t>(mine.size()));
    ASSERT_EQ(::close(fd), 0);
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {before->stamp.modifiedNs / 1000000000, before->stamp.modifiedNs % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
    const auto after = pf::IdentityAt(kept);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->device, before->device);
    ASSERT_EQ(after->inode, before->inode);
    ASSERT_EQ(after->stamp.modifiedNs, before->stamp.modifiedNs);

    NewStyleBackup("hill", {{"p.jpg", "4"}}, "rows of backup 4\r\n");
    const settings::RestoreResult r = Run("hill-bkup");
    ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
    EXPECT_EQ(Read(kept), mine);
    EXPECT_EQ(r.changed, std::vector<std::string>{kept});
    EXPECT_EQ(r.removed, std::vector<std::string>{KeptPics(1)});
    const std::string text = settings::RestoreCompleteText(r);
    EXPECT_NE(text.find("are yours to keep or remove:\r\n" + kept), std::string::npos) << text;
    std::vector<core::KeptCopy> proven;
    ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), proven), 0);
    std::vector<int> databases;
    for (const core::KeptCopy& k : proven)
      if (!k.folder) databases.push_back(k.number);
    EXPECT_EQ(databases, (std::vector<int>{4, 3, 2}));
    // Named once: the next restore neither counts, names nor removes it.
    NewStyleBackup("hill", {{"p.jpg", "5"}}, "rows of backup 5\r\n");
    const settings::RestoreResult again = Run("hill-bkup");
    ASSERT_TRUE(again.complete);
    EXPECT_TRUE(again.changed.empty());
    EXPECT_EQ(again.removed, (std::vector<std::string>{KeptDb(2), KeptPics(2)}));
    EXPECT_EQ(Read(kept), mine);
  }
}

// The record of kept copies an earlier version wrote (its second shape)
// is still read: a database copy it listed without its bytes is never
// removed by the limit; it stays, is named once and no longer counts. The
// record is written anew in the shared shape.
TEST_F(RestoreJournal, AKeptDatabaseCopyAnEarlierRecordListedWithoutItsBytesStays) {
  Write(KeptDb(1), "kept by an earlier version");
  ASSERT_EQ(pf::MakeDir(KeptPics(1)), 0);
  Write(KeptPics(1) + "/old.jpg", "kept by an earlier version");
  const auto file = pf::IdentityAt(KeptDb(1));
  const auto folder = pf::EntryIdentityAt(KeptPics(1));
  ASSERT_TRUE(file && folder);
  std::string sum;
  ASSERT_EQ(pf::FolderContentDigest(KeptPics(1), sum), 0);
  Write(database + "..kept",
        WithEndLine("PLOTWARD KEPT COPIES 2\r\ndatabase=1 " + std::to_string(file->device) + ":" +
                    std::to_string(file->inode) + ":" + std::to_string(file->stamp.modifiedNs) + "\r\npictures=1 " +
                    std::to_string(folder->device) + ":" + std::to_string(folder->inode) + " " + sum + "\r\n"));
  std::vector<core::KeptCopy> kept;
  ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
  ASSERT_EQ(kept.size(), 1u);  // the folder, by what it holds
  EXPECT_EQ(kept[0].path, KeptPics(1));

  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const settings::RestoreResult r = Run("hill-bkup");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  const std::string text = settings::RestoreCompleteText(r);
  EXPECT_NE(text.find(KeptDb(1) + " (an earlier version kept it without recording what it held"), std::string::npos)
      << text;
  EXPECT_EQ(Read(KeptDb(1)), "kept by an earlier version");
  EXPECT_EQ(r.earlier, std::vector<std::string>{KeptPics(1)});
  EXPECT_TRUE(platform::records::HasHead(Read(database + "..kept"), "kept-copies"));
  ASSERT_EQ(core::ProvenKeptCopies(core::PlacesOf(database, Pics()), kept), 0);
  std::vector<std::string> paths;
  for (const core::KeptCopy& k : kept) paths.push_back(k.path);
  EXPECT_EQ(paths, (std::vector<std::string>{KeptDb(2), KeptPics(2), KeptPics(1)}));
}

// A journal of the fourth version's shape is followed as before. One of
// the third knew the restored file only by its size and ends: its NOT
// MENDED box says that it cannot tell whether the database file is the
// backup's or was edited since, never that it holds the backup's.
TEST_F(RestoreJournal, JournalsOfEarlierShapesAreReadAndClaimNothingTheyCannotProve) {
  StopAfter(kReplaced);
  platform::records::Record now;
  ASSERT_EQ(platform::records::Parse(Read(JournalPath()), "restore-journal", 5, now),
            platform::records::RecordProblem::None);
  std::string body = "PLOTWARD RESTORE JOURNAL 4\r\n";
  for (const std::string& line : now.lines) body += line + "\r\n";
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), WithEndLine(body)), 0);
  const core::RestoreRecovery four = core::RecoverInterruptedRestore(database, Pics());
  ASSERT_TRUE(four.finished) << core::RecoveryText(four);
  EXPECT_EQ(four.journal.version, 4);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"a.jpg", "A"}, {"b.jpg", "B"}}));

  // The third version, undoing: the database file has the restored one's
  // size and ends, which a file edited in between since has too.
  std::filesystem::remove_all(root + "/db");
  ASSERT_EQ(pf::MakeDir(root + "/db"), 0);
  MakePack(database, "grave rows of the hill\r\n");
  const auto id = pf::IdentityAt(database);
  ASSERT_TRUE(id);
  ASSERT_EQ(::link(database.c_str(), KeptDb(1).c_str()), 0);
  MakePack(root + "/restored.cbu", "rows of the backup\r\n");
  ASSERT_EQ(::rename((root + "/restored.cbu").c_str(), database.c_str()), 0);
  const std::string three =
      WithEndLine("PLOTWARD RESTORE JOURNAL 3\r\nhadDatabase=1\r\ndatabaseId=" + std::to_string(id->device) + ":" +
                  std::to_string(id->inode) + ":" + std::to_string(id->stamp.modifiedNs) +
                  "\r\nrestored=" + EndsPrint(database) +
                  "\r\nstaged=0\r\nstage=\r\nstageId=\r\nhadPictures=0\r\npicturesId=\r\nkept=1\r\nswap=1\r\nundo=1\r\n");
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), three), 0);
  const auto before = Tree(root + "/db");
  const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  const std::string text = core::RecoveryText(rec);
  EXPECT_EQ(rec.journal.version, 3);
  EXPECT_EQ(text.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << text;
  EXPECT_EQ(text.find("holds the backup's database"), std::string::npos) << text;
  EXPECT_NE(text.find("cannot tell whether it is the backup's database or was"), std::string::npos) << text;
  EXPECT_NE(text.find("The database as it was before the restore is kept as: " + KeptDb(1)), std::string::npos)
      << text;
  EXPECT_EQ(Tree(root + "/db"), before);

  // Not undoing, it is finished; the FINISHED box says no more either.
  std::string finishing = three;
  finishing.replace(finishing.find("undo=1"), 6, "undo=0");
  ASSERT_EQ(pf::AtomicReplace(JournalPath(), WithEndLine(finishing.substr(0, finishing.rfind("end=")))), 0);
  const core::RestoreRecovery done = core::RecoverInterruptedRestore(database, Pics());
  const std::string doneText = core::RecoveryText(done);
  EXPECT_TRUE(done.finished) << doneText;
  EXPECT_EQ(doneText.find("both hold the backup"), std::string::npos) << doneText;
  EXPECT_NE(doneText.find("cannot tell whether it is the backup's database or was"), std::string::npos) << doneText;
}

// The stage's record, carried into the picture folder by the swap, that
// an I/O error kept there once the restore completed: no later restore
// takes it for anything, and the next open removes it (a failure there is
// tried again at the open after). A file of that name that is no record
// of the program's stays.
TEST_F(RestoreJournal, AStageRecordLeftInThePictureFolderGoesAtTheNextOpen) {
  Picture("old.jpg", "old");
  NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
  const std::string left = picDir + "/.plotward-restore";
  pf::FailStep(pf::FaultStep::Delete, 1, EIO, left);
  settings::RestoreResult r = Run("hill-bkup");
  pf::ClearFailures();
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  ASSERT_EQ(pf::KindAt(left), pf::EntryKind::File);
  EXPECT_TRUE(platform::records::HasHead(Read(left), "restore-stage"));

  pf::FailStep(pf::FaultStep::Delete, 1, EIO, left);
  core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
  pf::ClearFailures();
  EXPECT_FALSE(rec.found);
  EXPECT_EQ(pf::KindAt(left), pf::EntryKind::File);
  // Not the clerk's, and it blocks nothing: the next restore completes and
  // keeps the folder with it, which the limit removes in its turn.
  NewStyleBackup("hill", {{"b.jpg", "B"}}, "rows of another backup\r\n");
  r = Run("hill-bkup");
  ASSERT_TRUE(r.complete) << settings::RestoreFailedText(r);
  EXPECT_TRUE(r.changed.empty());
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"b.jpg", "B"}}));

  // Left again, in the earlier versions' shape: the next open removes it.
  Write(left, "PLOTWARD RESTORE STAGE\r\nkey=" + std::string(24, 'k') + "\r\n");
  rec = core::RecoverInterruptedRestore(database, Pics());
  EXPECT_FALSE(rec.found);
  EXPECT_EQ(pf::KindAt(left), pf::EntryKind::None);
  EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"b.jpg", "B"}}));

  Write(left, "the clerk's notes\r\n");
  (void)core::RecoverInterruptedRestore(database, Pics());
  EXPECT_EQ(Read(left), "the clerk's notes\r\n");
}

}  // namespace
}  // namespace backup_test

namespace backup_test {
namespace {

// The stages the restore made, as against the clerk's folders named like
// them, which StageKills puts beside them.
class StageKills : public RestoreJournal {
 protected:
  void SetUp() override {
    RestoreJournal::SetUp();
    // Where the program keeps its records: its data folder, which a
    // restart keeps.
    ASSERT_EQ(pf::SetRecordFolder(root + "/data/.plotward-records"), 0);
  }
  void TearDown() override {
    (void)pf::SetRecordFolder("");
    RestoreJournal::TearDown();
  }
  static bool LookAlikeStage(const std::string& name) {
    return name == ".hill..stage-abcd1234" || name == ".hill..stage-0000zzzz";
  }
  std::vector<std::string> OwnStages() const {
    std::vector<std::string> stages;
    for (const auto& [name, bytes] : Contents(Pics()))
      if (name.rfind(".hill..stage-", 0) == 0 && !LookAlikeStage(name)) stages.push_back(Pics() + "/" + name);
    return stages;
  }
  // A fresh database, picture folder and the clerk's look-alikes, one
  // holding a picture and one empty.
  void Fresh() {
    std::filesystem::remove_all(Pics());
    std::filesystem::remove_all(root + "/db");
    for (const std::string& d : {root + "/db", Pics(), picDir}) ASSERT_EQ(pf::MakeDir(d), 0);
    MakePack(database, "grave rows of the hill\r\n");
    Write(picDir + "/old.jpg", "old");
    old = Read(database);
    LookAlikes();
    for (const char* d : {".hill..stage-abcd1234", ".hill..stage-0000zzzz"})
      ASSERT_TRUE(std::filesystem::create_directory(Pics() + "/" + d));
    Write(Pics() + "/.hill..stage-abcd1234/own.jpg", "the clerk's");
    StartWithWorkFolder();
  }
  void ExpectClerksStay() {
    ExpectLookAlikesStay();
    EXPECT_EQ(Contents(Pics() + "/.hill..stage-abcd1234"),
              (std::map<std::string, std::string>{{"own.jpg", "the clerk's"}}));
    EXPECT_EQ(pf::KindAt(Pics() + "/.hill..stage-0000zzzz"), pf::EntryKind::Folder);
    EXPECT_TRUE(Contents(Pics() + "/.hill..stage-0000zzzz").empty());
  }

  // A restore of hill begun and killed while it makes its stage: at a
  // point of MakeStage, or at the rename of the stage's record into it
  // (the record's aside written whole and flushed, its record of asides
  // kept, the rename not done).
  bool KillMakingStage(const std::string& point, bool atRecordRename = false) {
    return test_support::KilledAt(1, [&](const std::function<void()>& tick) {
      core::RestoreRun run(database, Pics());
      pf::SetKillPointObserver([&](const char* where) {
        if (point != where) return;
        if (!atRecordRename) tick();
        pf::ReplacingFile w;
        if (w.Open(run.Stage() + "/.plotward-restore") == 0 && w.Write("Plotward restore-stage 2\n", 25) == 0)
          (void)w.Commit(tick);
      });
      core::RestoreStepFailure f;
      if (run.Begin(core::DatabaseFingerprint(database), true, f)) (void)run.MakeStage(f);
    });
  }
};

// A kill while the restore makes its stage and writes its record in, or
// while the next open's recovery empties and removes it, then the work
// folder emptied before the next open: the journal names the stage until
// it has gone, so the next open removes it (empty, or holding only the
// aside the record of asides proves), and leaves every folder of the
// clerk's named like a stage, empty or not.
TEST_F(StageKills, AStageLeftByAKillGoesAtTheNextOpen) {
  enum Outcome { kAbandoned, kUndone };
  struct Row {
    const char* what;
    Step before;   // the restore stopped after this step (kBegun: it runs in the killed process)
    const char* point;
    bool atRecordRename;
    bool undoRecorded;  // the undo was recorded in the journal before the kill
    Outcome outcome;
  };
  const std::vector<Row> rows = {
      {"stage made", kBegun, "restore stage made", false, false, kAbandoned},
      {"stage identified", kBegun, "restore stage identified", false, false, kAbandoned},
      {"stage's record renamed in", kBegun, "restore stage identified", true, false, kAbandoned},
      {"stage emptied before the swap", kCopied, "restore stage emptied", false, false, kAbandoned},
      {"stage emptied after the swap began", kSwapBegun, "restore stage emptied", false, false, kUndone},
      {"stage emptied after it was swapped back", kSwapped, "restore stage emptied", false, true, kUndone},
  };
  // Also where the file system keeps no birth time and whole-second times.
  for (const bool noBirth : {false, true}) {
    pf::FakeNoBirthTimes(noBirth);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (noBirth ? ", no birth times" : ""));
      Fresh();
      if (row.before == kBegun) {
        ASSERT_TRUE(KillMakingStage(row.point, row.atRecordRename));
      } else {
        StopAfter(row.before, "", "");
        if (row.undoRecorded) {
          core::RestoreJournal j = JournalNow();
          j.undoing = true;
          ASSERT_EQ(core::WriteRestoreJournal(database, j), 0);
        }
        ASSERT_TRUE(test_support::KilledAtPoint(
            row.point, [&] { (void)core::RecoverInterruptedRestore(database, Pics()); }));
      }
      // What the kill left: the stage, empty or holding the record's aside.
      const std::vector<std::string> left = OwnStages();
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(pf::KindAt(left[0] + "/.plotward-restore"), pf::EntryKind::None);
      EXPECT_EQ(Contents(left[0]).size(), row.atRecordRename ? 1u : 0u);
      Restart();
      const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
      const std::string text = core::RecoveryText(rec);
      ASSERT_TRUE(rec.problems.empty()) << text;
      EXPECT_TRUE(row.outcome == kAbandoned ? rec.abandoned : rec.undone) << text;
      EXPECT_TRUE(OwnStages().empty());
      EXPECT_FALSE(pf::Exists(JournalPath()));
      EXPECT_EQ(Read(database), old);
      EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}}));
      ExpectClerksStay();
    }
  }
  pf::FakeNoBirthTimes(false);
}

// A stage the restore made that holds what it cannot prove its own (a
// picture the clerk put there; a record's aside whose record of asides
// was lost with the work folder, where an earlier version kept it) stays,
// is named with what to do, and keeps its journal; once the clerk removed
// it, the next open removes the journal.
TEST_F(StageKills, AStageHoldingWhatNothingProvesStaysAndIsNamed) {
  for (const bool clerksPicture : {true, false}) {
    SCOPED_TRACE(clerksPicture ? "the clerk's picture" : "an aside not recorded");
    Fresh();
    if (!clerksPicture) ASSERT_EQ(pf::SetRecordFolder(""), 0);  // records in the work folder
    ASSERT_TRUE(KillMakingStage("restore stage identified", !clerksPicture));
    const std::vector<std::string> left = OwnStages();
    ASSERT_EQ(left.size(), 1u);
    if (clerksPicture) Write(left[0] + "/mine.jpg", "the clerk's picture");
    const auto held = Contents(left[0]);
    ASSERT_EQ(held.size(), 1u);
    Restart();
    for (int open = 0; open < 2; ++open) {
      const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
      const std::string text = core::RecoveryText(rec);
      EXPECT_EQ(text.rfind("!!!!!  INTERRUPTED RESTORE NOT MENDED !!!!!", 0), 0u) << text;
      EXPECT_NE(text.find("The folder the restore made for the backup's pictures is left as it is: " + left[0]),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("keep any you want elsewhere"), std::string::npos) << text;
      EXPECT_EQ(Contents(left[0]), held);
      EXPECT_TRUE(pf::IsFile(JournalPath()));
    }
    // No restore onto the database runs while the journal names it.
    NewStyleBackup("hill", {{"a.jpg", "A"}}, "rows of the backup\r\n");
    EXPECT_FALSE(Run("hill-bkup").complete);
    EXPECT_EQ(Contents(left[0]), held);
    std::filesystem::remove_all(left[0]);
    const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
    EXPECT_TRUE(rec.abandoned && rec.problems.empty()) << core::RecoveryText(rec);
    EXPECT_FALSE(pf::Exists(JournalPath()));
    EXPECT_EQ(Read(database), old);
    ExpectClerksStay();
    if (!clerksPicture) ASSERT_EQ(pf::SetRecordFolder(root + "/data/.plotward-records"), 0);
  }
}

// A restore cut by a power cut at each of its flushes in turn, the work
// folder emptied at the restart: the next open's recovery leaves one whole
// pair, the old one or the backup's, with the replaced one kept, says
// which without a NOT MENDED, and every folder of the clerk's named like
// a stage stays as it was. The same on a file system that keeps no birth
// time and whole-second times.
TEST_F(StageKills, ARestoreCutByAPowerCutAtEachFlushLeavesOneWholePair) {
  const std::map<std::string, std::string> backupPics = {{"a.jpg", "A"}, {"b.jpg", "B"}};
  std::string backupDb;
  auto start = [&] {
    Fresh();
    NewStyleBackup("hill", backupPics, backupRows);
    backupDb = Read(Drive() + "/hill-bkup/hill.cbu");
  };
  // The work folder is emptied at every restart; the pack-making folders
  // are the test's own.
  const std::vector<std::string> roots = {root + "/db", Pics(), Drive(), root + "/data"};
  for (const bool noBirth : {false, true}) {
    pf::FakeNoBirthTimes(noBirth);
    const int cuts = test_support::CutAtEveryFlush(
        roots, start, [&] { (void)Run("hill-bkup"); },
        [&](int n) {
          SCOPED_TRACE("cut at flush " + std::to_string(n) + (noBirth ? ", no birth times" : ""));
          Restart();
          const core::RestoreRecovery rec = core::RecoverInterruptedRestore(database, Pics());
          const std::string text = core::RecoveryText(rec);
          EXPECT_TRUE(rec.problems.empty()) << text;
          EXPECT_EQ(text.find("NOT MENDED"), std::string::npos) << text;
          EXPECT_FALSE(pf::Exists(JournalPath())) << text;
          EXPECT_TRUE(OwnStages().empty()) << text;
          ExpectClerksStay();
          // The open's sweep of what writes cut short left: every aside
          // beside the database proved and removed, none left unproved.
          (void)pf::RemoveStaleAsides(database);
          (void)pf::RemoveRecordedAsides();
          (void)pf::ForgetGoneAsides();
          EXPECT_TRUE(pf::UnprovedAsides().empty());
          for (const auto& [name, bytes] : Contents(root + "/db"))
            EXPECT_TRUE(name == "hill.cmf" || name.rfind("hill.cmf..kept", 0) == 0 || name == "hill.cmf.bak" ||
                        name == ".hill.cmf.plotward-open")  // the open copy's lock
                << name;
          EXPECT_EQ(Contents(Drive() + "/hill-bkup").size(), backupPics.size() + 1) << "the backup as it was";
          const bool restoredPair = Read(database) == backupDb;
          if (restoredPair) {
            EXPECT_EQ(Contents(picDir), backupPics) << text;
            EXPECT_TRUE(Read(KeptDb(1)) == old) << text;
            EXPECT_EQ(Contents(KeptPics(1)), (std::map<std::string, std::string>{{"old.jpg", "old"}})) << text;
            if (rec.found) EXPECT_TRUE(rec.finished) << text;
          } else {
            EXPECT_TRUE(Read(database) == old) << text;
            EXPECT_EQ(Contents(picDir), (std::map<std::string, std::string>{{"old.jpg", "old"}})) << text;
            EXPECT_FALSE(rec.finished) << text;
          }
        });
    EXPECT_GE(cuts, 5);
    // The run that flushed everything restored.
    EXPECT_TRUE(Read(database) == backupDb);
    EXPECT_EQ(Contents(picDir), backupPics);
    EXPECT_TRUE(OwnStages().empty());
    EXPECT_FALSE(pf::Exists(JournalPath()));
  }
  pf::FakeNoBirthTimes(false);
}

}  // namespace
}  // namespace backup_test
