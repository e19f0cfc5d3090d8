#pragma once
// The GGG group converter: an older compact layout in the record style of
// the configuration language, with repeat counts ("3(L,S)", "4L") and racks
// of lot numbers from which groups of blocks and areas of sections are
// generated. The map editor's New command calls ConvertGggFile; the steps
// are public for the tests.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapcompiler {

struct GggConversion {
  std::string Text;  // lines end in CR LF
  std::vector<std::string> Findings;
};

GggConversion ConvertGggText(const std::vector<std::string>& lines);

// Reads Converters().ConvertFilePath, converts it, shows the findings in one
// box and returns the text.
std::string ConvertGggFile();

// The rack of the group or area being expanded.
struct GggRack {
  std::string FirstExtension;
  int32_t Rows = 1, Columns = 1, FirstLot = 1, HS = 0, VS = 0, VSInterval = 1;
  std::vector<std::string> Cells;  // lot numbers, and spacers "KK" + number
  bool Usable = false;             // false: too large, nothing is expanded
};

// Lengths of the bands a length n is cut into, none longer than m.
std::vector<int32_t> CutIntoBands(int32_t n, int32_t m);

class GggConverter {
 public:
  // Reads the records; the last one is the end mark.
  void ReadRecords(const std::vector<std::string>& lines);
  // The main pass over the stored records; the text is in Output.
  void ConvertRecords();

  // Expands the record's repeats and splits it into Fields, KeyParts and
  // Members.
  void SplitGggLine(const std::string& record);
  // The two repeat expansions of a text; 0, or -1 after a finding.
  int ExpandRepeatGroups(std::string& text);
  int ExpandRepeatItems(std::string& text);
  // Number of the first stored record that defines the key (given in
  // capitals), 0 when none.
  int32_t FindGggLine(const std::string& key) const;

  void ConvertGggCemetery(const std::string& record);
  std::string ConvertGggSection(const std::string& key);
  std::string ConvertGggBlock(const std::string& key);

  // Racks, groups and areas.
  void ReadGggRack(const std::string& key);
  std::string ExpandGggGroup(const std::string& key, const std::string& options);
  std::string ExpandGggArea(const std::string& key, const std::string& options);
  std::string WriteGggBlocks(int32_t columns, int32_t rows, int32_t firstRow, int32_t firstColumn,
                             int32_t firstBlock);
  std::string WriteGggBlockRows(int32_t rows, int32_t columns, int32_t firstRow, int32_t firstColumn);

  std::vector<std::string> Records{""};  // slot 0 matches no key
  std::string Output;
  int32_t LotCounter = 1, SpacerCounter = 1;
  std::string Definitions;  // of the cemetery record being converted
  // The last SplitGggLine.
  std::string Expanded;
  std::vector<std::string> Fields, KeyParts, Members;
  GggRack Rack;
  // What the rack expansion writes into.
  std::string* OwnerLine = nullptr;  // the record line that lists the blocks
  std::string OwnerName;             // group name, or area name + extension
  std::string BlockName;             // the block being written
  std::string FirstBlockName;        // the first block the last WriteGggBlocks wrote
  std::string LastBlockName;         // and the last one
  std::vector<std::string> Findings;

 private:
  std::string NextLot();
  std::unordered_map<std::string, std::vector<int32_t>> definitions_;  // upper-cased key -> records
  std::string record_;  // the record being expanded, for findings
  bool lotsCapped_ = false;
};

}  // namespace mapcompiler
