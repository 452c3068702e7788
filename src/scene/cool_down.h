#pragma once
// A cool-down on an action button of the mission screen. A click darkens the
// clicked button for 3 seconds and offers its sibling buttons (every button
// under the same root) a shorter 1.5-second cool-down, which a sibling takes
// when it is idle or running a shorter one. The overlay image's fill shows
// the time left and empties linearly.
//
// The component listens to the Button on its own object from its creation,
// so scene data needs no click binding for it; `OnClick` is in the field
// table for the console and for a clickable element that sits elsewhere.
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace scene {

class CoolDown : public engine::Component {
 public:
  engine::Ref<engine::Image> overlay;  // optional

  static void describe(engine::TypeBuilder<CoolDown>& t);

  void on_create() override;
  void on_update() override;

  // The click on this button: a 3-second cool-down, 1.5 for the siblings.
  void OnClick();
  // Starts a cool-down unless one is running, and offers every component
  // under the same root a global one.
  void Cooldown(float coolDown, float globalCoolDown);
  // Takes the offered cool-down when idle or when the running one is shorter.
  // Cooling starts to show (and IsCoolDown to read true) with the next frame.
  void GlobalCooldown(float coolDown);

  // Only the frame update clears it, and only with an overlay to measure by.
  bool IsCoolDown() const { return isCoolDown; }
  float duration() const { return coolDownDuration; }
  double start_time() const { return coolDownInitTime; }

 private:
  void restart(float coolDown);

  bool isCoolDown = false;
  float coolDownDuration = 0;
  double coolDownInitTime = 0;  // game time
};

}  // namespace scene
