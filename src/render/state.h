#pragma once
// Program-wide drawing state of the renderer.

namespace render {

struct RenderState {
  void reset() { *this = RenderState(); }
};

RenderState& R();

}  // namespace render
