#pragma once
// Colours that stand in for sprite pictures until the window loads images:
// an Image draws as a rectangle of its colour times its sprite's colour
// (data/front/sprites.json: {"sprites": {"button": [0.85, 0.45, 0.12, 1]},
// "unknown": [r, g, b, a]}). An image without a sprite draws its own colour.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace front {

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
  size_t size() const { return colors_.size(); }

 private:
  std::map<std::string, engine::Color, std::less<>> colors_;
  engine::Color unknown_ = kDefaultUnknown;
};

engine::Color multiply(engine::Color a, engine::Color b);

}  // namespace front
