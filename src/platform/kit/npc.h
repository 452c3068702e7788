#pragma once
// NPCs as the kit knows them: the NPC component a soldier carries, the
// registry of living NPCs, and a spawner that makes NPCs from a template.
#include <vector>

#include "platform/engine/engine.h"

namespace kit {

class NpcRegistry;
class NpcSpawner;

// What an NPC's weapon aims at. The soldier's behaviour implements it; an
// NPC without one aims at its Npc component's `target`.
class NpcAimSource {
 public:
  virtual ~NpcAimSource() = default;
  // The point to shoot at; false when there is nothing to shoot at.
  virtual bool npc_aim_point(engine::Vector3& point) const = 0;
};

class Npc : public engine::Component {
 public:
  // The registry and spawner it belongs to (the spawner only when spawned).
  engine::Ref<NpcRegistry> registry;
  engine::Ref<NpcSpawner> spawner;
  // A fallback target for NPCs without an aim source, and the height above
  // its origin to aim at.
  engine::Ref<engine::Transform> target;
  float targetHeight = 1;

  // The point this NPC's weapon should aim at, from its aim source or its
  // own target.
  bool aim_point(engine::Vector3& point) const;
  // Leaves the registry and the spawner.
  void Unregister();

  static void describe(engine::TypeBuilder<Npc>& t);
  // Joins `registry` when the scene names one.
  void on_start() override;

 private:
  NpcRegistry* found_registry();
  // Working state.
  engine::Ref<NpcRegistry> found_registry_;
};

class NpcRegistry : public engine::Component {
 public:
  // The living NPCs, in the order they joined.
  std::vector<engine::Ref<Npc>> Npcs;

  void Register(Npc& npc);
  void Unregister(Npc& npc);
  bool contains(const Npc& npc) const;
  // Living entries (destroyed NPCs drop out).
  int count() const;

  static void describe(engine::TypeBuilder<NpcRegistry>& t);
};

// Makes NPCs from a template at its own position and keeps the ones it made.
class NpcSpawner : public engine::Component {
 public:
  engine::Ref<engine::GameObject> npcTemplate;
  engine::Ref<NpcRegistry> registry;
  std::vector<engine::Ref<Npc>> spawned;

  // A new NPC from the template; it joins the registry and this spawner.
  void Spawn();
  void forget(Npc& npc);

  static void describe(engine::TypeBuilder<NpcSpawner>& t);
};

}  // namespace kit
