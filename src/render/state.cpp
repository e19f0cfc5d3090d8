/*
 * Holds the renderer's single RenderState. RequestScope gives one draw request a fresh state and
 * restores the outer one on destruction, carrying the drawing-file cache across both ways so
 * cached files outlive the request.
 */
#include "state.h"

#include <utility>

namespace render {
RenderState& R() {
  static RenderState s;
  return s;
}

RequestScope::RequestScope(const DrawRequest& request, DrawResult* result)
    : outer_(std::make_unique<RenderState>()) {
  RenderState& r = R();
  std::swap(r, *outer_);
  r.DrawingFileCache = std::move(outer_->DrawingFileCache);
  r.Request = request;
  r.Result = result;
}

RequestScope::~RequestScope() {
  RenderState& r = R();
  outer_->DrawingFileCache = std::move(r.DrawingFileCache);
  r = std::move(*outer_);
}
}  // namespace render
