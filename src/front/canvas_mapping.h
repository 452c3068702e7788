#pragma once
// The UI's reference canvas (1280 x 720, origin bottom left, y up) stretched
// over the window (origin top left, y down, in window points). Drawing and
// clicking use the same mapping, so what is drawn is what gets clicked.
#include "platform/engine/math.h"
#include "platform/engine/ui.h"

namespace front {

// A rectangle in window points: top-left corner and size.
struct WindowRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

class CanvasMapping {
 public:
  CanvasMapping(float window_width, float window_height);

  WindowRect to_window(const engine::UiBox& box) const;
  engine::Vector2 to_canvas(float window_x, float window_y) const;
  // How much canvas pixels grow on screen vertically (font sizes follow it).
  float text_scale() const { return scale_y_; }
  float window_width() const { return width_; }
  float window_height() const { return height_; }

 private:
  float width_, height_;
  float scale_x_, scale_y_;
};

}  // namespace front
