#pragma once
// The level manager of the mission scene: shows the chosen mission's level
// object (all eight are hidden in the scene), puts the player at its
// "PlayerPosition", shows the mission's instruction text and, a few seconds
// later, its instruction image, and counts kills against the mission's fixed
// target. When the target is met it raises GameController::islevelCleared.
//
// A "LevelLoad" outside 1 to 8 has no level object: mission 1 is loaded and
// the log says why.
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace missions {

// Whether `kills` (and, for mission 1, the drum) meet mission `mission`'s
// target; false for a mission outside 1 to 8.
bool target_met(int mission, int kills, bool drum_destroyed);

class LevelManager : public engine::Component {
 public:
  // Scene fields, in the editor's order.
  std::vector<engine::Ref<engine::GameObject>> Levels;  // missions 1 to 8
  int levelnum = 0;
  int Enemy_count = 0;
  engine::Ref<engine::Text> EnemyText;
  bool isDrum_destroyed = false;
  engine::Ref<engine::GameObject> Player_Object;    // moved to the start position
  engine::Ref<engine::GameObject> Main_player_obj;  // turned to the start facing
  engine::Ref<engine::GameObject> Instruction_Image;
  engine::Ref<engine::Text> Instruction_text;
  engine::Ref<engine::Text> TotalEnimieetext;
  std::vector<int> totalenemies;         // shown only; the targets are fixed
  std::vector<std::string> Instruction;  // one text per mission

  static LevelManager& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<LevelManager>& t);

  void InstructionImg();
  void Disable_Instruc_img();

  void on_create() override;
  void on_start() override;
  void on_update() override;

 private:
  static inline engine::Ref<LevelManager> instance;

  int chosen_mission();
  void place_player(engine::GameObject& level);

  // Working state.
  int logged_count_ = -1;  // the count last written to the log
};

}  // namespace missions
