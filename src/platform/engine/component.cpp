/*
 * Connects a component to the world of its object. Most calls here go through object_ and so need
 * an attached component; set_enabled() and the destructor check for that themselves. Calls by name
 * use the type's table, which type_info() looks up once and keeps, and timed calls and routines go
 * to the world's scheduler with this component as owner.
 */
#include "platform/engine/component.h"

#include "platform/engine/game_object.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"

namespace engine {

// The number in the token means nothing; what counts is who still holds it, since weak references
// from engine_life() expire with the last holder.
Component::Component() : life_(std::make_shared<const int>(0)) {}

Component::Component(const Component& other)
    : life_(std::make_shared<const int>(0)),
      enabled_(other.enabled_),
      phases_known_(other.phases_known_),
      phases_(other.phases_) {}

Component::~Component() {
  // Objects freed without being destroyed first (world teardown) leave no
  // dangling entry behind in the dispatch lists.
  if ((listed_ || type_bucket_) && object_) object_->world().unlist(*this);
}

World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }

// The new value is stored before the world is told, so the world sees the current state. Before
// attachment only the flag changes.
void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) world().component_enabled_changed(*this);
}

bool Component::is_active_and_enabled() const { return live_ && !destroyed_; }

// Must not be called from a constructor: typeid there names the class still being built, and that
// answer would be kept in type_.
const TypeInfo& Component::type_info() const {
  if (!type_) {
    const TypeInfo* found = TypeRegistry::global().find(typeid(*this));
    if (!found) {
      // A type nobody registered still works; it just has an empty table.
      static thread_local std::map<std::type_index, std::unique_ptr<TypeInfo>> unregistered;
      auto& slot = unregistered[typeid(*this)];
      if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = typeid(*this).name();
        slot->type = typeid(*this);
      }
      found = slot.get();
    }
    const_cast<Component*>(this)->type_ = found;
  }
  return *type_;
}

const std::string& Component::type_name() const { return type_info().name; }

Log& Component::log() const { return world().log(); }
SettingsStore& Component::prefs() const { return world().prefs(); }
Input& Component::input() const { return world().input(); }
Random& Component::random() const { return world().random(); }

// The delay becomes an absolute game time: at time 10, a delay of 2.5 is due at 12.5. The interval
// of -1 marks a single call, which is why invoke_repeating() raises negative intervals to 0.
void Component::invoke(std::string_view method, float delay) {
  world().scheduler().invoke(*this, method, world().time().time + delay, -1.0f);
}

void Component::invoke_repeating(std::string_view method, float first_delay, float interval) {
  world().scheduler().invoke(*this, method, world().time().time + first_delay, interval < 0 ? 0 : interval);
}

void Component::cancel_invoke() { world().scheduler().cancel_invokes(*this); }
void Component::cancel_invoke(std::string_view method) { world().scheduler().cancel_invoke(*this, method); }
bool Component::is_invoking(std::string_view method) const { return world().scheduler().is_invoking(*this, method); }

RoutineHandle Component::start_routine(Routine routine, std::string name) {
  // The object's activity is tested, not enabled_, so a disabled component on an active object can
  // still start routines.
  if (destroyed_ || !object_->active_in_hierarchy()) {
    log().warning("Routine " + (name.empty() ? std::string("(unnamed)") : name) + " of " + type_name() + " on " +
                  object_->path() + " not started: its object is hidden");
    return {};
  }
  return world().scheduler().start(*this, std::move(routine), std::move(name));
}

RoutineHandle Component::start_routine(std::string_view name) {
  const auto& routines = type_info().routines;
  auto it = routines.find(name);
  if (it == routines.end()) {
    log().error("Routine " + std::string(name) + " not found in " + type_name());
    return {};
  }
  // The table entry builds a fresh routine for this component, and the other overload then decides
  // whether it may start.
  return start_routine(it->second(this), std::string(name));
}

void Component::stop_routine(const RoutineHandle& routine) { world().scheduler().stop(routine); }
void Component::stop_routine(std::string_view name) { world().scheduler().stop(*this, name); }
void Component::stop_all_routines() { world().scheduler().stop_all(*this); }

// True means the method was found, not that it succeeded. The lambda captures by reference, so
// guard() has to run it before this function returns.
bool Component::send_message(std::string_view method, MethodArg arg) {
  const MethodInfo* m = type_info().method(method);
  if (!m) return false;
  world().guard(this, method, [&] { m->call(this, arg); });
  return true;
}

}  // namespace engine
