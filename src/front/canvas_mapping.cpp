/*
 * Converts between canvas and window with a separate scale for each axis, so a window of another
 * shape stretches the picture.
 */
#include "front/canvas_mapping.h"

#include <algorithm>

namespace front {

namespace {
// A window minimised to nothing still maps to something finite.
constexpr float kMinimumSide = 1;
}  // namespace

// The scales use the clamped sizes and so are never 0, which `to_canvas` relies on when it
// divides.
CanvasMapping::CanvasMapping(float window_width, float window_height)
    : width_(std::max(window_width, kMinimumSide)),
      height_(std::max(window_height, kMinimumSide)),
      scale_x_(width_ / engine::kCanvasWidth),
      scale_y_(height_ / engine::kCanvasHeight) {}

WindowRect CanvasMapping::to_window(const engine::UiBox& box) const {
  // The box's upper edge becomes a distance from the top: y 670 and height 50 give 0.
  const float top = engine::kCanvasHeight - (box.y + box.height);
  return {box.x * scale_x_, top * scale_y_, box.width * scale_x_, box.height * scale_y_};
}

engine::Vector2 CanvasMapping::to_canvas(float window_x, float window_y) const {
  return {window_x / scale_x_, engine::kCanvasHeight - window_y / scale_y_};
}

}  // namespace front
