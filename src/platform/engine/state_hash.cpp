/*
 * Reduces the settings store and the world's objects to one 64-bit FNV-1a value. Every add
 * overload ends in add_bytes, which folds bytes into a running state, so the order of calls is
 * part of the result. hash_world_state feeds settings first, then objects with their components,
 * and two runs match only if both visit them in the same order.
 */
#include "platform/engine/state_hash.h"

#include <bit>
#include <cstring>

#include "platform/engine/world.h"

namespace engine {

void StateHash::add_bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    state_ ^= bytes[i];
    state_ *= 1099511628211ull;  // FNV-1a prime
  }
}

void StateHash::add(float value) {
  // -0 and 0 compare equal and behave alike: hash them alike.
  if (value == 0) value = 0;
  add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value)));
}

void StateHash::add(std::string_view text) {
  add(static_cast<std::uint64_t>(text.size()));
  add_bytes(text.data(), text.size());
}

std::uint64_t hash_world_state(World& world) {
  StateHash h;
  SettingsStore& prefs = world.prefs();
  for (const std::string& key : prefs.keys()) {
    h.add(key);
    const auto type = prefs.type_of(key);
    // Without the type, int 0 and float 0 would feed the same eight zero bytes.
    h.add(static_cast<int>(type));
    if (type == SettingsStore::ValueType::integer) h.add(prefs.get_int(key));
    else h.add(prefs.get_float(key));
  }
  for (GameObject* o : world.all_objects()) {
    h.add(std::string_view(o->name()));
    h.add(o->active_in_hierarchy());
    const Transform& t = o->transform();
    const Vector3 p = t.position();
    const Quaternion r = t.rotation();
    const Vector3 s = t.local_scale();
    for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}) h.add(f);
    for (const auto& c : o->components()) {
      h.add(std::string_view(c->type_name()));
      h.add(c->enabled());
      c->write_state(h);
    }
  }
  return h.value();
}

}  // namespace engine
