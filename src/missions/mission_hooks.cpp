#include "missions/mission_hooks.h"

#include "missions/game_controller.h"
#include "missions/level_manager.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "profile/profile_keys.h"

namespace missions {

namespace {
constexpr int kScorePerKill = 5;
constexpr float kLostAtHitPoints = 1;  // a health check at this or less ends the mission
}  // namespace

void install_mission_hooks(engine::World& world) {
  auto& hooks = world.service<kit::KitHooks>();
  // The mission scene always has both instances; in any other scene the
  // kit's guard reports the missing one and the kit carries on.
  hooks.on_npc_killed = [](kit::CharacterDamage&) {
    LevelManager::Instance().Enemy_count += 1;
    GameController::Instance().Kills += 1;
    GameController::Instance().GameScore += kScorePerKill;
  };
  hooks.on_exploded = [](kit::ExplosiveObject&) { LevelManager::Instance().isDrum_destroyed = true; };
  hooks.on_player_died = [](kit::PlayerBody&) { GameController::Instance().isGameOver = true; };
  hooks.on_health_checked = [](kit::PlayerBody& body) {
    if (body.hitPoints <= kLostAtHitPoints) GameController::Instance().isGameOver = true;
  };
  hooks.starting_weapon = [&world](kit::WeaponInventory&) { return profile::read(world.prefs(), profile::currentWeapon); };
  hooks.on_weapon_switched = [](kit::WeaponInventory& inventory, int index) {
    kit::WeaponBehavior* weapon = inventory.weapon_behavior(index);
    if (weapon && inventory.weapon_imgg) inventory.weapon_imgg->sprite = weapon->weapon_img;
  };
}

}  // namespace missions
