#include "content/content.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "ads/ads.h"
#include "enemies/enemy_types.h"
#include "missions/mission_start.h"
#include "platform/cutscene/cutscene_types.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/world.h"
#include "platform/files/outside_file.h"
#include "platform/kit/kit_types.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/colliders.h"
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
    cutscene::register_cutscene_types();
    missions::register_mission_start_types();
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

}  // namespace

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
    root = nlohmann::json::parse(*text);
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
  for (Entry e : {Entry{"storePageLink", &links.storePageLink}, Entry{"developerPageLink", &links.developerPageLink}}) {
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
  // The mission scene arrives with the missions; until then it is empty.
  world.scenes().register_scene(1, "Missions", [](engine::World&, engine::Scene&) {});
}

}  // namespace content
