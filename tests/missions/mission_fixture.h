#pragma once
// The real mission scene (data/scenes/missions.json and data/levels/) in a
// headless world with a profile in memory, driven through the console.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "content/content.h"
#include "missions/game_controller.h"
#include "missions/level_manager.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "progression/gamemanager.h"

namespace test {

class MissionScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Class-wide state outlives scenes, so a fresh application starts it anew.
    missions::GameController::levelCount = 0;
    missions::GameController::islevelCleared = false;
    progression::Gamemanager::isLevel = false;
    world = std::make_unique<engine::World>();
    world->log().set_echo(false);
    content::install(*world);
    console = std::make_unique<app::Console>(*world);
  }

  // Chooses mission `m` ("LevelLoad"), loads the mission scene and runs its
  // first frames.
  void start(int m) {
    world->prefs().set_int("LevelLoad", m);
    load();
  }
  void load() {
    ASSERT_TRUE(world->scenes().load_now(1));
    world->run_frames(2);
  }

  // One console line; its answer lines joined by newlines.
  std::string run(const std::string& line) {
    std::string out;
    for (const std::string& a : console->execute(line)) out += (out.empty() ? "" : "\n") + a;
    return out;
  }
  void wait(double seconds) { world->run_seconds(seconds); }

  bool shown(const std::string& path) {
    engine::GameObject* o = world->find_object(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->active_in_hierarchy();
  }
  int pref(const std::string& key) { return world->prefs().get_int(key); }
  bool has_pref(const std::string& key) { return world->prefs().has_key(key); }

  // Starts of a clip since the world began.
  int starts_of(const std::string& clip) {
    int n = 0;
    for (const auto& s : world->service<engine::AudioMixer>().journal()) n += s.clip == clip;
    return n;
  }
  int log_count(const std::string& text) const {
    int n = 0;
    for (const auto& l : world->log().lines()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  std::string log_text() const {
    std::string out;
    for (const auto& l : world->log().lines()) out += l.text + "\n";
    return out;
  }

  missions::GameController& gc() { return missions::GameController::Instance(); }
  missions::LevelManager& lm() { return missions::LevelManager::Instance(); }
  bool cleared_flag() const { return missions::GameController::islevelCleared; }
  std::string soldier(int m, int i) { return "Levels/Mission" + std::to_string(m) + "/Soldiers/Soldier" + std::to_string(i); }

  // Kills every soldier of the shown level and, in mission 1, blows up the drum.
  void clear_mission(int m) {
    EXPECT_NE(run("damage all 100000"), "damage 0 hit 0 killed");
    if (m == 1) {
      EXPECT_EQ(run("call ExplosiveObject.ApplyDamage 100"), "ok");
    }
  }

  std::unique_ptr<engine::World> world;
  std::unique_ptr<app::Console> console;
};

}  // namespace test
