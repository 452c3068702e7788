#pragma once
// One seeded generator per world, so a headless run with the same seed,
// inputs and data repeats itself exactly. The formulas are our own (not the
// standard library's distributions, whose output differs between libraries).
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }

  void reseed(std::uint64_t seed) {
    state_ = seed ? seed : 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 4; ++i) next();
  }

  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1].
  float value() { return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1); }
  // Uniform float in [lo, hi].
  float range(float lo, float hi) { return lo + (hi - lo) * value(); }
  // Uniform integer in [lo, hi) (hi excluded); lo when the range is empty.
  int range_int(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo));
  }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace engine
