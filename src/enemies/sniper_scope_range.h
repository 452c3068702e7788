#pragma once
// The scope range switch: registered on creation, on while its component is
// enabled. The player body shows its zoom bar only while it is on, and
// automatic fire works only while it is off.
#include "platform/engine/engine.h"

namespace enemies {

class Sniper_ScopeRange : public engine::Component {
 public:
  bool issniper = false;

  static Sniper_ScopeRange* Instance() { return instance.get(); }

  static void describe(engine::TypeBuilder<Sniper_ScopeRange>& t);
  void on_create() override;
  void on_enable() override { issniper = true; }
  void on_disable() override { issniper = false; }

 private:
  static engine::Ref<Sniper_ScopeRange> instance;
};

// Whether the registered scope range is on. A scene without one (a fault of
// the scene) counts as off and says so in the log, once per world.
bool scope_range_on(engine::World& world);

}  // namespace enemies
