#pragma once
// The map editor's unattended run: when an update file replaced the map
// configuration, the database load has it compiled before the database is
// used. The editor window itself is interactive; this is what it does when
// nobody is to edit anything.
namespace mapcompiler {

// Saves what changed, compiles MapGrid into StrucGrid (CompileMapForUse:
// the first lot of cemetery "1" becomes current) and marks both tables
// changed: true, after a warning when errors were listed. A fatal compile,
// also one whose cemetery 1 holds no lot, is reported, both tables are read
// back from their files and the model rebuilt from them (the structure
// compiled before the update stays in use), and the answer is false.
bool RunCompileOnly();

}  // namespace mapcompiler
