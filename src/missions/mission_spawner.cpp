#include "missions/mission_spawner.h"

namespace missions {

namespace {
constexpr const char* kSpawnCall = "SpawnNPC";
}  // namespace

void MissionSpawner::describe(engine::TypeBuilder<MissionSpawner>& t) {
  t.optional_field("soldiers", &MissionSpawner::soldiers)
      .field("spawnedCount", &MissionSpawner::spawnedCount)
      .routine("SpawnAll", &MissionSpawner::SpawnAll);
}

void MissionSpawner::on_start() { start_routine(SpawnAll(), "SpawnAll"); }

engine::Routine MissionSpawner::SpawnAll() {
  // A frame later: the soldiers, shown with their level in this frame, have
  // all started, and the level's navigation mesh is in place.
  co_await engine::next_frame();
  std::vector<engine::GameObject*> targets;
  for (auto& s : soldiers)
    if (engine::GameObject* o = s.get()) targets.push_back(o);
  if (soldiers.empty())
    for (engine::Transform* child : transform().children()) targets.push_back(&child->game_object());
  for (engine::GameObject* soldier : targets) {
    // The soldier may add components as it starts: call over a copy.
    std::vector<engine::Component*> parts;
    for (const auto& c : soldier->components()) parts.push_back(c.get());
    bool took = false;
    for (engine::Component* c : parts) took = c->send_message(kSpawnCall) || took;
    if (took) ++spawnedCount;
  }
}

}  // namespace missions
