#pragma once
// Game clock. Game time runs at the time scale; unscaled time does not.
// A time scale of 0 freezes game time, and with it physics steps, scheduled
// calls and routines.
#include <cstdint>

namespace engine {

struct Time {
  double time = 0;                // game time (scaled), seconds since start
  double unscaled_time = 0;       // real seconds since start
  float delta_time = 0;           // scaled frame time (the fixed step inside physics steps)
  float unscaled_delta_time = 0;  // frame time before scaling
  float time_scale = 1;
  float fixed_delta_time = 0.02f;  // physics step
  double fixed_time = 0;           // game time of the last physics step
  std::uint64_t frame_count = 0;
  double scene_load_time = 0;  // game time at which the active scene loaded
  bool in_fixed_step = false;

  double time_since_level_load() const { return time - scene_load_time; }
};

}  // namespace engine
