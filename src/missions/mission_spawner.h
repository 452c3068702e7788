#pragma once
// Starts a mission's soldiers: when its level is shown (the mission starts),
// and one frame later so that every soldier has started, calls `SpawnNPC` on
// every soldier in `soldiers`, or on every child of its own object when the
// list is empty. A soldier whose behaviour has no
// `SpawnNPC` is left as it is.
#include <vector>

#include "platform/engine/engine.h"

namespace missions {

class MissionSpawner : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> soldiers;

  // Soldiers that took the call, for the console and tests.
  int spawnedCount = 0;

  static void describe(engine::TypeBuilder<MissionSpawner>& t);
  void on_start() override;

 private:
  engine::Routine SpawnAll();
};

}  // namespace missions
