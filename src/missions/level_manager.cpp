#include "missions/level_manager.h"

#include <array>
#include <stdexcept>

#include "missions/game_controller.h"
#include "platform/navigation/nav_agent.h"
#include "profile/profile_keys.h"

namespace missions {

namespace {

constexpr float kFirstMissionImageDelay = 6.0f;  // seconds from the start of mission 1
constexpr float kImageDelay = 4.0f;              // seconds from the start of missions 2 to 8
constexpr float kImageTime = 18.0f;              // seconds the instruction image stays
constexpr const char* kStartPoint = "PlayerPosition";

// Kills each mission needs; mission 1 also needs the drum blown up.
constexpr std::array<int, profile::kMissionCount> kKillTargets{3, 6, 7, 5, 10, 9, 10, 14};

// Element i of a scene list; a list shorter than the eight missions is
// reported like a missing reference instead of being read past its end.
template <class T>
T& element(std::vector<T>& list, int i, const char* field) {
  if (i < 0 || static_cast<size_t>(i) >= list.size())
    throw std::out_of_range(std::string("LevelManager.") + field + " has no element " + std::to_string(i) + " (it has " +
                            std::to_string(list.size()) + ")");
  return list[static_cast<size_t>(i)];
}

}  // namespace

bool target_met(int mission, int kills, bool drum_destroyed) {
  if (mission < 1 || mission > profile::kMissionCount) return false;
  if (kills < kKillTargets[static_cast<size_t>(mission - 1)]) return false;
  return mission != 1 || drum_destroyed;
}

void LevelManager::describe(engine::TypeBuilder<LevelManager>& t) {
  t.instance(&instance)
      .field("Levels", &LevelManager::Levels)
      .field("levelnum", &LevelManager::levelnum)
      .field("Enemy_count", &LevelManager::Enemy_count)
      .field("EnemyText", &LevelManager::EnemyText)
      .field("isDrum_destroyed", &LevelManager::isDrum_destroyed)
      .field("Player_Object", &LevelManager::Player_Object)
      .field("Main_player_obj", &LevelManager::Main_player_obj)
      .field("Instruction_Image", &LevelManager::Instruction_Image)
      .field("Instruction_text", &LevelManager::Instruction_text)
      .field("TotalEnimieetext", &LevelManager::TotalEnimieetext)
      .field("totalenemies", &LevelManager::totalenemies)
      .field("Instruction", &LevelManager::Instruction);
  t.method("InstructionImg", &LevelManager::InstructionImg)
      .method("Disable_Instruc_img", &LevelManager::Disable_Instruc_img);
}

// ---- life cycle -------------------------------------------------------------

void LevelManager::on_create() { instance = this; }

void LevelManager::on_start() {
  isDrum_destroyed = false;
  Enemy_count = 0;
  levelnum = chosen_mission();
  engine::GameObject& level = *element(Levels, levelnum - 1, "Levels");
  level.set_active(true);
  TotalEnimieetext->text = std::to_string(element(totalenemies, levelnum - 1, "totalenemies"));
  Instruction_text->text = element(Instruction, levelnum - 1, "Instruction");
  place_player(level);
  // The levels are hidden while the scene loads, so the navigation mesh
  // comes from the chosen level's geometry once it is shown.
  world().service<engine::NavigationWorld>().bake();
  invoke("InstructionImg", levelnum == 1 ? kFirstMissionImageDelay : kImageDelay);
}

void LevelManager::on_update() {
  // The count goes to the log when it changes, not every frame: a frame-rate
  // stream of the same number would only grow the log.
  if (Enemy_count != logged_count_) {
    log().info(std::to_string(Enemy_count));
    logged_count_ = Enemy_count;
  }
  EnemyText->text = std::to_string(Enemy_count);
  if (target_met(levelnum, Enemy_count, isDrum_destroyed)) GameController::islevelCleared = true;
}

// ---- set-up -------------------------------------------------------------------------

int LevelManager::chosen_mission() {
  const int chosen = profile::level_load_as_stored(prefs());
  if (profile::is_mission(chosen)) return chosen;
  log().warning("LevelManager: \"LevelLoad\" is " + std::to_string(chosen) +
                ", which is no mission from 1 to 8; mission 1 is loaded instead");
  return 1;
}

void LevelManager::place_player(engine::GameObject& level) {
  engine::Transform* start = level.transform().find(kStartPoint);
  if (!start) {
    log().error("LevelManager: level " + level.path() + " has no child named \"PlayerPosition\"; the player stays put");
    return;
  }
  Player_Object->transform().set_position(start->position());
  Main_player_obj->transform().set_rotation(start->rotation());
}

void LevelManager::InstructionImg() {
  Instruction_Image->set_active(true);
  invoke("Disable_Instruc_img", kImageTime);
}

void LevelManager::Disable_Instruc_img() { Instruction_Image->set_active(false); }

}  // namespace missions
