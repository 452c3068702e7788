#pragma once
// Where the menu's mission start reaches the cutscene director, which lives
// in a folder above this one. The missions set `enter` on the world's
// DirectorHook service (world.service<progression::DirectorHook>()); while it
// is empty, the menu's hand-over ends with the director's object shown.
#include <functional>

#include "platform/engine/world.h"

namespace progression {

class DirectorHook : public engine::Subsystem {
 public:
  explicit DirectorHook(engine::World&) {}

  // The director's entry for mission 1 to 8, called by the menu's hand-over
  // right after it has shown the director's object.
  std::function<void(int mission)> enter;
};

}  // namespace progression
