#pragma once
// A restore replaces two things, the database file and its picture folder,
// and no single rename does both. The restore therefore writes a journal
// beside the database ("NAME.cmf.restoring") once the new pictures are
// staged whole, before it moves or keeps anything, and removes it once
// both are in place. A journal found later (at the next open of that database, or
// before the next restore onto it) means the restore stopped half-way: it
// is finished where the database already is the restored one, else undone,
// so that database and picture folder are both old or both restored.
//
// Kept copies are never overwritten: the newest is NAME.cmf.bak (and
// PICS/NAME.bak for the picture folder); each new one moves the earlier
// ones a place on (NAME.cmf.bak1, NAME.cmf.bak2, ...: the higher the
// number, the older the copy).
#include <string>
#include <vector>

namespace core {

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

struct RestoreJournal {
  std::string database;      // the database file the restore writes
  std::string databaseId;    // the old file's identity (DatabaseIdentity; "" when there was none)
  std::string keptDatabase;  // where the old one is kept ("" when there was none)
  std::string picDir;        // the picture folder
  std::string stage;         // the new pictures, staged whole ("" when they stay)
  std::string keptPictures;  // where the old picture folder goes ("" when none)
};

// Which file a path names now ("device:inode"; "" when none): the restore
// replaces the database by a rename, so the old file's identity tells the
// old database from the restored one whatever their bytes.
std::string DatabaseIdentity(const std::string& path);

std::string RestoreJournalPath(const std::string& database);
// Written whole and flushed; 0 or the error.
[[nodiscard]] int WriteRestoreJournal(const RestoreJournal& j);
int RemoveRestoreJournal(const std::string& database);

// Puts the database file and the picture folder back as they were before
// the restore, removes the staged pictures and moves the kept copies back
// to their places. Answers, when something could not be put back, a line
// for each file saying what it holds now (empty when all is back).
std::vector<std::string> UndoRestore(const RestoreJournal& j);

struct RestoreRecovery {
  bool found = false;     // a journal was there
  bool finished = false;  // the restore was finished (else undone)
  RestoreJournal journal;
  std::vector<std::string> problems;  // the state of each file when not mended
};
// Reads the journal beside database, if any, and finishes or undoes the
// restore it describes; the journal goes once that is done. A journal that
// does not describe a restore of this database is left alone and reported.
RestoreRecovery RecoverInterruptedRestore(const std::string& database);
// The message telling the user what the recovery did.
std::string RecoveryText(const RestoreRecovery& r);
// RecoverInterruptedRestore, showing its message when it found a journal.
void RecoverInterruptedRestoreAndTell(const std::string& database);

}  // namespace core
