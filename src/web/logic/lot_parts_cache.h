#pragma once
// What the marker, neighbouring-lot and picture page writers learn once per
// build and use for every page: the turn of each block, the edges of every
// lot in its cemetery with a bucket grid to find the lots inside a window,
// the markers of each block, the lot of each burial id, and the picture
// sets whose page is written. It hangs off the SiteBuild, so a new build
// starts without it.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace web {

struct SiteBuild;

// A block's turn as its attribute gives it (angle 0: not turned).
struct BlockTurn {
  double angle = 0;
  float centerX = 0, centerY = 0;
};

// A lot's edges in cemetery inches: its block's and section's offsets
// (rounded) plus its edges in the block's frame after the block's turn.
struct AreaLotEdges {
  int32_t row = 0;
  int32_t cemetery = 0;  // the CEM record above the lot; 0 when none
  double top = 0, bottom = 0, left = 0, right = 0;
  double angle = 0;      // the block's
  // Its link as every AREA LOTS box writes it, made at the first box: the
  // escaped href ("" for a lot no page may be named after) and the label.
  bool linkMade = false;
  std::string href, label;
};

// The lots of one cemetery found by the top-left corners of their edges.
struct LotBuckets {
  double x0 = 0, y0 = 0, cellWidth = 1, cellHeight = 1;
  int32_t cols = 0, rows = 0;
  std::vector<std::vector<int32_t>> cells;  // indexes into LotPartsCache::edges, in row order
};

// One marker of a block's file, read once.
struct BlockMarker {
  std::string type, picname;
  double x = 0, y = 0;     // as the lot test reads them
  int32_t xcd = 0, ycd = 0;  // whole inches, as the map places them
};

struct LotPartsCache {
  std::unordered_map<int32_t, BlockTurn> turns;  // by block row
  bool edgesBuilt = false;
  std::vector<AreaLotEdges> edges;               // every LOT, in row order
  std::unordered_map<int32_t, size_t> edgeOfRow;
  std::unordered_map<int32_t, LotBuckets> buckets;  // by cemetery row

  std::unordered_map<int32_t, std::vector<BlockMarker>> markers;  // by block row
  std::set<std::string> badMarkerTypes;  // upper case, reported once

  bool burialsIndexed = false;
  std::unordered_map<std::string, std::string> burialLots;  // upper-case burial id -> Lot cell

  size_t picturesIndexed = 0;  // SiteBuild::pictures indexed so far
  std::unordered_map<std::string, std::vector<size_t>> picturesByKey;  // upper-case set key -> positions
  std::set<std::string> picturePagesDone;  // upper-case set keys
};

// The build's cache, made at the first use.
LotPartsCache& LotParts(SiteBuild& b);

// The turn of a block, read once a build (core::GetRotation).
const BlockTurn& TurnOf(LotPartsCache& cache, int32_t blockRow);

}  // namespace web
