#pragma once
// Made-up records for volume tests: a comment per lot and one to three
// burial rows per grave, with an owner row in some lots, in the first lots
// of the structure. The random source comes from the caller, so a test can
// fix its seed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace settings {

inline constexpr const char* kSampleLotsPrompt = "Enter number of lots to generate names in.";

// The LOT rows of the structure from row 7, in row order.
std::vector<int32_t> StructureLotRows();

// How many lots an answer to kSampleLotsPrompt fills: its leading number
// made positive and rounded (no number, an empty answer or Cancel: 0), at
// most lotCount.
int32_t SampleLotCount(const std::string& answer, int32_t lotCount);

// What a generation added.
struct SampleRecordsAdded {
  int32_t lots = 0;
  int32_t graves = 0;      // grave positions filled
  int32_t graveRows = 0;   // rows added to the grave table (owner rows included)
  int32_t ownerRows = 0;
};

// Fills the first `lots` LOT rows of the structure into GrvGrid and
// LotcomGrid (their rows added at the end, a free last row used first). A
// lot's graves come from its layout (core::LoadLotGraves, at most 32); the
// filling starts at a random grave from 1 to 4 (grave 1 when the lot has
// fewer). Nothing is saved.
SampleRecordsAdded GenerateSampleRecords(int32_t lots, std::mt19937& random);

}  // namespace settings
