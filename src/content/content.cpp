#include "content/content.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "ads/ads.h"
#include "content/level_backdrop.h"
#include "content/prefabs.h"
#include "enemies/enemy_types.h"
#include "missions/game_controller.h"
#include "missions/mission_hooks.h"
#include "missions/mission_start.h"
#include "missions/mission_types.h"
#include "platform/cutscene/cutscene_types.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/world.h"
#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"
#include "platform/json_limits.h"
#include "platform/kit/kit_types.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/colliders.h"
#include "profile/profile_keys.h"
#include "progression/gamemanager.h"
#include "progression/links.h"
#include "progression/progression_types.h"
#include "scene/scene_types.h"
#include "settings/sensitivity.h"
#include "settings/settings_types.h"

namespace content {

namespace {

void register_types_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::register_engine_types();
    engine::register_physics_types();
    engine::register_navigation_types();
    kit::register_kit_types();
    enemies::register_enemy_types();
    scene::register_scene_types();
    ads::register_ads_types();
    settings::register_settings_types();
    progression::register_progression_types();
    missions::register_mission_types();
    cutscene::register_cutscene_types();
    missions::register_mission_start_types();
    engine::TypeRegistry::global().add<LevelBackdrop>("LevelBackdrop");
  });
}

void build_from_file(engine::World& world, engine::Scene& scene, const std::filesystem::path& file) {
  // A failed load leaves the scene empty and says why in the log and on the scene.
  std::string error;
  if (!engine::load_scene_file(world, scene, file, &error)) scene.set_load_error(error);
}

void build_menu(engine::World& world, engine::Scene& scene, const std::filesystem::path& data) {
  build_from_file(world, scene, data / "scenes" / "menu.json");
  // The ad object of the scene data gets the facade and both controllers.
  if (auto* service = world.subsystem<ads::AdsService>()) ads::place_ad_object(world, scene, service->settings());
}

// The prefabs of the level files, read with every build of the mission
// scene, so an edited prefab needs no rebuild either.
Prefabs read_prefabs(engine::World& world, const std::filesystem::path& data) {
  Prefabs prefabs;
  std::string error;
  if (!load_prefabs(data / "prefabs", prefabs, &error)) world.log().error("Prefabs not loaded: " + error);
  return prefabs;
}

bool level_failed(engine::World& world, const std::string& message, std::string* error) {
  world.log().error("Scene data not loaded: " + message);
  if (error) *error = message;
  return false;
}

// A level whole (the mission scene's), or only what it draws (a cutscene's backdrop).
enum class LevelPart { whole, drawn };

bool load_level(engine::World& world, std::string_view text, std::string_view source, engine::Transform& parent,
                const Prefabs& prefabs, LevelPart part, std::string* error) {
  const std::string name(source);
  nlohmann::json root;
  try {
    root = platform::parse_json(text);
  } catch (const nlohmann::json::exception& e) {
    return level_failed(world, name + ": " + engine::codec::json_error_text(e), error);
  }
  if (platform::json_deeper_than(root))
    return level_failed(world, name + ": nested deeper than " + std::to_string(platform::kMaxJsonDepth) + " levels",
                        error);
  std::string problem;
  if (!expand_prefabs(root, prefabs, name, &problem)) return level_failed(world, problem, error);
  if (part == LevelPart::drawn) keep_drawn_part(root);
  return engine::load_scene_json(world, root, name, error, &parent);
}

bool load_level_file(engine::World& world, engine::Transform& parent, const std::filesystem::path& file,
                     const Prefabs& prefabs, LevelPart part, std::string* error) {
  const std::string name = file.filename().string();
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem);
  if (!text) return level_failed(world, name + ": " + problem, error);
  return load_level(world, *text, name, parent, prefabs, part, error);
}

// The mission scene: the controllers, the player and the screens from
// missions.json, then the chosen mission's level file under its hidden slot
// Levels/MissionN, then the ad object. The other slots stay empty: the level
// manager shows only the chosen one, so a mission start builds one level,
// not eight.
void build_missions(engine::World& world, engine::Scene& scene, const std::filesystem::path& data) {
  if (!engine::load_scene_file(world, scene, data / "scenes" / "missions.json")) return;
  const int m = profile::chosen_mission(world.prefs());
  const std::string slot_name = "Levels/Mission" + std::to_string(m);
  if (engine::GameObject* slot = world.find_object(slot_name))
    load_level_file(world, slot->transform(), data / "levels" / ("mission" + std::to_string(m) + ".json"),
                    read_prefabs(world, data), LevelPart::whole, nullptr);
  else
    world.log().error("missions.json: no level slot " + slot_name);
  if (auto* service = world.subsystem<ads::AdsService>()) ads::place_ad_object(world, scene, service->settings());
}

}  // namespace

bool load_level_text(engine::World& world, std::string_view text, std::string_view source, engine::Transform& parent,
                     std::string* error) {
  return load_level(world, text, source, parent, read_prefabs(world, data_dir()), LevelPart::whole, error);
}

bool load_level_backdrop(engine::World& world, const std::filesystem::path& file, engine::Transform& parent,
                         std::string* error) {
  return load_level_file(world, parent, file, read_prefabs(world, data_dir()), LevelPart::drawn, error);
}

std::filesystem::path data_dir() {
  if (const char* env = std::getenv("LONGSHOT_DATA_DIR"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
      if (std::filesystem::is_directory(dir / "data" / "scenes")) return dir / "data";
  return "data";
}

bool load_links(engine::World& world, const std::filesystem::path& file) {
  progression::Links links;
  const std::string name = file.string();
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem);
  if (!text) {
    world.log().error("Links not loaded: " + name + ": " + problem);
    progression::game_links() = links;
    return false;
  }
  nlohmann::json root;
  try {
    root = platform::parse_json(*text);
  } catch (const nlohmann::json::exception& e) {
    world.log().error("Links not loaded: " + name + ": " + engine::codec::json_error_text(e));
    progression::game_links() = links;
    return false;
  }
  bool ok = root.is_object();
  if (!ok) {
    world.log().error("Links not loaded: " + name + ": expected an object of links");
    progression::game_links() = links;
    return false;
  }
  struct Entry {
    const char* key;
    std::string* value;
  };
  for (Entry e : {Entry{"storePageLink", &links.storePageLink}, Entry{"developerPageLink", &links.developerPageLink},
                  Entry{"promoLinkA", &links.promoLinkA}, Entry{"promoLinkB", &links.promoLinkB},
                  Entry{"promoLinkC", &links.promoLinkC}}) {
    if (!root.is_object()) break;
    auto it = root.find(e.key);
    if (it == root.end() || !it->is_string()) {
      world.log().error("Links: " + name + ": " + e.key + ": expected a link as a string");
      ok = false;
      continue;
    }
    *e.value = it->get<std::string>();
  }
  progression::game_links() = links;
  return ok;
}

void install(engine::World& world) {
  register_types_once();
  // A new world is a new start of the application: the class-wide values
  // that count or carry over while it runs start again (a replay or a test
  // in the same process sees none of an earlier run's clears).
  missions::GameController::levelCount = 0;
  missions::GameController::islevelCleared = false;
  progression::Gamemanager::isLevel = false;
  // Scene data names clips, sprites, textures and shaders; each is made (or
  // found) on first use.
  engine::add_engine_asset_factories(world);
  // Baked navigation meshes are kept with the profile (none for in-memory runs).
  if (!world.options().profile_dir.empty())
    world.service<engine::NavigationWorld>().cache_dir = world.options().profile_dir / "navmesh";
  const std::filesystem::path data = data_dir();
  cutscene::add_timeline_factory(world, data / "cutscenes");
  missions::install_mission_start(world);
  load_links(world, data / "config" / "links.json");
  const progression::Links& links = progression::game_links();
  ads::install_ads_from_file(world, (data / "ads.json").string(),
                             {{"storePageLink", links.storePageLink}, {"developerPageLink", links.developerPageLink}});
  settings::install_look_sensitivity(world);
  world.scenes().register_scene(0, "Menu",
                                [data](engine::World& w, engine::Scene& s) { build_menu(w, s, data); });
  world.scenes().register_scene(1, "Missions",
                                [data](engine::World& w, engine::Scene& s) { build_missions(w, s, data); });
  missions::install_mission_hooks(world);
}

}  // namespace content
