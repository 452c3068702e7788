// Frame cost of the engine core. Each paired benchmark runs, in the same
// iteration, one engine frame and a plain array loop doing the same work, so
// a loaded machine slows both alike; the end of the run prints both per
// object and their ratio. Figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "platform/engine/engine.h"

namespace {

using namespace engine;

constexpr float kTurnSpeed = 90;  // degrees per second

class Spinner : public Component {
 public:
  float speed = kTurnSpeed;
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

// Turns about the world's axis: reads the world pose and sets it, so the
// cached pose is refreshed and invalidated every frame.
class WorldSpinner : public Component {
 public:
  static void describe(TypeBuilder<WorldSpinner>&) {}
  void on_update() override { transform().rotate(Vector3{0, speed * time().delta_time, 0}, Space::world); }
  float speed = kTurnSpeed;
};

class Counter : public Component {
 public:
  static void describe(TypeBuilder<Counter>&) {}
  void on_update() override { ++count; }
  int count = 0;
};

// Overrides no per-frame call, as most menu widgets and level objects.
class Idle : public Component {
 public:
  static void describe(TypeBuilder<Idle>&) {}
  void on_start() override { started = true; }
  bool started = false;
};

// Looks the player up every frame, by tag or through a reference kept from start.
class TagSeeker : public Component {
 public:
  bool cached = false;
  static void describe(TypeBuilder<TagSeeker>&) {}
  void on_start() override { player.reset(world().find_with_tag("Player")); }
  void on_update() override {
    GameObject* p = cached ? player.get() : world().find_with_tag("Player");
    if (p) ++seen;
  }
  Ref<GameObject> player;
  int seen = 0;
};

template <class T>
std::unique_ptr<World> world_of(int objects) {
  TypeRegistry::global().add<Spinner>("Spinner");
  TypeRegistry::global().add<WorldSpinner>("WorldSpinner");
  TypeRegistry::global().add<Counter>("Counter");
  TypeRegistry::global().add<Idle>("Idle");
  TypeRegistry::global().add<TagSeeker>("TagSeeker");
  auto world = std::make_unique<World>();
  world->scenes().register_scene(0, "Bench", [=](World& w, Scene&) {
    for (int i = 0; i < objects; ++i) w.create_object("o" + std::to_string(i)).add_component<T>();
  });
  world->scenes().load_now(0);
  world->step();
  return world;
}

// Runs engine and plain frames alternately and reports nanoseconds per object for each.
template <class EngineFrame, class PlainFrame>
void run_pair(benchmark::State& state, int objects, EngineFrame&& engine_frame, PlainFrame&& plain_frame) {
  double engine_s = 0, plain_s = 0;
  for (auto _ : state) {
    bench::add_time(engine_s, engine_frame);
    bench::add_time(plain_s, plain_frame);
  }
  const double per = 1e9 / double(state.iterations()) / objects;
  state.counters["engine_ns"] = engine_s * per;
  state.counters["plain_ns"] = plain_s * per;
  state.counters["ratio"] = plain_s > 0 ? engine_s / plain_s : 0;
}

// The plain loop's object: the fields a transform turn touches.
struct PlainTransform {
  Vector3 position{};
  Quaternion rotation{};
  Vector3 scale{1, 1, 1};
  float speed = kTurnSpeed;
};

// The turn about the object's own axis (Spinner) or the world's
// (WorldSpinner, whose plain loop multiplies on the other side).
template <class S, bool kAboutWorldAxis>
void turn_pair(benchmark::State& state) {
  const int n = int(state.range(0));
  auto world = world_of<S>(n);
  std::vector<PlainTransform> plain(static_cast<size_t>(n));
  const float dt = world->frame_dt();
  run_pair(
      state, n, [&] { world->step(); },
      [&] {
        for (PlainTransform& t : plain) {
          const Quaternion turn = Quaternion::euler(Vector3{0, t.speed * dt, 0});
          t.rotation = (kAboutWorldAxis ? turn * t.rotation : t.rotation * turn).normalized();
        }
        benchmark::DoNotOptimize(plain.data());
      });
}

void BM_Turn(benchmark::State& state) { turn_pair<Spinner, false>(state); }
BENCHMARK(BM_Turn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TurnWorld(benchmark::State& state) { turn_pair<WorldSpinner, true>(state); }
BENCHMARK(BM_TurnWorld)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Count(benchmark::State& state) {
  const int n = int(state.range(0));
  auto world = world_of<Counter>(n);
  std::vector<int> plain(static_cast<size_t>(n));
  run_pair(
      state, n, [&] { world->step(); },
      [&] {
        for (int& c : plain) ++c;
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_Count)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame of objects whose components override no per-frame call.
void BM_IdleFrame(benchmark::State& state) {
  auto world = world_of<Idle>(int(state.range(0)));
  for (auto _ : state) world->step();
}
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// 1,000 components looking the player up by tag every frame, beside the same
// components using the reference they kept (the "plain" side here).
void BM_FindWithTag(benchmark::State& state) {
  const int n = int(state.range(0));
  auto lookup = world_of<TagSeeker>(n);
  auto cached = world_of<TagSeeker>(n);
  for (World* w : {lookup.get(), cached.get()}) {
    w->create_object("Player").set_tag("Player");
    w->step();
  }
  for (auto* s : cached->find_components<TagSeeker>()) {
    s->cached = true;
    s->player.reset(cached->find_with_tag("Player"));
  }
  run_pair(state, n, [&] { lookup->step(); }, [&] { cached->step(); });
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Unit(benchmark::kMicrosecond);

std::unique_ptr<World> spinners(int objects, bool routines, bool invokes) {
  auto world = world_of<Spinner>(objects);
  for (auto* s : world->find_components<Spinner>()) {
    if (routines) s->start_routine("Loop");
    if (invokes) s->invoke_repeating("Poll", 0, 0);
  }
  return world;
}

void BM_FrameRoutines(benchmark::State& state) {
  auto world = spinners(static_cast<int>(state.range(0)), true, false);
  for (auto _ : state) world->step();
}
BENCHMARK(BM_FrameRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameScheduledCalls(benchmark::State& state) {
  auto world = spinners(static_cast<int>(state.range(0)), false, true);
  for (auto _ : state) world->step();
}
BENCHMARK(BM_FrameScheduledCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Prints the paired figures side by side once the run is over.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto ratio = r.counters.find("ratio");
      if (ratio == r.counters.end()) continue;
      pairs_[r.benchmark_name()] = {r.counters.at("engine_ns").value, r.counters.at("plain_ns").value,
                                    ratio->second.value};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nEngine beside a plain loop doing the same work (ns per object and frame):\n");
    for (const auto& [name, p] : pairs_)
      std::printf("  %-22s engine %9.2f  plain %9.2f  x%.2f\n", name.c_str(), p.engine, p.plain, p.ratio);
  }

 private:
  struct Pair {
    double engine, plain, ratio;
  };
  std::map<std::string, Pair> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
