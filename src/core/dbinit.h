#pragma once
// Turning the unpacked table files of the open database into the in-memory
// database (FormInitialize, declared in core/database.h) and the small
// helpers of that road: the progress step, the map font check and the
// background picture.
#include <string>

namespace core {

// One step of a load: "BEGIN" opens the progress box with ProgressCaption,
// "END" closes it, any other text lets the windows repaint. Nothing at all
// while ProgressCaption is empty.
void ShowProgress(const std::string& step);

// Loads the tables that follow the options, in the order a load reads them:
// owners, structure, map, graves, lot comments, log. afterEach, when given,
// runs after each table (the progress step of FormInitialize).
void LoadDatabaseTables(void (*afterEach)() = nullptr);

// Checks that the system gives the font MapFont names; when it does not,
// says so and takes the font it gives instead. The load goes on either way.
void CheckMapFont();

// Shows the picture as the main window's background: 1 when it did, 0 when
// the picture could not be read (the built-in picture shows then).
int LoadBackground(const std::string& path);

// The column type letter of an id as the lot and grave columns take it:
// "N" when the id reads as a number other than 0, else "T".
std::string IdColumnType(const std::string& id);

}  // namespace core
