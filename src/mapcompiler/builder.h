#pragma once
// The structure builder: the last step of every compile. The front end has
// written one struc row per record with formulas for its width, height, left
// and top position; the builder turns them into numbers. It sizes and places
// the members of every block, then every section, cemetery and the map, each
// owner in repeated passes until no value changes (at most MaxPasses), asks
// whether to go on each time a value runs away, shifts the content of turned blocks
// so it stays inside the block, writes each cell back as value "<" formula
// and rebuilds the structure model from the table.
#include <cstdint>
#include <string>

namespace mapcompiler {

class CompileListener;

// Runs the whole build over StrucGrid; progress, listed errors and the loop
// question go to the listener. Always finishes the table, also after a fatal
// error, so the model holds exactly what the table holds.
void BuildStrucTable(CompileListener& listener);

// Rebuilds every owner of the type ("BLK", "SEC", "CEM", "MAP") in row order.
// "OK", or "" when it stopped early: an owner without members (fatal), an
// owner that did not settle within MaxPasses (listed), or a compile stopped
// at the loop question. The later owners of the type are then not rebuilt.
std::string SizeOwners(const std::string& type);

// Passes over the owner's members until nothing changes: each member's
// width, height, left and top from their formulas, then the owner grown to
// hold it. "OK", or "" when it did not settle within MaxPasses or the compile
// was stopped at the loop question. A formula whose value overflows counts 0
// and is listed once the passes are over.
std::string RebuildOwner(int32_t owner);

// The loop guard, before a value is stored: a value of a mile (63360 inches)
// or more, or any change from pass 50 on, asks whether to go on, again for
// every such value. No stops the compile (BuildAborted).
void CheckConfigLoop(float newValue, float oldValue, const std::string& cellText);

// Turns rotated blocks into place and writes every row's cells (value "<"
// formula, attr, Rcdno), then rebuilds the structure model. "OK".
std::string FinishStrucTable();

// Shifts a turned block's members so that its content starts at its left
// side (negative angle) or top (positive angle), and replaces the block's
// attribute by "ROT." angle "." x "." y with the shift as the centre.
void RotateBlock(int32_t block);

}  // namespace mapcompiler
