// The mission scene's load and frame cost, headless, from the real data:
// the time from a load request of scene 1 to the end of the first mission
// frame (navigation-mesh cache cold and warm), and one frame of each
// mission at rest. Figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "content/content.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_agent.h"

namespace {

std::filesystem::path profile_dir() {
  return std::filesystem::temp_directory_path() / ("longshot_bench_missions_" + std::to_string(::getpid()));
}

std::unique_ptr<engine::World> make_world(int mission) {
  engine::WorldOptions options;
  options.profile_dir = profile_dir();
  auto world = std::make_unique<engine::World>(options);
  world->log().set_echo(false);
  content::install(*world);
  world->prefs().set_int("LevelLoad", mission);
  return world;
}

// The request comes during a frame, as a button's does; the scene is
// replaced at the end of that frame and the mission's first frame follows.
void load_and_first_frame(engine::World& world) {
  world.scenes().load(1);
  world.step();
  world.step();
}

void BM_LoadMission(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  const bool warm = state.range(1) != 0;
  auto world = make_world(mission);
  const auto cache = profile_dir() / "navmesh" / "Missions.navmesh";
  load_and_first_frame(*world);  // leaves a cache of this mission behind
  for (auto _ : state) {
    state.PauseTiming();
    if (!warm) std::filesystem::remove(cache);
    state.ResumeTiming();
    load_and_first_frame(*world);
  }
  const auto source = world->service<engine::NavigationWorld>().last_source();
  state.SetLabel(source == navigation::CacheResult::Source::cache ? "from cache" : "baked");
}
BENCHMARK(BM_LoadMission)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})
    ->ArgNames({"mission", "warm"})
    ->Unit(benchmark::kMillisecond);

// As the mission start does it: the request comes in the menu, whose scene
// (with its cutscenes) is unloaded on the way.
void BM_LoadMissionFromMenu(benchmark::State& state) {
  auto world = make_world(static_cast<int>(state.range(0)));
  load_and_first_frame(*world);  // a warm cache
  for (auto _ : state) {
    state.PauseTiming();
    world->scenes().load_now(0);
    world->run_frames(2);
    state.ResumeTiming();
    load_and_first_frame(*world);
  }
}
BENCHMARK(BM_LoadMissionFromMenu)->Arg(1)->Arg(8)->ArgNames({"mission"})->Unit(benchmark::kMillisecond);

void BM_MissionFrameAtRest(benchmark::State& state) {
  auto world = make_world(static_cast<int>(state.range(0)));
  load_and_first_frame(*world);
  world->run_frames(60);
  for (auto _ : state) world->step();
}
BENCHMARK(BM_MissionFrameAtRest)->DenseRange(1, 8)->ArgNames({"mission"})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(profile_dir());
  return 0;
}
