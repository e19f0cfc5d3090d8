#pragma once
// Program-wide state of the map compiler: the last compile, its front end and
// the structure builder.
#include <string>

#include "mapcompiler/frontend_state.h"
#include "mapcompiler/maptext.h"

namespace mapcompiler {

class CompileListener;

struct CompilerState {
  // --- compile state and compiler front end (mapcompiler/compiler) -------
  // The state of the last compile, shared by the front end, the structure
  // builder and the map editor.
  int CompileSeverity = 0;       // 0 no error, 1 errors, 2 fatal; only rises during a compile
  int CompileErrorCount = 0;     // error lines listed by the last compile
  int PassCount = 0;             // 0 while records compile; the builder's pass over an owner
  int MaxPasses = 99;            // passes per owner before the builder gives up on it
  int ChangedSinceCompile = 0;   // -1 after an edit of the text not yet compiled
  CompileListener* Listener = nullptr;  // who watches the running compile; null: nobody
  std::string CompileListing;    // the listing: every configuration line and the error lines, CR LF
  // What the editor found wrong in map rows while storing its text, listed
  // (fatal) under each row by the compile that CompileMapForUse runs; null
  // otherwise.
  const MapRowErrors* StoredRowErrors = nullptr;
  FrontEndState Front;           // the front end's working state during a compile
  // --- structure builder (mapcompiler/builder) ----------------------------
  // What the loop question names: the member and quantity being evaluated.
  int BuildMember = 0;
  std::string BuildQuantity;      // "Width", "Height", "Left Side Coord" or "Top Coord"
  bool BuildAborted = false;      // answered No to it: the compile stops, fatal
  // The first formula of the owner being rebuilt whose value overflowed,
  // as its message; listed once the owner's passes are over.
  std::string OutOfRangeFormula;
  void reset() { *this = CompilerState(); }
};

CompilerState& Compiler();

}  // namespace mapcompiler
