#pragma once
// The map editor's unattended run: when an update file replaced the map
// configuration, the database load has it compiled before the database is
// used. The editor window itself is interactive; this is what it does when
// nobody is to edit anything.
namespace mapcompiler {

// Saves what changed, compiles MapGrid into StrucGrid, makes the first lot
// of cemetery "1" current and marks both tables changed: true. A fatal
// compile is reported, both tables are read back from their files (the
// structure compiled before the update stays in use) and the answer is false.
bool RunCompileOnly();

}  // namespace mapcompiler
