#include "content/level_backdrop.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/content.h"
#include "platform/files/outside_file.h"

namespace content {

namespace {

// The components a backdrop keeps: what is drawn, and what only moves or
// lights it.
constexpr std::string_view kDrawn[] = {"MeshRenderer", "ParticleRenderer", "Light", "SkyboxReplacer",
                                       "twinkle",      "Rotate",           "Medi_box_Ro"};

bool drawn(const nlohmann::json& component) {
  if (!component.is_object()) return true;  // the scene loader reports it
  const auto type = component.find("type");
  if (type == component.end() || !type->is_string()) return true;
  return std::find(std::begin(kDrawn), std::end(kDrawn), type->get_ref<const std::string&>()) != std::end(kDrawn);
}

// Drops from a list the entries `keep` says no to; true when any is left.
template <class Keep>
bool filter_list(nlohmann::json& object, const char* key, Keep keep) {
  const auto list = object.find(key);
  if (list == object.end() || !list->is_array()) return list != object.end();  // a wrong kind is reported
  nlohmann::json kept = nlohmann::json::array();
  for (nlohmann::json& entry : *list)
    if (keep(entry)) kept.push_back(std::move(entry));
  *list = std::move(kept);
  return !list->empty();
}

// Whether anything of `object` is drawn, once its undrawn parts are gone.
bool keep_drawn_object(nlohmann::json& object) {
  if (!object.is_object()) return true;  // the scene loader reports it
  const bool own = filter_list(object, "components", drawn);
  const bool below = filter_list(object, "children", keep_drawn_object);
  return own || below;
}

}  // namespace

void keep_drawn_part(nlohmann::json& level) {
  if (level.is_object()) filter_list(level, "objects", keep_drawn_object);
}

void LevelBackdrop::describe(engine::TypeBuilder<LevelBackdrop>& t) { t.field("level", &LevelBackdrop::level); }

// Creation runs when the set is first shown: a set hidden until its
// cutscene plays reads no level before then.
void LevelBackdrop::on_create() {
  if (!platform::is_plain_file_name(level)) {
    log().error("LevelBackdrop on " + game_object().path() + ": \"" + level +
                "\" is not a level name (letters, digits, '_' and '-' only)");
    return;
  }
  load_level_backdrop(world(), data_dir() / "levels" / (level + ".json"), transform());
}

}  // namespace content
