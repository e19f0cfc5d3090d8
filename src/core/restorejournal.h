#pragma once
// Everything a restore makes and records, and the recovery that reads it:
// the one place that says what of a restore is the program's own.
//
// A restore replaces two things, the database file and its picture folder,
// and no single rename does both. It therefore keeps a journal beside the
// database ("NAME.cmf.restoring") from before it makes anything until both
// are in place. A journal found later (at every open of that database, and
// before every restore onto it) means the restore stopped: it is finished
// where the database already is the restored one, else undone, so that
// database and picture folder are both old or both restored.
//
// Record, not resemblance. The journal records facts, never paths: the
// identity of the database file it replaces (device, inode and
// modification time), the restored file's size and a hash of all its bytes,
// the identity of the picture folder it replaces and of the stage it made
// with a digest of what each held at the swap (every entry's name, inode,
// size and time), the key the stage's own record repeats, and the number
// of its kept copies. Every path comes from the database's own path and
// the picture folders' root (PlacesOf), and the recovery acts on an entry
// there only when it is the one the journal recorded, unchanged since: a
// user's folder made in a freed inode, a database edited since (one letter
// of a name) or another database's stage of that name is never moved,
// replaced or removed. A recovery says FINISHED or UNDONE only once both
// halves are seen to hold; one that cannot prove them changes nothing and
// says NOT MENDED with each file's state and what the clerk can do. A
// journal that is not whole (its end line carries a checksum of the rest),
// not consistent, or missing a fact is left in place, reported, and
// changes nothing. While a journal stands, the open makes no picture
// folder of that name (core/database.cpp): an empty one would be neither
// half.
//
// Names. The stage (PICS/.NAME..stage-TOKEN, its token drawn at random and
// journalled before the stage is made) and the kept copies (NAME.cmf..keptN,
// PICS/NAME..keptN) are named as no new database is (New refuses a
// leading dot and a "..kept" ending, core::DatabaseNameProblem), so none
// of them is a database's own picture folder, and two databases of one
// name in two folders never share a stage. Kept copies are never renamed: each
// restore's copies take the next free number, and the record of kept copies
// beside the database ("NAME.cmf..kept") holds each one's number and
// identity with what it held when kept: a picture folder's digest of its
// entries, a database copy's size and a hash of all its bytes (an inode
// number and a time set back are had again by a file made later at that
// name; its content is not). Only what that record proves is counted,
// removed or named as a kept copy; a file a user made (a hand-made
// "hill.cmf.bak" included) is never renamed or removed, and a kept copy
// that holds anything else than what the restore kept there (a picture
// added, the clerk's file in a freed inode) stays, is named, and counts
// for nothing. Once a restore completed, the newest kKeptCopiesBound of each
// kind stay; an older one that cannot be removed is said, stays recorded
// for the next try and counts toward nothing. A record of kept copies that
// is damaged or not this program's is set aside under a name the box
// states (NAME.cmf..kept.asideN), and the restore goes on without it.
// A stage-named folder holds a record with the key its journal keeps
// (".plotward-restore"); one without that record is no restore's. Such a
// record left in the picture folder with no journal beside the database
// (its removal at the end of a restore failed) proves nothing any more,
// and the next open removes it. A journal goes only once the stage it
// names has gone: a stage a kill left without its record (made and not
// yet recorded, its record's write stopped before the rename, or emptied
// by a removal stopped before its last step) is found by the journal
// alone, and goes while empty, after the aside of its record's write that
// the record of asides proves; one holding anything else stays, is named
// with what to do, and keeps its journal.
//
// Journals of earlier versions (which named their kept copies NAME.cmf.bak
// and PICS/NAME.bak and their stage PICS/.NAME.restore or .NAME.XXXXXX) are
// followed where whole and complete in their facts, taking those names only
// while their journal stands; their kept copies are never renamed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {

// How many kept copies of each (database file, picture folder) a completed
// restore leaves.
constexpr int kKeptCopiesBound = 3;

// Where a restore of the database at this path puts everything; all of it
// from the database's own path and the picture folders' root.
struct RestorePlaces {
  std::string database;    // NAME.cmf
  std::string journal;     // NAME.cmf.restoring
  std::string keptRecord;  // NAME.cmf..kept: the record of kept copies
  std::string picDir;      // PICS/NAME
  std::string StageOf(const std::string& token) const;  // PICS/.NAME..stage-TOKEN
  std::string KeptDatabase(int number) const;  // NAME.cmf..keptN
  std::string KeptPictures(int number) const;  // PICS/NAME..keptN
};
RestorePlaces PlacesOf(const std::string& database, const std::string& picsRoot);

// What a restore did, never where.
struct RestoreJournal {
  bool hadDatabase = false;   // a database file was there to be replaced
  std::string databaseId;     // its identity (DatabaseIdentity); "" when there was none
  std::string restoredPrint;  // the restored file's fingerprint (DatabaseFingerprint)
  bool staged = false;        // the backup's pictures are staged
  std::string stageToken;     // the token in the stage's name, drawn before it is made
  std::string stageKey;       // the key the stage's record repeats, drawn with the token
  std::string stageId;        // the stage's identity; "" until it is made
  std::string stageSum;       // what the stage held at the swap (FolderContentDigest); "" before
  bool hadPictures = false;   // a picture folder was there, to be kept
  std::string picturesId;     // its identity; "" when there was none
  std::string picturesSum;    // what it held at the swap; "" when there was none
  int kept = 0;               // the number of this restore's kept copies (0 before the swap)
  bool swapping = false;      // the swap began: before it, nothing of the database's was changed
  bool undoing = false;       // the restore failed and is being undone: a later run undoes it too
  // Journals of earlier versions: 1 named paths, 2 derived them as now but
  // recorded no identities of folders, 3 recorded no content of folders
  // and only the ends of the restored file, 4 held the facts of now in a
  // shape of its own (5: the shared record, platform/recordfile.h). The
  // first version's stage name.
  int version = 5;
  std::string stageName;
};

// Which file a path names now ("device:inode"; "" when none): the restore
// replaces the database by a rename, so the old file's identity tells the
// old database from the restored one whatever their bytes.
std::string DatabaseIdentity(const std::string& path);
// Its size and a 128-bit hash of all its bytes ("size:hex"; "" when it
// cannot be read): tells the restored file (a copy of the backup's) from
// any other, one edited since included. working: called after each MB.
std::string DatabaseFingerprint(const std::string& path, const std::function<void()>& working = {});

std::string RestoreJournalPath(const std::string& database);
// The journal's bytes, with its end line; and the reverse, which answers
// false with the reason when the bytes are not a whole, consistent journal
// with every fact.
std::string FormatRestoreJournal(const RestoreJournal& j);
bool ParseRestoreJournal(const std::string& bytes, const std::string& database, RestoreJournal& j,
                         std::string& problem);
// Written whole and flushed beside the database; 0 or the error.
[[nodiscard]] int WriteRestoreJournal(const std::string& database, const RestoreJournal& j);
// Removes the journal and flushes its folder; 0 (also when none is there)
// or the error.
[[nodiscard]] int RemoveRestoreJournal(const std::string& database);

// The kept copies the record beside the database proves, newest first:
// each one's number and path, only where what stands there is the entry
// recorded (a plain file or a folder of this user, never a link, of the
// recorded identity, holding exactly what it held when kept: a folder its
// entries, a file its size and bytes; a copy an earlier version recorded
// without its content is never proven). 0
// or the error reading the record (a record that is not one this program
// wrote is kPathFileAccess, with the reason).
struct KeptCopy {
  int number = 0;
  bool folder = false;
  std::string path;
};
[[nodiscard]] int ProvenKeptCopies(const RestorePlaces& p, std::vector<KeptCopy>& copies,
                                   std::string* problem = nullptr);

// One failed step of a running restore.
struct RestoreStepFailure {
  int error = 0;
  std::string reason;
  std::string file;
};

// What a completed restore kept, removed and could not remove.
struct RestoreCompletion {
  std::string keptDatabase;             // this restore's copy of the replaced file ("" when none)
  std::string keptPictures;             // this restore's copy of the replaced picture folder
  std::vector<std::string> earlier;     // the copies kept by earlier restores that stay, newest first
  std::vector<std::string> removed;     // older ones beyond the bound, removed
  std::vector<std::string> notRemoved;  // older ones that could not be (with the reason)
  std::vector<std::string> changed;     // kept copies that hold what the restore did not keep there: no
                                        // longer counted, left to the clerk
  std::int64_t keptBytes = 0;           // the space the kept copies take (-1: not found)
  std::vector<std::string> notes;       // a record that could not be written or removed, said
};

// A restore as it runs: each step makes, moves or removes one thing and
// records it first. The caller copies the backup's pictures into Stage()
// and flushes them between MakeStage and BeginSwap. A step that fails
// before BeginSwap is answered with Abandon, one after it with Undo.
class RestoreRun {
 public:
  RestoreRun(const std::string& database, const std::string& picsRoot);
  const RestorePlaces& Places() const { return p_; }
  // The stage's path (once Begin drew its token).
  std::string Stage() const { return p_.StageOf(j_.stageToken); }

  // The journal's first facts, written before anything is made: the file
  // replaced (if any), the restored one's fingerprint, whether pictures
  // come. The record of kept copies must be readable.
  [[nodiscard]] bool Begin(const std::string& restoredPrint, bool withPictures, RestoreStepFailure& f);
  // Makes the stage and records its identity, and in it, when given, the
  // names of the files it is to be filled with (copies): a removal then
  // takes those alone. Something at the stage's name that this restore
  // did not make stops it.
  [[nodiscard]] bool MakeStage(RestoreStepFailure& f, const std::vector<std::string>* copies = nullptr);
  // Nothing of the database's was changed yet: the stage goes, then the
  // journal. Empty when all went, else what each file holds now.
  std::vector<std::string> Abandon();
  // Records the swap: the kept copies' number (free under both names)
  // and the picture folder's identity.
  [[nodiscard]] bool BeginSwap(RestoreStepFailure& f);
  // The replaced file under its kept name: a second name where the file
  // system has them, else the file itself renamed (its identity either
  // way), the folder flushed.
  [[nodiscard]] bool KeepDatabase(RestoreStepFailure& f);
  // The backup's database copied in place, the folder flushed.
  [[nodiscard]] bool ReplaceDatabase(const std::string& source, RestoreStepFailure& f,
                                     const std::function<void()>& working);
  // The picture folder under its kept name, the stage in its place, the
  // folder of both flushed.
  [[nodiscard]] bool SwapPictures(RestoreStepFailure& f);
  // Everything since BeginSwap put back. The undo is recorded first (its
  // write checked). Empty when all is back, else what each file holds now
  // and what the next start does.
  std::vector<std::string> Undo();
  // Both halves in place: the kept copies recorded, the journal removed,
  // the oldest kept copies beyond the bound removed.
  RestoreCompletion Complete();
  // What the run did besides its steps and must say, complete or not (a
  // record of kept copies set aside).
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  [[nodiscard]] bool Record(RestoreStepFailure& f);
  RestorePlaces p_;
  RestoreJournal j_;
  std::string writtenId_;  // a database file this restore wrote where there was none
  std::vector<std::string> notes_;
};

struct RestoreRecovery {
  bool found = false;      // a journal was there
  bool unusable = false;   // it was not whole, not consistent or missing a fact: left, nothing changed
  bool abandoned = false;  // the restore stopped before it changed anything: what it made removed
  bool removedLeft = false;  // abandoned, and a stage it made was removed
  bool finished = false;   // the restore was finished
  bool undone = false;     // the restore was undone
  bool cleared = false;    // the database is neither the old nor the restored one: journal removed, nothing changed
  bool changed = false;    // not mended, after something was moved
  RestorePlaces places;
  RestoreJournal journal;
  std::vector<std::string> problems;  // what was wrong, and the state of each file when not mended
  std::vector<std::string> notes;     // kept copies that could not be recorded
  std::string keptDatabase, keptPictures;  // finished: where the replaced ones are kept
};
// Reads the journal beside database, if any, and finishes or undoes the
// restore it describes; the journal goes once that is done. With no
// journal, a stage's record left in the picture folder goes (found stays
// false: there is nothing to tell).
RestoreRecovery RecoverInterruptedRestore(const std::string& database, const std::string& picsRoot);
// The message telling the user what the recovery did.
std::string RecoveryText(const RestoreRecovery& r);
// RecoverInterruptedRestore, showing its message when it found a journal.
void RecoverInterruptedRestoreAndTell(const std::string& database, const std::string& picsRoot);

}  // namespace core
