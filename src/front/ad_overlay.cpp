/*
 * Draws the ads over the game and decides which clicks belong to them. It keeps no ad state: each
 * call reads the world's ad service afresh, and a world without one draws nothing and takes no
 * clicks. Drawing and clicking get their geometry from the same two helpers, `banner_box` and
 * `ad_card_layout`, so positions have to be changed there to keep the two in step.
 */
#include "front/ad_overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "ads/ads_service.h"
#include "platform/engine/world.h"

namespace front {

namespace {

ads::AdsService* ads_of(engine::World& world) { return world.subsystem<ads::AdsService>(); }

// A banner's place on the canvas; banner sizes are canvas pixels.
engine::UiBox banner_box(const adsdk::BannerState& banner) {
  // A zero or negative size becomes 1, so the box is never empty or inside out.
  const float w = static_cast<float>(std::max(banner.size.width, 1));
  const float h = static_cast<float>(std::max(banner.size.height, 1));
  const float left = 0, center = (engine::kCanvasWidth - w) / 2, right = engine::kCanvasWidth - w;
  // The canvas has y up, so bottom is 0; a 320 x 50 banner gets center 480 and top 670.
  const float bottom = 0, middle = (engine::kCanvasHeight - h) / 2, top = engine::kCanvasHeight - h;
  using adsdk::AdPosition;
  switch (banner.position) {
    case AdPosition::Top: return {center, top, w, h};
    case AdPosition::Bottom: return {center, bottom, w, h};
    case AdPosition::TopLeft: return {left, top, w, h};
    case AdPosition::TopRight: return {right, top, w, h};
    case AdPosition::BottomLeft: return {left, bottom, w, h};
    case AdPosition::BottomRight: return {right, bottom, w, h};
    case AdPosition::Center: return {center, middle, w, h};
  }
  return {center, top, w, h};
}

void centered_text(ImDrawList& list, ImFont* font, float size, ImVec2 center, ImU32 color, const std::string& text) {
  // Measured without wrapping or a width limit, so text wider than its box spills over evenly on
  // both sides.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  list.AddText(font, size, {center.x - extent.x / 2, center.y - extent.y / 2}, color, text.c_str());
}

}  // namespace

std::string ad_countdown_text(double seconds_left, bool rewarded) {
  // Negated so that NaN also lands here and never reaches the cast to int.
  if (!(seconds_left > 0)) return rewarded ? "Reward earned - close the ad with X" : "Close the ad with X";
  // Rounded up, so 4.2 reads 5 and 0.1 still reads "1 second": a zero never shows.
  const int seconds = static_cast<int>(std::ceil(seconds_left));
  return (rewarded ? "Reward in " : "Ends in ") + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

AdCardLayout ad_card_layout(const CanvasMapping& mapping) {
  // Canvas units, y up: the card is 1200 x 660 at (40, 30), the close button starts at (1170,
  // 620), 14 in from the top and right edges, and the click area at (340, 90).
  const engine::UiBox card{40, 30, engine::kCanvasWidth - 80, engine::kCanvasHeight - 60};
  const engine::UiBox close{card.x + card.width - 70, card.y + card.height - 70, 56, 56};
  const engine::UiBox click{card.x + card.width * 0.25f, card.y + 60, card.width * 0.5f, 90};
  return {mapping.to_window(card), mapping.to_window(close), mapping.to_window(click)};
}

bool AdOverlay::card_showing(engine::World& world) {
  ads::AdsService* ads = ads_of(world);
  return ads && ads->networks().screen().showing().has_value();
}

void AdOverlay::draw(engine::World& world, const CanvasMapping& mapping, ImDrawList& list) const {
  ads::AdsService* ads = ads_of(world);
  if (!ads) return;
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  // Vertical scale only: in a window stretched sideways the boxes widen but the letters keep their
  // shape.
  const float scale = mapping.text_scale();

  for (const adsdk::BannerState& banner : ads->display().banners()) {
    const WindowRect r = mapping.to_window(banner_box(banner));
    list.AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(250, 250, 250, 255));
    list.AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, IM_COL32(60, 60, 60, 255));
    centered_text(list, font, 18 * scale, {r.x + r.width / 2, r.y + r.height / 2}, IM_COL32(40, 40, 40, 255),
                  "Ad  " + banner.ad_unit_id);
  }

  // Later items in a draw list cover earlier ones, so the banners end up under the dimming, where
  // clicks do not reach them either.
  const std::optional<adsdk::ScreenView> view = ads->networks().screen().showing();
  if (!view) return;
  const AdCardLayout layout = ad_card_layout(mapping);
  // Dim everything, then the card.
  list.AddRectFilled({0, 0}, {mapping.window_width(), mapping.window_height()}, IM_COL32(0, 0, 0, 170));
  const WindowRect& c = layout.card;
  list.AddRectFilled({c.x, c.y}, {c.x + c.width, c.y + c.height}, IM_COL32(34, 40, 58, 255), 8);
  list.AddRect({c.x, c.y}, {c.x + c.width, c.y + c.height}, IM_COL32(240, 200, 90, 255), 8, 0, 3);

  list.AddRectFilled({c.x + 16 * scale, c.y + 16 * scale}, {c.x + 76 * scale, c.y + 52 * scale},
                     IM_COL32(240, 200, 90, 255), 4);
  centered_text(list, font, 24 * scale, {c.x + 46 * scale, c.y + 34 * scale}, IM_COL32(20, 20, 20, 255), "Ad");
  const ImVec2 middle{c.x + c.width / 2, c.y + c.height / 2};
  centered_text(list, font, 48 * scale, {middle.x, middle.y - 40 * scale}, IM_COL32(255, 255, 255, 255),
                view->card.format);
  centered_text(list, font, 28 * scale, {middle.x, middle.y + 30 * scale}, IM_COL32(210, 210, 220, 255),
                ad_countdown_text(view->seconds_left, view->card.rewarded));

  const WindowRect& k = layout.click_area;
  list.AddRectFilled({k.x, k.y}, {k.x + k.width, k.y + k.height}, IM_COL32(70, 150, 90, 255), 6);
  centered_text(list, font, 30 * scale, {k.x + k.width / 2, k.y + k.height / 2}, IM_COL32(255, 255, 255, 255),
                "Learn more");

  const WindowRect& x = layout.close_button;
  // Only the look is round: clicks count in the whole rectangle, corners included.
  list.AddCircleFilled({x.x + x.width / 2, x.y + x.height / 2}, x.width / 2, IM_COL32(230, 230, 230, 255));
  const float m = x.width * 0.3f;
  list.AddLine({x.x + m, x.y + m}, {x.x + x.width - m, x.y + x.height - m}, IM_COL32(30, 30, 30, 255), 3);
  list.AddLine({x.x + x.width - m, x.y + m}, {x.x + m, x.y + x.height - m}, IM_COL32(30, 30, 30, 255), 3);
}

bool AdOverlay::click(engine::World& world, const CanvasMapping& mapping, float x, float y) const {
  ads::AdsService* ads = ads_of(world);
  if (!ads) return false;
  adsdk::AdScreen& screen = ads->networks().screen();
  if (screen.showing()) {
    const AdCardLayout layout = ad_card_layout(mapping);
    if (layout.close_button.contains(x, y)) screen.close();
    else if (layout.click_area.contains(x, y)) screen.click();
    return true;
  }
  // Banner boxes are in canvas units, so the point is converted instead of each box.
  const engine::Vector2 p = mapping.to_canvas(x, y);
  for (const adsdk::BannerState& banner : ads->display().banners())
    if (banner_box(banner).contains(p)) {
      // The call names no banner, and returning right after it passes one click on once even where
      // two boxes overlap.
      ads->display().click_banners();
      return true;
    }
  return false;
}

}  // namespace front
