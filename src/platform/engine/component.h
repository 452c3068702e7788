#pragma once
// The base of every behaviour. Life-cycle calls are virtual functions with
// empty defaults; the world calls them at fixed points of the frame (see
// docs/architecture.md, "Frame order").
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/engine/dispatch_list.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class TypeInfo;
class Collider;
class Log;
class SettingsStore;
class Input;
class StateHash;
class Random;
struct Time;
struct ComponentBucket;

// The argument of a handler called by name: none, or one number or flag.
using MethodArg = std::variant<std::monostate, int, float, bool>;

// The calls the world makes in passes over every running component. A
// component is walked in a pass only when its type overrides the call.
enum class Phase : std::uint8_t {
  fixed_update,
  update,
  late_update,
  application_pause,
  application_focus,
  application_quit
};
inline constexpr int kPhaseCount = 6;
using PhaseMask = std::uint8_t;
inline constexpr PhaseMask kAllPhases = (1u << kPhaseCount) - 1;
constexpr PhaseMask phase_bit(Phase p) { return PhaseMask(1u << unsigned(p)); }

class Component {
 public:
  Component();
  // Copying (for copies of template objects) copies the fields a subclass
  // declares; the copy starts unattached, not created and with its own life.
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& game_object() const { return *object_; }
  Transform& transform() const { return *transform_; }
  World& world() const;
  // The name of the object it sits on.
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool is_active_and_enabled() const;
  bool destroyed() const { return destroyed_; }

  const TypeInfo& type_info() const;
  const std::string& type_name() const;

  // Life cycle. Creation runs once, when the object is first active; start
  // runs before the component's first frame update.
  virtual void on_create() {}
  virtual void on_enable() {}
  virtual void on_start() {}
  virtual void on_update() {}
  virtual void on_fixed_update() {}
  virtual void on_late_update() {}
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_trigger_stay(Collider& /*other*/) {}
  virtual void on_trigger_exit(Collider& /*other*/) {}
  virtual void on_application_pause(bool /*paused*/) {}
  virtual void on_application_focus(bool /*focused*/) {}
  virtual void on_application_quit() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}

  // Adds what this component holds of the game's state to a state hash
  // (replays compare these hashes). Components whose state the transforms
  // and the profile do not show override it.
  virtual void write_state(StateHash& /*hash*/) const {}

  // Shortcuts to the world's services.
  const Time& time() const { return *time_; }
  Log& log() const;
  SettingsStore& prefs() const;
  Input& input() const;
  Random& random() const;

  // Scheduled calls of a method in this component's field table, by name,
  // in scaled game time.
  void invoke(std::string_view method, float delay);
  void invoke_repeating(std::string_view method, float first_delay, float interval);
  void cancel_invoke();
  void cancel_invoke(std::string_view method);
  bool is_invoking(std::string_view method) const;

  // Routines. Starting runs the routine at once up to its first wait.
  RoutineHandle start_routine(Routine routine, std::string name = {});
  RoutineHandle start_routine(std::string_view name);  // through the field table
  void stop_routine(const RoutineHandle& routine);
  void stop_routine(std::string_view name);
  void stop_all_routines();

  // Calls a method of this component's field table by name; false when the
  // type has no such method (that is not an error).
  bool send_message(std::string_view method, MethodArg arg = {});

  // Component lookup on the same object, its children or its parents.
  template <class T>
  T* get_component() const;
  template <class T>
  T* get_component_in_children(bool include_hidden = false) const;
  template <class T>
  T* get_component_in_parent() const;

  const LifeToken& life() const { return life_; }

 private:
  friend class World;
  friend class GameObject;

  GameObject* object_ = nullptr;
  Transform* transform_ = nullptr;  // the object's, kept for frame code
  const Time* time_ = nullptr;      // the world's
  const TypeInfo* type_ = nullptr;
  LifeToken life_;
  bool enabled_ = true;
  bool created_ = false;    // on_create has run
  bool live_ = false;       // on_enable delivered and no on_disable since
  bool started_ = false;    // on_start has run
  bool destroyed_ = false;  // destroyed: no further calls
  // Dispatch: the passes the type takes part in (unknown until attached),
  // the place on its object, and the key it is listed under while running.
  bool phases_known_ = false;
  bool listed_ = false;
  ComponentBucket* type_bucket_ = nullptr;  // in the world's type index, at type_slot_
  size_t type_slot_ = 0;
  PhaseMask phases_ = kAllPhases;
  std::uint64_t order_ = 0;
  DispatchKey listed_key_;
};

inline WeakLife engine_life(const Component& c) { return c.life(); }

// The passes a component type takes part in: the calls it overrides. A call
// that cannot be named from here (a private override) counts as overridden.
template <class T>
constexpr PhaseMask overridden_phases() {
  static_assert(std::is_base_of_v<Component, T>);
  PhaseMask m = 0;
  if (!requires { requires std::is_same_v<decltype(&T::on_fixed_update), void (Component::*)()>; })
    m |= phase_bit(Phase::fixed_update);
  if (!requires { requires std::is_same_v<decltype(&T::on_update), void (Component::*)()>; })
    m |= phase_bit(Phase::update);
  if (!requires { requires std::is_same_v<decltype(&T::on_late_update), void (Component::*)()>; })
    m |= phase_bit(Phase::late_update);
  if (!requires { requires std::is_same_v<decltype(&T::on_application_pause), void (Component::*)(bool)>; })
    m |= phase_bit(Phase::application_pause);
  if (!requires { requires std::is_same_v<decltype(&T::on_application_focus), void (Component::*)(bool)>; })
    m |= phase_bit(Phase::application_focus);
  if (!requires { requires std::is_same_v<decltype(&T::on_application_quit), void (Component::*)()>; })
    m |= phase_bit(Phase::application_quit);
  return m;
}

}  // namespace engine
