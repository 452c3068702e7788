// The scene tests reach components by name (messages, field tables), so
// every type is registered before the first test.
#include "platform/engine/engine_types.h"
#include "platform/physics/colliders.h"
#include "scene/scene_types.h"

namespace {

struct Registered {
  Registered() {
    engine::register_engine_types();
    engine::register_physics_types();
    scene::register_scene_types();
  }
} registered;

}  // namespace
