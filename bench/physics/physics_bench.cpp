// Casts against a level of 500 boxes, through our layers and through Bullet
// directly; the per-step cost of resting static boxes and of moving soldier
// capsules; navigation-mesh bakes of a 200 m x 200 m level with 300
// obstacles and of a 1 km x 1 km level with 7,500, a level read from its
// cache file, eight levels put together; crowd updates for 100, 1,000 and
// 10,000 agents walking to random goals.
// After the run, the overhead of our layers over Bullet is printed as ratios.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "bench_timing.h"
#include "platform/engine/engine.h"
#include "platform/navigation/crowd.h"
#include "platform/navigation/nav_cache.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/collision_world.h"
#include "platform/physics/physics_world.h"

namespace {

using physics::Vec3;

// A box by its centre and half extents, so the full size is twice half. The floor, centred at y
// -0.5 with half height 0.5, has its top at y 0.
struct BoxSpec {
  Vec3 at, half;
};

// 500 boxes scattered over 100 m x 100 m, 0.5 to 3 m in size, over a floor.
std::vector<BoxSpec> cast_level() {
  // The generator restarts from the same seed on each call, so casts() and scene() get identical
  // boxes. The comparison between their benchmarks depends on that.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50, 50), size(0.25f, 1.5f);
  // The floor is the first of the 500, which leaves 499 scattered boxes.
  std::vector<BoxSpec> boxes{{{0, -0.5f, 0}, {50, 0.5f, 50}}};
  while (boxes.size() < 500) {
    Vec3 half{size(rng), size(rng), size(rng)};
    // The centre height equals the half height, so each box stands on the floor at y 0.
    boxes.push_back({{pos(rng), half.y, pos(rng)}, half});
  }
  return boxes;
}

// A cast's start and unit direction. With unit length, origin + dir * kCastLength is the end point
// Bullet needs, and matches the direction and distance our calls take.
struct Ray {
  Vec3 origin, dir;
};

// Level, roughly horizontal rays from random points 1 m up.
std::vector<Ray> rays() {
  std::mt19937 rng(11);
  // The tilt leans downwards: at -0.1 a ray from 1 m up meets the floor after about 10 m, while at
  // 0.05 it climbs about 1.5 m over its 30 m.
  std::uniform_real_distribution<float> pos(-45, 45), a(0, 6.2831853f), tilt(-0.1f, 0.05f);
  std::vector<Ray> out;
  // The count is a power of two, so the benchmarks can wrap their index with & 1023: index 1024
  // comes back to ray 0. Change the count and the mask together.
  for (int i = 0; i < 1024; ++i) {
    float t = a(rng);
    out.push_back({{pos(rng), 1, pos(rng)}, physics::normalized({std::cos(t), tilt(rng), std::sin(t)})});
  }
  return out;
}

constexpr float kCastLength = 30.0f;
constexpr float kSphereRadius = 0.3f;

// The level and the rays shared by the cast benchmarks. The _Bullet and _Ours variants query this
// one world, so the difference between them is the cost of our wrapper and not of a different
// scene.
struct CastFixture {
  physics::CollisionWorld world;
  std::vector<Ray> all_rays = rays();
  CastFixture() {
    int layer = 0;
    for (const BoxSpec& b : cast_level()) {
      physics::BodyDesc d;
      d.shape.half_extents = b.half;
      d.pose.position = b.at;
      // Layers go round 0 to 3 in creation order, the floor taking 0. SceneFixture numbers its
      // objects the same way, so both worlds have the same layer on the same box.
      d.layer = layer++ % 4;
      world.add(d);
    }
    // A few steps let the broadphase tree settle, as it has in a running game.
    for (int i = 0; i < 30; ++i) world.step(1.0f / 50);
  }
  // Exposes the Bullet world inside CollisionWorld, for casts that bypass our layer but meet the
  // same bodies.
  btCollisionWorld& bullet() { return *static_cast<btCollisionWorld*>(world.native_world()); }
};

// Built on first use and kept until the program ends. The benchmarks call it ahead of their timed
// loop, so building the level is not measured.
CastFixture& casts() {
  static CastFixture f;
  return f;
}

// The engine's path: scene objects with box colliders, cast through Physics.
struct SceneFixture {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  SceneFixture() {
    // The collider types are registered before load_now asks for the scene that adds them.
    engine::register_physics_types();
    world->scenes().register_scene(0, "Casts", [](engine::World& w, engine::Scene&) {
      int layer = 0;
      for (const BoxSpec& b : cast_level()) {
        engine::GameObject& o = w.create_object("Box");
        o.transform().set_position({b.at.x, b.at.y, b.at.z});
        o.set_layer(layer++ % 4);
        // The collider's size is the full edge length, hence the doubling: a half extent of 0.25
        // becomes an edge of 0.5.
        o.add_component<engine::BoxCollider>().size = {2 * b.half.x, 2 * b.half.y, 2 * b.half.z};
      }
    });
    world->scenes().load_now(0);
    // Matches the 30 steps CastFixture runs, so both worlds have had the same number of rounds to
    // settle before the first cast.
    world->run_frames(30);
  }
};

SceneFixture& scene() {
  static SceneFixture f;
  return f;
}

// ev and bv convert our vector to the engine's and to Bullet's. They are called inside the timed
// loops, so the conversion is part of the figures.
engine::Vector3 ev(Vec3 v) { return {v.x, v.y, v.z}; }
btVector3 bv(Vec3 v) { return {v.x, v.y, v.z}; }

void BM_RayNearest_Bullet(benchmark::State& state) {
  auto& f = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    btVector3 from = bv(r.origin), to = bv(r.origin + r.dir * kCastLength);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    f.bullet().rayTest(from, to, cb);
    hits += cb.hasHit();
  }
  // Consuming the sum keeps the compiler from discarding casts whose results are otherwise unused.
  benchmark::DoNotOptimize(hits);
  // One cast per iteration counts as one item. The library turns this into items_per_second, the
  // counter RatioReporter compares; without it the benchmark would be missing from the overhead
  // table.
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayNearest_Ours(benchmark::State& state) {
  auto& f = casts();
  size_t i = 0, hits = 0;
  physics::Hit hit;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    hits += f.world.raycast(r.origin, r.dir, kCastLength, hit);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayNearest_Engine(benchmark::State& state) {
  auto& f = scene();
  // Only the rays come from casts(); the casts themselves go against the scene's world. Both
  // fixtures are ready before timing starts.
  auto& casts_ = casts();
  size_t i = 0, hits = 0;
  engine::RaycastHit hit;
  for (auto _ : state) {
    const Ray& r = casts_.all_rays[i++ & 1023];
    hits += engine::Physics::raycast(*f.world, ev(r.origin), ev(r.dir), hit, kCastLength);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Counts the hits of a sweep without storing them. Bullet uses the returned fraction as the new
// limit of the sweep, so returning m_closestHitFraction unchanged leaves the limit at its full
// length and farther objects are still reported. Returning the hit's own fraction would narrow the
// search towards the nearest one.
struct BulletAllSweep : btCollisionWorld::ConvexResultCallback {
  int hits = 0;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override {
    ++hits;
    return m_closestHitFraction;
  }
};

void BM_RayAll_Bullet(benchmark::State& state) {
  auto& f = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    btVector3 from = bv(r.origin), to = bv(r.origin + r.dir * kCastLength);
    // Unlike the closest-hit callback, this one gathers each hit along the ray, so growing its
    // arrays is part of the measured time.
    btCollisionWorld::AllHitsRayResultCallback cb(from, to);
    f.bullet().rayTest(from, to, cb);
    hits += size_t(cb.m_collisionObjects.size());
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayAll_Ours(benchmark::State& state) {
  auto& f = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    // The result is built for each cast, so its cost is included, as the callback's arrays are in
    // the Bullet variant.
    hits += f.world.raycast_all(r.origin, r.dir, kCastLength).size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RayAll_Engine(benchmark::State& state) {
  auto& f = scene();
  auto& casts_ = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = casts_.all_rays[i++ & 1023];
    hits += engine::Physics::raycast_all(*f.world, ev(r.origin), ev(r.dir), kCastLength).size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SphereAll_Bullet(benchmark::State& state) {
  auto& f = casts();
  // The shape is made once outside the loop, so only the sweep and its transforms are timed.
  btSphereShape sphere(kSphereRadius);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    btTransform from(btQuaternion::getIdentity(), bv(r.origin));
    btTransform to(btQuaternion::getIdentity(), bv(r.origin + r.dir * kCastLength));
    BulletAllSweep cb;
    f.bullet().convexSweepTest(&sphere, from, to, cb);
    hits += size_t(cb.hits);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SphereAll_Ours(benchmark::State& state) {
  auto& f = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.all_rays[i++ & 1023];
    hits += f.world.spherecast_all(r.origin, kSphereRadius, r.dir, kCastLength).size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SphereAll_Engine(benchmark::State& state) {
  auto& f = scene();
  auto& casts_ = casts();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = casts_.all_rays[i++ & 1023];
    hits += engine::Physics::sphere_cast_all(*f.world, ev(r.origin), kSphereRadius, ev(r.dir), kCastLength).size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Finalize looks these up as BM_, kind, then _Bullet, _Ours or _Engine. If one of the three is
// renamed or filtered out, its kind is silently left out of the overhead table.
BENCHMARK(BM_RayNearest_Bullet);
BENCHMARK(BM_RayNearest_Ours);
BENCHMARK(BM_RayNearest_Engine);
BENCHMARK(BM_RayAll_Bullet);
BENCHMARK(BM_RayAll_Ours);
BENCHMARK(BM_RayAll_Engine);
BENCHMARK(BM_SphereAll_Bullet);
BENCHMARK(BM_SphereAll_Ours);
BENCHMARK(BM_SphereAll_Engine);

// ---- physics steps ---------------------------------------------------------------

// Boxes on a 100 m x 100 m grid, and soldier-sized capsules (0.35 m x 1.8 m)
// walking in circles among them; only the capsules move.
std::unique_ptr<engine::World> step_world(int boxes, int capsules) {
  engine::register_physics_types();
  auto world = std::make_unique<engine::World>();
  world->scenes().register_scene(0, "Steps", [=](engine::World& w, engine::Scene&) {
    // The smallest square grid that holds the larger of the two counts, so at least one must be
    // positive or the spacing would divide by zero. With 300 boxes and 1,000 capsules, the root
    // 31.6 rounds up to 32 cells a side, 3.125 m apart.
    const int side = int(std::ceil(std::sqrt(double(std::max(boxes, capsules)))));
    const float spacing = 100.0f / float(side);
    for (int i = 0; i < boxes; ++i) {
      engine::GameObject& o = w.create_object("Box");
      // The remainder gives the column and the integer division the row. On a grid of 32, box 33
      // is at column 1, row 1, so x and z are both -46.875.
      o.transform().set_position({float(i % side) * spacing - 50, 0.5f, float(i / side) * spacing - 50});
      o.add_component<engine::BoxCollider>();
    }
    for (int i = 0; i < capsules; ++i) {
      engine::GameObject& o = w.create_object("Soldier");
      // Half a cell of offset in x puts the capsules between the boxes of a row. The height 0.9 is
      // half of the 1.8 m capsule, so its foot is at y 0.
      o.transform().set_position({float(i % side) * spacing - 50 + spacing / 2, 0.9f, float(i / side) * spacing - 50});
      auto& c = o.add_component<engine::CapsuleCollider>();
      c.radius = 0.35f;
      c.height = 1.8f;
    }
  });
  world->scenes().load_now(0);
  world->run_frames(5);
  return world;
}

constexpr float kStep = 0.02f;

// One physics step (sync, simulation, trigger delivery) of resting static boxes.
void BM_StaticBoxesStep(benchmark::State& state) {
  auto world = step_world(int(state.range(0)), 0);
  auto& physics = world->service<engine::PhysicsWorld>();
  // Calls the physics service directly, which leaves the rest of the engine frame out of the
  // figure.
  for (auto _ : state) physics.on_fixed_step(kStep);
  state.counters["colliders"] = double(state.range(0));
}
BENCHMARK(BM_StaticBoxesStep)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// One physics step after every capsule has moved (the moves are not timed).
void BM_MovingCapsulesStep(benchmark::State& state) {
  const int n = int(state.range(0));
  auto world = step_world(300, n);
  auto& physics = world->service<engine::PhysicsWorld>();
  std::vector<engine::Transform*> soldiers;
  // The loop below creates and destroys no objects, so these pointers stay usable for the whole
  // run.
  for (engine::Collider* c : world->find_components<engine::CapsuleCollider>()) soldiers.push_back(&c->transform());
  // Sums the physics steps alone. The library's own time for this benchmark also includes moving
  // the capsules, so step_us is the figure to read.
  double step_s = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    const float a = float(frame) * 0.05f;
    for (size_t i = 0; i < soldiers.size(); ++i) {
      engine::Transform& t = *soldiers[i];
      // Each capsule goes 0.03 m per step, or 1.5 m/s at kStep, in a direction that turns 0.05 rad
      // per step. That closes a circle of about 0.6 m radius in some 126 steps. Adding the index
      // to the angle sends neighbours different ways.
      t.set_position(t.position() + engine::Vector3{std::cos(a + float(i)), 0, std::sin(a + float(i))} * 0.03f);
      // The factor 57.3 turns radians into the degrees euler takes.
      t.set_rotation(engine::Quaternion::euler(0, a * 57.3f, 0));
    }
    bench::add_time(step_s, [&] { physics.on_fixed_step(kStep); });
  }
  state.counters["step_us"] = step_s * 1e6 / double(state.iterations());
}
BENCHMARK(BM_MovingCapsulesStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---- navigation ----------------------------------------------------------------

// A square ground `side` metres wide centred at (x, 0, z) with box
// obstacles, as triangles. The default is a 200 m mission level.
navigation::Geometry nav_level(float side = 200, int obstacles = 300, float x = 0, float z = 0) {
  // This world is never stepped; it only turns the boxes into triangles. The fixed seed repeats
  // the same layout on each call, and x and z merely shift it.
  physics::CollisionWorld world;
  std::mt19937 rng(3);
  const float half = side / 2;
  // Centres stay 5 m inside the edge, and half widths reach 3 m, so at least 2 m of ground is left
  // around the rim. Half heights of 1 to 4 m make obstacles 2 to 8 m tall.
  std::uniform_real_distribution<float> pos(-half + 5, half - 5), size(0.5f, 3.0f), tall(1.0f, 4.0f);
  physics::BodyDesc ground;
  ground.shape.half_extents = {half, 0.5f, half};
  ground.pose.position = {x, -0.5f, z};
  world.add(ground);
  for (int i = 0; i < obstacles; ++i) {
    physics::BodyDesc d;
    d.shape.half_extents = {size(rng), tall(rng), size(rng)};
    d.pose.position = {x + pos(rng), d.shape.half_extents.y, z + pos(rng)};
    world.add(d);
  }
  auto tris = world.collect_triangles([](physics::BodyId) { return true; });
  return {tris.vertices, tris.indices};
}

// Times whole bakes of g. Assigning to mesh also frees the previous iteration's mesh within the
// timed loop. The last mesh is kept for the counters; after a failed bake it is null and the run
// ends with the error instead.
void bake(benchmark::State& state, const navigation::Geometry& g) {
  std::unique_ptr<navigation::NavMesh> mesh;
  for (auto _ : state) {
    std::string error;
    mesh = navigation::NavMesh::bake(g, navigation::BakeSettings{}, &error);
    if (!mesh) state.SkipWithError(error.c_str());
  }
  if (mesh) {
    state.counters["polygons"] = mesh->polygon_count();
    state.counters["tiles"] = mesh->tile_count();
  }
}

void BM_NavBake_200m_300Obstacles(benchmark::State& state) { bake(state, nav_level()); }
BENCHMARK(BM_NavBake_200m_300Obstacles)->Unit(benchmark::kMillisecond)->Iterations(5);

// Beyond what one tile of 65,535 vertices could hold.
void BM_NavBake_1km_7500Obstacles(benchmark::State& state) { bake(state, nav_level(1000, 7500)); }
BENCHMARK(BM_NavBake_1km_7500Obstacles)->Unit(benchmark::kMillisecond)->Iterations(1);

// A mission start with a warm cache: the level's mesh read from its file.
void BM_NavLevelFromCache_200m(benchmark::State& state) {
  const navigation::Geometry g = nav_level();
  const auto file = std::filesystem::temp_directory_path() / "longshot_bench_level.navmesh";
  // Fills the cache file before timing, so the loop can read it.
  navigation::load_or_bake(g, navigation::BakeSettings{}, file);
  for (auto _ : state) {
    auto r = navigation::load_or_bake(g, navigation::BakeSettings{}, file);
    // A bake here would be timed as if it were a cache read, so the run is reported as an error
    // instead.
    if (r.source != navigation::CacheResult::Source::cache) state.SkipWithError("not read from the cache");
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_NavLevelFromCache_200m)->Unit(benchmark::kMillisecond);

// Eight 200 m mission levels side by side, each baked on its own, put
// together into one mesh (as when levels are shown together).
void BM_NavCombine_8Levels(benchmark::State& state) {
  // levels owns the meshes while parts only points at them, so levels must live until the last
  // combine.
  std::vector<std::unique_ptr<navigation::NavMesh>> levels;
  std::vector<const navigation::NavMesh*> parts;
  for (int i = 0; i < 8; ++i) {
    std::string error;
    // Four columns by two rows, 250 m apart, which leaves 50 m between the 200 m levels. Level 5,
    // for example, is centred at x 250, z 250.
    levels.push_back(navigation::NavMesh::bake(nav_level(200, 300, float(i % 4) * 250, float(i / 4) * 250),
                                               navigation::BakeSettings{}, &error));
    parts.push_back(levels.back().get());
  }
  int tiles = 0;
  for (auto _ : state) {
    std::string error;
    auto mesh = navigation::NavMesh::combine(parts, &error);
    if (!mesh) state.SkipWithError(error.c_str());
    else tiles = mesh->tile_count();
  }
  state.counters["tiles"] = tiles;
}
BENCHMARK(BM_NavCombine_8Levels)->Unit(benchmark::kMillisecond);

// Baked once, on the first crowd benchmark, and shared by the later ones. Being static, it
// outlives each Crowd built on it.
const navigation::NavMesh& nav_mesh() {
  static std::unique_ptr<navigation::NavMesh> mesh = [] {
    std::string error;
    return navigation::NavMesh::bake(nav_level(), navigation::BakeSettings{}, &error);
  }();
  return *mesh;
}

// One frame at 60 Hz of a crowd walking to random goals; agents that arrive
// get a new goal, as patrolling soldiers do. With steer_every 2 the crowd is
// stepped every second frame by two frames' time (a lower steering rate).
void BM_CrowdFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto avoidance = state.range(1) ? navigation::Avoidance::cheap : navigation::Avoidance::sampled;
  const int steer_every = int(state.range(2));
  const navigation::NavMesh& mesh = nav_mesh();
  navigation::Crowd crowd(mesh, count);
  crowd.set_avoidance(avoidance);
  // The same seed for each variant gives equal agent counts the same starting points and first
  // goals, whichever avoidance is chosen.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-95, 95);
  auto random_point = [&] {
    Vec3 p;
    // Draws again until a point has mesh nearby, since a random spot may fall on an obstacle. p is
    // used only after a successful search.
    while (!mesh.nearest_point({pos(rng), 0, pos(rng)}, {2, 4, 2}, &p)) {}
    return p;
  };
  std::vector<navigation::AgentId> ids;
  for (int i = 0; i < count; ++i) {
    navigation::AgentId id = crowd.add(random_point(), navigation::AgentParams{});
    crowd.set_destination(id, random_point());
    ids.push_back(id);
  }
  // Let the queued path requests drain before measuring.
  for (int i = 0; i < 120; ++i) crowd.update(1.0f / 60);
  size_t next = 0;
  int64_t frame = 0;
  double update_seconds = 0;
  for (auto _ : state) {
    bench::add_time(update_seconds, [&] {
      // With steer_every 2, odd frames do nothing and even ones advance 2/60 s, so the simulated
      // time stays the same. The skipped frames still count in the average, which is therefore a
      // cost per frame and not per update.
      if (++frame % steer_every == 0) crowd.update(float(steer_every) / 60);
    });
    // Handing out new goals is bookkeeping of the benchmark, so it is kept out of the time.
    state.PauseTiming();
    // next carries on across frames, so all agents get their turn: 10,000 agents are gone through
    // in about 313 frames.
    for (int k = 0; k < 32; ++k, ++next) {  // a few arrivals checked per frame
      navigation::AgentId id = ids[next % ids.size()];
      // An agent still waiting for its path is passed over, so its request is not replaced before
      // it is answered.
      if (!crowd.path_pending(id) && crowd.remaining_distance(id) < 0.5f) crowd.set_destination(id, random_point());
    }
    state.ResumeTiming();
  }
  // Microseconds of crowd update per agent and frame.
  state.counters["us_per_agent"] = update_seconds * 1e6 / double(state.iterations()) / count;
}
BENCHMARK(BM_CrowdFrame)
    ->ArgNames({"agents", "cheap", "steer_every"})
    ->Args({100, 0, 1})
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({100, 1, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// Keeps items per second by benchmark name and prints our overhead at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Only benchmarks that call SetItemsProcessed have this counter, here the casts.
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
      // The name carries its argument, as in BM_StaticBoxesStep/300, so only its start is
      // compared. The whole iteration is one step there, so the library's time serves; the moving
      // capsules supply step_us themselves.
      if (r.benchmark_name().rfind("BM_StaticBoxesStep", 0) == 0)
        step_us_[r.benchmark_name()] = r.real_accumulated_time * 1e6 / double(r.iterations);
      if (auto s = r.counters.find("step_us"); s != r.counters.end()) step_us_[r.benchmark_name()] = s->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nOverhead over Bullet (Bullet casts per second / ours):\n");
    for (const char* kind : {"RayNearest", "RayAll", "SphereAll"}) {
      // Indexing the map yields 0 for a benchmark that did not run, and the check below then skips
      // the kind, which also avoids dividing by zero.
      double bullet = rates_[std::string("BM_") + kind + "_Bullet"];
      double ours = rates_[std::string("BM_") + kind + "_Ours"];
      double eng = rates_[std::string("BM_") + kind + "_Engine"];
      // The ratios are Bullet's rate over ours, so above 1 means slower than Bullet: 1,000,000
      // against 800,000 casts per second prints x1.25.
      if (bullet > 0 && ours > 0 && eng > 0)
        std::printf("  %-10s bullet %9.0f/s  collision world %9.0f/s (x%.2f)  engine API %9.0f/s (x%.2f)\n", kind,
                    bullet, ours, bullet / ours, eng, bullet / eng);
    }
    std::printf("\nPer physics step (sync, simulation, triggers):\n");
    for (const auto& [name, us] : step_us_) std::printf("  %-28s %10.3f us\n", name.c_str(), us);
  }

 private:
  // Casts per second by full benchmark name. A later run of the same name replaces the earlier
  // value.
  std::map<std::string, double> rates_;
  // Microseconds per physics step by full benchmark name, printed in name order.
  std::map<std::string, double> step_us_;
};

}  // namespace

// Initialize comes first because it reads the library's flags, such as the filter. The reporter
// passed in takes the place of the default console one, and its Finalize prints the tables after
// the last benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
