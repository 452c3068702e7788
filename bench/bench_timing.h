#pragma once
// Wall time of part of a benchmark iteration, for the benchmarks that time
// one call inside a frame or two halves of one iteration side by side.
#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs fn and adds its wall time, in seconds, to total.
template <class F>
void add_time(double& total, F&& fn) {
  const auto start = Clock::now();
  fn();
  total += seconds(Clock::now() - start);
}

}  // namespace bench
