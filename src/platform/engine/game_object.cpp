/*
 * Maintains the transform tree with its cached world poses, and keeps objects in step with their
 * World. A pose change marks the subtree out of date and tells its watchers, and the next read of
 * position or rotation computes the pose again. Parents and children hold plain pointers to each
 * other, so re-parenting and destruction must update both sides. Changes of tag, active state and
 * components are passed on to the World.
 */
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/world.h"

namespace engine {

// ---- Transform ----------------------------------------------------------

// The same arithmetic as walking to the root on every call, done once.
void Transform::refresh_from_parent() const {
  // Refreshing the parent first keeps the rule that a valid transform has valid parents, which
  // changed() relies on to stop early.
  if (!parent_->world_valid_) parent_->refresh();
  // This walks the local poses up to the root, since the cached world pose holds no scale.
  world_position_ = parent_->transform_point(local_position_);
  world_rotation_ = (parent_->world_rotation_ * local_rotation_).normalized();
  world_valid_ = true;
}

void Transform::set_rotation_below_parent(Quaternion q) {
  q = q.normalized();
  // World rotation is parent * local, so the parent's is undone on the left: 120 degrees about y
  // under a parent at 90 gives a local 30.
  local_rotation_ = (inverse(parent_->rotation()) * q).normalized();
  changed();
}

void Transform::tell_subtree() {
  tell_watchers();
  for (Transform* c : children_) c->changed();
}

void Transform::tell_watchers() const {
  // object_changed must not watch or unwatch this same transform, as that would alter the list
  // during the loop.
  for (ObjectWatcher* w : watchers_) w->object_changed();
}

void Transform::watch(ObjectWatcher& w) {
  if (std::find(watchers_.begin(), watchers_.end(), &w) == watchers_.end()) watchers_.push_back(&w);
}

void Transform::unwatch(ObjectWatcher& w) { std::erase(watchers_, &w); }

Vector3 Transform::lossy_scale() const {
  Vector3 s = local_scale_;
  // Multiplies axis by axis and ignores rotations, so it is only approximate under a rotated
  // parent with uneven scale.
  for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::scale(s, p->local_scale_);
  return s;
}

Vector3 Transform::transform_point(Vector3 local) const {
  // Scale, then rotate, then move: with scale 2 and position (1, 0, 0), unrotated, the point (1,
  // 0, 0) becomes (3, 0, 0).
  Vector3 p = local_rotation_ * Vector3::scale(local, local_scale_) + local_position_;
  return parent_ ? parent_->transform_point(p) : p;
}

Vector3 Transform::inverse_transform_point(Vector3 world) const {
  // Undoes transform_point in reverse, outermost ancestor first.
  Vector3 p = parent_ ? parent_->inverse_transform_point(world) : world;
  p = inverse(local_rotation_) * (p - local_position_);
  // An axis scaled to zero has no inverse; it gives 0 instead of infinity or NaN.
  auto safe_div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safe_div(p.x, local_scale_.x), safe_div(p.y, local_scale_.y), safe_div(p.z, local_scale_.z)};
}

void Transform::look_at(Vector3 target, Vector3 world_up) {
  Vector3 dir = target - position();
  // Closer than 1e-6 units there is no usable direction, so the rotation stays.
  if (dir.sqr_length() < 1e-12f) return;
  set_rotation(Quaternion::look_rotation(dir, world_up));
}

void Transform::translate(Vector3 offset, Space space) {
  if (space == Space::self) set_position(position() + transform_direction(offset));
  else set_position(position() + offset);
}

void Transform::set_parent(Transform* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  // is_child_of counts the transform itself, so this also refuses self-parenting. A cycle would
  // make the walks up the parents endless.
  if (new_parent && new_parent->is_child_of(*this)) {
    object_->world().log().error("Cannot make " + object_->path() + " a child of its own descendant " +
                                 new_parent->game_object().path());
    return;
  }
  // Read before relinking, while the old parent still defines the pose. The read also makes the
  // cache valid, without which changed() below would return early and tell no watcher.
  Vector3 world_pos = position();
  Quaternion world_rot = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = new_parent;
  if (parent_) parent_->children_.push_back(this);
  changed();
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
  }
  // A root counts as having an active parent.
  object_->world().refresh_active(*object_, parent_ ? parent_->game_object().active_in_hierarchy() : true);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::is_child_of(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // Among children of the same name the first in order wins. An empty path returns this
    // transform.
    for (Transform* c : at->children_)
      if (!c->game_object().destroyed() && c->game_object().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

size_t Transform::sibling_index() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<size_t>(it - parent_->children_.begin());
}

// ---- GameObject ---------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this), life_(std::make_shared<const int>(0)) {}

GameObject::~GameObject() {
  world_->unindex_tag(*this);
  if (transform_.parent_) std::erase(transform_.parent_->children_, &transform_);
  // Children are not destroyed but become roots with their local pose kept, so their world pose
  // may change. The parent link is cleared first so that no later refresh reaches this object.
  for (Transform* c : transform_.children_) {
    c->parent_ = nullptr;
    c->changed();
  }
}

void GameObject::set_tag(std::string tag) {
  if (tag == tag_) return;
  world_->unindex_tag(*this);
  tag_ = std::move(tag);
  // A destroyed object takes the new tag but does not return to the index.
  if (!destroyed_) world_->index_tag(*this);
}

void GameObject::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    world_->log().error("Layer " + std::to_string(layer) + " for " + path() + " is outside 0 to 31");
    return;
  }
  if (layer == layer_) return;
  layer_ = layer;
  // Told directly rather than through changed(), because the pose stays valid and children keep
  // their own layers.
  transform_.tell_watchers();
}

void GameObject::set_active(bool active) {
  if (destroyed_ || active_self_ == active) return;
  active_self_ = active;
  Transform* p = transform_.parent_;
  world_->refresh_active(*this, p ? p->game_object().active_in_hierarchy() : true);
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
  // Taken before the move empties the pointer. The component lives on the heap, so the reference
  // survives growth of components_.
  Component& c = *component;
  components_.push_back(std::move(component));
  world_->component_attached(c, *this);
  return c;
}

std::string GameObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent_; t; t = t->parent_) p = t->game_object().name() + "/" + p;
  return p;
}

}  // namespace engine
