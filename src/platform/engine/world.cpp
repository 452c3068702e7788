#include "platform/engine/world.h"

#include <algorithm>
#include <functional>

#include "platform/engine/type_registry.h"

namespace engine {

World::World(WorldOptions options)
    : options_(std::move(options)), app_(log_), scenes_(*this), scheduler_(*this), frame_dt_(options_.frame_dt) {
  log_.set_echo(options_.echo_log);
  if (!options_.log_file.empty()) log_.set_file(options_.log_file);
  LogSink sink = [this](const std::string& line) { log_.info(line); };
  if (options_.profile_dir.empty()) {
    prefs_ = SettingsStore::open_in_memory(sink);
  } else {
    prefs_ = SettingsStore::open(options_.profile_dir / std::string(settings_file_name), sink);
  }
  random_.reseed(options_.seed);
  app_.set_headless(options_.headless);
  if (!(frame_dt_ > 0)) frame_dt_ = 1.0f / 60.0f;
  persistent_ = std::make_unique<Scene>(-1, "DontDestroyOnLoad");
}

World::~World() {
  // Scene objects go first (their components may talk to subsystems), then
  // the subsystems; nothing is called back during teardown.
  scheduler_.clear();
  active_.reset();
  persistent_.reset();
  subsystems_.clear();
}

// ---- objects --------------------------------------------------------------

Scene& World::scene_for_new_objects() {
  if (building_scene_) return *building_scene_;
  if (!active_) active_ = std::make_unique<Scene>(-1, "Untitled");
  return *active_;
}

void World::register_object(std::unique_ptr<GameObject> object, Transform* parent) {
  GameObject& o = *object;
  o.id_ = next_object_id_++;
  Scene& scene = parent ? *parent->game_object().scene() : scene_for_new_objects();
  o.scene_ = &scene;
  scene.objects_.push_back(std::move(object));
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
  }
  refresh_active(o, parent ? parent->game_object().active_in_hierarchy() : true);
}

GameObject& World::create_object(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& o = *object;
  register_object(std::move(object), parent);
  return o;
}

GameObject& World::instantiate(const GameObject& original, Transform* parent) {
  return instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

GameObject& World::instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  // Copy the hierarchy hidden, point references at the copies, then show.
  std::map<const GameObject*, GameObject*> copies;
  std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& src, Transform* p) -> GameObject& {
    auto object = std::make_unique<GameObject>(*this, src.name());
    GameObject& o = *object;
    o.tag_ = src.tag_;
    o.layer_ = src.layer_;
    o.active_self_ = false;
    o.transform_.local_position_ = src.transform_.local_position_;
    o.transform_.local_rotation_ = src.transform_.local_rotation_;
    o.transform_.local_scale_ = src.transform_.local_scale_;
    register_object(std::move(object), p);
    copies[&src] = &o;
    for (const auto& c : src.components_) {
      if (c->destroyed()) continue;
      const TypeInfo& info = c->type_info();
      if (!info.clone) {
        log_.error("Component " + info.name + " on " + src.path() + " cannot be copied");
        continue;
      }
      auto clone = info.clone(*c);
      clone->object_ = &o;
      o.components_.push_back(std::move(clone));
    }
    for (Transform* child : src.transform_.children_)
      if (!child->game_object().destroyed()) copy(child->game_object(), &o.transform_);
    return o;
  };
  GameObject& root = copy(original, parent);
  if (parent) {
    root.transform_.set_position(position);
    root.transform_.set_rotation(rotation);
  } else {
    root.transform_.local_position_ = position;
    root.transform_.local_rotation_ = rotation.normalized();
  }
  RefRemap remap = [&](GameObject* o) -> GameObject* {
    auto it = copies.find(o);
    return it == copies.end() ? o : it->second;
  };
  for (auto& [src, dst] : copies)
    for (auto& c : dst->components_)
      for (const auto& f : c->type_info().fields)
        if (!f.is_static && f.is_reference && f.remap) f.remap(c.get(), remap);
  // Show the copies as the originals were, parents first.
  std::function<void(const GameObject&)> show = [&](const GameObject& src) {
    GameObject* dst = copies[&src];
    if (src.active_self_) {
      dst->active_self_ = true;
      Transform* p = dst->transform_.parent_;
      refresh_active(*dst, p ? p->game_object().active_in_hierarchy() : true);
    }
    for (Transform* child : src.transform_.children_)
      if (copies.count(&child->game_object())) show(child->game_object());
  };
  // Components of hidden copies still get their creation call when shown.
  show(original);
  return root;
}

// A due time of -1 means the end of this frame.
void World::destroy(GameObject& object, float delay) {
  if (object.destroyed_) return;
  delayed_destroys_.push_back({engine_life(object), &object, nullptr, delay > 0 ? time_.time + delay : -1});
}

void World::destroy(Component& component, float delay) {
  if (component.destroyed_) return;
  delayed_destroys_.push_back({engine_life(component), nullptr, &component, delay > 0 ? time_.time + delay : -1});
}

void World::destroy_immediate(GameObject& object) { destroy_now(object); }

void World::destroy_now(GameObject& o) {
  if (o.destroyed_) return;
  // Children first, then the object itself.
  std::vector<Transform*> children = o.transform_.children_;
  for (Transform* c : children) destroy_now(c->game_object());
  for (auto& c : o.components_) destroy_component_now(*c);
  o.destroyed_ = true;
  o.active_in_hierarchy_ = false;
  o.life_.reset();
  if (o.transform_.parent_) {
    std::erase(o.transform_.parent_->children_, &o.transform_);
    o.transform_.parent_ = nullptr;
  }
  has_destroyed_ = true;
}

void World::destroy_component_now(Component& c) {
  if (c.destroyed_) return;
  if (c.live_) {
    c.live_ = false;
    guard(&c, "on_disable", [&] { c.on_disable(); });
  }
  if (c.created_) guard(&c, "on_destroy", [&] { c.on_destroy(); });
  scheduler_.forget(c);
  c.destroyed_ = true;
  c.life_.reset();
  has_destroyed_ = true;
}

void World::remove_destroyed() {
  if (!has_destroyed_) return;
  has_destroyed_ = false;
  for (Scene* scene : {persistent_.get(), active_.get()}) {
    if (!scene) continue;
    for (auto& o : scene->objects_)
      std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    std::erase_if(scene->objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
  }
  std::erase_if(pending_start_, [](const auto& p) { return p.second.expired(); });
}

void World::dont_destroy_on_load(GameObject& object) {
  GameObject& root = object.transform_.root().game_object();
  if (&root != &object)
    log_.warning("Only root objects survive scene loads; keeping the root " + root.path() + " of " + object.path());
  if (root.scene_ == persistent_.get()) return;
  std::function<void(GameObject&)> move = [&](GameObject& o) {
    Scene* from = o.scene_;
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(), [&](const auto& p) { return p.get() == &o; });
    if (it != from->objects_.end()) {
      persistent_->objects_.push_back(std::move(*it));
      from->objects_.erase(it);
    }
    o.scene_ = persistent_.get();
    for (Transform* c : o.transform_.children_) move(c->game_object());
  };
  move(root);
}

std::vector<GameObject*> World::all_objects() const {
  std::vector<GameObject*> out;
  for (const Scene* scene : {persistent_.get(), active_.get()}) {
    if (!scene) continue;
    for (const auto& o : scene->objects_)
      if (!o->destroyed_) out.push_back(o.get());
  }
  return out;
}

GameObject* World::find_with_tag(std::string_view tag) {
  for (GameObject* o : all_objects())
    if (o->active_in_hierarchy() && o->tag() == tag) return o;
  return nullptr;
}

std::vector<GameObject*> World::find_all_with_tag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* o : all_objects())
    if (o->active_in_hierarchy() && o->tag() == tag) out.push_back(o);
  return out;
}

GameObject* World::find_object(std::string_view path) {
  if (path.empty()) return nullptr;
  std::vector<GameObject*> objects = all_objects();
  if (building_scene_)
    for (const auto& o : building_scene_->objects_)
      if (!o->destroyed_) objects.push_back(o.get());
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    for (GameObject* o : objects)
      if (o->name() == path) return o;
    return nullptr;
  }
  // A path starts at a root object.
  std::string_view root_name = path.substr(0, slash);
  for (GameObject* o : objects)
    if (!o->transform_.parent_ && o->name() == root_name)
      if (Transform* t = o->transform_.find(path.substr(slash + 1))) return &t->game_object();
  return nullptr;
}

// ---- assets ---------------------------------------------------------------

void World::add_asset(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  const Asset& a = *asset;
  assets_[{std::type_index(typeid(a)), a.name()}] = std::move(asset);
}

std::shared_ptr<Asset> World::find_asset(std::type_index type, std::string_view name) {
  auto it = assets_.find(std::pair<std::type_index, std::string>(type, std::string(name)));
  if (it != assets_.end()) return it->second;
  auto factory = asset_factories_.find(type);
  if (factory == asset_factories_.end()) return nullptr;
  auto made = factory->second(name);
  if (made) assets_[{type, std::string(name)}] = made;
  return made;
}

void World::set_asset_factory(std::type_index type, AssetFactory factory) { asset_factories_[type] = std::move(factory); }

// ---- life cycle -----------------------------------------------------------

void World::refresh_active(GameObject& o, bool parent_active) {
  bool now = parent_active && o.active_self_ && !o.destroyed_;
  if (now != o.active_in_hierarchy_) {
    o.active_in_hierarchy_ = now;
    if (!building_ || o.scene_ != building_scene_) {
      if (now) activate_components(o);
      else deactivate_components(o);
    }
  }
  std::vector<Transform*> children = o.transform_.children_;
  for (Transform* c : children) refresh_active(c->game_object(), o.active_in_hierarchy_);
}

void World::activate_components(GameObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (c->destroyed_) continue;
    if (!c->created_) {
      c->created_ = true;
      guard(c, "on_create", [&] { c->on_create(); });
    }
    if (c->enabled_ && o.active_in_hierarchy_ && !c->live_ && !c->destroyed_) {
      c->live_ = true;
      guard(c, "on_enable", [&] { c->on_enable(); });
      if (!c->started_) pending_start_.emplace_back(c, engine_life(*c));
    }
  }
}

void World::deactivate_components(GameObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (!c->live_) continue;
    c->live_ = false;
    guard(c, "on_disable", [&] { c->on_disable(); });
    // Routines end when their object is hidden.
    scheduler_.stop_all(*c);
  }
}

void World::component_attached(Component& c) {
  GameObject& o = c.game_object();
  if (o.active_in_hierarchy_ && (!building_ || o.scene_ != building_scene_)) activate_components(o);
}

void World::component_enabled_changed(Component& c) {
  GameObject& o = c.game_object();
  if (!o.active_in_hierarchy_ || !c.created_ || c.destroyed_) return;
  if (c.enabled_ && !c.live_) {
    c.live_ = true;
    guard(&c, "on_enable", [&] { c.on_enable(); });
    if (!c.started_) pending_start_.emplace_back(&c, engine_life(c));
  } else if (!c.enabled_ && c.live_) {
    c.live_ = false;
    guard(&c, "on_disable", [&] { c.on_disable(); });
  }
}

void World::report_failure(Component* c, std::string_view what, std::exception_ptr error) {
  std::string where = c ? c->type_name() + " on " + (c->object_ ? c->object_->path() : std::string("?")) : "engine";
  try {
    std::rethrow_exception(error);
  } catch (const MissingReference& e) {
    std::string field = c ? c->type_info().field_holding(c, e.ref_address()) : std::string();
    if (!field.empty()) {
      log_.error("Missing reference: " + (c ? c->type_name() : std::string("?")) + "." + field + " is not set (" +
                 where + ", in " + std::string(what) + ")");
    } else {
      log_.error("Missing reference used by " + where + " in " + std::string(what));
    }
  } catch (const std::exception& e) {
    log_.error("Error in " + where + ", " + std::string(what) + ": " + e.what());
  } catch (...) {
    log_.error("Unknown error in " + where + ", " + std::string(what));
  }
}

void World::send_trigger(GameObject& target, TriggerPhase phase, Collider& other) {
  if (!target.active_in_hierarchy_) return;
  for (size_t i = 0; i < target.components_.size(); ++i) {
    Component* c = target.components_[i].get();
    if (!c->live_ || c->destroyed_) continue;
    switch (phase) {
      case TriggerPhase::enter: guard(c, "on_trigger_enter", [&] { c->on_trigger_enter(other); }); break;
      case TriggerPhase::stay: guard(c, "on_trigger_stay", [&] { c->on_trigger_stay(other); }); break;
      case TriggerPhase::exit: guard(c, "on_trigger_exit", [&] { c->on_trigger_exit(other); }); break;
    }
  }
}

template <class F>
void World::for_each_running(F&& fn) {
  // A snapshot of objects; components made during the pass wait for the next.
  std::vector<GameObject*> objects = all_objects();
  for (GameObject* o : objects) {
    if (o->destroyed_ || !o->active_in_hierarchy_) continue;
    const size_t count = o->components_.size();
    for (size_t i = 0; i < count && i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->live_ && c->started_ && !c->destroyed_) fn(c);
      if (!o->active_in_hierarchy_) break;
    }
  }
}

void World::run_start_calls() {
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    Component* c = pending_start_[i].first;
    const WeakLife life = pending_start_[i].second;
    if (life.expired() || c->started_ || !c->live_) continue;
    c->started_ = true;
    guard(c, "on_start", [&] { c->on_start(); });
  }
  std::erase_if(pending_start_, [](const auto& p) { return p.second.expired() || p.first->started_; });
}

// ---- frame loop -----------------------------------------------------------

void World::set_frame_dt(float dt) {
  if (dt > 0) frame_dt_ = dt;
}

void World::step() { step(frame_dt_); }

void World::step(float dt) {
  if (!(dt > 0)) dt = frame_dt_;
  ++time_.frame_count;
  time_.unscaled_delta_time = dt;
  time_.unscaled_time += dt;
  time_.delta_time = dt * time_.time_scale;
  time_.time += time_.delta_time;
  input_.begin_frame(time_.frame_count);

  run_start_calls();

  // Physics on a fixed accumulator of scaled time; at most a few steps a
  // frame so a long frame cannot snowball.
  physics_accumulator_ += time_.delta_time;
  int steps = 0;
  const float fixed = time_.fixed_delta_time;
  while (physics_accumulator_ + 1e-9 >= fixed && steps < 8) {
    physics_accumulator_ -= fixed;
    ++steps;
    time_.in_fixed_step = true;
    const float frame_delta = time_.delta_time;
    time_.delta_time = fixed;
    time_.fixed_time += fixed;
    for_each_running([&](Component* c) { guard(c, "on_fixed_update", [&] { c->on_fixed_update(); }); });
    for (auto& s : subsystems_) s->on_fixed_step(fixed);
    time_.delta_time = frame_delta;
    time_.in_fixed_step = false;
  }
  if (steps == 8) physics_accumulator_ = 0;

  for (auto& s : subsystems_) guard(nullptr, "a subsystem's frame", [&] { s->on_frame(time_.delta_time); });
  for_each_running([&](Component* c) { guard(c, "on_update", [&] { c->on_update(); }); });
  scheduler_.run_due_invokes();
  scheduler_.run_due_routines();
  for_each_running([&](Component* c) { guard(c, "on_late_update", [&] { c->on_late_update(); }); });
  end_frame();
}

void World::end_frame() {
  // Delayed destroys that are due (and destroys asked for this frame).
  std::vector<DelayedDestroy> due;
  std::erase_if(delayed_destroys_, [&](const DelayedDestroy& d) {
    if (d.life.expired()) return true;
    if (d.due >= 0 && d.due > time_.time + 1e-6) return false;
    due.push_back(d);
    return true;
  });
  for (const auto& d : due) {
    if (d.life.expired()) continue;
    if (d.object) destroy_now(*d.object);
    else if (d.component) destroy_component_now(*d.component);
  }
  for (auto& s : subsystems_) s->on_end_frame();
  remove_destroyed();
  prefs_->flush();

  // A synchronous load wins over an asynchronous one requested earlier.
  int load = scenes_.pending_;
  scenes_.pending_ = -1;
  if (load < 0 && scenes_.async_) {
    auto& op = *scenes_.async_;
    if (--scenes_.async_frames_left_ <= 0) {
      load = op.build_index;
      op.progress = 1;
      op.done = true;
      scenes_.async_.reset();
    } else {
      op.progress = 1.0f - static_cast<float>(scenes_.async_frames_left_) / static_cast<float>(scenes_.async_frames_);
    }
  }
  if (load >= 0) {
    if (scenes_.async_ && scenes_.async_->build_index == load) scenes_.async_.reset();
    build_scene(load);
  }
}

void World::run_frames(int frames) {
  for (int i = 0; i < frames && !quit_requested(); ++i) step();
}

void World::run_seconds(double seconds) {
  const double end = time_.unscaled_time + seconds - 1e-9;
  while (time_.unscaled_time < end && !quit_requested()) step();
}

// ---- scenes ---------------------------------------------------------------

void World::unload_active_scene() {
  if (!active_) return;
  for (auto& s : subsystems_) s->on_scene_unloading(*active_);
  // Disable and destroy every object of the scene, roots first in order.
  for (auto& o : active_->objects_)
    if (!o->destroyed_ && !o->transform_.parent_) destroy_now(*o);
  remove_destroyed();
  active_.reset();
}

void World::build_scene(int index) {
  auto it = scenes_.builders_.find(index);
  if (it == scenes_.builders_.end()) return;
  unload_active_scene();
  auto scene = std::make_unique<Scene>(index, it->second.name);
  Scene* raw = scene.get();
  active_ = std::move(scene);
  building_scene_ = raw;
  ++building_;
  guard(nullptr, "building scene " + it->second.name, [&] { it->second.builder(*this, *raw); });
  --building_;
  building_scene_ = nullptr;
  time_.scene_load_time = time_.time;
  // Now the objects come alive, in creation order, parents before children.
  std::vector<GameObject*> objects;
  for (auto& o : raw->objects_) objects.push_back(o.get());
  for (GameObject* o : objects)
    if (!o->destroyed_ && o->active_in_hierarchy_) activate_components(*o);
  for (auto& s : subsystems_) s->on_scene_loaded(*raw);
}

// ---- subsystems and application events -------------------------------------

void World::add_subsystem(std::unique_ptr<Subsystem> subsystem) { subsystems_.push_back(std::move(subsystem)); }

void World::set_paused(bool paused) {
  app_.paused_ = paused;
  for_each_running([&](Component* c) { guard(c, "on_application_pause", [&] { c->on_application_pause(paused); }); });
}

void World::set_focused(bool focused) {
  app_.focused_ = focused;
  for_each_running([&](Component* c) { guard(c, "on_application_focus", [&] { c->on_application_focus(focused); }); });
}

void World::quit() {
  if (app_.quit_requested_) return;
  for (auto& s : subsystems_) s->on_quit();
  for_each_running([&](Component* c) { guard(c, "on_application_quit", [&] { c->on_application_quit(); }); });
  app_.quit_requested_ = true;
  prefs_->flush();
}

}  // namespace engine
