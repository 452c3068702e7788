#pragma once
// The real menu scene from data/scenes/menu.json in a headless world with a
// profile kept in memory.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/content.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"
#include "platform/engine/engine.h"
#include "progression/gamemanager.h"

namespace test {

class MenuScene : public ::testing::Test {
 protected:
  // Writes to the profile before the menu starts, then loads the menu and
  // runs its first frame.
  template <class Seed>
  void start(Seed seed) {
    world = std::make_unique<engine::World>();
    world->log().set_echo(false);
    content::install(*world);
    seed(world->prefs());
    ASSERT_TRUE(world->scenes().load_now(0));
    ASSERT_NE(world->find_object("GameManager"), nullptr) << log_text();
    world->step();
  }
  void start() {
    start([](engine::SettingsStore&) {});
  }
  // Seeds: the first-launch reward claimed; and every mission unlocked too.
  static void reward_claimed(engine::SettingsStore& s) { s.set_int("FirstTime", 1); }
  static void all_missions_open(engine::SettingsStore& s) {
    reward_claimed(s);
    s.set_int("LockLevel", 8);
  }

  engine::SettingsStore& prefs() { return world->prefs(); }
  // Clicks the button on the object at `path`, as a tap does.
  void click(const std::string& path) {
    engine::GameObject* o = world->find_object(path);
    ASSERT_NE(o, nullptr) << path;
    auto* b = o->get_component<engine::Button>();
    ASSERT_NE(b, nullptr) << path;
    EXPECT_TRUE(b->click()) << path << " is not clickable";
  }
  template <class T>
  T& component(const std::string& path) {
    engine::GameObject* o = world->find_object(path);
    EXPECT_NE(o, nullptr) << path;
    T* t = o ? o->get_component<T>() : nullptr;
    if (!t) throw std::runtime_error("no such component on " + path);
    return *t;
  }
  // Clips started since the menu loaded, in order.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& s : world->service<engine::AudioMixer>().journal()) out.push_back(s.clip);
    return out;
  }
  progression::Gamemanager& gm() { return progression::Gamemanager::Instance(); }
  bool shown(const std::string& path) {
    engine::GameObject* o = world->find_object(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->active_in_hierarchy();
  }
  std::string log_text() const {
    std::string out;
    for (const auto& l : world->log().lines()) out += l.text + "\n";
    return out;
  }
  bool logged_errors() const {
    for (const auto& l : world->log().lines())
      if (l.level == engine::LogLevel::error) return true;
    return false;
  }

  std::unique_ptr<engine::World> world;
};

}  // namespace test
