/*
 * Drives the world frame by frame and carries every object and component through its life. step()
 * advances the clocks, makes pending start calls, runs the fixed steps, then the update, invoke,
 * routine and late update passes, and ends in end_frame(), where due destroys and scene loads
 * happen. Components enter and leave the pass lists through turn_on, turn_off and update_dispatch,
 * which keep each list in line with the component's flags. Destroying has two stages: destroy_now
 * and destroy_component_now mark things dead and expire their life handles, and remove_destroyed
 * frees them later, so raw pointers held by a running loop stay valid.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/engine/type_registry.h"

namespace engine {

World::World(WorldOptions options)
    : options_(std::move(options)),
      app_(log_),
      scenes_(*this, [this](int index) { build_scene(index); }),
      scheduler_(*this),
      frame_dt_(options_.frame_dt) {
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
  // The negated test catches NaN as well as zero and negative values.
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
  // Objects may be created before any scene is built, so a holder scene with index -1 is made on
  // demand.
  if (!active_) active_ = std::make_unique<Scene>(-1, "Untitled");
  return *active_;
}

// Takes ownership and links the object into its scene, the tag index and its parent. A child goes
// to its parent's scene, so children created under a surviving object survive too.
void World::register_object(std::unique_ptr<GameObject> object, Transform* parent) {
  GameObject& o = *object;
  o.id_ = next_object_id_++;
  Scene& scene = parent ? *parent->game_object().scene() : scene_for_new_objects();
  scene.objects_.push_back(std::move(object));
  place_in_scene(o, scene);
  // A new object can take its pass position directly. Later the two places may differ for a while,
  // when dont_destroy_on_load moves the object during a pass.
  o.dispatch_place_ = o.scene_place_;
  index_tag(o);
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
  }
  // This comes last because it may run component callbacks, which must find the scene, tag and
  // parent already in place.
  refresh_active(o, parent ? parent->game_object().active_in_hierarchy() : true);
}

// Surviving objects come first in frame order, then those of the active
// scene; each set in the order the objects arrived in it.
void World::place_in_scene(GameObject& o, Scene& scene) {
  // The top bit outranks the running number: place 900 in the persistent scene sorts before place
  // 7 in the active one. Both sets draw from one counter, so an object that moves gets a fresh
  // number and lands behind the earlier survivors.
  constexpr std::uint64_t kActiveScene = 1ull << 63;
  o.scene_ = &scene;
  o.scene_place_ = (&scene == persistent_.get() ? 0 : kActiveScene) | next_scene_place_++;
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

// Works in four stages: copy the tree, set the root's pose, remap references, show. No creation
// call of a copied component runs until the last stage, so on_create already sees references that
// point at the copies.
GameObject& World::instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  // Copy the hierarchy hidden, point references at the copies, then show.
  std::map<const GameObject*, GameObject*> copies;
  std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& src, Transform* p) -> GameObject& {
    auto object = std::make_unique<GameObject>(*this, src.name());
    GameObject& o = *object;
    o.tag_ = src.tag_;
    o.layer_ = src.layer_;
    // Keeps refresh_active, called from register_object, from bringing the copy alive. The wanted
    // state is read from the original again in the last stage.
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
      o.components_.push_back(std::move(clone));
      // Only numbers and indexes the component; component_attached would add an activation
      // attempt, which has to wait here.
      number_component(*o.components_.back(), o);
    }
    for (Transform* child : src.transform_.children_)
      if (!child->game_object().destroyed()) copy(child->game_object(), &o.transform_);
    return o;
  };
  GameObject& root = copy(original, parent);
  // With a parent the pose goes through the setters. Without one the local pose is the pose, so
  // the fields are written directly, and then changed() has to be called by hand.
  if (parent) {
    root.transform_.set_position(position);
    root.transform_.set_rotation(rotation);
  } else {
    root.transform_.local_position_ = position;
    root.transform_.local_rotation_ = rotation.normalized();
    root.transform_.changed();
  }
  // Maps an original to its copy and leaves every other pointer alone. If a turret is copied with
  // its barrel, a field holding the barrel moves to the new barrel, while one holding a player
  // outside the tree still points at that player.
  RefRemap remap = [&](GameObject* o) -> GameObject* {
    auto it = copies.find(o);
    return it == copies.end() ? o : it->second;
  };
  // Static fields are skipped because they belong to the type, not to the copy.
  for (auto& [src, dst] : copies)
    for (auto& c : dst->components_)
      for (const auto& f : c->type_info().fields)
        if (!f.is_static && f.is_reference) f.remap(c.get(), remap);
  // Show the copies as the originals were, parents first.
  std::function<void(const GameObject&)> show = [&](const GameObject& src) {
    GameObject* dst = copies[&src];
    if (src.active_self_) {
      // The children of this copy still have active_self_ false, so the refresh below stops at
      // them until their own turn.
      dst->active_self_ = true;
      Transform* p = dst->transform_.parent_;
      refresh_active(*dst, p ? p->game_object().active_in_hierarchy() : true);
    }
    // Destroyed children were not copied. Testing with count avoids the null entry that operator[]
    // would add for them.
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
  // The due time is in scaled time. At time 10 a delay of 2 gives 12, which takes four unscaled
  // seconds at a time scale of 0.5. Asking twice is harmless: the first destroy expires the life
  // handle, and the other entry is then dropped.
  delayed_destroys_.push_back({engine_life(object), &object, nullptr, delay > 0 ? time_.time + delay : -1});
}

void World::destroy(Component& component, float delay) {
  if (component.destroyed_) return;
  delayed_destroys_.push_back({engine_life(component), nullptr, &component, delay > 0 ? time_.time + delay : -1});
}

// The callbacks run and the object counts as destroyed at once, but its memory stays until
// remove_destroyed.
void World::destroy_immediate(GameObject& object) { destroy_now(object); }

void World::destroy_now(GameObject& o) {
  if (o.destroyed_) return;
  // Children first, then the object itself.
  std::vector<Transform*> children = o.transform_.children_;
  // Walks a copy of the list, since each child erases itself from the parent's children_ as it
  // goes.
  for (Transform* c : children) destroy_now(c->game_object());
  for (auto& c : o.components_) destroy_component_now(*c);
  o.destroyed_ = true;
  o.active_in_hierarchy_ = false;
  unindex_tag(o);
  // Expires the handles held by queued destroys and reorders, which test them before touching the
  // object.
  o.life_.reset();
  if (o.transform_.parent_) {
    std::erase(o.transform_.parent_->children_, &o.transform_);
    o.transform_.parent_ = nullptr;
    o.transform_.changed();
  }
  has_destroyed_ = true;
}

// A running component gets on_disable before on_destroy. One that was never created, because its
// object was never shown, gets neither call.
void World::destroy_component_now(Component& c) {
  if (c.destroyed_) return;
  if (c.live_) turn_off(c);
  if (c.created_) guard(&c, "on_destroy", [&] { c.on_destroy(); });
  scheduler_.forget(c);
  c.destroyed_ = true;
  // If on_destroy led to the component being turned on again, it is back in the pass lists; with
  // destroyed_ set, this takes it out.
  update_dispatch(c);
  type_index_.remove(c);
  c.life_.reset();
  has_destroyed_ = true;
}

// Frees what was marked since the last call. The flag spares the walk over all objects in frames
// where nothing died.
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
  // Moves the object before its children, so parents receive lower places than their children
  // within the surviving set.
  std::function<void(GameObject&)> move = [&](GameObject& o) {
    Scene* from = o.scene_;
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(), [&](const auto& p) { return p.get() == &o; });
    if (it != from->objects_.end()) {
      persistent_->objects_.push_back(std::move(*it));
      from->objects_.erase(it);
    }
    place_in_scene(o, *persistent_);
    // During a pass the object keeps its old dispatch place, and for_each_running applies the new
    // one when the outermost pass ends. scene_place_ has already changed, so tag searches see the
    // new order immediately.
    if (passes_running_ > 0) reorders_.push_back({engine_life(o), &o});
    else rekey(o);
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

// Each object remembers its bucket and slot, so removal needs no search. The stored pointer
// requires that the vectors inside tags_ keep their addresses while objects are listed in them.
void World::index_tag(GameObject& o) {
  auto it = tags_.find(std::string_view(o.tag_));
  if (it == tags_.end()) it = tags_.emplace(o.tag_, std::vector<GameObject*>{}).first;
  o.tag_bucket_ = &it->second;
  o.tag_slot_ = it->second.size();
  it->second.push_back(&o);
}

void World::unindex_tag(GameObject& o) {
  std::vector<GameObject*>* bucket = o.tag_bucket_;
  if (!bucket) return;
  // The last entry fills the gap. Removing A from {A, B, C} puts C in slot 0 and leaves {C, B}.
  // Buckets therefore lose scene order, and the tag searches compare places instead of trusting
  // it.
  GameObject* last = bucket->back();
  (*bucket)[o.tag_slot_] = last;
  last->tag_slot_ = o.tag_slot_;
  bucket->pop_back();
  o.tag_bucket_ = nullptr;
}

// Returns the shown object with the lowest scene place, or null if the tag is unknown or all its
// objects are hidden.
GameObject* World::find_with_tag(std::string_view tag) {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  GameObject* best = nullptr;
  for (GameObject* o : it->second)
    if (o->active_in_hierarchy_ && (!best || o->scene_place_ < best->scene_place_)) best = o;
  return best;
}

std::vector<GameObject*> World::find_all_with_tag(std::string_view tag) {
  std::vector<GameObject*> out;
  auto it = tags_.find(tag);
  if (it == tags_.end()) return out;
  for (GameObject* o : it->second)
    if (o->active_in_hierarchy_) out.push_back(o);
  std::sort(out.begin(), out.end(),
            [](const GameObject* a, const GameObject* b) { return a->scene_place_ < b->scene_place_; });
  return out;
}

// Orders by object first and then by the order in which components were numbered, so all
// components of one object stay together.
bool World::earlier(const Component& a, const Component& b) {
  const std::uint64_t pa = a.object_->scene_place_, pb = b.object_->scene_place_;
  return pa != pb ? pa < pb : a.order_ < b.order_;
}

// Files the component under its concrete type, not a base class.
void World::TypeIndex::add(Component& c) {
  Bucket& b = buckets_[typeid(c)];
  if (b.components.empty()) ++generation_;  // cached matches may now miss this type
  c.type_bucket_ = &b;
  c.type_slot_ = b.components.size();
  b.components.push_back(&c);
}

// Fills the gap with the last entry, as unindex_tag does. Clearing the bucket pointer makes a
// second call do nothing, which matters because both destroy_component_now and unlist call this.
void World::TypeIndex::remove(Component& c) {
  Bucket* b = c.type_bucket_;
  if (!b) return;
  Component* last = b->components.back();
  b->components[c.type_slot_] = last;
  last->type_slot_ = c.type_slot_;
  b->components.pop_back();
  c.type_bucket_ = nullptr;
}

GameObject* World::find_object(std::string_view path) {
  if (path.empty()) return nullptr;
  // A name alone finds any object; a path starts at a root object. Scene
  // loading resolves every reference through here, so this walks the scenes
  // in place rather than listing their objects first.
  const size_t slash = path.find('/');
  // For "Ship/Turret/Barrel" this is "Ship", and the rest is looked up below each root of that
  // name until one has it. Without a slash, substr with npos yields the whole path.
  const std::string_view first = path.substr(0, slash);
  for (const Scene* scene : {static_cast<const Scene*>(persistent_.get()), static_cast<const Scene*>(active_.get()),
                             static_cast<const Scene*>(building_scene_)}) {
    if (!scene) continue;
    for (const auto& o : scene->objects_) {
      if (o->destroyed_ || o->name() != first) continue;
      if (slash == std::string_view::npos) return o.get();
      if (o->transform_.parent_) continue;
      if (Transform* t = o->transform_.find(path.substr(slash + 1))) return &t->game_object();
    }
  }
  return nullptr;
}

// ---- assets ---------------------------------------------------------------

void World::add_asset(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  const Asset& a = *asset;
  // The key is the asset's concrete type and its name, so adding another asset with the same pair
  // replaces the earlier one.
  assets_[{std::type_index(typeid(a)), a.name()}] = std::move(asset);
}

// A factory's result is stored under the requested name, so the next lookup returns the same
// asset. A null result is not stored, and the factory is asked again next time.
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
    // Objects of the scene being built only get their flag set here; build_scene activates them
    // once the builder is done. Objects of other scenes still react at once.
    if (!building_ || o.scene_ != building_scene_) {
      if (now) activate_components(o);
      else deactivate_components(o);
    }
  }
  // Copied because the callbacks above may change the child list. The parent's flag is read afresh
  // for each child, as a callback may also have shown or hidden this object.
  std::vector<Transform*> children = o.transform_.children_;
  for (Transform* c : children) refresh_active(c->game_object(), o.active_in_hierarchy_);
}

void World::activate_components(GameObject& o) {
  // Indexing survives on_create adding components, which can reallocate the vector. Components
  // appended that way are reached too, and the created_ and live_ flags prevent repeated calls.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (c->destroyed_) continue;
    if (!c->created_) {
      // Set before the call, so a nested activation of the same object does not create the
      // component twice.
      c->created_ = true;
      guard(c, "on_create", [&] { c->on_create(); });
    }
    // Checked after on_create, which may have disabled or destroyed the component or hidden its
    // object.
    if (c->enabled_ && o.active_in_hierarchy_ && !c->live_ && !c->destroyed_) turn_on(*c);
  }
}

void World::deactivate_components(GameObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (!c->live_) continue;
    turn_off(*c);
    // Hiding the object ends its components' routines; disabling a single
    // component (component_enabled_changed) keeps them.
    scheduler_.stop_all(*c);
  }
}

// A component joins its object: its place there, its passes, the type index.
void World::number_component(Component& c, GameObject& o) {
  c.object_ = &o;
  c.transform_ = &o.transform_;
  c.time_ = &time_;
  // One counter serves the whole world, so components on the same object run in the order they
  // were attached.
  c.order_ = next_component_place_++;
  if (!c.phases_known_) {
    c.phases_ = c.type_info().phases;
    c.phases_known_ = true;
  }
  type_index_.add(c);
}

// On a hidden object, or one in a scene being built, nothing more happens now; a later activation
// picks the component up. Otherwise the whole object is activated, which passes over components
// already running.
void World::component_attached(Component& c, GameObject& o) {
  number_component(c, o);
  if (o.active_in_hierarchy_ && (!building_ || o.scene_ != building_scene_)) activate_components(o);
}

// On a hidden object the change needs no action, because activate_components reads enabled_ when
// the object is shown.
void World::component_enabled_changed(Component& c) {
  GameObject& o = c.game_object();
  if (!o.active_in_hierarchy_ || !c.created_ || c.destroyed_) return;
  if (c.enabled_ && !c.live_) turn_on(c);
  else if (!c.enabled_ && c.live_) turn_off(c);  // routines go on (see deactivate_components)
}

// ---- transitions ------------------------------------------------------------
//
// Every path that enables or disables a component (showing or hiding its
// object, set_enabled, destroying) goes through these two.

// Off to on: on_enable, and start waits for the next start phase if it has
// not run yet.
void World::turn_on(Component& c) {
  c.live_ = true;
  // A component that has started before rejoins its passes here, ahead of on_enable. A first-time
  // one is not listed until run_start_calls marks it started.
  update_dispatch(c);
  guard(&c, "on_enable", [&] { c.on_enable(); });
  // Toggling a component before its start can queue it twice; run_start_calls skips the second
  // entry through started_.
  if (!c.started_) pending_start_.emplace_back(&c, engine_life(c));
}

// On to off: on_disable. Whether its routines end is the caller's choice.
void World::turn_off(Component& c) {
  c.live_ = false;
  update_dispatch(c);
  guard(&c, "on_disable", [&] { c.on_disable(); });
}

// Brings the component's entries in the pass lists in line with its state:
// listed in each pass its type takes part in while it is running (enabled,
// started, on a shown object), under its object's dispatch place.
void World::update_dispatch(Component& c) {
  const bool running = c.live_ && c.started_ && !c.destroyed_;
  const DispatchKey key{c.object_->dispatch_place_, c.order_};
  // Nothing to do if the component is already listed under the right key, or is unlisted and
  // should stay so.
  if (running == c.listed_ && (!running || key == c.listed_key_)) return;
  for (int p = 0; p < kPhaseCount; ++p) {
    if (!(c.phases_ & phase_bit(Phase(p)))) continue;
    // Removal uses the key the entry was filed under, since after a rekey the new key would not
    // match it.
    if (c.listed_) dispatch_[size_t(p)].remove(c.listed_key_);
    if (running) dispatch_[size_t(p)].insert(&c, key);
  }
  c.listed_ = running;
  c.listed_key_ = key;
}

// A component freed without being destroyed (world teardown).
void World::unlist(Component& c) {
  if (c.listed_)
    for (int p = 0; p < kPhaseCount; ++p)
      if (c.phases_ & phase_bit(Phase(p))) dispatch_[size_t(p)].remove(c.listed_key_);
  c.listed_ = false;
  type_index_.remove(c);
}

// An object that moved to the surviving set takes its new place in the passes.
void World::rekey(GameObject& o) {
  o.dispatch_place_ = o.scene_place_;
  for (auto& c : o.components_) update_dispatch(*c);
}

void World::apply_reorders() {
  std::vector<Reorder> moved;
  moved.swap(reorders_);
  // The handle is tested before the pointer is used, because the object may have been destroyed
  // since it was queued.
  for (const Reorder& r : moved)
    if (!r.life.expired()) rekey(*r.object);
}

// Rethrows the stored exception to sort it by type. A null component means engine code failed, and
// the message then names "engine" as the place.
void World::report_failure(Component* c, std::string_view what, std::exception_ptr error) {
  std::string where = c ? c->type_name() + " on " + (c->object_ ? c->object_->path() : std::string("?")) : "engine";
  try {
    std::rethrow_exception(error);
  } catch (const MissingReference& e) {
    // Turns the address of the empty reference into a field name, giving for example "Missing
    // reference: Turret.target is not set (Turret on Base, in on_update)". If no field matches,
    // the shorter message is used.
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
    // Tested for each component in turn, as an earlier handler may have disabled or destroyed this
    // one. A component still waiting for on_start receives triggers as well.
    if (!c->live_ || c->destroyed_) continue;
    switch (phase) {
      case TriggerPhase::enter: guard(c, "on_trigger_enter", [&] { c->on_trigger_enter(other); }); break;
      case TriggerPhase::stay: guard(c, "on_trigger_stay", [&] { c->on_trigger_stay(other); }); break;
      case TriggerPhase::exit: guard(c, "on_trigger_exit", [&] { c->on_trigger_exit(other); }); break;
    }
  }
}

// Passes can nest, for instance when on_update calls quit(). The counter holds queued reorders
// back until the outermost walk has finished.
template <class F>
void World::for_each_running(Phase phase, F&& fn) {
  ++passes_running_;
  dispatch_[size_t(phase)].walk(fn);
  if (--passes_running_ == 0 && !reorders_.empty()) apply_reorders();
}

void World::run_start_calls() {
  // The size is read again each round, so components enabled by an on_start call are started in
  // this same phase.
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    Component* c = pending_start_[i].first;
    const WeakLife life = pending_start_[i].second;
    if (life.expired() || c->started_ || !c->live_) continue;
    // Marked and listed before on_start runs, so the component takes part in this frame's fixed
    // update and update passes.
    c->started_ = true;
    update_dispatch(*c);
    guard(c, "on_start", [&] { c->on_start(); });
  }
  // Entries of components that are switched off stay queued and get their start call in a later
  // frame once they run. The handle is tested first, so a freed component is not read.
  std::erase_if(pending_start_, [](const auto& p) { return p.second.expired() || p.first->started_; });
}

// ---- frame loop -----------------------------------------------------------

void World::set_frame_dt(float dt) {
  if (dt > 0) frame_dt_ = dt;
}

void World::step() { step(frame_dt_); }

namespace {

// Runs one step of a subsystem and adds its wall time to its cost.
template <class F>
void timed(Subsystem& s, F&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  // Adds up because a frame can hold several fixed steps besides on_frame; step() resets the sum
  // at the start of each frame.
  s.step_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void World::step(float dt) {
  if (!(dt > 0)) dt = frame_dt_;
  ++time_.frame_count;
  time_.unscaled_delta_time = dt;
  time_.unscaled_time += dt;
  time_.delta_time = dt * time_.time_scale;
  time_.time += time_.delta_time;
  input_.begin_frame(time_.frame_count);
  for (auto& s : subsystems_) s->step_seconds = 0;

  run_start_calls();

  // Physics on a fixed accumulator of scaled time; at most a few steps a
  // frame so a long frame cannot snowball.
  physics_accumulator_ += time_.delta_time;
  int steps = 0;
  const float fixed = time_.fixed_delta_time;
  // With a fixed step of 0.02 and frames of 0.05, the first frame runs two steps and keeps about
  // 0.01, and the next has about 0.06 and runs three. The small tolerance stops rounding from
  // delaying a step that is due.
  while (physics_accumulator_ + 1e-9 >= fixed && steps < 8) {
    physics_accumulator_ -= fixed;
    ++steps;
    time_.in_fixed_step = true;
    // Handlers read the fixed step as delta_time while the step runs; the frame's own value is put
    // back afterwards for the update passes.
    const float frame_delta = time_.delta_time;
    time_.delta_time = fixed;
    time_.fixed_time += fixed;
    for_each_running(Phase::fixed_update,
                     [&](Component* c) { guard(c, "on_fixed_update", [&] { c->on_fixed_update(); }); });
    for (auto& s : subsystems_) timed(*s, [&] { s->on_fixed_step(fixed); });
    time_.delta_time = frame_delta;
    time_.in_fixed_step = false;
  }
  // At the limit the backlog is dropped, not carried over. A 0.5 second frame at 0.02 needs 25
  // steps, runs 8 and gives up the remaining 0.34 seconds.
  if (steps == 8) physics_accumulator_ = 0;

  for (auto& s : subsystems_)
    timed(*s, [&] { guard(nullptr, "a subsystem's frame", [&] { s->on_frame(time_.delta_time); }); });
  for_each_running(Phase::update, [&](Component* c) { guard(c, "on_update", [&] { c->on_update(); }); });
  // Invokes and routines run between update and late update, so on_late_update sees their results
  // for this frame.
  scheduler_.run_due_invokes();
  scheduler_.run_due_routines();
  for_each_running(Phase::late_update, [&](Component* c) { guard(c, "on_late_update", [&] { c->on_late_update(); }); });
  end_frame();
}

void World::end_frame() {
  // Delayed destroys that are due (and destroys asked for this frame).
  std::vector<DelayedDestroy> due;
  // Due entries are collected first and carried out afterwards, because on_destroy may call
  // destroy() and grow this list. Such new requests wait for the next end of frame.
  std::erase_if(delayed_destroys_, [&](const DelayedDestroy& d) {
    if (d.life.expired()) return true;
    if (d.due >= 0 && d.due > time_.time + 1e-6) return false;
    due.push_back(d);
    return true;
  });
  for (const auto& d : due) {
    // An earlier destroy in this loop may have taken this one along, as when an object and one of
    // its components are both due.
    if (d.life.expired()) continue;
    if (d.object) destroy_now(*d.object);
    else if (d.component) destroy_component_now(*d.component);
  }
  // Destroyed objects are still in memory here, so subsystems can let go of them before
  // remove_destroyed frees them.
  for (auto& s : subsystems_) s->on_end_frame();
  remove_destroyed();
  prefs_->flush();

  // A load requested during the frame is built once its passes and destroys are over; a negative
  // index means none is due.
  const int load = scenes_.take_due_load();
  if (load >= 0) build_scene(load);
}

void World::run_frames(int frames) {
  for (int i = 0; i < frames && !quit_requested(); ++i) step();
}

void World::run_seconds(double seconds) {
  // Counts unscaled time, so it also ends when the time scale is 0. The small margin keeps
  // rounding from adding a frame: 1 second at 0.25 per frame gives four.
  const double end = time_.unscaled_time + seconds - 1e-9;
  while (time_.unscaled_time < end && !quit_requested()) step();
}

// ---- scenes ---------------------------------------------------------------

void World::unload_active_scene() {
  if (!active_) return;
  // Subsystems hear of the unloading while the scene's objects are still whole.
  for (auto& s : subsystems_) s->on_scene_unloading(*active_);
  // Disable and destroy every object of the scene, roots first in order.
  for (auto& o : active_->objects_)
    if (!o->destroyed_ && !o->transform_.parent_) destroy_now(*o);
  // Must run while active_ is set, as it also clears the pending start entries of the destroyed
  // components.
  remove_destroyed();
  active_.reset();
}

void World::build_scene(int index) {
  const SceneBuilder* builder = scenes_.builder(index);
  // An index without a builder leaves the current scene untouched.
  if (!builder) return;
  const std::string name = scenes_.scene_name(index);
  unload_active_scene();
  auto scene = std::make_unique<Scene>(index, name);
  Scene* raw = scene.get();
  active_ = std::move(scene);
  // From here scene_for_new_objects sends parentless objects to this scene, and activation is held
  // back until the builder returns.
  building_scene_ = raw;
  ++building_;
  guard(nullptr, "building scene " + name, [&] { (*builder)(*this, *raw); });
  --building_;
  building_scene_ = nullptr;
  time_.scene_load_time = time_.time;
  // Now the objects come alive, in creation order, parents before children.
  std::vector<GameObject*> objects;
  // The pointers are gathered first because callbacks may create objects and grow the scene's
  // list. Those newcomers come alive by themselves through register_object, as building is over by
  // then.
  for (auto& o : raw->objects_) objects.push_back(o.get());
  for (GameObject* o : objects)
    if (!o->destroyed_ && o->active_in_hierarchy_) activate_components(*o);
  // By now on_create and on_enable have run for the shown objects, while on_start waits for the
  // next start phase.
  for (auto& s : subsystems_) s->on_scene_loaded(*raw);
}

// ---- subsystems and application events -------------------------------------

void World::add_subsystem(std::unique_ptr<Subsystem> subsystem) { subsystems_.push_back(std::move(subsystem)); }

void World::set_paused(bool paused) {
  // Set before the pass, so handlers that ask the application see the new state.
  app_.paused_ = paused;
  for_each_running(Phase::application_pause,
                   [&](Component* c) { guard(c, "on_application_pause", [&] { c->on_application_pause(paused); }); });
}

void World::set_focused(bool focused) {
  app_.focused_ = focused;
  for_each_running(Phase::application_focus,
                   [&](Component* c) { guard(c, "on_application_focus", [&] { c->on_application_focus(focused); }); });
}

void World::quit() {
  if (app_.quit_requested_) return;
  for (auto& s : subsystems_) s->on_quit();
  for_each_running(Phase::application_quit,
                   [&](Component* c) { guard(c, "on_application_quit", [&] { c->on_application_quit(); }); });
  app_.quit_requested_ = true;
  // Comes after the quit handlers, so settings they change are written too.
  prefs_->flush();
}

}  // namespace engine
