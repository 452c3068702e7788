/*
 * Turns the text of a JSON palette into a table of sprite looks and answers lookups on it by name.
 * load reads the file and passes its text to parse, which reads one entry at a time: an entry with
 * a bad field is left out whole and reported in the caller's list, while its neighbours are kept.
 * Afterwards look gives the full entry, and tint gives just a colour, with a fallback for names
 * the table lacks.
 */
#include "front/sprite_palette.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"

namespace front {

namespace {

// [r, g, b] or [r, g, b, a], each 0..1.
bool read_color(const nlohmann::json& j, engine::Color& out) {
  // `out` is written only after every component has passed, so a failed read leaves the caller's
  // colour as it was. parse relies on this to keep the default unknown colour.
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  // Alpha starts at 1, so [0.5, 0, 0] comes out opaque.
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
    if (!(v[i] >= 0 && v[i] <= 1)) return false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

constexpr const char* kColorExpected = "expected [r, g, b] or [r, g, b, a] from 0 to 1";

// A colour, or {"color", "frame", "label", "icon", "level"}; the problem otherwise.
std::optional<std::string> read_look(const nlohmann::json& j, SpriteLook& out) {
  // A bare array sets the colour alone. In the object form the first problem ends the read,
  // possibly with some fields already set, so the caller must drop `out` when a message comes
  // back.
  if (!j.is_object()) return read_color(j, out.color) ? std::nullopt : std::optional<std::string>(kColorExpected);
  for (const auto& [key, value] : j.items()) {
    if (key == "color") {
      if (!read_color(value, out.color)) return std::string("color: ") + kColorExpected;
    } else if (key == "label") {
      if (!value.is_string()) return "label: expected a string";
      out.label = value.get<std::string>();
    } else if (key == "frame") {
      engine::Color frame;
      if (!read_color(value, frame)) return std::string("frame: ") + kColorExpected;
      out.frame = frame;
    } else if (key == "icon") {
      static constexpr std::pair<const char*, SpriteIcon> kIcons[] = {
          {"lock", SpriteIcon::lock},       {"arrow_left", SpriteIcon::arrow_left},
          {"arrow_right", SpriteIcon::arrow_right}, {"kills", SpriteIcon::kills},
          {"enemies", SpriteIcon::enemies}, {"health", SpriteIcon::health},
          {"timer", SpriteIcon::timer}};
      // A value that is not a string equals none of the names, so it ends in the same message
      // without a type check of its own.
      const auto* found = std::find_if(std::begin(kIcons), std::end(kIcons),
                                       [&](const auto& icon) { return value == icon.first; });
      if (found == std::end(kIcons))
        return "icon: expected lock, arrow_left, arrow_right, kills, enemies, health or timer";
      out.icon = found->second;
    } else if (key == "level") {
      // The string test comes first because get<std::string>() throws on any other JSON type.
      if (!value.is_string() || !platform::is_plain_file_name(value.get<std::string>()))
        return "level: expected a level name (letters, digits, '_' and '-')";
      out.level = value.get<std::string>();
    } else {
      return key + ": unknown key";
    }
  }
  return std::nullopt;
}

}  // namespace

// Alpha multiplies like the other channels, so two half-transparent colours give 0.25; white
// changes nothing.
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
  const nlohmann::json j = platform::parse_json_or_discarded(json_text);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back(source + ": not a JSON object");
    return palette;
  }
  // `j` is const, and operator[] on a const object needs the key to exist, hence the contains()
  // tests before each access.
  if (j.contains("unknown") && !read_color(j["unknown"], palette.unknown_))
    problems.push_back(source + ": unknown: " + kColorExpected);
  if (!j.contains("sprites")) return palette;
  if (!j["sprites"].is_object()) {
    problems.push_back(source + ": sprites: expected an object of sprite names");
    return palette;
  }
  for (const auto& [name, value] : j["sprites"].items()) {
    SpriteLook look;
    if (const std::optional<std::string> problem = read_look(value, look))
      problems.push_back(source + ": sprites." + name + ": " + *problem);
    else palette.looks_[name] = std::move(look);
  }
  return palette;
}

engine::Color SpritePalette::tint(std::string_view sprite) const {
  // White leaves the image's own colour unchanged once the painter multiplies the two.
  if (sprite.empty()) return engine::Color::white();
  const SpriteLook* found = look(sprite);
  return found ? found->color : unknown_;
}

// The map's transparent comparison takes the string_view without building a string. The pointer
// leads into the map, so it must not outlive the palette.
const SpriteLook* SpritePalette::look(std::string_view sprite) const {
  const auto it = looks_.find(sprite);
  return it != looks_.end() ? &it->second : nullptr;
}

std::vector<std::pair<std::string, std::string>> SpritePalette::level_pictures() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, look] : looks_)
    if (!look.level.empty()) out.emplace_back(name, look.level);
  return out;
}

}  // namespace front
