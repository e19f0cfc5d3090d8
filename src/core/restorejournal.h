#pragma once
// A restore replaces two things, the database file and its picture folder,
// and no single rename does both. The restore therefore writes a journal
// beside the database ("NAME.cmf.restoring") once the new pictures are
// staged whole, before it moves or keeps anything, and removes it once
// both are in place. A journal found later (at every open of that
// database, and before every restore onto it) means the restore stopped
// half-way: it is finished where the database already is the restored
// one, else undone, so that database and picture folder are both old or
// both restored.
//
// The journal records what happened, never where: every path the recovery
// acts on (the database, its kept copy, the picture folder PICS/NAME, its
// kept copy and the stage PICS/.NAME.restore) comes from the database's own
// path and the picture folders' root. A journal that is not whole (its end
// line carries a checksum of the rest) or not consistent is left in place,
// reported, and changes nothing; nothing is followed where a link stands;
// the recovery never deletes the database file.
//
// Kept copies are never overwritten while a restore runs: the newest is
// NAME.cmf.bak (and PICS/NAME.bak for the picture folder); each new one
// moves the earlier ones a place on (NAME.cmf.bak1, NAME.cmf.bak2, ...: the
// higher the number, the older the copy). Only once a restore completed are
// the copies beyond the newest kKeptCopiesBound removed.
#include <cstdint>
#include <string>
#include <vector>

namespace core {

// How many kept copies of each (database file, picture folder) a completed
// restore leaves.
constexpr int kKeptCopiesBound = 3;

// The name of a kept copy: place 0 is newest itself, place i newest + i.
std::string KeptCopyName(const std::string& newest, int place);
// Every kept copy there is, newest first (the walk stops at the first gap).
std::vector<std::string> KeptCopies(const std::string& newest);
// Frees the name newest by moving newest and the copies after it (up to
// the first free place) one place on. 0 or the error; a failure leaves
// every copy under some kept name, in order.
[[nodiscard]] int ShiftKeptCopies(const std::string& newest);
// The reverse, where newest is missing: the copies up to the first gap
// move one place back. 0 or the error.
[[nodiscard]] int UnshiftKeptCopies(const std::string& newest);

// Where a restore of the database at this path puts everything; all of it
// from the database's own path and the picture folders' root.
struct RestorePlaces {
  std::string database;      // NAME.cmf
  std::string keptDatabase;  // NAME.cmf.bak
  std::string picDir;        // PICS/NAME
  std::string keptPictures;  // PICS/NAME.bak
  std::string stage;         // PICS/.NAME.restore: the backup's pictures, staged whole
};
RestorePlaces PlacesOf(const std::string& database, const std::string& picsRoot);

// What a restore did, never where.
struct RestoreJournal {
  std::string databaseId;     // the replaced file's identity (DatabaseIdentity; "" when there was none)
  std::string restoredPrint;  // the restored file's fingerprint (DatabaseFingerprint)
  bool staged = false;        // the backup's pictures wait at the stage
  bool keptPictures = false;  // a picture folder was there, to be kept
  bool undoing = false;       // the restore failed and is being undone: a later run undoes it too
  // Journals of earlier versions named their stage ".NAME.XXXXXX"; only
  // its name is taken, and only when it has that form.
  std::string stageName;
  int version = 2;
};

// Which file a path names now ("device:inode"; "" when none): the restore
// replaces the database by a rename, so the old file's identity tells the
// old database from the restored one whatever their bytes.
std::string DatabaseIdentity(const std::string& path);
// Its size and a hash of its first and last 64 KB ("" when it cannot be
// read): tells the restored file (a copy of the backup's) from any other.
std::string DatabaseFingerprint(const std::string& path);

std::string RestoreJournalPath(const std::string& database);
// The journal's bytes, with its end line; and the reverse, which answers
// false with the reason when the bytes are not a whole, consistent journal.
std::string FormatRestoreJournal(const RestoreJournal& j);
bool ParseRestoreJournal(const std::string& bytes, const std::string& database, RestoreJournal& j,
                         std::string& problem);
// Written whole and flushed beside the database; 0 or the error.
[[nodiscard]] int WriteRestoreJournal(const std::string& database, const RestoreJournal& j);
int RemoveRestoreJournal(const std::string& database);

// Puts the database file and the picture folder back as they were before
// the restore, removes the staged pictures and moves the kept copies back
// to their places. The database goes back first, in one rename, so that a
// stop anywhere after it is undone again, never finished. writtenId: the
// identity of a database file the running restore wrote where there was
// none before (only the restore itself knows it; the recovery never
// deletes a database file). Answers, when something could not be put
// back, a line for each file saying what it holds now (empty when all is
// back).
std::vector<std::string> UndoRestore(const RestorePlaces& p, const RestoreJournal& j,
                                     const std::string& writtenId = "");

struct RestoreRecovery {
  bool found = false;     // a journal was there
  bool unusable = false;  // it was not whole or not consistent: left, nothing changed
  bool finished = false;  // the restore was finished (else undone)
  bool cleared = false;   // the database is neither the old nor the restored one: journal removed, nothing changed
  bool picturesLeft = false;  // finished, but the staged pictures were not there as staged
  RestorePlaces places;
  RestoreJournal journal;
  std::vector<std::string> problems;  // what was wrong, and the state of each file when not mended
};
// Reads the journal beside database, if any, and finishes or undoes the
// restore it describes; the journal goes once that is done.
RestoreRecovery RecoverInterruptedRestore(const std::string& database, const std::string& picsRoot);
// The message telling the user what the recovery did.
std::string RecoveryText(const RestoreRecovery& r);
// RecoverInterruptedRestore, showing its message when it found a journal.
void RecoverInterruptedRestoreAndTell(const std::string& database, const std::string& picsRoot);

}  // namespace core
