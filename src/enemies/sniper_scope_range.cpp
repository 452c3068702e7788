/*
 * Keeps the last created scope range in a static reference and uses it to answer, per world,
 * whether the scope is on, installing the weapon rules in a world when its scope range is created.
 */
#include "enemies/sniper_scope_range.h"

#include "enemies/auto_fire.h"

namespace enemies {

engine::Ref<Sniper_ScopeRange> Sniper_ScopeRange::instance;

void Sniper_ScopeRange::on_create() {
  instance.reset(this);
  install_weapon_rules(world());
}

void Sniper_ScopeRange::describe(engine::TypeBuilder<Sniper_ScopeRange>& t) {
  t.instance(&Sniper_ScopeRange::instance).field("issniper", &Sniper_ScopeRange::issniper);
}

namespace {
// Marks a world whose missing scope range has been reported.
struct MissingScopeRangeReported : engine::Subsystem {
  explicit MissingScopeRangeReported(engine::World&) {}
};
}  // namespace

bool scope_range_on(engine::World& world) {
  const Sniper_ScopeRange* scope = Sniper_ScopeRange::Instance();
  // The static reference is shared by all worlds, so a scope range from another world must not
  // answer here.
  if (scope && &scope->world() == &world) return scope->issniper;
  // The marker's presence is the already-warned flag, kept in the world itself.
  if (!world.subsystem<MissingScopeRangeReported>()) {
    world.service<MissingScopeRangeReported>();
    world.log().warning("Sniper_ScopeRange: no scope range in this scene; zoom bar and automatic fire treat it as off");
  }
  return false;
}

}  // namespace enemies
