#pragma once
// Opening, initializing and saving the database: the database file is
// unpacked into the work folder, where the tables, marker files and pictures
// are read and written as ordinary files, and packed back into the file by
// every save.
#include <string>
#include <vector>

namespace core {

// Removes what the previous database left in the work folder, checks and
// unpacks the database file, moves in waiting update files and prepares the
// picture folder. Ends the program after its message on any failure.
void LoadDataBase(const std::string& path);
// Loads the unpacked tables and shows the database's first window.
void FormInitialize(const std::string& caption);

// Told once per run, at the first save of the database named sample.
// Said once when the picture folder held what a filing of a picture cut
// short left behind (a stage of the program's own), removed.
inline constexpr const char* kUnfinishedFiling =
    "The last filing of a picture into this folder did not finish; nothing was changed, and what it left behind "
    "was removed.";
// Said at an open for each such stage that holds what the program did not
// put there (a picture of the clerk's put into it): it is left as it is,
// and named (the text, then the folder).
inline constexpr const char* kFilingLeftAsItIs =
    "A filing of a picture into this folder did not finish, and the hidden folder it left now holds files this "
    "program did not put there; it was left as it is. Move those files out of it; the next open removes it: ";
// Said once when an open or a save removed what a replacement of a file
// cut short by the end of the program left (an aside proved by its record):
// the file it was replacing stayed as it was.
inline constexpr const char* kUnfinishedWrite =
    "The last write of a file did not finish; nothing was changed, and what it left behind was removed.";
// Said at an open for the hidden files such a write left that its record
// cannot prove the program's (a drive that keeps no time of a file's
// making, a stop before the file's size and time were recorded): each is
// left as it is and named (the text, then one path a line).
inline constexpr const char* kUnprovedWrite =
    "A write of a file did not finish, and the hidden file it left cannot be proved to hold only what this "
    "program wrote; it was left as it is. If it is not yours, remove it: ";
inline constexpr const char* kSampleNotSaved =
    "The sample database is never saved: use Database / New to start a database of your own that keeps "
    "your changes.";

// The lock this copy holds on the database it has open (a
// platform::files::OpenLock beside the file): a second copy that opens it
// is told so before it can change it, and a restore onto it is refused.
// LoadDataBase takes it before anything of the database is touched and
// lets go of the one it held before; a restore takes its target's. 0 when
// this copy holds it (now or already; taken: set when now);
// kFileAlreadyOpen when another copy has it open; else the lock file's
// error (a folder that cannot take one): then nothing is held, and
// nothing refused, since nothing can be saved there either.
[[nodiscard]] int HoldDatabase(const std::string& path, bool* taken = nullptr);
// Lets go of the lock of a database this copy holds (a restore of another
// database that did not complete).
void LetGoOfDatabase(const std::string& path);
// The box that says another copy has the database open, and what to do
// (the last lines).
std::string HeldElsewhereText(const std::string& path, const std::vector<std::string>& whatToDo);

// Packs the work folder and replaces the target with the pack (never for the
// database named sample, nor while the volume test runs). All or nothing:
// a failure says so and leaves the target as it was. keepSame: a target
// that already holds the very pack is left as it is (BuildPack). The open
// database's file is written over only while it is the file this copy
// opened or last saved (DatabaseFileState::OnDisk): one changed on disk
// since (a restore, another copy, a file copied over it) stays as it is,
// the box says so, and the changes may go to a new file of another name.
void SaveDataBase(const std::string& target, bool keepSame = false);
// Writes the changed tables and saves when anything changed (a table, a
// marker file, applied update files, or a save that did not get through). A table that cannot be
// written stops the save with a message; the database file stays as it was.
// When nothing but the open's own marks waits (the grave and owners tables
// are marked changed by every open), a table file or the database file that
// already holds the bytes it would get is left as it is.
void SaveIfChanged();

// Copies the update files waiting in UpdateDir over the unpacked files,
// moving them aside into its hidden ".applied" folder, and those a start
// that ended before its save left there; sets UpdatesApplied,
// MapChangedByUpdate and UpdatesAside. The save that carries them into the
// database file removes them.
void ApplyUpdateFiles(const std::string& path);

// The folder that keeps the pictures travelling with the database named
// sample (which is that database's picture folder).
std::string SamplePicDir();
// Copy one sample picture from the work folder to the sample picture folder,
// or back. A picture that is not there is passed over; a copy that fails
// shows the FILE ERROR box.
void StoreSamplePic(const std::string& name);
void FetchSamplePic(const std::string& name);

// Commands of the main and lot windows.
void OpenCemeteryFile();  // Open: another database
void LoadUpdateFile();    // Load Update File
void SetAutoSaveLimit();  // Auto Save Limit

// The automatic save: a completed record edit, and a lot comment update.
// Each counts in AutoSaveCounters and saves once the count reaches
// AutoSaveLimit (record edits) or passes 20 x AutoSaveLimit (comments).
void CountRecordUpdate();
void CountCommentUpdate();

}  // namespace core
