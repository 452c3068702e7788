#pragma once
// A 64-bit hash of the game's state, for replays that must end where the
// recorded session ended. It covers the settings store (every key, its type
// and value), every object (name, shown state, world position, rotation and
// scale) and whatever each component adds through write_state(). Floats go
// in by their bits: two runs agree only when they computed the same numbers.
#include <cstdint>
#include <string_view>

namespace engine {

class World;

class StateHash {
 public:
  void add_bytes(const void* data, std::size_t size);
  void add(std::uint64_t value) { add_bytes(&value, sizeof value); }
  void add(std::int64_t value) { add(static_cast<std::uint64_t>(value)); }
  void add(int value) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
  void add(bool value) { add(static_cast<std::uint64_t>(value)); }
  void add(float value);
  // Length first, so that "ab"+"c" and "a"+"bc" differ.
  void add(std::string_view text);

  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 14695981039346656037ull;  // FNV-1a offset basis
};

std::uint64_t hash_world_state(World& world);

}  // namespace engine
