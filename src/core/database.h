#pragma once
// Opening, initializing and saving the database.
#include <string>

namespace core {

// Checks, unpacks and loads the database file; ends the program after its
// message when the file cannot be opened.
void LoadDataBase(const std::string& path);
// Loads the unpacked tables and shows the database's first window.
void FormInitialize(const std::string& caption);
// Writes the changed tables and saves the database file.
void SaveIfChanged();

}  // namespace core
