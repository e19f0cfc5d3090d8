#pragma once
// Map configurations for the compiler tests: a map grid filled from text the
// way the editor stores it (mapcompiler::MapTextToGrid), an empty struc grid with its thirteen columns, and the
// compiled rows back as text in the layout of struc.txt.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/tablegrid.h"
#include "core/tables_state.h"
#include "mapcompiler/compiler_state.h"
#include "mapcompiler/maptext.h"
#include "platform/text.h"
#include "struc_fixture.h"
#include "support/test_paths.h"

namespace map_test {

// Lines of a text with CR, LF or CR LF ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string DataFile(const std::string& name) {
  return ReadFile(std::string(PLOTWARD_TEST_DATA) + "/mapcompiler/" + name);
}

// A fresh program state with a struc grid (MAP and HDR rows, as a loaded
// database has) and a map grid holding the configuration text.
class MapConfig {
 public:
  explicit MapConfig(const std::string& text) {
    core::ResetAllState();
    struc_ = std::make_unique<struc_test::StrucBuilder>();
    core::TableGrid& g = core::NewTableGrid("map");
    g.SetText(5, 2, "Owner");
    core::InsertColumn(g, g.Cols(), "Members", "T", 90);
    core::Tables().MapGrid = &g;
    core::Tables().MapCols.Owner = 2;
    core::Tables().MapCols.Members = 3;
    mapcompiler::MapTextToGrid(text, g, 2, 3);
  }

  // The struc rows from 7 on, each as its thirteen cells joined by ",".
  static std::vector<std::string> StrucRows() {
    const core::TableGrid& g = *core::Tables().StrucGrid;
    std::vector<std::string> out;
    for (int32_t r = core::kFirstRecordRow; r < g.Rows(); ++r) out.push_back(StrucRow(r));
    return out;
  }
  static std::string StrucRow(int32_t r) {
    const core::TableGrid& g = *core::Tables().StrucGrid;
    std::string line;
    for (int32_t c = 2; c < g.Cols(); ++c) line += (c > 2 ? "," : "") + g.Text(r, c);
    return line;
  }
  // One cell of a row by column number of StrucCols.
  static std::string Cell(int32_t r, int32_t col) { return core::Tables().StrucGrid->Text(r, col); }

 private:
  std::unique_ptr<struc_test::StrucBuilder> struc_;
};

// Listing lines of the last compile.
inline std::vector<std::string> ListingLines() { return Lines(mapcompiler::Compiler().CompileListing); }

// The error lines of the last compile, without their frame.
inline std::vector<std::string> Errors() {
  std::vector<std::string> out;
  for (const std::string& l : ListingLines())
    if (l.rfind("--ERROR--- ", 0) == 0) out.push_back(l.substr(11, l.size() - 11 - 10));
  return out;
}

}  // namespace map_test
