#pragma once
// A waypoint group: the ordered waypoints a patrolling soldier walks. When
// the scene gives none, the group's children are its waypoints, in order.
#include <vector>

#include "platform/engine/engine.h"

namespace kit {

class WaypointGroup : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> wayPoints;

  int count() const { return static_cast<int>(wayPoints.size()); }
  // Index of a waypoint in the list, or -1.
  int index_of(const engine::Transform* waypoint) const;

  static void describe(engine::TypeBuilder<WaypointGroup>& t);
  void on_create() override;
};

}  // namespace kit
