/*
 * Paints a world's UI into a Dear ImGui draw list and turns presses and drags into changes of its
 * controls. UiPainter::draw takes the objects in the order ui_draw_list gives them, maps each box
 * to the window and layers image, button shading, controls and text on it; the helpers above it
 * derive their shapes from that rectangle. UiPointer works on canvas points instead: press takes
 * hold of a slider or scrollbar, or else passes on a click, and move sets the held control's
 * value. The next draw shows the new value, as painter and pointer share no state beyond the
 * world.
 */
#include "front/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace front {

namespace {

using engine::Color;

// `alpha_scale` fades a fixed colour along with its image: a frame of alpha 0.8 on an image of
// alpha 0.5 is drawn at 0.4.
ImU32 to_imgui(Color c, float alpha_scale = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha_scale, 0.0f, 1.0f)));
}

ImVec2 top_left(const WindowRect& r) { return {r.x, r.y}; }
ImVec2 bottom_right(const WindowRect& r) { return {r.x + r.width, r.y + r.height}; }

constexpr float kPi = 3.14159265f;
const ImU32 kTrack = IM_COL32(40, 44, 52, 200);
const ImU32 kAccent = IM_COL32(230, 150, 40, 255);
const ImU32 kHandle = IM_COL32(245, 245, 245, 255);
const ImU32 kOutline = IM_COL32(20, 20, 24, 160);
// Shared by the image's fill, its frame and the button's shading, so that their corners coincide.
constexpr float kFrameRounding = 5;  // window points

// The object itself, or the nearest parent, carrying a component of type T.
template <class T>
T* nearest(engine::GameObject* object) {
  // What is picked may be a child of the control, such as a caption inside a button, so the search
  // climbs until a parent has the component. A null object gives nullptr.
  for (; object; object = object->transform().parent() ? &object->transform().parent()->game_object() : nullptr)
    if (T* t = object->get_component<T>()) return t;
  return nullptr;
}

// A square counts as horizontal. track_position makes the same choice, and the two must agree or a
// drag would follow another axis than the one drawn.
bool vertical(const WindowRect& r) { return r.height > r.width; }

// A padlock in the middle of the rectangle: shackle, body and keyhole.
void draw_lock(const WindowRect& r, ImDrawList& list) {
  const float side = std::min(r.width, r.height) * 0.34f;
  // The centre is moved down to make room for the shackle, whose arc rises 0.6 of `side` above it,
  // while the body reaches only 0.42 below.
  const ImVec2 c{r.x + r.width / 2, r.y + r.height / 2 + side * 0.18f};
  const ImU32 metal = IM_COL32(236, 236, 240, 240), hole = IM_COL32(30, 30, 36, 255);
  const float body_top = c.y - side * 0.3f;
  // Window y grows downwards, so the angles from pi to 2 pi trace the upper half of the circle.
  // The body is drawn next and covers the ends of the arc.
  list.PathArcTo({c.x, body_top}, side * 0.3f, kPi, 2 * kPi, 16);
  list.PathStroke(metal, ImDrawFlags_None, std::max(side * 0.12f, 2.0f));
  list.AddRectFilled({c.x - side / 2, body_top}, {c.x + side / 2, c.y + side * 0.42f}, metal, side * 0.08f);
  list.AddCircleFilled({c.x, c.y + side * 0.02f}, side * 0.09f, hole);
  list.AddRectFilled({c.x - side * 0.035f, c.y + side * 0.02f}, {c.x + side * 0.035f, c.y + side * 0.22f}, hole);
}

// A pointer filling the rectangle: a shaft and a head, towards `direction` (-1 left, 1 right).
void draw_arrow(const WindowRect& r, float direction, ImDrawList& list) {
  const ImU32 amber = IM_COL32(255, 214, 51, 255), edge = IM_COL32(60, 40, 0, 200);
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  // `half` carries the sign of the direction, which mirrors tail, neck and tip together. In a
  // rectangle 100 wide a right arrow has its tip at cx + 42 and its neck at cx + 4.2; a left one
  // has them at cx - 42 and cx - 4.2.
  const float half = r.width * 0.42f * direction, shaft = r.height * 0.16f, head = r.height * 0.42f;
  const float neck = cx + half * 0.1f;
  const ImVec2 points[7] = {{cx - half, cy - shaft}, {neck, cy - shaft}, {neck, cy - head}, {cx + half, cy},
                            {neck, cy + head},       {neck, cy + shaft}, {cx - half, cy + shaft}};
  list.AddConvexPolyFilled(points + 1, 5, amber);  // the head, then the shaft: the whole is not convex
  // For a left arrow the tail lies to the right of the neck, so min and max put the corners back
  // in order.
  list.AddRectFilled({std::min(cx - half, neck), cy - shaft}, {std::max(cx - half, neck), cy + shaft}, amber);
  list.AddPolyline(points, 7, edge, ImDrawFlags_Closed, 1.5f);
}

// The HUD's marks, light on a dark outline so they read over the sky and the ground.
const ImU32 kMark = IM_COL32(240, 232, 210, 255);
const ImU32 kMarkShade = IM_COL32(0, 0, 0, 150);

struct MarkFrame {
  ImVec2 c;
  float side;  // the mark's size: the rectangle's shorter side, less a margin
};
// A rectangle of 30 by 20 gives a side of 16, so a mark keeps its proportions in a wide box.
MarkFrame mark_frame(const WindowRect& r) {
  return {{r.x + r.width / 2, r.y + r.height / 2}, std::min(r.width, r.height) * 0.8f};
}

// A target: a ring, four ticks through it and a dot.
void draw_kills(const WindowRect& r, ImDrawList& list) {
  const auto [c, side] = mark_frame(r);
  const float ring = side * 0.34f, w = std::max(side * 0.09f, 1.5f);
  // The whole mark is drawn twice, first in the shade and 2 wider, which leaves a dark edge of 1
  // on either side of the light strokes. Each tick runs from 0.45 of the ring's radius to half the
  // side, and so crosses the ring.
  for (const auto& [color, width] : {std::pair{kMarkShade, w + 2}, {kMark, w}}) {
    list.AddCircle(c, ring, color, 24, width);
    for (auto [dx, dy] : {std::pair{1.f, 0.f}, {-1.f, 0.f}, {0.f, 1.f}, {0.f, -1.f}})
      list.AddLine({c.x + dx * ring * 0.45f, c.y + dy * ring * 0.45f}, {c.x + dx * side * 0.5f, c.y + dy * side * 0.5f},
                   color, width);
  }
  list.AddCircleFilled(c, w * 0.8f, IM_COL32(230, 60, 40, 255));
}

// A soldier's head and shoulders.
void draw_enemies(const WindowRect& r, ImDrawList& list) {
  const auto [c, side] = mark_frame(r);
  const ImVec2 head{c.x, c.y - side * 0.16f};
  const float head_r = side * 0.18f;
  // Filled shapes have no stroke to widen, so their outline is the same shape grown by 1 and drawn
  // underneath.
  list.AddCircleFilled(head, head_r + 1, kMarkShade, 16);
  list.AddCircleFilled(head, head_r, kMark, 16);
  const ImVec2 lo{c.x - side * 0.36f, c.y + side * 0.08f}, hi{c.x + side * 0.36f, c.y + side * 0.46f};
  list.AddRectFilled({lo.x - 1, lo.y - 1}, {hi.x + 1, hi.y + 1}, kMarkShade, side * 0.2f, ImDrawFlags_RoundCornersTop);
  list.AddRectFilled(lo, hi, kMark, side * 0.2f, ImDrawFlags_RoundCornersTop);
}

// A cross.
void draw_health(const WindowRect& r, ImDrawList& list) {
  const auto [c, side] = mark_frame(r);
  const float arm = side * 0.42f, half = side * 0.14f;
  // Both bars of the shade go down before either red one; otherwise the second bar's outline would
  // cut across the first bar.
  for (const auto& [color, grow] : {std::pair{kMarkShade, 1.5f}, {IM_COL32(235, 70, 55, 255), 0.0f}}) {
    list.AddRectFilled({c.x - arm - grow, c.y - half - grow}, {c.x + arm + grow, c.y + half + grow}, color, 2);
    list.AddRectFilled({c.x - half - grow, c.y - arm - grow}, {c.x + half + grow, c.y + arm + grow}, color, 2);
  }
}

// A clock face at ten past two.
void draw_timer(const WindowRect& r, ImDrawList& list) {
  const auto [c, side] = mark_frame(r);
  const float ring = side * 0.4f, w = std::max(side * 0.09f, 1.5f);
  // The shade of ring and hands is finished before the light pass begins, so no hand's shade
  // darkens the light ring.
  for (const auto& [color, width] : {std::pair{kMarkShade, w + 2}, {kMark, w}}) {
    list.AddCircle(c, ring, color, 24, width);
    list.AddLine(c, {c.x, c.y - ring * 0.7f}, color, width);
    list.AddLine(c, {c.x + ring * 0.5f, c.y + ring * 0.1f}, color, width);
  }
}

void draw_slider(float t, const WindowRect& r, ImDrawList& list) {
  // Keeps the handle's centre on the track whatever the caller passes.
  t = std::clamp(t, 0.0f, 1.0f);
  if (vertical(r)) {
    const float cx = r.x + r.width / 2, w = std::max(r.width * 0.3f, 2.0f);
    list.AddRectFilled({cx - w / 2, r.y}, {cx + w / 2, r.y + r.height}, kTrack, w / 2);
    // A vertical slider fills from the bottom: with the top at 100, a height of 200 and t = 0.25,
    // the handle sits at 100 + 200 * 0.75 = 250.
    const float y = r.y + r.height * (1 - t);
    list.AddRectFilled({cx - w / 2, y}, {cx + w / 2, r.y + r.height}, kAccent, w / 2);
    list.AddCircleFilled({cx, y}, r.width * 0.45f, kHandle);
    list.AddCircle({cx, y}, r.width * 0.45f, kOutline);
    return;
  }
  const float cy = r.y + r.height / 2, h = std::max(r.height * 0.3f, 2.0f);
  list.AddRectFilled({r.x, cy - h / 2}, {r.x + r.width, cy + h / 2}, kTrack, h / 2);
  const float x = r.x + r.width * t;
  list.AddRectFilled({r.x, cy - h / 2}, {x, cy + h / 2}, kAccent, h / 2);
  // The handle is centred on the end of the fill, so at 0 and 1 it reaches past the rectangle by
  // its radius.
  list.AddCircleFilled({x, cy}, r.height * 0.45f, kHandle);
  list.AddCircle({x, cy}, r.height * 0.45f, kOutline);
}

void draw_scrollbar(const engine::Scrollbar& bar, const WindowRect& r, ImDrawList& list) {
  list.AddRectFilled(top_left(r), bottom_right(r), kTrack, 4);
  // The lower limit of 0.05 keeps the handle visible when the bar's size is close to zero.
  const float size = std::clamp(bar.size(), 0.05f, 1.0f), value = std::clamp(bar.value(), 0.0f, 1.0f);
  WindowRect handle = r;
  if (vertical(r)) {
    handle.height = r.height * size;
    // The handle travels only over the length it does not fill itself. At a height of 200 and a
    // size of 0.25 it is 50 long and travels 150: value 1 puts it at the top, value 0 starts it
    // 150 lower.
    handle.y = r.y + (r.height - handle.height) * (1 - value);
  } else {
    handle.width = r.width * size;
    handle.x = r.x + (r.width - handle.width) * value;
  }
  list.AddRectFilled(top_left(handle), bottom_right(handle), kHandle, 4);
}

void draw_toggle(const engine::Toggle& toggle, const WindowRect& r, ImDrawList& list) {
  const float side = std::min(r.width, r.height) * 0.7f;
  const ImVec2 c{r.x + r.width / 2, r.y + r.height / 2};
  list.AddRectFilled({c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2}, kTrack, 3);
  if (toggle.is_on()) {
    const ImVec2 tick[3] = {{c.x - side * 0.3f, c.y}, {c.x - side * 0.08f, c.y + side * 0.25f},
                            {c.x + side * 0.32f, c.y - side * 0.28f}};
    list.AddPolyline(tick, 3, kAccent, ImDrawFlags_None, std::max(side * 0.12f, 2.0f));
  }
}

}  // namespace

void UiPainter::draw(engine::World& world, const CanvasMapping& mapping, ImDrawList& list,
                     std::optional<engine::Vector2> mouse) const {
  // The button under the mouse, for the hover highlight.
  const engine::Button* hovered = nullptr;
  // `mouse` is a canvas point, as ui_pick expects; without one no button is highlighted.
  if (mouse)
    if (engine::GameObject* picked = engine::ui_pick(world, *mouse)) hovered = nearest<engine::Button>(picked);

  for (engine::GameObject* object : engine::ui_draw_list(world)) {
    const engine::UiRect* ui_rect = object->get_component<engine::UiRect>();
    if (!ui_rect) continue;
    const WindowRect rect = mapping.to_window(ui_rect->canvas_box());
    // Inside a scroll view only the part within its viewport shows.
    const std::optional<engine::UiBox> clip = engine::ui_clip(*object);
    // The clip is intersected with the one already in force. Each push needs the pop at the end of
    // this pass, so an early `continue` in between would leave later objects clipped.
    if (clip) {
      const WindowRect c = mapping.to_window(*clip);
      list.PushClipRect(top_left(c), bottom_right(c), true);
    }
    const auto* image = object->get_component<engine::Image>();
    if (image && image->enabled()) draw_image(*image, rect, list);
    if (const auto* button = object->get_component<engine::Button>(); button && button->enabled()) {
      // A framed sprite has its own border, with rounded corners.
      const SpriteLook* look = image && image->sprite ? palette_.look(image->sprite->name()) : nullptr;
      const float rounding = look && look->frame.a > 0 ? kFrameRounding : 0;
      if (rounding == 0) list.AddRect(top_left(rect), bottom_right(rect), kOutline);
      // Greying comes before the hover test, so a button that cannot be used shows no highlight
      // under the mouse.
      if (!button->is_interactable())
        list.AddRectFilled(top_left(rect), bottom_right(rect), IM_COL32(90, 90, 90, 120), rounding);
      else if (button == hovered)
        list.AddRectFilled(top_left(rect), bottom_right(rect), IM_COL32(255, 200, 80, 70), rounding);
    }
    if (const auto* slider = object->get_component<engine::Slider>(); slider && slider->enabled())
      draw_slider(slider->normalized_value(), rect, list);
    if (const auto* bar = object->get_component<engine::Scrollbar>(); bar && bar->enabled())
      draw_scrollbar(*bar, rect, list);
    if (const auto* toggle = object->get_component<engine::Toggle>(); toggle && toggle->enabled())
      draw_toggle(*toggle, rect, list);
    if (const auto* text = object->get_component<engine::Text>(); text && text->enabled() && !text->text.empty())
      draw_text(*text, rect, mapping.text_scale(), list);
    if (clip) list.PopClipRect();
  }
}

void UiPainter::draw_image(const engine::Image& image, const WindowRect& rect, ImDrawList& list) const {
  static const std::string kNoSprite;
  const std::string& sprite = image.sprite ? image.sprite->name() : kNoSprite;
  const SpriteLook* look = palette_.look(sprite);
  // A picture takes the place of the coloured rectangle, while frame, icon and label still go on
  // top of either.
  if (const auto picture = pictures_.find(sprite); picture != pictures_.end() && image.color.a > 0) {
    // Textures are stored bottom row first.
    list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture->second)), top_left(rect),
                  bottom_right(rect), {0, 1}, {1, 0}, to_imgui(image.color));
    // A shade along the bottom keeps a caption there readable.
    const float top = rect.y + rect.height * 0.72f;
    // ImGui takes the corner colours clockwise from the upper left, so the first two are the clear
    // top edge and the last two the dark bottom. On an image 100 high the shade begins 72 down.
    list.AddRectFilledMultiColor({rect.x, top}, bottom_right(rect), IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0),
                                 IM_COL32(0, 0, 0, 190), IM_COL32(0, 0, 0, 190));
  } else {
    // Only this copy is shortened: a fill amount of 0.25 on a width of 200 colours the first 50,
    // while the frame and icon below keep the full `rect`.
    WindowRect shown = rect;
    // A filled image shows its fill amount from the left.
    if (image.type == engine::ImageType::filled) shown.width *= image.fill_amount();
    const Color color = multiply(image.color, palette_.tint(sprite));
    const float rounding = look && look->frame.a > 0 ? kFrameRounding : 0;
    if (shown.width > 0 && color.a > 0)
      list.AddRectFilled(top_left(shown), bottom_right(shown), to_imgui(color), rounding);
  }
  // A sprite the palette does not name has nothing to add, and the code below dereferences `look`.
  if (!look) return;
  if (look->frame.a > 0)
    list.AddRect(top_left(rect), bottom_right(rect), to_imgui(look->frame, image.color.a), kFrameRounding, 0, 1.5f);
  switch (look->icon) {
    case SpriteIcon::none: break;
    case SpriteIcon::lock: draw_lock(rect, list); break;
    case SpriteIcon::arrow_left: draw_arrow(rect, -1, list); break;
    case SpriteIcon::arrow_right: draw_arrow(rect, 1, list); break;
    case SpriteIcon::kills: draw_kills(rect, list); break;
    case SpriteIcon::enemies: draw_enemies(rect, list); break;
    case SpriteIcon::health: draw_health(rect, list); break;
    case SpriteIcon::timer: draw_timer(rect, list); break;
  }
  if (!look->label.empty()) draw_label(look->label, rect, list);
}

void UiPainter::draw_label(const std::string& label, const WindowRect& rect, ImDrawList& list) const {
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  // The text height follows the rectangle, 22 for a height of 40, and never its width.
  const float size = std::max(1.0f, rect.height * 0.55f);
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, label.c_str());
  // A label wider than the rectangle sticks out equally on both sides: 120 of text in a width of
  // 100 starts 10 left of it.
  const ImVec2 at{rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2};
  list.AddText(font, size, at, IM_COL32(250, 236, 200, 255), label.c_str());
}

void UiPainter::draw_text(const engine::Text& text, const WindowRect& rect, float scale, ImDrawList& list) const {
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  const float size = std::max(1.0f, static_cast<float>(text.font_size) * scale);
  const char* begin = text.text.c_str();
  const char* end = begin + text.text.size();
  // ImGui reads a wrap width of 0 as no wrapping, so an empty rectangle is given 1 instead.
  const float wrap = std::max(rect.width, 1.0f);
  // Measured with the same size and wrap width as the AddText call below; otherwise the alignment
  // would be worked out for different line breaks.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);

  // The alignment values run row by row, three to a row: 5 gives column 2 and row 1, right and
  // middle. The text is then moved by none, half or all of the spare room, so a text 80 wide in a
  // width of 200 starts at 0, 60 or 120.
  const int a = static_cast<int>(text.alignment);
  const int column = a % 3, row = a / 3;  // left/center/right, upper/middle/lower
  const float x = rect.x + (rect.width - extent.x) * 0.5f * static_cast<float>(column);
  const float y = rect.y + (rect.height - extent.y) * 0.5f * static_cast<float>(row);
  list.AddText(font, size, {x, y}, to_imgui(text.color), begin, end, wrap);
}

// Gives how far along the box's longer side the point lies: x = 100 in a box from 50 with a width
// of 200 gives 0.25. Points beyond either end are held at 0 or 1, so a drag may leave the box, and
// a box without length gives 0 instead of dividing by zero.
float track_position(const engine::UiBox& box, engine::Vector2 p) {
  if (box.height > box.width)
    return box.height > 0 ? std::clamp((p.y - box.y) / box.height, 0.0f, 1.0f) : 0.0f;
  return box.width > 0 ? std::clamp((p.x - box.x) / box.width, 0.0f, 1.0f) : 0.0f;
}

bool UiPointer::press(engine::World& world, engine::Vector2 canvas_point) {
  // Lets go of the earlier control first, so that a press on empty space leaves nothing for later
  // moves to change.
  grabbed_ = nullptr;
  engine::GameObject* picked = engine::ui_pick(world, canvas_point);
  if (!picked) return false;
  // A slider is tried before a scrollbar, and one that is not interactable is not held: the press
  // then goes on as an ordinary click.
  if (auto* slider = nearest<engine::Slider>(picked); slider && slider->is_interactable()) grabbed_ = slider;
  else if (auto* bar = nearest<engine::Scrollbar>(picked); bar && bar->is_interactable()) grabbed_ = bar;
  else engine::ui_click_at(world, canvas_point);
  // Brings the held control to the pressed point at once, without waiting for a drag. After a
  // click nothing is held and this does nothing.
  move(canvas_point);
  return true;
}

void UiPointer::move(engine::Vector2 canvas_point) {
  engine::Selectable* control = grabbed_.get();
  // Tested on every move, so a control switched off during a drag stops following; it stays held
  // and follows again if it is switched back on.
  if (!control || !control->is_interactable()) return;
  const engine::UiRect* rect = control->game_object().get_component<engine::UiRect>();
  if (!rect) return;
  const float t = track_position(rect->canvas_box(), canvas_point);
  // Sliders and scrollbars are held through their common base, so the cast finds out which setter
  // applies.
  if (auto* slider = dynamic_cast<engine::Slider*>(control)) slider->set_normalized_value(t);
  else if (auto* bar = dynamic_cast<engine::Scrollbar*>(control)) bar->set_value(t);
}

}  // namespace front
