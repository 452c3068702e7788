#pragma once
// The skies the window draws, by the name of the sky texture a scene shows
// (the cube map its SkyboxReplacer names): a zenith and a horizon colour,
// the fog's thickness and the ambient light (data/front/skies.json:
// {"skies": {"sky_day": {"zenith": [r, g, b], "horizon": [r, g, b],
// "fog": 0.0055, "ambient": [r, g, b]}}}). A sky the file does not name
// keeps the defaults, with the skybox material's colour as its zenith.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace front {

struct Sky {
  engine::Color zenith{0.47f, 0.62f, 0.82f, 1};
  engine::Color horizon{0.78f, 0.84f, 0.90f, 1};
  float fog = 0.0055f;  // per metre: about half the colour is fog at 150 m
  engine::Color ambient{0.35f, 0.37f, 0.42f, 1};
};

class SkyPalette {
 public:
  // A missing or malformed file, or a bad entry, adds a message naming the
  // file (and the entry) to `problems`; the rest loads.
  static SkyPalette load(const std::filesystem::path& file, std::vector<std::string>& problems);
  static SkyPalette parse(std::string_view json_text, const std::string& source, std::vector<std::string>& problems);

  const Sky* find(std::string_view texture) const;
  size_t size() const { return skies_.size(); }

 private:
  std::map<std::string, Sky, std::less<>> skies_;
};

}  // namespace front
