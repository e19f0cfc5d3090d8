/*
 * Hands out the build's lot-parts cache, made at first use, and each block's turn, read once and
 * then kept by block row for the rest of the build.
 */
#include "web/logic/lot_parts_cache.h"

#include "core/struccells.h"
#include "web/logic/site_build.h"

namespace web {

LotPartsCache& LotParts(SiteBuild& b) {
  if (!b.lotParts) b.lotParts = std::make_shared<LotPartsCache>();
  return *b.lotParts;
}

const BlockTurn& TurnOf(LotPartsCache& cache, int32_t blockRow) {
  auto it = cache.turns.find(blockRow);
  if (it != cache.turns.end()) return it->second;
  BlockTurn t;
  // A block row of 0 or less reads nothing and is cached as unturned, angle 0 about centre 0, 0.
  if (blockRow > 0) t.angle = core::GetRotation(blockRow, t.angle, t.centerX, t.centerY);
  return cache.turns.emplace(blockRow, t).first->second;
}

}  // namespace web
