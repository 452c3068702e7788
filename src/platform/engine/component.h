#pragma once
// The base of every behaviour. Life-cycle calls are virtual functions with
// empty defaults; the world calls them at fixed points of the frame (see
// docs/architecture.md, "Frame order").
#include <string>
#include <string_view>
#include <variant>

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

// The argument of a handler called by name: none, or one number or flag.
using MethodArg = std::variant<std::monostate, int, float, bool>;

class Component {
 public:
  Component();
  // Copying (for copies of template objects) copies the fields a subclass
  // declares; the copy starts unattached, not created and with its own life.
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& game_object() const { return *object_; }
  Transform& transform() const;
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
  const Time& time() const;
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
  const TypeInfo* type_ = nullptr;
  LifeToken life_;
  bool enabled_ = true;
  bool created_ = false;    // on_create has run
  bool live_ = false;       // on_enable delivered and no on_disable since
  bool started_ = false;    // on_start has run
  bool destroyed_ = false;  // destroyed: no further calls
};

inline WeakLife engine_life(const Component& c) { return c.life(); }

}  // namespace engine
