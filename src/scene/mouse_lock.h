#pragma once
// Locks and hides the cursor whenever the window gains focus, so mouse look
// works without a click first. Losing focus leaves the cursor alone: the
// window front end frees it while the game is not focused.
#include "platform/engine/engine.h"

namespace scene {

class MouseLock : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<MouseLock>&) {}
  void on_application_focus(bool focused) override;
};

}  // namespace scene
