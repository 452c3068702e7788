/*
 * Draws the player's in-game overlay into an ImGui draw list and formats the frame statistics.
 * Hud::draw reads the player body, weapon inventory and clock from the world each time and picks
 * which helpers run; the helpers work in window pixels, taking sizes from CanvasMapping. The
 * effects keep no timers: each gets the seconds since its event and works out its own opacity.
 * FrameTimes holds a bounded run of samples, whose percentiles reach draw_stats through
 * FrameStats.
 */
#include "front/hud.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

namespace front {

namespace {

// The extra alpha multiplies the colour's own, and the product is clamped before it is packed into
// a byte.
ImU32 to_imgui(engine::Color c, float alpha = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

// The dark copy goes first, two pixels down and right, because later draw calls cover earlier
// ones.
void text_with_shadow(ImDrawList& list, ImFont* font, float size, ImVec2 at, ImU32 color, const std::string& text) {
  list.AddText(font, size, {at.x + 2, at.y + 2}, IM_COL32(0, 0, 0, 160), text.c_str());
  list.AddText(font, size, at, color, text.c_str());
}

void draw_scope(const CanvasMapping& m, ImDrawList& list) {
  const float w = m.window_width(), h = m.window_height();
  const ImVec2 c{w / 2, h / 2};
  const float r = h * 0.46f;
  // Black outside the lens: the sides, then above and below the circle in
  // thin slices from the rim to the window's edge.
  const ImU32 black = IM_COL32(0, 0, 0, 255);
  // The lens radius depends on the height alone. At 1920 by 1080 it is about 497, so this bar ends
  // near x = 463 and the other starts near 1457.
  list.AddRectFilled({0, 0}, {c.x - r, h}, black);
  list.AddRectFilled({c.x + r, 0}, {w, h}, black);
  constexpr int kSlices = 96;
  // Without anti-aliasing, or the slices' edges show as seams.
  const ImDrawListFlags flags = list.Flags;
  list.Flags &= ~ImDrawListFlags_AntiAliasedFill;
  for (int i = 0; i < kSlices; ++i) {
    // The angle runs from 0 to pi, so x moves from the left rim to the right one. Equal angles
    // make the slices narrow at the sides, where the rim is steepest, and wide in the middle. One
    // sine serves both halves, since the circle is symmetric about its centre line.
    const float a0 = engine::mathf::kPi * static_cast<float>(i) / kSlices;
    const float a1 = engine::mathf::kPi * static_cast<float>(i + 1) / kSlices;
    const float x0 = c.x - r * std::cos(a0), x1 = c.x - r * std::cos(a1);
    const float dy0 = r * std::sin(a0), dy1 = r * std::sin(a1);
    // Both outlines go clockwise on screen from a rim point, the winding ImGui's filled polygons
    // expect. The inner edge is a straight chord, and the rim circle drawn later covers the small
    // difference from a true arc.
    const ImVec2 top[4] = {{x0, c.y - dy0}, {x0, 0}, {x1, 0}, {x1, c.y - dy1}};
    const ImVec2 bottom[4] = {{x0, c.y + dy0}, {x1, c.y + dy1}, {x1, h}, {x0, h}};
    list.AddConvexPolyFilled(top, 4, black);
    list.AddConvexPolyFilled(bottom, 4, black);
  }
  // The list is shared with whatever is drawn next, so its flags are put back.
  list.Flags = flags;
  list.AddCircle(c, r, IM_COL32(20, 20, 20, 255), 96, 3);
  const ImU32 line = IM_COL32(10, 10, 10, 230);
  // The four hairs stop at 6% of the radius from the centre, leaving a gap around the aiming dot.
  list.AddLine({c.x - r, c.y}, {c.x - r * 0.06f, c.y}, line, 2);
  list.AddLine({c.x + r * 0.06f, c.y}, {c.x + r, c.y}, line, 2);
  list.AddLine({c.x, c.y - r}, {c.x, c.y - r * 0.06f}, line, 2);
  list.AddLine({c.x, c.y + r * 0.06f}, {c.x, c.y + r}, line, 2);
  for (int i = 1; i <= 4; ++i) {  // range marks below the centre
    const float y = c.y + r * 0.08f * static_cast<float>(i);
    // The marks shrink with distance: the first is 0.08 r below the centre with a half-width of
    // 0.08 r, the fourth 0.32 r below with 0.02 r.
    const float half = r * 0.02f * static_cast<float>(5 - i);
    list.AddLine({c.x - half, y}, {c.x + half, y}, line, 1.5f);
  }
  list.AddCircleFilled(c, 2.5f, IM_COL32(200, 30, 30, 255));
}

void draw_crosshair(const CanvasMapping& m, engine::Color color, ImDrawList& list) {
  const ImVec2 c{m.window_width() / 2, m.window_height() / 2};
  const float gap = 6 * m.text_scale(), arm = 14 * m.text_scale();
  const ImU32 shade = IM_COL32(0, 0, 0, 140), col = to_imgui(color);
  // Each direction gets a wide dark line under a narrow coloured one, so the arms have an outline
  // against bright scenery.
  for (auto [dx, dy] : {std::pair{1.f, 0.f}, {-1.f, 0.f}, {0.f, 1.f}, {0.f, -1.f}}) {
    const ImVec2 a{c.x + dx * gap, c.y + dy * gap}, b{c.x + dx * (gap + arm), c.y + dy * (gap + arm)};
    list.AddLine(a, b, shade, 4);
    list.AddLine(a, b, col, 2);
  }
  list.AddCircleFilled(c, 1.8f, col);
}

// The mission canvas's weapon name box: the ammunition sits beside it, in
// the same style, and shows while it shows (not under the result panels).
constexpr std::string_view kWeaponBoxPath = "Canvas/Game_Play/WeaponIcon";
constexpr float kAmmoGap = 8, kAmmoWidth = 150;  // canvas points

// Where the ammunition goes: beside the weapon name box, low on the left
// of a scene without one, nowhere while the box is hidden.
std::optional<engine::UiBox> ammo_box(engine::World& world) {
  const engine::GameObject* box = world.find_object(kWeaponBoxPath);
  const engine::UiRect* rect = box ? box->get_component<engine::UiRect>() : nullptr;
  // An object without a UiRect counts as no box at all, so it also gets the fallback place.
  if (!rect) return engine::UiBox{40, 30, kAmmoWidth, 60};
  if (!box->active_in_hierarchy()) return std::nullopt;
  // A box at x = 100 and 200 wide puts the ammunition at x = 308, with the same y and height.
  const engine::UiBox b = rect->canvas_box();
  return engine::UiBox{b.x + b.width + kAmmoGap, b.y, kAmmoWidth, b.height};
}

void draw_ammo(const kit::WeaponBehavior& weapon, const engine::UiBox& box, ImFont* font, const CanvasMapping& m,
               ImDrawList& list) {
  const WindowRect r = m.to_window(box);
  const float s = m.text_scale();
  list.AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(10, 15, 23, 153), 5);
  list.AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(242, 199, 102, 128), 5, 0, 1.5f);
  // A cartridge, then the rounds in the magazine over the rounds carried.
  const float cx = r.x + 18 * s, top = r.y + r.height * 0.22f, bottom = r.y + r.height * 0.78f, half = 4.5f * s;
  list.AddRectFilled({cx - half, top + half * 2.2f}, {cx + half, bottom}, IM_COL32(214, 170, 70, 255), 1.5f);
  list.AddTriangleFilled({cx - half, top + half * 2.2f}, {cx, top}, {cx + half, top + half * 2.2f},
                         IM_COL32(190, 120, 60, 255));
  const std::string loaded = std::to_string(weapon.bulletsLeft), carried = " / " + std::to_string(weapon.ammo);
  const float big = 30 * s, small = 20 * s;
  // The huge width limit and zero wrap width keep the text on one line; the measured sizes are
  // needed for centring.
  const ImVec2 a = font->CalcTextSizeA(big, 1e9f, 0, loaded.c_str());
  const ImVec2 b = font->CalcTextSizeA(small, 1e9f, 0, carried.c_str());
  // The two texts are centred as a pair in the space right of the cartridge. At scale 1 in a
  // 150-wide box, 118 remain; texts 30 and 28 wide leave 60 spare, so they start 30 in. Here
  // baseline is the bottom edge of the larger text, not a font baseline.
  const float x = r.x + 32 * s + (r.width - 32 * s - a.x - b.x) / 2, baseline = r.y + (r.height + a.y) / 2;
  const ImU32 low = weapon.bulletsLeft == 0 ? IM_COL32(255, 110, 80, 255) : IM_COL32(245, 240, 220, 255);
  text_with_shadow(list, font, big, {x, baseline - a.y}, low, loaded);
  text_with_shadow(list, font, small, {x + a.x, baseline - b.y - 3 * s}, IM_COL32(200, 196, 180, 255), carried);
  if (weapon.reloading)
    text_with_shadow(list, font, 20 * s, {r.x + 4 * s, r.y - 26 * s}, IM_COL32(255, 200, 90, 255), "Reloading");
}

// Red at the window's edges, fading, after the player is hit.
void draw_hurt(float since_hit, const CanvasMapping& m, ImDrawList& list) {
  constexpr float kHurtSeconds = 0.45f;
  // A negative age, from an event time later than the current one, draws nothing. Past this check
  // the fade factor stays above 0 and at most 1, so the alpha needs no clamp.
  if (since_hit < 0 || since_hit >= kHurtSeconds) return;
  const float w = m.window_width(), h = m.window_height(), edge = h * 0.16f;
  const int a = static_cast<int>(120 * (1 - since_hit / kHurtSeconds));
  const ImU32 red = IM_COL32(200, 20, 10, a), none = IM_COL32(200, 20, 10, 0);
  // ImGui takes the corner colours clockwise from the upper left, so each strip is red on the
  // window's edge and clear on its inner side. The strips overlap in the corners, which come out
  // stronger.
  list.AddRectFilledMultiColor({0, 0}, {w, edge}, red, red, none, none);
  list.AddRectFilledMultiColor({0, h - edge}, {w, h}, none, none, red, red);
  list.AddRectFilledMultiColor({0, 0}, {edge, h}, red, none, none, red);
  list.AddRectFilledMultiColor({w - edge, 0}, {w, h}, none, red, red, none);
}

// Four short strokes round the middle when the player's shot strikes a soldier.
void draw_hit_marker(float since_hit, const CanvasMapping& m, ImDrawList& list) {
  constexpr float kMarkerSeconds = 0.25f;
  if (since_hit < 0 || since_hit >= kMarkerSeconds) return;
  const ImVec2 c{m.window_width() / 2, m.window_height() / 2};
  const float s = m.text_scale(), inner = 9 * s, outer = 19 * s;
  const int a = static_cast<int>(255 * (1 - since_hit / kMarkerSeconds));
  for (auto [dx, dy] : {std::pair{1.f, 1.f}, {-1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}}) {
    const ImVec2 from{c.x + dx * inner, c.y + dy * inner}, to{c.x + dx * outer, c.y + dy * outer};
    // The dark backing fades along with the white stroke at three fifths of its alpha, starting at
    // 153 against 255.
    list.AddLine(from, to, IM_COL32(0, 0, 0, a * 3 / 5), 4.5f);
    list.AddLine(from, to, IM_COL32(255, 255, 255, a), 2.5f);
  }
}

}  // namespace

// The oldest samples leave first, so the statistics follow the latest capacity_ frames.
void FrameTimes::add(double ms) {
  samples_.push_back(ms);
  while (samples_.size() > capacity_) samples_.pop_front();
}

// Uses the nearest-rank method, so the result is a measured sample and never an interpolated
// value. With 4 samples and q = 0.5 the rank is 2 and the index 1, the lower of the two middle
// values. No samples give 0.
double FrameTimes::percentile(double q) const {
  if (samples_.empty()) return 0;
  // Sorting a copy keeps samples_ in time order, which add relies on to drop the oldest. Every
  // call pays for that copy and sort.
  std::vector<double> sorted(samples_.begin(), samples_.end());
  std::sort(sorted.begin(), sorted.end());
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
  // A q of 0 gives rank 0, which would wrap below zero as an unsigned index.
  const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

std::vector<std::string> stats_lines(const FrameStats& s) {
  char line[128];
  std::vector<std::string> out;
  std::snprintf(line, sizeof line, "frame %.2f ms (p99 %.2f ms)", s.frame_ms_median, s.frame_ms_p99);
  out.emplace_back(line);
  std::snprintf(line, sizeof line, "draw calls %d", s.draw_calls);
  out.emplace_back(line);
  std::snprintf(line, sizeof line, "soldiers %d", s.soldiers);
  out.emplace_back(line);
  std::snprintf(line, sizeof line, "physics %.2f ms  navigation %.2f ms", s.physics_ms, s.navigation_ms);
  out.emplace_back(line);
  return out;
}

void subsystem_costs(engine::World& world, double& physics_ms, double& navigation_ms) {
  // A world without one of these subsystems reports 0 for it.
  physics_ms = navigation_ms = 0;
  if (auto* p = world.subsystem<engine::PhysicsWorld>()) physics_ms = p->step_seconds * 1000;
  if (auto* n = world.subsystem<engine::NavigationWorld>()) navigation_ms = n->step_seconds * 1000;
}

// Later pieces cover earlier ones, so the fade comes last and darkens the rest. It does not test
// dead, unlike the other pieces, so it still shows after the player dies.
void Hud::draw(engine::World& world, const CanvasMapping& m, ImDrawList& list, double last_soldier_hit) const {
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  const kit::PlayerBody* body = world.find_component<kit::PlayerBody>();
  const double now = world.time().time;
  if (body) {
    // The scope replaces the crosshair while zoomed. A body with its own crosshairImage gets no
    // drawn one.
    if (body->zoomed && !body->dead) draw_scope(m, list);
    else if (body->crosshairShown && !body->dead && !body->crosshairImage)
      draw_crosshair(m, body->crosshairColor, list);
    if (!body->dead) {
      // The subtraction is done in double and only the small difference is narrowed, so short
      // fades stay smooth late in a long session.
      draw_hit_marker(static_cast<float>(now - last_soldier_hit), m, list);
      draw_hurt(static_cast<float>(now - body->lastDamageTime), m, list);
    }
  }
  // Ammunition needs an inventory, a living body, a current weapon and a visible place; if one is
  // lacking, just this part is skipped.
  if (const auto* inventory = world.find_component<kit::WeaponInventory>(); inventory && body && !body->dead)
    if (const kit::WeaponBehavior* weapon = inventory->CurrentWeaponBehavior())
      if (const std::optional<engine::UiBox> box = ammo_box(world)) draw_ammo(*weapon, *box, font, m, list);
  // The scene's own fade image does this when it has one.
  if (body && body->fadeAmount > 0 && !body->fadeImage)
    list.AddRectFilled({0, 0}, {m.window_width(), m.window_height()},
                       to_imgui(engine::Color::black(), body->fadeAmount));
}

void Hud::draw_stats(const FrameStats& stats, ImDrawList& list) const {
  const std::vector<std::string> lines = stats_lines(stats);
  const float size = 16, pad = 8;
  // The panel grows with the text: four lines of 16 at 1.2 spacing take 76.8, plus 16 of padding,
  // so it ends at y = 100.8.
  list.AddRectFilled({8, 8}, {8 + 330, 8 + pad * 2 + size * 1.2f * static_cast<float>(lines.size())},
                     IM_COL32(0, 0, 0, 170), 4);
  for (size_t i = 0; i < lines.size(); ++i)
    list.AddText(ImGui::GetFont(), size, {8 + pad, 8 + pad + size * 1.2f * static_cast<float>(i)},
                 IM_COL32(180, 255, 180, 255), lines[i].c_str());
}

}  // namespace front
