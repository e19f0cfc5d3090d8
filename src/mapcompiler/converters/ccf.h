#pragma once
// The CCF layout converter: an older line-based layout (lots measured along
// survey lines in feet and inches, blocks and sections named by their lots
// and blocks) turned into map configuration text. The map editor's New
// command calls ConvertCcfFile; the stages are public for the tests.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapcompiler {

// What one conversion gives: the configuration text (lines end in CR LF),
// the findings in the order they arose, and the two closing lists.
struct CcfConversion {
  std::string Text;
  std::vector<std::string> Findings;
  std::vector<std::string> LotsNotInBlocks;  // lot ids
  std::vector<std::string> BlocksNotInSecs;  // block names; "name (no lots)", "SEC name (no blocks)"
};

CcfConversion ConvertCcfText(const std::vector<std::string>& lines);

// Reads Converters().ConvertFilePath, converts it, shows the findings in one
// box and then the two closing lists, and returns the text.
std::string ConvertCcfFile();

struct CcfSegment {
  std::string Name;  // upper case
  int32_t sttx = 0, stty = 0, endx = 0, endy = 0;
  // y of the segment at x, between its ends.
  float YAt(float x) const;
};

struct CcfLot {
  std::string Id;  // as written
  int32_t Segment = 0;
  int32_t sttx = 0, stty = 0, Width = 0, Height = 0;
  char Direction = 'U';
  // The default grave size when the lot was measured: a "/GRV" item
  // changes it for the lots that follow.
  int32_t DefaultGraveWidth = 96, DefaultGraveHeight = 48;
  int32_t GR = 0, GC = 0, GH = 0, GW = 0;
  int32_t Block = 0;  // index + 1 into Blocks, 0 for none
  std::string GraveIds;
  float ulysgl = 0, urysgl = 0, llysgl = 0, lrysgl = 0;
  bool Dropped = false;  // a finding left it out of the output
};

// A bounding rectangle that starts empty.
struct CcfRect {
  bool Empty = true;
  int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  void Take(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Take(const CcfRect& r);
};

struct CcfBlock {
  std::string Name;
  CcfRect Rect;
  int32_t Section = 0;  // index + 1 into Sections, 0 for none
};

struct CcfSection {
  std::string Name;
  CcfRect Rect;
};

// One conversion's working state and stages, in the order ConvertCcfText
// runs them.
class CcfConverter {
 public:
  // Stage 1: records, settings, head text and the three raw lists.
  void ReadRecords(const std::vector<std::string>& lines);
  // Stage 2: segments and lots of every LIN record.
  void BuildSegments();
  void ConvertLinRecord(const std::string& record);
  // Stage 3 and what follows it: heights, rotation, grave grids.
  void ComputeLotHeights();
  void RotateLots();
  void ComputeGraveGrids();
  void BuildBlocks();
  void BuildSections();
  // The output text and the two closing lists.
  std::string WriteText();

  // A distance text in inches: feet, or feet "." inches, optionally after a
  // reference and "+": a survey line ("L1+2"), a lot's left ("PE30") or
  // right ("QE30") edge. Kind is "sttx", "stty", "endy" or "width".
  int32_t getinches(const std::string& value, const std::string& kind);

  // 1-based index of the first match (upper-cased compare), 0 when none;
  // FindCcfSegment names a missing segment in a finding.
  int32_t FindCcfSegment(const std::string& name);
  int32_t FindCcfLot(const std::string& id) const;
  int32_t FindCcfBlock(const std::string& name) const;

  // Settings.
  std::string SizeMode = "LST";
  bool Rotate = false;
  int32_t EdgeCorrection = 0;
  int32_t DefaultGraveWidth = 96, DefaultGraveHeight = 48;
  std::string DefaultDirection = "UP";
  int32_t AutoLotNumber = 0;
  int32_t TotalWidth = 0, TotalHeight = 0;

  std::string HeadText;
  std::vector<std::string> LinRecords, BlkRecords, SecRecords;
  std::vector<CcfSegment> Segments;
  std::vector<CcfLot> Lots;
  std::vector<CcfBlock> Blocks;
  std::vector<CcfSection> Sections;
  std::vector<std::string> Findings;
  std::vector<std::string> LotsNotInBlocks, BlocksNotInSecs;

 private:
  int32_t Inches(double value, const std::string& text);
  void EndSegment(size_t segment, size_t firstLot);
  void AddLotItem(const std::vector<std::string>& parts, int32_t position, int32_t width,
                  const std::string& record);
  std::unordered_map<std::string, int32_t> segmentIndex_, lotIndex_, blockIndex_;
};

}  // namespace mapcompiler
