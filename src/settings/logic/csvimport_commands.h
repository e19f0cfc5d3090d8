#pragma once
// The developer commands that bring records in from a CSV file or make them
// up: "Import Grid", "Merge Databases" and "Repopulate ". Each runs its work
// once, asks through platform::Prompts() and redraws the main window through
// core::Windows(). A file, mask or answer that is refused leaves every table
// as it was and says why.
#include <cstdint>
#include <random>
#include <string>

namespace settings {

inline constexpr const char* kMergeMode = "-MERGEM-";
inline constexpr const char* kVolumeRequest = "Volume";
inline constexpr const char* kCsvFilter = "Comma save files (*.csv)|*.csv|All files (*.*)|*.*";

// Mode "": "Import Grid" replaces the grave, owner and comment tables by the
// file's rows moved through a column move mask. kMergeMode: "Merge
// Databases" adds the file's rows to the grave table. The file is chosen in
// the open dialog (in the database's folder) and written as the work
// folder's table "import", which the select table shows while the mask is
// asked.
void ImportCsvFile(const std::string& mode);

// "Repopulate ": from now until another database is loaded, saves stop at
// the work folder; the record tables are emptied and filled with made-up
// records in as many lots as the user asks for.
void VolumeTest(std::mt19937& random);
// The same with a source seeded from the clock.
void VolumeTest();

}  // namespace settings
