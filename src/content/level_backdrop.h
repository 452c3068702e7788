#pragma once
// A cutscene set that shows a mission's own level. The first time the set is
// shown, what the level file (data/levels/LEVEL.json) draws is loaded under
// it, with its prefabs expanded as in the mission scene: renderers, lights,
// the sky, the torches' flicker, the spinning pickups, and the soldiers'
// models standing where they start. Colliders, agents, the soldiers' minds,
// weapons and voices and the mission's rules are left out, so nothing in the
// set fights, walks, sounds or counts. An edit to a level shows in its
// cutscene without being copied.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/engine.h"

namespace content {

// Keeps of a level file's objects (prefabs expanded) only the components
// that draw or move what is drawn, and only the objects with one of those
// at or below them. Entries of a kind the scene loader refuses are kept for
// it to report.
void keep_drawn_part(nlohmann::json& level);

class LevelBackdrop : public engine::Component {
 public:
  std::string level;  // the level file's name without ".json": "mission1"

  static void describe(engine::TypeBuilder<LevelBackdrop>& t);

  void on_create() override;
};

}  // namespace content
