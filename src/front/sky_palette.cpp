/*
 * Reads sky colours from JSON and finds them by texture name. load passes the file's text to
 * parse, which checks the outer shape and hands each entry to read_sky. An entry with a problem is
 * reported and left out whole, while the others still go into the map that find searches.
 */
#include "front/sky_palette.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/files/json_text.h"

namespace front {

namespace {

bool read_rgb(const nlohmann::json& j, engine::Color& out) {
  if (!j.is_array() || j.size() != 3) return false;
  float v[3];
  for (size_t i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // out is set only after all three numbers pass.
    if (!(v[i] >= 0 && v[i] <= 1)) return false;
  }
  out = {v[0], v[1], v[2], 1};
  return true;
}

// One sky's entry; the message of the first bad key, or nothing.
std::optional<std::string> read_sky(const nlohmann::json& j, Sky& sky) {
  if (!j.is_object()) return "expected an object";
  for (const auto& [key, value] : j.items()) {
    if (key == "zenith" || key == "horizon" || key == "ambient") {
      engine::Color& c = key == "zenith" ? sky.zenith : key == "horizon" ? sky.horizon : sky.ambient;
      if (!read_rgb(value, c)) return key + ": expected [r, g, b] from 0 to 1";
    } else if (key == "fog") {
      if (!value.is_number() || !(value.get<float>() >= 0 && value.get<float>() <= 1))
        return "fog: expected a number from 0 to 1";
      sky.fog = value.get<float>();
    } else if (key != "comment") {
      return key + ": unknown key";
    }
  }
  return std::nullopt;
}

}  // namespace

SkyPalette SkyPalette::load(const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::ifstream in(file);
  if (!in) {
    problems.push_back(file.string() + ": cannot be read; every sky is the default one");
    return {};
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string(), problems);
}

SkyPalette SkyPalette::parse(std::string_view json_text, const std::string& source,
                             std::vector<std::string>& problems) {
  SkyPalette palette;
  const nlohmann::json j = platform::parse_json_or_discarded(json_text);
  // The order matters: indexing a const object by a key it lacks is undefined, so contains must
  // come before j["skies"].
  if (j.is_discarded() || !j.is_object() || !j.contains("skies") || !j["skies"].is_object()) {
    problems.push_back(source + ": expected an object with \"skies\"");
    return palette;
  }
  for (const auto& [name, value] : j["skies"].items()) {
    // A fresh Sky for each entry gives omitted keys the defaults rather than the previous entry's
    // values.
    Sky sky;
    if (const auto problem = read_sky(value, sky)) problems.push_back(source + ": skies." + name + "." + *problem);
    else palette.skies_[name] = sky;
  }
  return palette;
}

const Sky* SkyPalette::find(std::string_view texture) const {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  const auto it = skies_.find(texture);
  return it != skies_.end() ? &it->second : nullptr;
}

}  // namespace front
