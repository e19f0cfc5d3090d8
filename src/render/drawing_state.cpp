/*
 * RequestScope gives each drawing a fresh DrawingState and puts the outer one back when the
 * drawing ends.
 */
#include "render/drawing_state.h"

#include <utility>

#include "core/state_reset.h"

namespace render {
RequestScope::RequestScope(const DrawRequest& request, DrawResult* result)
    : outer_(std::make_unique<DrawingState>()) {
  DrawingState& r = Drawing();
  std::swap(r, *outer_);
  // The file cache moves into the new state, so nested drawings share their reads.
  r.DrawingFileCache = std::move(outer_->DrawingFileCache);
  r.Request = request;
  r.Result = result;
}

RequestScope::~RequestScope() {
  DrawingState& r = Drawing();
  // Taken back out before the restore, so reads made inside the scope are kept.
  outer_->DrawingFileCache = std::move(r.DrawingFileCache);
  r = std::move(*outer_);
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { Drawing().reset(); });
}  // namespace
}  // namespace render
