#pragma once
// Program-wide state of the map compiler and structure model.

namespace mapcompiler {

struct MapState {
  void reset() { *this = MapState(); }
};

MapState& M();

}  // namespace mapcompiler
