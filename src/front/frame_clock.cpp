/*
 * Banks elapsed time and pays it out in whole steps, at most max_steps_ per call.
 */
#include "front/frame_clock.h"

#include <cmath>

namespace front {

FrameClock::FrameClock(double step_seconds, int max_steps)
    : step_(step_seconds > 0 && std::isfinite(step_seconds) ? step_seconds : 1.0 / 60.0),
      max_steps_(max_steps > 0 ? max_steps : 1) {}

int FrameClock::advance(double real_seconds) {
  if (real_seconds > 0 && std::isfinite(real_seconds)) pending_ += real_seconds;
  int steps = 0;
  while (pending_ >= step_ && steps < max_steps_) {
    pending_ -= step_;
    ++steps;
  }
  // With a 10 ms step and a cap of 4, 95 ms runs 4 steps and keeps 5 ms.
  if (steps == max_steps_ && pending_ >= step_) pending_ = std::fmod(pending_, step_);
  return steps;
}

}  // namespace front
