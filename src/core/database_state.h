#pragma once
// The open database file: its pack revision and work copy, the load's
// progress and update files, and the counters that decide when it is saved
// (core/packfile, database, dbinit, markerpics).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace core {

struct DatabaseFileState {
  // --- the pack file (core/packfile) ---
  int DbRevision = 0;                     // revision of the open database file
  std::string WorkCopyPath;               // the work copy the last pack build wrote
  std::string PackNamesWarned;            // "|"-joined names already reported as not packable

  // --- load, save and update files (core/database, dbinit, markerpics) ---
  std::string DataBaseName;               // base name of DataBasePath, set by FormInitialize
  // The caption FormInitialize was given; "" shows no progress box and
  // never yields during the load.
  std::string ProgressCaption;
  struct SaveCounters {
    int32_t RecordUpdates = 0;            // record edits since the last save
    int32_t CommentUpdates = 0;           // lot comment updates since the last save
  };
  SaveCounters AutoSaveCounters;
  int SaveErrorsSilent = 0;               // -1: the user asked not to hear of save errors again
  int ShowSaveNotice = 0;                 // -1 while an explicit Save command runs
  // The new database's name in upper case while "&New" runs its cemetery
  // form and its first save; "" otherwise.
  std::string NewDataBaseName;
  int VolumeTestFlag = 0;                 // -1: saves stop at the work folder (until the next load)
  int MarkerChgCount = 0;                 // marker file writes since the last load or save
  int UpdatesApplied = 0;                 // update files moved in by the last load
  int MapChangedByUpdate = 0;             // -1 when the last load moved in map.txt
  std::string LoadStep;                   // the last step LoadDataBase reached
  // The last save of the open database did not reach its file (the pack
  // could not be built, or the file could not be replaced): the next
  // SaveIfChanged saves again even when nothing else changed.
  bool SavePending = false;
  // The change marks made on any table (TableGrid::ChangeMarksMade) when the
  // open of the database ended; 0 while none has ended. A table marked no
  // later carries only the open's own mark (the loaders mark the grave and
  // owners tables changed, so that the next save always writes them).
  uint64_t OpenChangeMarks = 0;
  // The update files the last load applied, kept aside until a save carries
  // them into the database file (then removed), so a start that ends before
  // applies them again.
  std::vector<std::string> UpdatesAside;
  // Update files a save of this run carried into their database but that
  // could not be removed ("size,time,folder/name" as the work folder's record
  // of them keeps them): never applied again while the program runs.
  std::vector<std::string> UpdatesCarriedThisRun;
  // The user has been told that the sample database is never saved.
  bool SampleSaveTold = false;
  // The pictures the database file held when it was opened, as unpacked
  // (upper case): every save carries those still in the work folder, named
  // by the entry order or not (a copy's sample pictures, an old name's
  // background), so no save drops a picture the file held.
  std::vector<std::string> HeldPictures;

  // The open database's file as this copy last read or wrote it (its
  // open, its last save): a save writes over it only while it is so. Its
  // path as resolved ("" when it could not be looked at); the hash of its
  // bytes too where its time is in whole seconds, as some file systems
  // keep it, so that a file written over within one second at the same
  // size is seen.
  std::string OnDiskPath;
  platform::files::FileIdentity OnDisk;
  std::string OnDiskHash;

  void reset() { *this = DatabaseFileState(); }
};

DatabaseFileState& DatabaseFile();

}  // namespace core
