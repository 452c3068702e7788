#pragma once
// The game's additions to the shooter kit, set on a world's KitHooks: an
// NPC's death counts a kill and pays 5 score, a placed explosive's blast
// completes mission 1's drum objective, the player's death and a health check
// at 1 hit point or less end the mission, the weapon inventory starts with
// the weapon stored in "currentWeapon", and a weapon switch shows the new
// weapon's icon.
namespace engine {
class World;
}

namespace missions {

void install_mission_hooks(engine::World& world);

}  // namespace missions
