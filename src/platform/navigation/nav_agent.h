#pragma once
// Navigation agents and the navigation subsystem of a world.
//
// When a scene has loaded, the navigation world bakes a navigation mesh from
// the scene's static geometry: every enabled, solid collider marked
// nav_static whose object (and its parents) has no Rigidbody, CharacterMover
// or NavMeshAgent. The geometry is split into levels: a collider belongs to
// the level of the nearest object at or above it carrying a NavMeshLevel,
// or to the scene's own level when there is none. Each level is baked (or
// loaded) on its own; the agents walk on all shown levels' meshes put
// together. With a cache folder set, a level's mesh is read from
// "<folder>/<scene name>.navmesh" (the scene's own level) or
// "<folder>/<scene name>.<level path>.navmesh" (the path's "/" written as
// ".") when that file matches the level's geometry and the settings, and
// written there after a bake. A level shown or hidden later is added to or
// taken off the mesh at the next agent call or frame, whichever comes first;
// a level baked or loaded once is kept in memory for the world's lifetime.
//
// Every frame each agent on the mesh moves its object along its path at its
// speed, turns it towards its direction of travel, and steers around the
// other agents.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/rendering.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"
#include "platform/navigation/crowd.h"
#include "platform/navigation/nav_cache.h"
#include "platform/navigation/nav_mesh.h"

namespace engine {

class NavigationWorld;

// Marks the root object of a level (a mission's level object): the
// nav_static colliders below it bake into this level's own mesh and cache
// file, and come onto the navigation mesh only while it is shown.
class NavMeshLevel : public Component {
 public:
  static void describe(TypeBuilder<NavMeshLevel>&) {}
  void on_enable() override;
  void on_disable() override;
};

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float angular_speed = 120.0f;  // degrees per second
  float acceleration = 8.0f;
  bool auto_braking = true;
  float radius = 0.5f;
  float height = 2.0f;
  bool update_rotation = true;

  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;

  // The destination: reading gives the point of the mesh actually headed
  // for (the requested point until the agent is on a mesh). Setting it to a
  // point off the mesh heads for the nearest reachable point; false (and a
  // log line, once) when the agent is not on a mesh.
  Vector3 destination() const;
  bool set_destination(Vector3 target);
  void reset_path();

  // Stop keeps the path and brakes; resume walks on.
  void stop() { set_stopped(true); }
  void resume() { set_stopped(false); }
  bool is_stopped() const { return stopped_; }
  void set_stopped(bool stopped);

  bool has_path() const;
  bool path_pending() const;
  // Along the path; 0 without one, infinity while it is being computed.
  float remaining_distance() const;
  bool is_on_nav_mesh() const;
  Vector3 velocity() const;
  // Puts the agent (and its object) at a new position at once.
  bool warp(Vector3 position);

  static void describe(TypeBuilder<NavMeshAgent>& t);
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class NavigationWorld;
  // The crowd with the mesh brought up to date with the shown levels; null
  // without a mesh.
  navigation::Crowd* crowd() const;
  NavigationWorld* nav_ = nullptr;
  navigation::AgentId id_ = navigation::kNoAgent;
  bool stopped_ = false;
  bool has_target_ = false;
  Vector3 target_{};
  Vector3 written_{};          // where the agent last put its object
  navigation::AgentParams applied_;
  bool warned_ = false;        // "not on a mesh" has been logged
};

class NavigationWorld : public Subsystem {
 public:
  explicit NavigationWorld(World& world);
  ~NavigationWorld() override;

  navigation::BakeSettings settings;
  // Where baked meshes are kept between runs; empty: bake every time.
  std::filesystem::path cache_dir;
  // Above this many agents, avoidance switches to the cheap kind so that
  // large crowds stay within a frame.
  int cheap_avoidance_above = 500;
  // Above this many, agents are steered every second frame (by two frames'
  // time): a lower steering rate for crowds too large for one frame.
  int slow_steering_above = 2000;
  // Above this many agents, those farther than `near_range` from the main
  // camera are steered in turns (see navigation::SteeringFocus) instead of
  // all at a lower rate; without a main camera the rule above holds.
  int focus_steering_above = 64;
  float near_range = 30;  // metres from the main camera

  // Bakes (or loads) the mesh of the active scene's shown levels now and
  // places the agents.
  bool bake();
  // Bakes again if a level was shown or hidden since the last bake.
  void refresh();
  bool has_mesh() const { return mesh_ != nullptr; }
  const navigation::NavMesh* mesh() const { return mesh_; }
  navigation::Crowd* crowd() { return crowd_.get(); }
  // Where the last bake's levels came from: baked when any level was baked,
  // cache when every one was read from the cache file or kept in memory.
  navigation::CacheResult::Source last_source() const { return last_source_; }
  // The levels on the mesh, by name ("" for the scene's own level; else the
  // level object's path), and where each came from in the last bake.
  const std::map<std::string, navigation::CacheResult::Source>& levels() const { return levels_; }
  // Level meshes baked by this world so far (cache misses).
  int bake_count() const { return bake_count_; }

  void on_frame(float dt) override;
  void on_scene_loaded(Scene& scene) override;
  void on_scene_unloading(Scene& scene) override;

  // Called by the agents and levels.
  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  void levels_changed() { levels_changed_ = true; }

 private:
  struct LevelMesh {
    std::uint64_t key = 0;
    std::unique_ptr<navigation::NavMesh> mesh;
  };

  void place(NavMeshAgent& agent);
  bool update_focus();
  navigation::AgentParams params_of(const NavMeshAgent& agent) const;

  World& world_;
  // Every level mesh made so far, by cache file name; mesh_ is the one shown
  // level's or combined_.
  std::map<std::string, LevelMesh> level_meshes_;
  std::unique_ptr<navigation::NavMesh> combined_;
  const navigation::NavMesh* mesh_ = nullptr;
  std::unique_ptr<navigation::Crowd> crowd_;
  std::map<std::string, navigation::CacheResult::Source> levels_;
  int bake_count_ = 0;
  bool levels_changed_ = false;
  std::vector<NavMeshAgent*> agents_;
  navigation::CacheResult::Source last_source_ = navigation::CacheResult::Source::failed;
  bool baked_ = false;  // for the active scene
  float unsteered_dt_ = 0;
  std::uint64_t frames_ = 0;
  Ref<Camera> focus_camera_;
  std::uint64_t next_camera_look_up_ = 0;  // frame
};

// Registers the navigation component types with their field tables.
void register_navigation_types();

}  // namespace engine
