/*
 * Fills an empty waypoint list from the object's children on creation, and finds a waypoint's
 * place in the list by comparing pointers.
 */
#include "platform/kit/waypoint_group.h"

namespace kit {

using namespace engine;

// Null gives -1, even when the list holds unset entries.
int WaypointGroup::index_of(const Transform* waypoint) const {
  for (int i = 0; i < count(); ++i)
    if (waypoint && wayPoints[static_cast<size_t>(i)].get() == waypoint) return i;
  return -1;
}

void WaypointGroup::on_create() {
  if (!wayPoints.empty()) return;
  for (Transform* child : transform().children()) wayPoints.emplace_back(child);
}

void WaypointGroup::describe(TypeBuilder<WaypointGroup>& t) { t.field("wayPoints", &WaypointGroup::wayPoints); }

}  // namespace kit
