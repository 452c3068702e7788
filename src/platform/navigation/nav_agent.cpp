/*
 * Moves game objects along a navigation mesh by tying agent components to one crowd simulation per
 * world. An enabled agent registers with the world, which gives it a crowd id when a mesh exists.
 * Agent calls first bring the mesh up to date and then go to the crowd, while destination and stop
 * state are also kept in the component so they survive a rebuild. Each frame pushes changed
 * settings and outside moves into the crowd, advances it, then writes positions and headings back.
 * Rebaking replaces the crowd, so ids from before it are void.
 */
#include "platform/navigation/nav_agent.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/navigation/nav_cache.h"
#include "platform/physics/physics_world.h"

namespace engine {

namespace {

physics::Vec3 to_nav(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 to_engine(physics::Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

// ---- NavMeshAgent -------------------------------------------------------------

NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Component(o),
      speed(o.speed),
      angular_speed(o.angular_speed),
      acceleration(o.acceleration),
      auto_braking(o.auto_braking),
      radius(o.radius),
      height(o.height),
      update_rotation(o.update_rotation) {}

// The world's list holds raw pointers, so an agent has to leave it before its memory goes. nav_ is
// null here if on_destroy() ran or the world was destroyed first.
NavMeshAgent::~NavMeshAgent() {
  if (nav_) nav_->remove(*this);
}

void NavMeshAgent::on_enable() {
  nav_ = &world().service<NavigationWorld>();
  nav_->add(*this);
}

// Only the crowd entry goes; the target and stop flag stay, so enabling again resumes the same
// journey through place().
void NavMeshAgent::on_disable() {
  if (nav_) nav_->remove(*this);
}

void NavMeshAgent::on_destroy() {
  if (nav_) nav_->remove(*this);
  nav_ = nullptr;
}

// May rebake, which replaces the crowd and gives this agent a new id_. Callers therefore fetch the
// crowd first and read id_ afterwards, never the other way round.
navigation::Crowd* NavMeshAgent::crowd() const {
  if (!nav_) return nullptr;
  nav_->refresh();
  return nav_->crowd();
}

bool NavMeshAgent::is_on_nav_mesh() const {
  navigation::Crowd* c = crowd();
  return c && id_ != navigation::kNoAgent && c->on_mesh(id_);
}

Vector3 NavMeshAgent::destination() const {
  // is_on_nav_mesh() has just refreshed the mesh and shown the crowd to be non-null, so the crowd
  // is taken directly here and in the methods below.
  if (is_on_nav_mesh() && has_target_) return to_engine(nav_->crowd()->destination(id_));
  return has_target_ ? target_ : transform().position();
}

bool NavMeshAgent::set_destination(Vector3 target) {
  // Stored before the mesh check, because that check can rebake and place() then sends the agent
  // to the new target. A request made with no mesh is likewise kept until the agent is placed on
  // one.
  target_ = target;
  has_target_ = true;
  if (!is_on_nav_mesh()) {
    // Logged once per stay off the mesh: placing or warping the agent onto it clears warned_, so a
    // later loss is reported again.
    if (!warned_) {
      warned_ = true;
      bool no_mesh = !nav_ || !nav_->has_mesh();
      log().error("NavMeshAgent on " + game_object().path() +
                  (no_mesh ? ": the scene has no navigation mesh; the agent cannot move"
                           : ": the agent is not on the navigation mesh; it cannot move"));
    }
    return false;
  }
  std::string error;
  if (!nav_->crowd()->set_destination(id_, to_nav(target), &error)) {
    log().error("NavMeshAgent on " + game_object().path() + ": " + error);
    return false;
  }
  return true;
}

void NavMeshAgent::reset_path() {
  // Cleared before is_on_nav_mesh(), since a rebake in there would otherwise hand the old target
  // back to the crowd.
  has_target_ = false;
  if (is_on_nav_mesh()) nav_->crowd()->clear_destination(id_);
}

void NavMeshAgent::set_stopped(bool stopped) {
  stopped_ = stopped;
  if (is_on_nav_mesh()) nav_->crowd()->set_stopped(id_, stopped);
}

bool NavMeshAgent::has_path() const { return is_on_nav_mesh() && nav_->crowd()->has_path(id_); }
bool NavMeshAgent::path_pending() const { return is_on_nav_mesh() && nav_->crowd()->path_pending(id_); }
float NavMeshAgent::remaining_distance() const {
  return is_on_nav_mesh() ? nav_->crowd()->remaining_distance(id_) : 0.0f;
}
Vector3 NavMeshAgent::velocity() const {
  return is_on_nav_mesh() ? to_engine(nav_->crowd()->velocity(id_)) : Vector3{};
}

bool NavMeshAgent::warp(Vector3 position) {
  transform().set_position(position);
  // Read back so that the next frame doesn't take this move for one made by game code and warp a
  // second time.
  written_ = transform().position();
  navigation::Crowd* c = crowd();
  if (!c || id_ == navigation::kNoAgent) return false;
  bool on = c->warp(id_, to_nav(position));
  if (on) warned_ = false;
  return on;
}

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angular_speed", &NavMeshAgent::angular_speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("auto_braking", &NavMeshAgent::auto_braking)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("update_rotation", &NavMeshAgent::update_rotation)
      .property("destination", &NavMeshAgent::destination)
      .property("is_stopped", &NavMeshAgent::is_stopped)
      .property("has_path", &NavMeshAgent::has_path)
      .property("path_pending", &NavMeshAgent::path_pending)
      .property("remaining_distance", &NavMeshAgent::remaining_distance)
      .property("is_on_nav_mesh", &NavMeshAgent::is_on_nav_mesh)
      .method("resume", &NavMeshAgent::resume)
      .method("stop", &NavMeshAgent::stop);
}

// ---- NavMeshLevel -------------------------------------------------------------

void NavMeshLevel::on_enable() { world().service<NavigationWorld>().levels_changed(); }
// Only raises a flag, so hiding one level and showing another in the same frame costs a single
// bake.
void NavMeshLevel::on_disable() { world().service<NavigationWorld>().levels_changed(); }

// ---- NavigationWorld ----------------------------------------------------------

NavigationWorld::NavigationWorld(World& world) : world_(world) {}

// Agents may outlive this subsystem; with nav_ null their later calls and destructors no longer
// reach it.
NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : agents_) a->nav_ = nullptr, a->id_ = navigation::kNoAgent;
}

navigation::AgentParams NavigationWorld::params_of(const NavMeshAgent& a) const {
  navigation::AgentParams p;
  p.radius = a.radius;
  p.height = a.height;
  p.speed = std::max(0.0f, a.speed);
  p.acceleration = std::max(0.0f, a.acceleration);
  p.auto_braking = a.auto_braking;
  return p;
}

// Gives the agent a fresh id in the current crowd and replays its remembered state. Any earlier id
// is overwritten, not removed, so it must already be void or released. Without a crowd the agent
// stays listed and is placed by the next successful bake.
void NavigationWorld::place(NavMeshAgent& a) {
  a.id_ = navigation::kNoAgent;
  if (!crowd_) return;
  a.applied_ = params_of(a);
  a.id_ = crowd_->add(to_nav(a.transform().position()), a.applied_);
  a.written_ = a.transform().position();
  if (a.stopped_) crowd_->set_stopped(a.id_, true);
  if (crowd_->on_mesh(a.id_)) {
    a.warned_ = false;
    if (a.has_target_) crowd_->set_destination(a.id_, to_nav(a.target_));
  }
}

void NavigationWorld::add(NavMeshAgent& a) {
  if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
  place(a);
}

void NavigationWorld::remove(NavMeshAgent& a) {
  if (crowd_ && a.id_ != navigation::kNoAgent) crowd_->remove(a.id_);
  a.id_ = navigation::kNoAgent;
  std::erase(agents_, &a);
}

namespace {

// A level's cache file name: the scene's own level is the scene's name.
std::string level_file(const std::string& scene, const std::string& level) {
  // Scene "Harbor" with level "Root/Dock" gives "Harbor.Root.Dock.navmesh"; replacing the slashes
  // keeps the result a single file name instead of a folder path.
  std::string name = scene;
  if (!level.empty()) name += "." + level;
  for (char& ch : name)
    if (ch == '/' || ch == '\\') ch = '.';
  return name + ".navmesh";
}

}  // namespace

bool NavigationWorld::bake() {
  Scene* scene = world_.active_scene();
  for (NavMeshAgent* a : agents_)
    if (crowd_ && a->id_ != navigation::kNoAgent) crowd_->remove(a->id_);
  // The crowd goes before the meshes because it refers to the mesh it was built on.
  crowd_.reset();
  mesh_ = nullptr;
  combined_.reset();
  levels_.clear();
  last_source_ = navigation::CacheResult::Source::failed;
  // Set before the outcome is known: a scene without usable geometry counts as baked, so
  // on_frame() doesn't try again every frame.
  baked_ = true;
  levels_changed_ = false;
  const std::string scene_name = scene ? scene->name() : "Untitled";
  // The failing exits skip place(), so ids from the destroyed crowd have to be cleared by hand.
  auto unplace_all = [&] {
    for (NavMeshAgent* a : agents_) a->id_ = navigation::kNoAgent;
  };

  // Each level's geometry, by level name.
  std::map<std::string, navigation::Geometry> geometry;
  if (auto* physics = world_.subsystem<PhysicsWorld>()) {
    physics->sync();
    std::map<std::string, physics::CollisionWorld::Triangles> tris;
    for (Collider* c : physics->static_geometry()) {
      // An agent's own collider would otherwise become part of the ground it walks on.
      if (c->game_object().get_component_in_parent<NavMeshAgent>()) continue;
      NavMeshLevel* level = c->game_object().get_component_in_parent<NavMeshLevel>();
      physics->bodies().append_triangles(c->body(), tris[level ? level->game_object().path() : std::string()]);
    }
    for (auto& [name, t] : tris)
      if (!t.indices.empty()) geometry[name] = {std::move(t.vertices), std::move(t.indices)};
  }
  if (geometry.empty()) {
    if (!agents_.empty())
      world_.log().warning("Navigation: scene \"" + scene_name +
                           "\" has no static geometry, so its agents have no navigation mesh");
    unplace_all();
    return false;
  }

  std::vector<const navigation::NavMesh*> parts;
  bool any_baked = false;
  for (auto& [name, g] : geometry) {
    const std::string file = level_file(scene_name, name);
    // A new entry starts with a null mesh, and a failed load leaves it null, so that level is
    // tried again at the next bake. An unchanged key means the mesh in memory still fits and no
    // file is touched.
    LevelMesh& known = level_meshes_[file];
    const std::uint64_t key = navigation::cache_key(g, settings);
    navigation::CacheResult::Source source = navigation::CacheResult::Source::cache;
    if (!known.mesh || known.key != key) {
      navigation::CacheResult result =
          navigation::load_or_bake(g, settings, cache_dir.empty() ? std::filesystem::path{} : cache_dir / file);
      if (!result.message.empty()) {
        if (result.source == navigation::CacheResult::Source::failed) world_.log().error(result.message);
        else world_.log().info(result.message);
      }
      source = result.source;
      // Frees the level's outdated mesh, if any; mesh_, combined_ and the crowd were dropped at
      // the top, so none of them still points to it.
      known = {key, std::move(result.mesh)};
      if (source == navigation::CacheResult::Source::baked) ++bake_count_, any_baked = true;
    }
    levels_[name] = source;
    if (known.mesh) parts.push_back(known.mesh.get());
  }
  if (parts.empty()) {
    unplace_all();
    return false;
  }
  // A lone level is used directly from level_meshes_, which keeps owning it; only several levels
  // need a combined mesh.
  if (parts.size() == 1) {
    mesh_ = parts.front();
  } else {
    std::string error;
    combined_ = navigation::NavMesh::combine(parts, &error);
    if (!combined_) {
      world_.log().error("Navigation: the levels' meshes cannot be put together: " + error);
      unplace_all();
      return false;
    }
    mesh_ = combined_.get();
  }
  last_source_ = any_baked ? navigation::CacheResult::Source::baked : navigation::CacheResult::Source::cache;
  crowd_ = std::make_unique<navigation::Crowd>(*mesh_, std::max<int>(128, int(agents_.size())));
  for (NavMeshAgent* a : agents_) place(*a);
  return true;
}

void NavigationWorld::refresh() {
  // Before the first bake, and after unloading, a level change waits for the scene's own bake, so
  // agent calls during unloading don't build a mesh for a scene going away.
  if (levels_changed_ && baked_) bake();
}

void NavigationWorld::on_scene_loaded(Scene&) { bake(); }

// Steering by distance to the main camera, for crowds too large to steer
// whole every frame. The camera is looked up again at most once a second
// while there is none.
bool NavigationWorld::update_focus() {
  navigation::SteeringFocus focus;
  if (int(agents_.size()) > focus_steering_above) {
    const Camera* cached = focus_camera_.get();
    // A cached camera is kept while it stays active, even if another becomes the main one. After a
    // failed search at frame 100 the next comes at frame 160, one second at 60 frames per second.
    if ((!cached || !cached->is_active_and_enabled()) && world_.frame_count() >= next_camera_look_up_) {
      next_camera_look_up_ = world_.frame_count() + 60;
      focus_camera_.reset(Camera::main(world_));
    }
    if (Camera* camera = focus_camera_.get(); camera && camera->is_active_and_enabled()) {
      const Vector3 p = camera->transform().position();
      focus.enabled = true;
      focus.point = to_nav(p);
      focus.near_range = near_range;
    }
  }
  // Sent even when disabled, so a focus from an earlier frame is switched off once the camera or
  // the crowd size no longer calls for it.
  crowd_->set_focus(focus);
  return focus.enabled;
}

void NavigationWorld::on_scene_unloading(Scene&) {
  // Targets stay in the agents, so those that live on head for them again when the next mesh
  // places them.
  for (NavMeshAgent* a : agents_) a->id_ = navigation::kNoAgent;
  crowd_.reset();
  mesh_ = nullptr;
  combined_.reset();
  levels_.clear();
  baked_ = false;
  levels_changed_ = false;
}

void NavigationWorld::on_frame(float dt) {
  // Agents that appeared in a scene loaded before this subsystem existed.
  if (!baked_ && !agents_.empty()) bake();
  refresh();
  // Written as a negation so that a NaN dt is turned away along with zero and negative ones.
  if (!crowd_ || !(dt > 0)) return;
  unsteered_dt_ += dt;
  const bool focused = update_focus();
  // The counter comes last in the condition and advances only while slow steering applies. Two
  // frames of 0.016 s then give one skipped frame and one update of 0.032 s, so agents cover the
  // same distance.
  if (!focused && int(agents_.size()) > slow_steering_above && ++frames_ % 2 != 0) return;
  dt = unsteered_dt_;
  unsteered_dt_ = 0;
  for (NavMeshAgent* a : agents_) {
    if (a->id_ == navigation::kNoAgent) continue;
    // The settings are plain public fields that game code can write at any time, so changes are
    // found by comparing with what the crowd last got.
    navigation::AgentParams p = params_of(*a);
    if (p.radius != a->applied_.radius || p.height != a->applied_.height || p.speed != a->applied_.speed ||
        p.acceleration != a->applied_.acceleration || p.auto_braking != a->applied_.auto_braking) {
      crowd_->set_params(a->id_, p);
      a->applied_ = p;
    }
    // Game code moved the object: the agent follows it there.
    Vector3 now = a->transform().position();
    // Differences up to a millimetre count as rounding. Beyond that, written_ is updated even if
    // the warp fails, so an object put off the mesh isn't warped again every frame.
    if ((now - a->written_).length() > 1e-3f) {
      if (crowd_->warp(a->id_, to_nav(now))) a->warned_ = false;
      a->written_ = now;
    }
  }
  crowd_->set_avoidance(int(agents_.size()) > cheap_avoidance_above ? navigation::Avoidance::cheap
                                                                    : navigation::Avoidance::sampled);
  crowd_->update(dt);
  // Agents that had no turn keep their transform and written_ untouched, so game code moving them
  // is still noticed next frame.
  for (NavMeshAgent* a : agents_) {
    if (a->id_ == navigation::kNoAgent || !crowd_->on_mesh(a->id_) || !crowd_->steered(a->id_)) continue;
    Transform& t = a->transform();
    t.set_position(to_engine(crowd_->position(a->id_)));
    a->written_ = t.position();
    Vector3 v = to_engine(crowd_->velocity(a->id_));
    // Height is dropped so that agents stay upright on slopes; at 0.1 m/s or less the direction
    // means little and the old facing is kept.
    v.y = 0;
    if (a->update_rotation && v.length() > 0.1f) {
      Quaternion facing = Quaternion::look_rotation(v);
      // dt includes skipped frames: at 120 degrees per second, an update of 0.032 s turns by at
      // most 3.84 degrees.
      t.set_rotation(Quaternion::rotate_towards(t.rotation(), facing, a->angular_speed * dt));
    }
  }
}

void register_navigation_types() {
  TypeRegistry::global().add<NavMeshAgent>("NavMeshAgent");
  TypeRegistry::global().add<NavMeshLevel>("NavMeshLevel");
}

}  // namespace engine
