#pragma once
// `longshot --headless --bench soldiers [--count N]`: the frame cost of N
// patrolling soldiers in a fixed, seeded box field (the workload is
// described in docs/performance.md). Prints one line per count to `out`:
//   soldiers=N median_ms=X p99_ms=Y us_per_soldier=Z nav_ms=A perception_ms=B other_ms=C seen=S
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct SoldierBenchResult {
  int soldiers = 0;
  double median_ms = 0;
  double p99_ms = 0;
  double nav_ms = 0;         // median per frame: the navigation world's update
  double perception_ms = 0;  // median per frame: the soldiers' sight tests
  double other_ms = 0;       // median per frame of the rest (engine, frame loops, physics sync)
  int seen = 0;              // soldiers that saw the player at least once
};

// Runs one count: 60 warm-up frames, then 600 timed frames.
SoldierBenchResult run_soldier_bench(int soldiers, std::uint64_t seed = 12345);
std::string format(const SoldierBenchResult& r);

// The bench by name: "soldiers" (all four counts without `count`) or
// "fights" (fight_trial.h; `count` is the trials per mission). Returns the
// exit code.
int run_bench(const std::string& name, std::optional<int> count, std::ostream& out, std::ostream& err);

}  // namespace app
