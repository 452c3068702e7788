/*
 * Times a world full of soldiers patrolling a random field of boxes while a player walks a circle
 * through it. For each run a fresh world is built in a fixed order: types, subsystems, navigation
 * settings, the field, then the player and the soldiers, who need the finished navigation mesh.
 * Stepping the world makes the marks around navigation and the sight schedule leave their latest
 * times in shared fields, which are read after each step. Warm-up frames are dropped, and the rest
 * are reduced to medians and a 99th percentile, printed as one line per soldier count.
 */
#include "app/soldier_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <vector>

#include "app/fight_trial.h"
#include "enemies/enemy_ai.h"
#include "enemies/enemy_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_types.h"
#include "platform/kit/kit_types.h"
#include "platform/navigation/nav_agent.h"
#include "platform/physics/physics_world.h"

// Index: the world (ground, boxes, player); the soldiers; timing and output.

namespace app {

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kHalf = 100;          // the ground is 200 m x 200 m, top at y = 0
constexpr int kBoxes = 300;
constexpr float kBoxMin = 1, kBoxMax = 4;  // box edges, metres
// The widest box reaches 2 m from its centre along an axis, so 98 + 2 = 100 keeps every box within
// the ground's edge.
constexpr float kBoxXZ = 98;          // box centres in [-98, 98]^2
constexpr float kRing = 40;           // the player's circle
constexpr float kRingClear = 1.4f;    // boxes keep this far from the circle
constexpr float kPlayerSpeed = 3;     // metres per second along the circle
constexpr float kFootY = 0.02f;
constexpr float kSpawnXZ = 95;
constexpr float kPatrol = 15;         // waypoints within spawn +- 15 m
constexpr int kWaypoints = 4;
// The lowest box is 1 m high and stands on y = 0, so its top lies above this limit, while points
// on the ground lie below it.
constexpr float kGroundNavY = 0.9f;   // snapped points above this are on box tops
constexpr float kRadius = 0.4f, kHeight = 1.8f;
constexpr float kSoldierSpeed = 1.5f;
constexpr float kEye = 1.6f, kChest = 1.3f, kSight = 30;
// At 60 frames per second, 18 frames are 18 / 60 = 0.3 s. Changing the frame time without this
// changes how often a soldier looks.
constexpr int kPerceptionPeriod = 18;  // frames between two sight tests of a soldier (0.3 s)
constexpr int kWarmUp = 60, kMeasured = 600;
constexpr int kWorldLayer = 0, kSoldierLayer = 1, kPlayerLayer = 2;

// Uses the steady clock, so an adjustment of the system time can't distort a measurement.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Marks placed before and after the navigation world in the subsystem list:
// the time between them is the navigation update.
struct Stopwatch {
  Clock::time_point started;
  // Overwritten each frame, so it must be read after one step and before the next.
  double nav_ms = 0;
};
class NavStart : public Subsystem {
 public:
  explicit NavStart(Stopwatch& w) : w_(w) {}
  void on_frame(float) override { w_.started = Clock::now(); }

 private:
  Stopwatch& w_;
};
class NavEnd : public Subsystem {
 public:
  explicit NavEnd(Stopwatch& w) : w_(w) {}
  void on_frame(float) override { w_.nav_ms = ms_since(w_.started); }

 private:
  Stopwatch& w_;
};

// The player walks the circle counter-clockwise from (40, 0, 0).
class CirclingPlayer : public Component {
 public:
  float angle = 0;
  static void describe(TypeBuilder<CirclingPlayer>&) {}
  void on_update() override {
    // An arc of speed / radius: 3 / 40 = 0.075 radians per second, or 0.00125 in a frame of 1/60
    // s. Angle 0 is the point where make_player puts the player, so the first step makes no jump.
    angle += kPlayerSpeed / kRing * time().delta_time;
    transform().set_position({kRing * std::cos(angle), kFootY, kRing * std::sin(angle)});
  }
};

// Each frame, the soldiers whose phase it is test their sight; the same
// stagger as one test per soldier every 0.3 s.
class SightSchedule : public Component {
 public:
  std::vector<enemies::EnemyAI*> soldiers;
  // One flag per soldier, at the same index as in `soldiers`; spawn sizes it before the first
  // step. A flag once set stays set, so it tells who saw the player at any time, warm-up included.
  std::vector<char> ever_seen;
  double perception_ms = 0;
  int frame = 0;
  static void describe(TypeBuilder<SightSchedule>&) {}
  void on_update() override {
    ++frame;
    // Bodies follow their objects before the casts; that is physics, not sight.
    world().service<PhysicsWorld>().sync();
    const Clock::time_point t = Clock::now();
    const int phase = frame % kPerceptionPeriod;
    // The first index is one less than the phase, wrapped round. Frame 1 starts at soldier 0 and
    // tests 0, 18, 36 and so on; frame 18 has phase 0 and starts at (0 + 17) % 18 = 17; frame 19
    // is back at 0. So each soldier is tested once in 18 frames, and the load per frame differs by
    // at most one soldier.
    for (size_t i = size_t((phase + kPerceptionPeriod - 1) % kPerceptionPeriod); i < soldiers.size();
         i += kPerceptionPeriod) {
      soldiers[i]->CanSeeTarget();
      if (soldiers[i]->targetVisible) ever_seen[i] = 1;
    }
    perception_ms = ms_since(t);
  }
};

// The type registry is global while run_bench may build several worlds in one process, so the
// registration must happen only once.
void register_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_engine_types();
    register_physics_types();
    register_navigation_types();
    kit::register_kit_types();
    enemies::register_enemy_types();
    TypeRegistry::global().add<CirclingPlayer>("BenchCirclingPlayer");
    TypeRegistry::global().add<SightSchedule>("BenchSightSchedule");
  });
}

// ---- the world ----

void build_field(World& w) {
  // Everything random comes from the world's own generator, so the seed decides the field. Adding,
  // removing or reordering a draw changes the layout for a given seed, and so the results it is
  // compared with.
  Random& rng = w.random();
  GameObject& ground = w.create_object("Ground");
  ground.transform().set_position({0, -0.5f, 0});
  // The box is 1 m thick with its centre at y = -0.5, which puts the top at y = 0.
  ground.add_component<BoxCollider>().size = {2 * kHalf, 1, 2 * kHalf};
  int placed = 0;
  while (placed < kBoxes) {
    const Vector3 size{rng.range(kBoxMin, kBoxMax), rng.range(kBoxMin, kBoxMax), rng.range(kBoxMin, kBoxMax)};
    const float x = rng.range(-kBoxXZ, kBoxXZ), z = rng.range(-kBoxXZ, kBoxXZ);
    const float half_diag = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
    // Half the footprint's diagonal covers the box's corners. A 4 x 4 m box has 2.83, plus 1.4
    // gives 4.23, so its centre may not lie between 35.77 and 44.23 m from the origin. A rejected
    // box isn't counted, so the loop still ends with exactly kBoxes boxes.
    if (std::fabs(std::sqrt(x * x + z * z) - kRing) < half_diag + kRingClear) continue;
    GameObject& box = w.create_object("Box" + std::to_string(placed));
    box.transform().set_position({x, size.y * 0.5f, z});
    box.add_component<BoxCollider>().size = size;
    ++placed;
  }
}

GameObject& make_player(World& w) {
  GameObject& player = w.create_object("Player");
  player.set_layer(kPlayerLayer);
  player.transform().set_position({kRing, kFootY, 0});
  auto& capsule = player.add_component<CharacterMover>();
  capsule.radius = kRadius;
  capsule.height = kHeight;
  capsule.center = {0, kHeight / 2, 0};
  capsule.nav_static = false;
  // The soldiers read the walker (lean, sprint); the circle moves the player.
  auto& walker = player.add_component<kit::PlayerWalker>();
  walker.capsule.reset(&capsule);
  walker.set_enabled(false);
  player.add_component<CirclingPlayer>();
  // Navigation steers by distance to the main camera, as in the game.
  GameObject& eye = w.create_object("Main Camera", &player.transform());
  eye.set_tag("MainCamera");
  eye.transform().set_local_position({0, kEye, 0});
  eye.add_component<Camera>();
  return player;
}

// A random point of the ground's navigation mesh near `centre` (not on a box top).
Vector3 ground_point(World& w, const navigation::NavMesh& mesh, Vector3 centre, float half) {
  Vector3 p = centre;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The clamp holds points near the edge inside the field: from a centre at x = 90 with half =
    // 15, a draw of 102 becomes 95.
    const float x = std::clamp(centre.x + w.random().range(-half, half), -kSpawnXZ, kSpawnXZ);
    const float z = std::clamp(centre.z + w.random().range(-half, half), -kSpawnXZ, kSpawnXZ);
    physics::Vec3 out;
    if (!mesh.nearest_point({x, 0, z}, {3, 6, 3}, &out)) continue;
    p = {out.x, out.y, out.z};
    if (p.y < kGroundNavY) return p;
  }
  // After 50 failed attempts this is the last point found, which may be on a box top, or `centre`
  // itself when the mesh gave no point at all.
  return p;
}

// ---- the soldiers ----

enemies::EnemyAI& make_soldier(World& w, int index, Vector3 at, const std::vector<Vector3>& waypoints,
                               GameObject& registry, GameObject& player) {
  GameObject& s = w.create_object("Soldier" + std::to_string(index));
  s.set_layer(kSoldierLayer);
  s.transform().set_position(at);
  auto& agent = s.add_component<NavMeshAgent>();
  agent.radius = kRadius;
  agent.height = kHeight;
  agent.speed = kSoldierSpeed;
  s.add_component<Animator>();
  auto& body = s.add_component<CapsuleCollider>();
  body.radius = kRadius;
  body.height = kHeight;
  body.center = {0, kHeight / 2, 0};
  s.add_component<kit::Npc>();
  auto& gun = s.add_component<kit::NpcWeapon>();
  auto& voice = s.add_component<AudioSource>();
  voice.play_on_awake = false;

  auto& ai = s.add_component<enemies::EnemyAI>();
  ai.myTransform.reset(&s.transform());
  ai.objectWithAnims.reset(&s.transform());
  ai.NPCMgrObj.reset(&registry);
  ai.NPCAttackComponent.reset(&gun);
  ai.vocalFx.reset(&voice);
  ai.colliders.emplace_back(&body);
  ai.playerObj.reset(&player);
  ai.playerTransform.reset(&player.transform());
  ai.FPSWalker.reset(player.get_component<kit::PlayerWalker>());
  ai.target.reset(&player.transform());
  ai.targetEyeHeight = kChest;
  ai.eyeHeight = kEye;
  ai.attackRangeAmt = kSight;
  // Only the world layer's bit is set, so the layers of the soldiers and the player are left out
  // of this mask.
  ai.searchMask = LayerMask{1u << kWorldLayer};
  ai.attackedTime = -100;  // not under attack
  ai.spawnTime = -100;     // perceiving from the first frame
  // The closed route 0, 1, 2, 3, 2, 1: back and forth over the four waypoints.
  std::vector<Transform*> marks;
  for (const Vector3& at : waypoints) {
    GameObject& p = w.create_object("W");
    p.transform().set_position(at);
    marks.push_back(&p.transform());
  }
  // The indices go up to 3, so the caller must pass at least four waypoints; kWaypoints and this
  // list have to change together.
  for (int k : {0, 1, 2, 3, 2, 1}) ai.points.emplace_back(marks[size_t(k)]);
  return ai;
}

struct Bench {
  std::unique_ptr<World> world;
  Stopwatch stopwatch;
  SightSchedule* sight = nullptr;
};

// Needs the scene loaded, because it dereferences the navigation mesh and places everyone on it.
// The player comes before the soldiers, since each of them is wired to it.
void spawn(Bench& b, int count) {
  World& w = *b.world;
  auto& nav = w.service<NavigationWorld>();
  const navigation::NavMesh& mesh = *nav.mesh();
  GameObject& registry = w.create_object("NPCs");
  registry.add_component<kit::NpcRegistry>();
  GameObject& player = make_player(w);
  GameObject& schedule = w.create_object("Sight");
  b.sight = &schedule.add_component<SightSchedule>();
  for (int i = 0; i < count; ++i) {
    const Vector3 at = ground_point(w, mesh, {0, 0, 0}, kSpawnXZ);
    std::vector<Vector3> waypoints;
    // Waypoints are drawn around the soldier's own spawn point, so the patrols stay local and
    // spread over the field.
    for (int k = 0; k < kWaypoints; ++k) waypoints.push_back(ground_point(w, mesh, at, kPatrol));
    b.sight->soldiers.push_back(&make_soldier(w, i, at, waypoints, registry, player));
  }
  b.sight->ever_seen.assign(size_t(count), 0);
}

Bench make_bench(int count, std::uint64_t seed) {
  register_once();
  Bench b;
  WorldOptions options;
  options.seed = seed;
  options.frame_dt = 1.0f / 60;
  b.world = std::make_unique<World>(options);
  World& w = *b.world;
  w.time().fixed_delta_time = 1.0f / 60;  // one physics step per frame
  w.service<PhysicsWorld>();
  // The order of these three lines is what makes the measurement: the navigation world has to
  // stand between the two marks in the subsystem list. If it were requested earlier, its update
  // would fall outside the timed span.
  w.add_subsystem(std::make_unique<NavStart>(b.stopwatch));
  auto& nav = w.service<NavigationWorld>();
  w.add_subsystem(std::make_unique<NavEnd>(b.stopwatch));
  // The settings are filled in before the scene is loaded and the mesh is asked for, so that the
  // mesh fits the soldiers' radius and height.
  nav.settings.agent_radius = kRadius;
  nav.settings.agent_height = kHeight;
  nav.settings.agent_max_climb = 0.9f;
  nav.settings.agent_max_slope = 45;
  nav.settings.cell_size = 0.3f;
  nav.settings.cell_height = 0.2f;
  w.scenes().register_scene(0, "SoldierField", [](World& world, Scene&) { build_field(world); });
  w.scenes().load_now(0);
  spawn(b, count);
  return b;
}

// Takes a copy because it sorts, leaving the caller's samples in frame order. The list must not be
// empty. For 600 samples the result is the mean of sorted entries 299 and 300.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 0 ? (v[n / 2 - 1] + v[n / 2]) / 2 : v[n / 2];
}

}  // namespace

// ---- timing and output ----

SoldierBenchResult run_soldier_bench(int soldiers, std::uint64_t seed) {
  Bench b = make_bench(soldiers, seed);
  World& w = *b.world;
  std::vector<double> frame_ms, nav_ms, sight_ms, other_ms;
  for (int f = 0; f < kWarmUp + kMeasured; ++f) {
    const Clock::time_point t = Clock::now();
    w.step();
    const double ms = ms_since(t);
    // The first 60 frames still run and can mark soldiers as having seen the player, but their
    // times are dropped.
    if (f < kWarmUp) continue;
    frame_ms.push_back(ms);
    nav_ms.push_back(b.stopwatch.nav_ms);
    sight_ms.push_back(b.sight->perception_ms);
    // What remains of the same frame: the rest of the step, including the physics sync done before
    // the sight clock starts. The medians are taken separately for each list, so the three parts
    // need not add up to median_ms.
    other_ms.push_back(ms - b.stopwatch.nav_ms - b.sight->perception_ms);
  }
  SoldierBenchResult r;
  r.soldiers = soldiers;
  r.median_ms = median(frame_ms);
  std::vector<double> sorted = frame_ms;
  std::sort(sorted.begin(), sorted.end());
  // The nearest-rank percentile: for 600 samples ceil(594) - 1 = 593, which leaves six samples
  // above that position.
  r.p99_ms = sorted[size_t(std::ceil(0.99 * double(sorted.size()))) - 1];
  r.nav_ms = median(nav_ms);
  r.perception_ms = median(sight_ms);
  r.other_ms = median(other_ms);
  r.seen = int(std::count(b.sight->ever_seen.begin(), b.sight->ever_seen.end(), 1));
  return r;
}

std::string format(const SoldierBenchResult& r) {
  char line[256];
  // The cost per soldier turns milliseconds into microseconds: 2 ms for 100 soldiers gives 20.
  // With no soldiers it prints 0 instead of dividing by zero.
  std::snprintf(line, sizeof line,
                "soldiers=%d median_ms=%.3f p99_ms=%.3f us_per_soldier=%.3f nav_ms=%.3f perception_ms=%.3f "
                "other_ms=%.3f seen=%d",
                r.soldiers, r.median_ms, r.p99_ms, r.soldiers > 0 ? r.median_ms * 1000 / r.soldiers : 0.0, r.nav_ms,
                r.perception_ms, r.other_ms, r.seen);
  return line;
}

int run_bench(const std::string& name, std::optional<int> count, std::ostream& out, std::ostream& err) {
  // The fight benchmark has its own default count of 5 and takes over the whole call, its exit
  // code included.
  if (name == "fights") return run_fight_bench(count.value_or(5), out, err);
  if (name != "soldiers") {
    err << "longshot: --bench: unknown benchmark \"" << name << "\" (there are: soldiers, fights)\n";
    return 2;
  }
  std::vector<int> counts = count ? std::vector<int>{*count} : std::vector<int>{10, 100, 1000, 10000};
  // Each count gets a newly built world. The flush shows a finished line at once, before the next
  // and usually longer run begins.
  for (int n : counts) out << format(run_soldier_bench(n)) << "\n" << std::flush;
  return 0;
}

}  // namespace app
