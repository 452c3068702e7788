#pragma once
// Spinning pickups: Rotate turns smoothly with the frame time, Medi_box_Ro
// turns a fixed step every physics step.
#include "platform/engine/engine.h"

namespace scene {

// Spins about the object's own up axis at `speed` degrees per second.
class Rotate : public engine::Component {
 public:
  float speed = 0;

  static void describe(engine::TypeBuilder<Rotate>& t);
  void on_update() override;
};

// Spins `speed` degrees about the object's own left axis every physics step,
// whatever the step length.
class Medi_box_Ro : public engine::Component {
 public:
  float speed = 0;

  static void describe(engine::TypeBuilder<Medi_box_Ro>& t);
  void on_fixed_update() override;
};

}  // namespace scene
