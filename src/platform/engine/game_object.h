#pragma once
// Scene objects and their transform hierarchy. A transform keeps its world
// position and rotation once computed, until it or a parent changes.
//
// The per-frame calls of a transform (reading and setting the pose, turning)
// are inline: called out of line, the quaternion handed back by the math
// took a trip through the stack that stalled on reading it back, about 30 ns
// a turn (docs/performance.md, "Engine frame cost").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

class Scene;
class GameObject;

enum class Space { self, world };

// Something that mirrors an object elsewhere (a collider in the physics
// world) and must hear when the object's world pose changes, by its own move
// or a parent's, or its layer changes. Told at least once after each change
// and before the next read of the pose; reading the pose re-arms it.
class ObjectWatcher {
 public:
  virtual void object_changed() = 0;

 protected:
  ~ObjectWatcher() = default;
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& game_object() const { return *object_; }

  Vector3 position() const {
    if (!world_valid_) refresh();
    return world_position_;
  }
  void set_position(Vector3 p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    changed();
  }
  Vector3 local_position() const { return local_position_; }
  void set_local_position(Vector3 p) {
    local_position_ = p;
    changed();
  }

  Quaternion rotation() const {
    if (!world_valid_) refresh();
    return world_rotation_;
  }
  void set_rotation(Quaternion q) {
    if (parent_) return set_rotation_below_parent(q);
    local_rotation_ = q.normalized();
    changed();
  }
  Quaternion local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quaternion q) {
    local_rotation_ = q.normalized();
    changed();
  }

  Vector3 local_scale() const { return local_scale_; }
  void set_local_scale(Vector3 s) {
    local_scale_ = s;
    changed();
  }
  Vector3 lossy_scale() const;

  // Euler angles in degrees (see Quaternion::euler for the order).
  Vector3 euler_angles() const { return rotation().to_euler(); }
  void set_euler_angles(Vector3 e) { set_rotation(Quaternion::euler(e)); }
  Vector3 local_euler_angles() const { return local_rotation_.to_euler(); }
  void set_local_euler_angles(Vector3 e) { set_local_rotation(Quaternion::euler(e)); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  void look_at(Vector3 target, Vector3 world_up = Vector3::up());
  void look_at(const Transform& target, Vector3 world_up = Vector3::up()) { look_at(target.position(), world_up); }
  // Turns by euler angles (degrees) about the own axes or the world's.
  void rotate(Vector3 euler, Space space = Space::self) { turn(Quaternion::euler(euler), space); }
  void rotate(Vector3 axis, float degrees, Space space = Space::self) {
    turn(Quaternion::angle_axis(degrees, axis), space);
  }
  void translate(Vector3 offset, Space space = Space::self);

  Vector3 transform_point(Vector3 local) const;
  Vector3 inverse_transform_point(Vector3 world) const;
  Vector3 transform_direction(Vector3 local) const { return rotation() * local; }
  Vector3 inverse_transform_direction(Vector3 world) const { return inverse(rotation()) * world; }

  Transform* parent() const { return parent_; }
  // Re-parents; with keep_world the world position and rotation stay.
  void set_parent(Transform* new_parent, bool keep_world = true);
  Transform& root();
  bool is_child_of(const Transform& other) const;  // itself counts
  size_t child_count() const { return children_.size(); }
  Transform* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // A child by name, or a path of names separated by '/'.
  Transform* find(std::string_view path) const;
  size_t sibling_index() const;

  // Watchers of this object (see ObjectWatcher); a watcher is added once.
  void watch(ObjectWatcher& w);
  void unwatch(ObjectWatcher& w);

 private:
  friend class GameObject;
  friend class World;
  // The world pose of this transform and every child's is out of date.
  void changed() {
    if (!world_valid_) return;
    world_valid_ = false;
    if (!watchers_.empty() || !children_.empty()) tell_subtree();
  }
  void tell_subtree();  // the watchers, then each child's subtree
  void turn(Quaternion q, Space space) {
    if (space == Space::self) set_local_rotation(local_rotation_ * q);
    else set_rotation(q * rotation());
  }
  void refresh() const {
    if (parent_) return refresh_from_parent();
    world_position_ = local_position_;
    world_rotation_ = local_rotation_;
    world_valid_ = true;
  }
  void refresh_from_parent() const;
  void set_rotation_below_parent(Quaternion q);  // out of line: it keeps a root's in registers
  void tell_watchers() const;

  // The local pose first and the world pose next to it: a turn touches one
  // cache line. The world pose is valid only while world_valid_. A valid
  // transform has valid parents, so a change stops at the first transform
  // already out of date: its subtree is out of date and its watchers were told.
  Vector3 local_position_{};
  Quaternion local_rotation_{};
  Vector3 local_scale_{1, 1, 1};
  mutable bool world_valid_ = false;
  mutable Vector3 world_position_{};
  mutable Quaternion world_rotation_{};
  GameObject* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::vector<ObjectWatcher*> watchers_;
};

class GameObject {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);  // 0 to 31; anything else is refused with a log line
  std::uint32_t layer_bit() const { return 1u << layer_; }

  // Shown (active) state. A hidden object's components do not run.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <class T, class... Args>
  T& add_component(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    owned->phases_ = overridden_phases<T>();
    owned->phases_known_ = true;
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  Component& attach(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* get_component() const {
    for (const auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Itself first, then children depth-first in order; hidden children are
  // skipped unless asked for.
  template <class T>
  T* get_component_in_children(bool include_hidden = false) const {
    if (!include_hidden && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (Transform* child : transform_.children_)
      if (T* t = child->game_object().get_component_in_children<T>(include_hidden)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components_in_children(bool include_hidden = false) const {
    std::vector<T*> out;
    collect_in_children<T>(out, include_hidden);
    return out;
  }
  // Itself first, then each parent up to the root.
  template <class T>
  T* get_component_in_parent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->game_object().get_component<T>()) return c;
    return nullptr;
  }

  World& world() const { return *world_; }
  Scene* scene() const { return scene_; }
  std::uint64_t id() const { return id_; }
  bool destroyed() const { return destroyed_; }
  const LifeToken& life() const { return life_; }
  // "Root/Child/Name": for logs and the console.
  std::string path() const;

 private:
  friend class World;
  friend class Transform;
  friend class Scene;

  template <class T>
  void collect_in_children(std::vector<T*>& out, bool include_hidden) const {
    if (!include_hidden && !active_in_hierarchy_) return;
    for (T* t : get_components<T>()) out.push_back(t);
    for (Transform* child : transform_.children_) child->game_object().collect_in_children<T>(out, include_hidden);
  }

  World* world_;
  Scene* scene_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroyed_ = false;
  std::uint64_t id_ = 0;
  // Frame order: surviving objects first, then by arrival in their scene.
  // The dispatch place follows the scene place once no pass is running.
  std::uint64_t scene_place_ = 0;
  std::uint64_t dispatch_place_ = 0;
  std::vector<GameObject*>* tag_bucket_ = nullptr;  // in the world's tag index, at tag_slot_
  size_t tag_slot_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_;
};

inline WeakLife engine_life(const GameObject& o) { return o.life(); }
inline WeakLife engine_life(const Transform& t) { return t.game_object().life(); }

template <class T>
T* Component::get_component() const {
  return object_->get_component<T>();
}
template <class T>
T* Component::get_component_in_children(bool include_hidden) const {
  return object_->get_component_in_children<T>(include_hidden);
}
template <class T>
T* Component::get_component_in_parent() const {
  return object_->get_component_in_parent<T>();
}

}  // namespace engine
