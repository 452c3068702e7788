// The mission cutscenes' sets: each loads what its level file draws the
// first time it is shown, and nothing of the level that plays.
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/level_backdrop.h"
#include "menu_fixture.h"
#include "platform/engine/scene_data.h"
#include "platform/files/json_text.h"
#include "scene/skybox_replacer.h"

namespace {

using test::MenuScene;

std::string set_path(int mission) { return "CutSceneManager/Sets/Mission" + std::to_string(mission); }

// In hundredths (centimetres; colours), so both scenes print the same numbers.
std::string rounded(engine::Vector3 v) {
  std::ostringstream out;
  for (float x : {v.x, v.y, v.z}) out << ' ' << std::lround(x * 100);
  return out.str();
}
std::string rounded(engine::Color c) {
  return rounded(engine::Vector3{c.r, c.g, c.b}) + rounded(engine::Vector3{c.a, 0, 0});
}

// What a renderer, light or sky shows; "" for any other component.
std::string shows(engine::Component* c) {
  std::string out;
  if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(c))
    out = " mesh " + std::to_string(static_cast<int>(mesh->mesh)) + " " + mesh->mesh_name + rounded(mesh->mesh_size);
  if (auto* r = dynamic_cast<engine::Renderer*>(c)) {
    out = " " + c->type_name() + out;
    for (const auto& m : r->shared_materials()) out += " " + (m ? m->name() + rounded(m->color) : "none");
  }
  if (auto* light = dynamic_cast<engine::Light*>(c))
    out = " light " + std::to_string(static_cast<int>(light->type)) + " " + std::to_string(light->intensity);
  if (auto* sky = dynamic_cast<scene::SkyboxReplacer*>(c)) out = " sky " + (sky->skyCube ? sky->skyCube->name() : "");
  return out;
}

// One line per renderer, light and sky below `root`, skipping the child
// named `skip`: where it is (from `root`) and what it shows.
std::vector<std::string> drawn(const engine::GameObject& root, const std::string& skip = "") {
  std::vector<std::string> out;
  const engine::Transform& base = root.transform();
  for (engine::Component* c : root.get_components_in_children<engine::Component>(true)) {
    const engine::GameObject& o = c->game_object();
    const std::string what = shows(c);
    if (&o == &root || what.empty()) continue;
    const std::string path = o.path().substr(root.path().size() + 1);
    if (!skip.empty() && (path == skip || path.rfind(skip + "/", 0) == 0)) continue;
    out.push_back(path + rounded(base.inverse_transform_point(o.transform().position())) +
                  rounded((engine::inverse(base.rotation()) * o.transform().rotation()).to_euler() * 0.01f) +
                  (o.active_self() ? "" : " hidden") + what);
  }
  return out;
}

// What would make the menu play a mission: bodies, agents, minds, weapons,
// voices, the spawner and the mission's rules.
std::vector<std::string> playing_parts(const engine::GameObject& root) {
  static const std::set<std::string> kPlaying = {"BoxCollider",     "CapsuleCollider",
                                                 "SphereCollider",  "Rigidbody",
                                                 "NavMeshAgent",    "NavMeshLevel",
                                                 "EnemyAI",         "Npc",
                                                 "NpcWeapon",       "AudioSource",
                                                 "CharacterDamage", "MissionSpawner",
                                                 "ExplosiveObject", "ForceToAcessibleVolume",
                                                 "WaypointGroup",   "Animator"};
  std::vector<std::string> out;
  for (engine::Component* c : root.get_components_in_children<engine::Component>(true))
    if (kPlaying.count(c->type_name())) out.push_back(c->game_object().path() + " " + c->type_name());
  return out;
}

// Every set against its level as the mission scene loads it: the same
// models, materials, lights and sky in the same places, and nothing that plays.
TEST_F(MenuScene, EachMissionsSetDrawsWhatItsLevelDrawsInTheMissionScene) {
  start();
  engine::World missions;
  missions.log().set_echo(false);
  content::install(missions);
  world->find_object("CutSceneManager")->set_active(true);  // the sets' parent, shown when an entry hands over
  for (int m = 1; m <= 8; ++m) {
    SCOPED_TRACE(m);
    missions.prefs().set_int("LevelLoad", m);  // the mission scene builds the chosen level only
    ASSERT_TRUE(missions.scenes().load_now(1));
    engine::GameObject* set = world->find_object(set_path(m));
    engine::GameObject* level = missions.find_object("Levels/Mission" + std::to_string(m));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(level, nullptr);
    // Only the rail yard's tracked vehicle is there before the set is shown.
    EXPECT_EQ(set->transform().child_count(), m == 7 ? 1u : 0u);
    set->set_active(true);
    const std::vector<std::string> expected = drawn(*level);
    EXPECT_GT(expected.size(), 50u);
    EXPECT_EQ(drawn(*set, "Tank"), expected);
    EXPECT_EQ(playing_parts(*set), std::vector<std::string>{});
  }
  EXPECT_FALSE(logged_errors()) << log_text();
}

// Through the director, as a tap on the entry plays it: the rail yard shows
// its level and its vehicle, and no soldier fires while it plays.
TEST_F(MenuScene, ATappedMissionsCutsceneShowsItsLevelAndNobodyFights) {
  start(all_missions_open);
  click("Canvas/MainMenu/PlayButton");
  click("Canvas/LevelSelection/EntriesView/Entries/Mission7");
  world->run_seconds(2.5);
  ASSERT_TRUE(shown(set_path(7)));
  EXPECT_TRUE(shown(set_path(7) + "/Tank"));
  engine::GameObject* soldier = world->find_object(set_path(7) + "/Soldiers/Soldier1");
  ASSERT_NE(soldier, nullptr);
  const engine::Vector3 placed = soldier->transform().position();
  world->run_seconds(4);
  EXPECT_EQ(soldier->transform().position(), placed);
  for (const std::string& clip : sounds()) EXPECT_EQ(clip.rfind("shot", 0), std::string::npos) << clip;
  EXPECT_FALSE(logged_errors()) << log_text();
}

struct BadLevel {
  const char* level;
  const char* logged;
};

class BadBackdrop : public MenuScene, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(BadBackdrop, IsLoggedAndTheSetStaysAsItIs) {
  start();
  const std::string level = nlohmann::json(GetParam().level).dump();
  ASSERT_TRUE(engine::load_scene_text(*world,
                                      R"({"objects": [{"name": "Set", "shown": false, "components": [
      {"type": "LevelBackdrop", "fields": {"level": )" +
                                          level + R"(}}]}]})",
                                      "set.json"));
  engine::GameObject* set = world->find_object("Set");
  ASSERT_NE(set, nullptr);
  set->set_active(true);
  EXPECT_EQ(set->transform().child_count(), 0u);
  EXPECT_NE(log_text().find(GetParam().logged), std::string::npos) << log_text();
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BadBackdrop,
    ::testing::Values(BadLevel{"",
                               "LevelBackdrop on Set: \"\" is not a level name (letters, digits, '_' and '-' only)"},
                      BadLevel{"../scenes/menu", "LevelBackdrop on Set: \"../scenes/menu\" is not a level name"},
                      BadLevel{"mission9", "Scene data not loaded: mission9.json: no such file"}));

// The filter alone, on a small level: what draws stays with the objects
// above it; entries the scene loader refuses stay for it to report.
TEST(LevelBackdropFilter, KeepsWhatDrawsAndTheObjectsAboveIt) {
  nlohmann::json level = platform::parse_json(R"({"materials": [{"name": "m"}], "objects": [
      {"name": "Setup", "components": [{"type": "SkyboxReplacer"}]},
      {"name": "PlayerPosition", "position": [0, 0, -50]},
      {"name": "Waypoints", "children": [{"name": "RouteA", "components": [{"type": "WaypointGroup"}]}]},
      {"name": "Soldiers", "components": [{"type": "MissionSpawner"}], "children": [
        {"name": "S1", "tag": "Flesh", "components": [{"type": "CapsuleCollider"}, {"type": "MeshRenderer"},
                                                      {"type": "EnemyAI"}, {"type": "AudioSource"}]}]},
      {"name": "Torch", "components": [{"type": "twinkle"}], "children": [
        {"name": "fx_fire", "shown": false, "components": [{"type": "ParticleRenderer"}]}]},
      {"name": "Odd", "components": [{"type": 3}]},
      "not an object"]})");
  content::keep_drawn_part(level);
  EXPECT_EQ(level, platform::parse_json(R"({"materials": [{"name": "m"}], "objects": [
      {"name": "Setup", "components": [{"type": "SkyboxReplacer"}]},
      {"name": "Soldiers", "components": [], "children": [
        {"name": "S1", "tag": "Flesh", "components": [{"type": "MeshRenderer"}]}]},
      {"name": "Torch", "components": [{"type": "twinkle"}], "children": [
        {"name": "fx_fire", "shown": false, "components": [{"type": "ParticleRenderer"}]}]},
      {"name": "Odd", "components": [{"type": 3}]},
      "not an object"]})"));
}

}  // namespace
