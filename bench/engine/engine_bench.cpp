// Frame cost of the engine core: component updates, routine resumes and
// scheduled calls. Figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

namespace {

using namespace engine;

class Spinner : public Component {
 public:
  float speed = 90;
  static void describe(TypeBuilder<Spinner>& t) {
    t.field("speed", &Spinner::speed).method("Poll", &Spinner::Poll).routine("Loop", &Spinner::Loop);
  }
  void on_update() override { transform().rotate(Vector3{0, speed * time().delta_time, 0}); }
  void Poll() { ++polls; }
  Routine Loop() {
    for (;;) co_await next_frame();
  }
  int polls = 0;
};

std::unique_ptr<World> world_with(int objects, bool routines, bool invokes) {
  TypeRegistry::global().add<Spinner>("Spinner");
  auto world = std::make_unique<World>();
  world->scenes().register_scene(0, "Bench", [=](World& w, Scene&) {
    for (int i = 0; i < objects; ++i) w.create_object("o" + std::to_string(i)).add_component<Spinner>();
  });
  world->scenes().load_now(0);
  world->step();
  for (auto* s : world->find_components<Spinner>()) {
    if (routines) s->start_routine("Loop");
    if (invokes) s->invoke_repeating("Poll", 0, 0);
  }
  return world;
}

void BM_FrameUpdates(benchmark::State& state) {
  auto world = world_with(static_cast<int>(state.range(0)), false, false);
  for (auto _ : state) world->step();
  state.counters["per_component"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameUpdates)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameRoutines(benchmark::State& state) {
  auto world = world_with(static_cast<int>(state.range(0)), true, false);
  for (auto _ : state) world->step();
}
BENCHMARK(BM_FrameRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameScheduledCalls(benchmark::State& state) {
  auto world = world_with(static_cast<int>(state.range(0)), false, true);
  for (auto _ : state) world->step();
}
BENCHMARK(BM_FrameScheduledCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
