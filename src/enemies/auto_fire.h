#pragma once
// Automatic fire of the player's weapons. While "AutoFire" is 1 and the
// scope range is off, each weapon update casts a ray from one unit in front
// of the player's camera: over a collider tagged "Flesh" the crosshair turns
// red and the weapon fires (at its own fire rate); over nothing (the sky) it
// turns white; over anything else it keeps its colour.
#include "platform/engine/engine.h"

namespace kit {
class WeaponBehavior;
}

namespace enemies {

void AutoFire(kit::WeaponBehavior& weapon);

// Plugs automatic fire and the scope range into the world's shooter kit.
// The scope range does this on creation; calling it again changes nothing.
void install_weapon_rules(engine::World& world);

}  // namespace enemies
