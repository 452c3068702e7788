#pragma once
// The world: every scene object, the frame loop and the services behind
// them (time, scheduler, scenes, settings store, input, log, random source,
// application events, assets and pluggable subsystems such as physics).
//
// Frame order (docs/architecture.md keeps the same list):
//   1. time advances; input edges of this frame are taken
//   2. start: on_start of every component enabled since the last frame
//   3. physics steps on a fixed accumulator of scaled time: on_fixed_update
//      of every component, then each subsystem's fixed step (which delivers
//      trigger enter/stay/exit)
//   4. subsystems' frame step (navigation agents, ad SDK queues, audio)
//   5. on_update of every component
//   6. due scheduled calls
//   7. due routines
//   8. on_late_update of every component
//   9. end of frame: delayed destroys that are due, objects destroyed this
//      frame are removed, changed settings are flushed, and a scene load
//      requested during the frame replaces the active scene.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/time.h"

namespace engine {

class Collider;

// Components of one exact type (the world's type index).
struct ComponentBucket {
  std::vector<Component*> components;
};

// A piece of the engine that the frame loop drives (physics, navigation, ad
// SDK executors, audio). Added to the world at start-up.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void on_fixed_step(float /*dt*/) {}
  virtual void on_frame(float /*dt*/) {}
  virtual void on_scene_loaded(Scene& /*scene*/) {}
  virtual void on_scene_unloading(Scene& /*scene*/) {}
  virtual void on_end_frame() {}
  // The application is quitting, before any quit handler has run.
  virtual void on_quit() {}

  // Wall-clock seconds this subsystem's fixed and frame steps took in the
  // last world step; the window's stats overlay shows it. Never part of any
  // output a run repeats.
  double step_seconds = 0;
};

enum class TriggerPhase { enter, stay, exit };

struct WorldOptions {
  std::uint64_t seed = 1;
  float frame_dt = 1.0f / 60.0f;  // the fixed frame time of headless runs
  // Where the settings store lives; empty keeps it in memory (tests).
  std::filesystem::path profile_dir;
  // The log file, attached before the settings store opens so that what the
  // store says at open reaches it; empty: no file.
  std::filesystem::path log_file;
  bool headless = true;
  bool echo_log = false;  // copy log lines to standard error
};

class World : public RefResolver {
 public:
  explicit World(WorldOptions options = {});
  ~World() override;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Services.
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  SettingsStore& prefs() { return *prefs_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Application& app() { return app_; }
  SceneManager& scenes() { return scenes_; }
  Scheduler& scheduler() { return scheduler_; }
  const WorldOptions& options() const { return options_; }

  // Objects.
  GameObject& create_object(std::string name, Transform* parent = nullptr);
  // A copy of a template object and its children; references inside the
  // copied hierarchy point at the copies.
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject& instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
  // Destroys at the end of the frame, or after a delay in game time.
  void destroy(GameObject& object, float delay = 0);
  void destroy(Component& component, float delay = 0);
  // Destroys now: life-cycle calls run and references see the end at once.
  void destroy_immediate(GameObject& object);
  // Keeps a root object (and its children) across scene loads.
  void dont_destroy_on_load(GameObject& object);

  // Lookups over the active scene and the surviving objects. The tag and
  // component lookups are answered from indexes kept as objects change; the
  // single-result ones allocate nothing. Results come in frame order.
  GameObject* find_with_tag(std::string_view tag);  // shown objects only
  std::vector<GameObject*> find_all_with_tag(std::string_view tag);
  GameObject* find_object(std::string_view path) override;  // shown or hidden
  std::vector<GameObject*> all_objects() const;
  template <class T>
  std::vector<T*> find_components(bool include_hidden = false) const {
    std::vector<Component*> found;
    for (const TypeIndex::Bucket* b : type_index_.buckets_for<T>())
      for (Component* c : b->components)
        if (include_hidden || c->game_object().active_in_hierarchy()) found.push_back(c);
    std::sort(found.begin(), found.end(), [](const Component* a, const Component* b) { return earlier(*a, *b); });
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
  }
  // The first component of type T (or derived from it) in frame order.
  template <class T>
  T* find_component(bool include_hidden = false) const {
    const Component* best = nullptr;
    for (const TypeIndex::Bucket* b : type_index_.buckets_for<T>())
      for (const Component* c : b->components)
        if ((include_hidden || c->game_object().active_in_hierarchy()) && (!best || earlier(*c, *best))) best = c;
    return best ? dynamic_cast<T*>(const_cast<Component*>(best)) : nullptr;
  }
  Scene* active_scene() { return active_.get(); }

  // Assets by type and name.
  void add_asset(std::shared_ptr<Asset> asset);
  std::shared_ptr<Asset> find_asset(std::type_index type, std::string_view name) override;
  template <class T>
  std::shared_ptr<T> asset(std::string_view name) {
    return std::dynamic_pointer_cast<T>(find_asset(typeid(T), name));
  }
  // Makes an asset of a simple kind when it is missing (scene data names
  // clips, sprites and textures that the front end loads lazily).
  using AssetFactory = std::function<std::shared_ptr<Asset>(std::string_view name)>;
  void set_asset_factory(std::type_index type, AssetFactory factory);

  // The frame loop.
  void step();  // one frame of the fixed frame time
  void step(float dt);
  void run_frames(int frames);
  // Frames at the fixed frame time until this much unscaled time has passed.
  void run_seconds(double seconds);
  float frame_dt() const { return frame_dt_; }
  void set_frame_dt(float dt);

  // Subsystems.
  void add_subsystem(std::unique_ptr<Subsystem> subsystem);
  // The subsystem of this type, made (from the world) on first use.
  template <class T>
  T& service() {
    if (T* t = subsystem<T>()) return *t;
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    add_subsystem(std::move(made));
    return ref;
  }
  template <class T>
  T* subsystem() const {
    for (const auto& s : subsystems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Application events, delivered to every running component.
  void set_paused(bool paused);
  void set_focused(bool focused);
  void quit();
  bool quit_requested() const { return app_.quit_requested(); }

  // Calls into game code go through here: a missing reference (or any other
  // error) is logged with the component and field and ends only that call.
  template <class F>
  bool guard(Component* c, std::string_view what, F&& fn) {
    try {
      fn();
      return true;
    } catch (...) {
      report_failure(c, what, std::current_exception());
      return false;
    }
  }
  void report_failure(Component* c, std::string_view what, std::exception_ptr error);

  // Sends a trigger event to every running component of an object.
  void send_trigger(GameObject& target, TriggerPhase phase, Collider& other);

  // True while a scene builder runs (life-cycle calls are held back).
  bool building() const { return building_ > 0; }

  std::uint64_t frame_count() const { return time_.frame_count; }

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;

  // Components by their exact type, for find_component. A bucket keeps its
  // members unordered (each component knows its slot); buckets_for<T>()
  // caches which buckets hold types derived from T until a bucket that was
  // empty gains a member.
  class TypeIndex {
   public:
    using Bucket = ComponentBucket;
    void add(Component& c);
    void remove(Component& c);
    template <class T>
    const std::vector<const Bucket*>& buckets_for() const {
      Match& m = matches_[typeid(T)];
      if (m.generation != generation_) {
        m.buckets.clear();
        for (const auto& [type, b] : buckets_)
          if (!b.components.empty() && dynamic_cast<const T*>(b.components.front())) m.buckets.push_back(&b);
        m.generation = generation_;
      }
      return m.buckets;
    }

   private:
    struct Match {
      std::uint64_t generation = 0;
      std::vector<const Bucket*> buckets;
    };
    std::unordered_map<std::type_index, Bucket> buckets_;
    mutable std::unordered_map<std::type_index, Match> matches_;
    std::uint64_t generation_ = 1;
  };

  // Objects by tag; each object knows its slot in its bucket.
  struct TagHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using TagIndex = std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>>;

  void register_object(std::unique_ptr<GameObject> object, Transform* parent);
  void place_in_scene(GameObject& o, Scene& scene);
  void index_tag(GameObject& o);
  void unindex_tag(GameObject& o);
  static bool earlier(const Component& a, const Component& b);
  void refresh_active(GameObject& o, bool parent_active);
  void activate_components(GameObject& o);
  void deactivate_components(GameObject& o);
  void number_component(Component& c, GameObject& o);
  void component_attached(Component& c, GameObject& o);
  void component_enabled_changed(Component& c);
  void turn_on(Component& c);
  void turn_off(Component& c);
  void update_dispatch(Component& c);
  void unlist(Component& c);
  void rekey(GameObject& o);
  void apply_reorders();
  void destroy_now(GameObject& o);
  void destroy_component_now(Component& c);
  void remove_destroyed();
  void run_start_calls();
  template <class F>
  void for_each_running(Phase phase, F&& fn);
  void end_frame();
  void unload_active_scene();
  void build_scene(int index);
  Scene& scene_for_new_objects();

  WorldOptions options_;
  Time time_;
  Log log_;
  std::unique_ptr<SettingsStore> prefs_;
  Input input_;
  Random random_;
  Application app_;
  SceneManager scenes_;
  Scheduler scheduler_;
  float frame_dt_;
  double physics_accumulator_ = 0;

  std::unique_ptr<Scene> persistent_;  // objects that survive scene loads
  std::unique_ptr<Scene> active_;
  Scene* building_scene_ = nullptr;
  int building_ = 0;
  std::uint64_t next_object_id_ = 1;
  std::uint64_t next_scene_place_ = 1;
  std::uint64_t next_component_place_ = 1;
  std::vector<std::pair<Component*, WeakLife>> pending_start_;
  // Running components per pass (see DispatchList). An object moved to the
  // surviving set while a pass runs keeps its place in the passes until the
  // last of them ends.
  std::array<DispatchList, kPhaseCount> dispatch_;
  int passes_running_ = 0;
  struct Reorder {
    WeakLife life;
    GameObject* object;
  };
  std::vector<Reorder> reorders_;
  TagIndex tags_;
  TypeIndex type_index_;
  struct DelayedDestroy {
    WeakLife life;
    GameObject* object;
    Component* component;
    double due;
  };
  std::vector<DelayedDestroy> delayed_destroys_;
  bool has_destroyed_ = false;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>, std::less<>> assets_;
  std::map<std::type_index, AssetFactory> asset_factories_;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
};

}  // namespace engine
