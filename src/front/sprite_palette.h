#pragma once
// How the window draws sprites, which are not image files: an Image draws as
// a rectangle of its colour times its sprite's colour, and a sprite may add
// a frame around it, a label written across it, an icon drawn over it, or
// the picture of a mission's level (data/front/sprites.json:
// {"sprites": {"button": [0.85, 0.45, 0.12, 1],
//              "lock": {"color": [1, 1, 1, 1], "icon": "lock"},
//              "weapon_name_hawk": {"color": [...], "label": "HAWK"},
//              "mission_1": {"color": [...], "level": "mission1"}},
//  "unknown": [r, g, b, a]}). An image without a sprite draws its own colour.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace front {

// Drawn over the image's rectangle, in the icon's own colour: a padlock,
// arrows, and the HUD's marks for kills (a target), enemies (a soldier's
// head and shoulders), health (a cross) and the mission time (a clock).
enum class SpriteIcon { none, lock, arrow_left, arrow_right, kills, enemies, health, timer };

struct SpriteLook {
  engine::Color color = engine::Color::white();
  engine::Color frame = engine::Color::clear();  // a thin border with rounded corners; clear for none
  std::string label;           // written across the image; empty for none
  SpriteIcon icon = SpriteIcon::none;
  std::string level;           // the level file (data/levels/NAME.json) its picture shows; empty for none
};

class SpritePalette {
 public:
  // Sprites the palette does not name: a neutral grey that light texts
  // stay readable on.
  static constexpr engine::Color kDefaultUnknown{0.42f, 0.45f, 0.5f, 1};

  // Reads a palette. A missing or malformed file, or a bad entry, adds a
  // message naming the file (and the entry) to `problems`; the rest loads.
  static SpritePalette load(const std::filesystem::path& file, std::vector<std::string>& problems);
  static SpritePalette parse(std::string_view json_text, const std::string& source,
                             std::vector<std::string>& problems);

  // The colour a sprite stands for (white for none).
  engine::Color tint(std::string_view sprite) const;
  // What the palette says of a sprite, or nullptr for one it does not name.
  const SpriteLook* look(std::string_view sprite) const;
  size_t size() const { return looks_.size(); }
  // Every named sprite with the level its picture shows.
  std::vector<std::pair<std::string, std::string>> level_pictures() const;

 private:
  std::map<std::string, SpriteLook, std::less<>> looks_;
  engine::Color unknown_ = kDefaultUnknown;
};

engine::Color multiply(engine::Color a, engine::Color b);

}  // namespace front
