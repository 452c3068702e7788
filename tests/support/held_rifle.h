#pragma once
// A player holding one owned rifle, built as the mission scene builds it
// (Player, its Weapons, the Rifle), for the tests of the weapon in view.
#include "platform/engine/world.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"

namespace test {

struct HeldRifle {
  kit::PlayerBody& body;
  engine::GameObject& rifle;
};

inline HeldRifle add_player_holding_a_rifle(engine::World& world) {
  engine::GameObject& player = world.create_object("Player");
  auto& body = player.add_component<kit::PlayerBody>();
  engine::GameObject& weapons = world.create_object("Weapons");
  weapons.transform().set_parent(&player.transform());
  weapons.add_component<kit::WeaponInventory>();
  engine::GameObject& rifle = world.create_object("Rifle");
  rifle.transform().set_parent(&weapons.transform());
  rifle.add_component<kit::WeaponBehavior>().owned = true;
  return {body, rifle};
}

}  // namespace test
