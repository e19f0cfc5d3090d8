#pragma once
// Every program-wide state area of every layer is a struct with its own
// accessor and reset() (core/*_state.h, mapcompiler/compiler_state.h,
// render/drawing_state.h, printing/logic/printrun_state.h). ResetAllState puts
// them all back to the values the program starts with, so a test starts from
// a known state whichever tests ran before it.

namespace core {

// Resets every state area linked into the program.
void ResetAllState();

// How an area takes part in ResetAllState: its accessor's source file holds
// one static registration, so an area is reset exactly when the program
// links it, without the core knowing the layers above it.
struct StateResetRegistration {
  explicit StateResetRegistration(void (*reset)());
};

}  // namespace core
