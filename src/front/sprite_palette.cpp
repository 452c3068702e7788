#include "front/sprite_palette.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/files/outside_file.h"

namespace front {

namespace {

// [r, g, b] or [r, g, b, a], each 0..1.
bool read_color(const nlohmann::json& j, engine::Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
    if (!(v[i] >= 0 && v[i] <= 1)) return false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace

engine::Color multiply(engine::Color a, engine::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SpritePalette SpritePalette::load(const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem);
  if (!text) {
    problems.push_back(file.string() + ": " + problem + "; sprites draw in plain colours");
    return {};
  }
  return parse(*text, file.string(), problems);
}

SpritePalette SpritePalette::parse(std::string_view json_text, const std::string& source,
                                   std::vector<std::string>& problems) {
  SpritePalette palette;
  const nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back(source + ": not a JSON object");
    return palette;
  }
  if (j.contains("unknown") && !read_color(j["unknown"], palette.unknown_))
    problems.push_back(source + ": unknown: expected [r, g, b] or [r, g, b, a] from 0 to 1");
  if (!j.contains("sprites")) return palette;
  if (!j["sprites"].is_object()) {
    problems.push_back(source + ": sprites: expected an object of sprite names");
    return palette;
  }
  for (const auto& [name, value] : j["sprites"].items()) {
    engine::Color c;
    if (read_color(value, c)) palette.colors_[name] = c;
    else problems.push_back(source + ": sprites." + name + ": expected [r, g, b] or [r, g, b, a] from 0 to 1");
  }
  return palette;
}

engine::Color SpritePalette::tint(std::string_view sprite) const {
  if (sprite.empty()) return engine::Color::white();
  const auto it = colors_.find(sprite);
  return it != colors_.end() ? it->second : unknown_;
}

}  // namespace front
