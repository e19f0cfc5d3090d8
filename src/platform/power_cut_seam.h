#pragma once
#include <sys/stat.h>

// The calls files.cpp makes into the power-cut mode (files.h, "Power cuts
// on purpose"): each flush of the layer reports itself before and after
// it goes, and a folder removal asks whether the mode keeps the folder
// instead. All of them cost one atomic load while the mode is off.

namespace platform::files::power_cut {

// Before an fsync of fd: counts the flush, and cuts the power instead when
// it is the one planned (the flush then never happens). True when the
// mode plays the disk: the flush is then only played (AfterFlush), as the
// disk the mode plays is the only one a cut ever shows.
bool BeforeFlush(int fd);
// After an fsync of fd that succeeded: what it flushed is on disk (a
// file's bytes, or a folder's names).
void AfterFlush(int fd);
// Before and after a syncfs: everything is on disk.
bool BeforeSyncAll(int fd);
void AfterSyncAll();
// rmdir of a system path while the mode is on: an empty folder is moved
// out of the way (kept for the cut to bring back) rather than removed.
// True when handled, with err the errno (0 on success).
bool RemoveFolder(const char* sysPath, int& err);

}  // namespace platform::files::power_cut

namespace platform::files {
// A statx answer as the file system FakeNoBirthTimes plays would give it:
// no birth time, whole-second times. Unchanged while none is played.
void AsFakedFileSystem(struct statx& sx);
void AsFakedFileSystem(struct timespec& t);
}  // namespace platform::files
