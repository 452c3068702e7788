#pragma once
// The ad networks on screen: the full-screen card of a shown ad (its format,
// an "Ad" label, the seconds left, a close button and the click area) and
// the banners. While a card is up it takes every click.
#include <optional>
#include <string>

#include "front/canvas_mapping.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class World;
}

namespace front {

struct AdCardLayout {
  WindowRect card;
  WindowRect close_button;
  WindowRect click_area;
};
AdCardLayout ad_card_layout(const CanvasMapping& mapping);

// The line under the card's title: the seconds left, or, once they have run
// out, that the card can be closed.
std::string ad_countdown_text(double seconds_left, bool rewarded);

class AdOverlay {
 public:
  explicit AdOverlay(ImFont* font = nullptr) : font_(font) {}

  void draw(engine::World& world, const CanvasMapping& mapping, ImDrawList& list) const;
  // A left click at a window point. Returns true when the ads took it
  // (always while a card is up, so the game under it gets nothing).
  bool click(engine::World& world, const CanvasMapping& mapping, float x, float y) const;
  // Whether a full-screen card is up now.
  static bool card_showing(engine::World& world);

 private:
  ImFont* font_;
};

}  // namespace front
