#pragma once
// The developer menu's commands ("Develo&per"), over the core: undo, the
// table tools on the select table, the change log, the map copy and the
// picture folder check. Each shows its own messages; the main window
// redraws through core::Windows().
#include <cstdint>
#include <string>

namespace mainwindow {

// "&Undo": takes back the last record edit, refreshes the select table's
// rows and redraws the main window.
void DoUndo();

// --- "&Table Stuff" -----------------------------------------------------
void OpenExistingTable();   // "&Open Existing Table"
void OpenNewTable();        // "Open &New Table"
void SaveTableAs();         // "Save Table &As"
void ShowFixedColsRows();   // "Show &Fixed Cols/Rows"
void DeleteCol();           // "Delete Col"
void InsertColBefore();     // "Insert  Col Before"
void InsertColAfter();      // "Insert Col After"
void DeleteAllSelected();   // "Delete all selected records"
void ClearGrvTables();      // "Clear Grv Own and Cmt tables"

// A name the table tools may give a new table: a safe file name without
// wildcards or parentheses, no table grid's name (any case), no block's
// marker file ("mrk-..."), and no table files (.txt or .att) of that name in
// the work folder. Otherwise false with the reason.
bool IsFreeTableName(const std::string& name, std::string& why);

// --- "&Log" ----------------------------------------------------------------
void PurgeLogTable();    // "&Purge Log Table"
void ClearLogFile();     // "&Clear Log File": deletes the one change log file
void ExamineLogFile();   // "&Examine Log File"

// "Save Map to Plotward/temp/map.txt": saves and copies the map table's
// file to ProgramTempDir and says where. Returns the copy's path; "" when it
// failed, after a message naming the target and the reason.
std::string SaveMapCopy();

// --- pictures ----------------------------------------------------------------
// Copies the pictures the markers of a BLK record name from PicDir into the
// folder; a named picture that is missing shows "Bad pic for marker " + the
// line. Returns the number copied.
int32_t VerifyMarkerPics(int32_t blockRow, const std::string& folder);
// "Verify Picture File": into ProgramTempDir + "/TMPPIC" (emptied first),
// every block's marker pictures and every lot and burial picture ("L..."
// and "O..."); refused when that folder is the picture folder. Returns the
// number copied (-1 when refused).
int32_t VerifyPictureFile();
// The output folder of VerifyPictureFile.
std::string VerifyOutputDir();

}  // namespace mainwindow
