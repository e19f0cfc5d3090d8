#pragma once
// What the converter tests share: the layout files under tests/data/converters,
// and a compile of a converter's text the way the map editor compiles it,
// nobody watching.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/strucmodel.h"
#include "mapcompiler/compiler.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/listener.h"
#include "support/map_fixture.h"
#include "support/test_paths.h"

namespace converter_test {

inline std::string DataPath(const std::string& name) {
  return std::string(PLOTWARD_TEST_DATA) + "/converters/" + name;
}
inline std::string DataFile(const std::string& name) { return map_test::ReadFile(DataPath(name)); }
inline std::vector<std::string> DataLines(const std::string& name) { return map_test::Lines(DataFile(name)); }

struct Compiled {
  int Severity = 0;
  int Errors = 0;
  std::vector<std::string> ErrorLines;
  int32_t FirstLot = 0;  // the first lot of cemetery 1, 0 when none
};

// Puts the text into the map table, compiles it and looks for the first lot
// of cemetery 1. Resets the program state first.
inline Compiled CompileText(const std::string& text) {
  map_test::MapConfig config(text);
  mapcompiler::CompileListener quiet;
  mapcompiler::CompileMap(quiet);
  Compiled c;
  c.Severity = mapcompiler::Compiler().CompileSeverity;
  c.Errors = mapcompiler::Compiler().CompileErrorCount;
  c.ErrorLines = map_test::Errors();
  if (c.Severity < 2) c.FirstLot = core::TryFindFirstLot(core::FindStrucRcd("1", "CEM"));
  return c;
}

inline bool HasFinding(const std::vector<std::string>& findings, const std::string& fragment) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const std::string& f) { return f.find(fragment) != std::string::npos; });
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A converter's text compiles: not fatal, and cemetery 1 holds a lot.
#define EXPECT_COMPILES(text)                                                       \
  do {                                                                              \
    const converter_test::Compiled compiled_ = converter_test::CompileText(text);   \
    EXPECT_LT(compiled_.Severity, 2) << converter_test::Joined(compiled_.ErrorLines) << (text); \
    EXPECT_GT(compiled_.FirstLot, 0) << (text);                                     \
  } while (0)

// ... and without a single error.
#define EXPECT_COMPILES_CLEAN(text)                                                 \
  do {                                                                              \
    const converter_test::Compiled compiled_ = converter_test::CompileText(text);   \
    EXPECT_EQ(compiled_.Errors, 0) << converter_test::Joined(compiled_.ErrorLines) << (text); \
    EXPECT_EQ(compiled_.Severity, 0) << (text);                                     \
    EXPECT_GT(compiled_.FirstLot, 0) << (text);                                     \
  } while (0)

}  // namespace converter_test
