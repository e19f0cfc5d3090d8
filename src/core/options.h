#pragma once
// The options of a database: one row per key in table config (columns Name
// and Value), one program-wide variable per known key in Options(), named
// after the key. Keys match trimmed and without regard to case.
#include <cstdint>
#include <string>

namespace core {

// Loads ConfigGrid, sets every option to its default and then to its stored
// value, and frees the rows of keys that nobody reads.
void LoadConfiguration();
// The trimmed value stored under a key; "" when the key has no row.
std::string GetConfigValue(const std::string& key);
// Stores a value (trimmed, without "_", after a warning when it held any)
// under a key, adding a row when the key has none; marks ConfigGrid changed.
// A value holding a double quote or a line break (CR or LF), which the
// table file cannot keep, is refused with a message and the stored value
// stays. True when stored.
bool SetConfigValue(const std::string& key, const std::string& value);
// The word for the grounds a database of this name keeps: "CAMPGROUND"
// for one of Options().CampgroundNames (exactly), else "CEMETERY". The load
// and the cemetery information form both decide by it.
std::string SiteKindFor(const std::string& cemeteryName);
// The first row from 7 up, live or free, whose key matches; 0 when none.
// An empty key finds the first row with an empty name (such as a freed row).
int32_t FindConfigRow(const std::string& key);

}  // namespace core
