#pragma once
// The game's UI in the window: every widget of engine::ui_draw_list drawn
// in order with Dear ImGui's background draw list (no ImGui windows), and
// the mouse on it (clicks through engine::ui_click_at, dragging sliders and
// scrollbars).
#include <map>
#include <optional>
#include <string>

#include "front/canvas_mapping.h"
#include "front/sprite_palette.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class World;
}

namespace front {

class UiPainter {
 public:
  // `font` is the font texts are drawn with (scaled to their size); null
  // draws with ImGui's default font. Images draw in their sprite's colour
  // from `palette`.
  explicit UiPainter(ImFont* font = nullptr, SpritePalette palette = {})
      : font_(font), palette_(std::move(palette)) {}

  const SpritePalette& palette() const { return palette_; }
  // Images of this sprite show the OpenGL texture (made and kept by the
  // caller) instead of their colour: a mission card's level picture.
  void set_picture(std::string sprite, unsigned texture) { pictures_[std::move(sprite)] = texture; }

  // `mouse` is the mouse on the canvas, for the hover highlight.
  void draw(engine::World& world, const CanvasMapping& mapping, ImDrawList& list,
            std::optional<engine::Vector2> mouse) const;

 private:
  void draw_text(const engine::Text& text, const WindowRect& rect, float scale, ImDrawList& list) const;
  void draw_image(const engine::Image& image, const WindowRect& rect, ImDrawList& list) const;
  void draw_label(const std::string& label, const WindowRect& rect, ImDrawList& list) const;
  ImFont* font_;
  SpritePalette palette_;
  std::map<std::string, unsigned, std::less<>> pictures_;
};

// The mouse on the game UI.
class UiPointer {
 public:
  // A press clicks the button or toggle under it and grabs the slider or
  // scrollbar under it. Returns whether it hit a widget that takes clicks.
  bool press(engine::World& world, engine::Vector2 canvas_point);
  // While a control is grabbed, the mouse sets its value.
  void move(engine::Vector2 canvas_point);
  void release() { grabbed_ = nullptr; }

 private:
  engine::Ref<engine::Selectable> grabbed_;
};

// Where a point lies along a control's track, 0..1: along the longer side
// of its rectangle (left to right, or bottom to top).
float track_position(const engine::UiBox& box, engine::Vector2 canvas_point);

}  // namespace front
