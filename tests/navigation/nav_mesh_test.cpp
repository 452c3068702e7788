// Baking, the cache file and crowd agents on a small level: a 40 m floor
// with a wall across its middle that leaves a gap at one end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "platform/navigation/crowd.h"
#include "platform/navigation/nav_cache.h"
#include "platform/physics/collision_world.h"

namespace navigation {
namespace {

// Bakes a navigation mesh from a small level, walks agents over it frame by frame, and checks the
// cache file that can stand in for a bake. The geometry is built as bodies in a temporary
// collision world and handed on as triangles. Level bakes a fresh mesh before each of its tests,
// and the crowds built there refer to that mesh, so it has to outlive them. CacheFile works on one
// temporary file whose contents carry over from step to step within a test. Bake failures are
// checked both directly and through load_or_bake.
Geometry level_geometry(float wall_length = 15) {
  physics::CollisionWorld world;
  auto box = [&](Vec3 at, Vec3 half) {
    physics::BodyDesc d;
    d.shape.half_extents = half;
    d.pose.position = at;
    world.add(d);
  };
  box({0, -0.5f, 0}, {20, 0.5f, 20});
  // The parameter is the wall's half length, and the centre moves with it so that the left end
  // stays at x = -20. The right end is at -20 + 2 * wall_length: 10 for the default 15, and 0 for
  // the 10 used by the cache test.
  box({-20 + wall_length, 1, 0}, {wall_length, 1, 0.25f});  // from x = -20 to 10 at z = 0
  auto tris = world.collect_triangles([](physics::BodyId) { return true; });
  return {tris.vertices, tris.indices};
}

// Leaves out y, so a small height difference between an agent and its goal does not count against
// arrival.
float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Level : ::testing::Test {
  std::unique_ptr<NavMesh> mesh;
  void SetUp() override {
    std::string error;
    mesh = NavMesh::bake(level_geometry(), BakeSettings{}, &error);
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
    // dereference mesh without checking it.
    ASSERT_TRUE(mesh) << error;
  }
  // Runs the crowd at 60 frames per second for up to `seconds`, stopping
  // early once the agent is within 0.5 m of its goal by its own measure.
  static int run_until_arrived(Crowd& crowd, AgentId id, float seconds) {
    // The result is the zero-based index of the frame that arrived, or int(seconds * 60) on a
    // timeout. Callers here ignore it and check the distance afterwards, which is what catches a
    // timeout.
    int frames = 0;
    for (; frames < int(seconds * 60); ++frames) {
      crowd.update(1.0f / 60);
      // An agent with no destination reports a distance of 0, so a small distance alone does not
      // prove arrival. The pending check comes first to rule out a path that has not been found
      // yet.
      if (!crowd.path_pending(id) && crowd.remaining_distance(id) < 0.5f) break;
    }
    return frames;
  }
};

// The debug view draws these: closed outlines on the floor, inside the level.
TEST_F(Level, PolygonEdgesOutlineTheWalkableFloor) {
  const std::vector<Vec3> edges = mesh->polygon_edges();
  // The points come in pairs, one pair per edge, so even a triangle contributes 3 * 2 = 6 of them.
  ASSERT_GE(edges.size(), static_cast<size_t>(mesh->polygon_count()) * 6);  // every polygon has 3 sides or more
  ASSERT_EQ(edges.size() % 2, 0u);
  for (const Vec3& p : edges) {
    EXPECT_LE(std::abs(p.x), 20.01f);
    EXPECT_LE(std::abs(p.z), 20.01f);
    // The wall's top is at y = 2, so a polygon baked up there would fail this check.
    EXPECT_NEAR(p.y, 0, 0.5f);
  }
}

TEST_F(Level, AgentWalksAroundTheWallToItsDestination) {
  Crowd crowd(*mesh);
  AgentId id = crowd.add({-10, 0, -5}, AgentParams{});
  ASSERT_TRUE(crowd.on_mesh(id));
  EXPECT_EQ(crowd.remaining_distance(id), 0.0f);  // no destination yet
  EXPECT_FALSE(crowd.has_path(id));

  ASSERT_TRUE(crowd.set_destination(id, {-10, 0, 5}));
  // Setting a destination only queues the request. The path is found inside the next update, which
  // is why has_path is checked after one.
  EXPECT_TRUE(crowd.path_pending(id));
  crowd.update(1.0f / 60);
  EXPECT_TRUE(crowd.has_path(id));
  // Around the wall's open end at x = 10: much longer than the 10 m straight line.
  EXPECT_GT(crowd.remaining_distance(id), 35.0f);

  float last = crowd.remaining_distance(id);
  // More than 540 frames means over 9 s of walking. At 3.5 m/s that is 31.5 m, which the 10 m
  // straight line could not account for.
  int frames = 0;
  // The negated less-than also keeps looping if the distance is NaN, so a bad value runs into the
  // 30 s limit and fails the checks below instead of passing for an arrival.
  for (; frames < 60 * 30 && !(crowd.remaining_distance(id) < 0.5f); ++frames) {
    crowd.update(1.0f / 60);
    // Compares distances a full second apart, at frames 59, 119 and so on, so a brief wobble
    // between single frames does not fail the test.
    if (frames % 60 == 59) {
      EXPECT_LT(crowd.remaining_distance(id), last);  // steadily closer
      last = crowd.remaining_distance(id);
    }
  }
  EXPECT_LT(crowd.remaining_distance(id), 0.5f);
  // Checks the real position too, since the loop above relied on the agent's own measure.
  EXPECT_LT(flat_distance(crowd.position(id), {-10, 0, 5}), 0.6f);
  // Never crossed the wall: it took the long way at 3.5 m/s.
  EXPECT_GT(frames, 60 * 9);
}

TEST_F(Level, NearACornerTheRemainingDistanceIsThePathLengthAndNeverRises) {
  // Round the wall's end from just before it to just behind it: the whole
  // path, corners included, is in view from the start.
  Crowd crowd(*mesh);
  AgentId id = crowd.add({8, 0, -2}, AgentParams{});
  ASSERT_TRUE(crowd.set_destination(id, {8, 0, 2}));
  crowd.update(1.0f / 60);
  const float at_start = crowd.remaining_distance(id);
  float last = at_start, walked = 0;
  // Sampled after the same update as at_start, so the steps summed below begin where that distance
  // was measured.
  Vec3 was = crowd.position(id);
  for (int f = 0; f < 60 * 10 && crowd.remaining_distance(id) > 0.05f; ++f) {
    crowd.update(1.0f / 60);
    walked += flat_distance(crowd.position(id), was);
    was = crowd.position(id);
    EXPECT_LE(crowd.remaining_distance(id), last + 1e-3f) << "frame " << f;
    last = crowd.remaining_distance(id);
  }
  // Distance walked plus distance left must equal the first reading. A reading that cut corners or
  // counted only the next leg would come out too short.
  EXPECT_NEAR(at_start, walked + last, 0.5f);
  // Hugging the bare wall end from (8, -2) to (8, 2) takes about 2.66 + 0.5 + 2.66 = 5.8 m, so a
  // value above 6 also means the path keeps some clearance.
  EXPECT_GT(at_start, 6.0f);  // longer than the 4 m straight line through the wall
}

TEST_F(Level, StoppedAgentHoldsItsPathAndResumes) {
  Crowd crowd(*mesh);
  AgentId id = crowd.add({15, 0, -5}, AgentParams{});
  ASSERT_TRUE(crowd.set_destination(id, {15, 0, 5}));
  for (int i = 0; i < 30; ++i) crowd.update(1.0f / 60);
  crowd.set_stopped(id, true);
  // Gives the agent a second to come to rest before its position is sampled. The next second then
  // measures drift and not braking.
  for (int i = 0; i < 60; ++i) crowd.update(1.0f / 60);
  Vec3 held = crowd.position(id);
  for (int i = 0; i < 60; ++i) crowd.update(1.0f / 60);
  EXPECT_LT(flat_distance(crowd.position(id), held), 0.01f);
  EXPECT_TRUE(crowd.has_path(id));
  crowd.set_stopped(id, false);
  run_until_arrived(crowd, id, 10);
  EXPECT_LT(crowd.remaining_distance(id), 0.5f);
}

TEST_F(Level, AgentWithoutAutoBrakingKeepsItsSpeedToTheEnd) {
  Crowd crowd(*mesh);
  AgentParams params;
  params.auto_braking = false;
  params.speed = 2;
  AgentId fast = crowd.add({15, 0, -5}, params);
  // The same params object is changed between the two adds, so the agents differ only in braking.
  // They stand 30 m apart and walk 4 m each, which keeps them out of each other's way.
  params.auto_braking = true;
  AgentId slow = crowd.add({-15, 0, -5}, params);
  crowd.set_destination(fast, {15, 0, -1});
  crowd.set_destination(slow, {-15, 0, -1});
  for (int i = 0; i < 60 * 4; ++i) {
    crowd.update(1.0f / 60);
    if (crowd.remaining_distance(fast) < 0.4f) break;
  }
  auto speed = [&](AgentId id) { return std::hypot(crowd.velocity(id).x, crowd.velocity(id).z); };
  EXPECT_GT(speed(fast), 1.5f);  // still near full speed close to the end
  crowd.update(1.0f / 60);
  // Both set off together at the same top speed over the same distance, so the second agent is
  // also near its goal by now and its lower speed comes from braking.
  EXPECT_LT(speed(slow), speed(fast));
}

TEST_F(Level, OffMeshAgentReportsItAndNeverMoves) {
  Crowd crowd(*mesh);
  AgentId id = crowd.add({0, 30, 100}, AgentParams{});  // far outside the level
  EXPECT_FALSE(crowd.on_mesh(id));
  std::string error;
  // The goal itself lies on the level's floor. The request fails because the agent has no place on
  // the mesh to start from.
  EXPECT_FALSE(crowd.set_destination(id, {0, 0, 5}, &error));
  EXPECT_FALSE(error.empty());
  for (int i = 0; i < 60; ++i) crowd.update(1.0f / 60);
  // The position is compared exactly: an agent that is off the mesh stays where it was put and is
  // not pulled towards the level.
  Vec3 p = crowd.position(id);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 30.0f);
  EXPECT_EQ(p.z, 100.0f);
  EXPECT_FALSE(crowd.has_path(id));
  EXPECT_FALSE(crowd.path_pending(id));
  // Warped onto the mesh it becomes a normal agent.
  EXPECT_TRUE(crowd.warp(id, {0, 0, 5}));
  EXPECT_TRUE(crowd.on_mesh(id));
}

TEST_F(Level, DestinationOffTheMeshGoesToTheNearestReachablePoint) {
  Crowd crowd(*mesh);
  AgentId id = crowd.add({15, 0, -5}, AgentParams{});
  // 6 m beyond the floor's edge at z = 20.
  ASSERT_TRUE(crowd.set_destination(id, {15, 0, 26}));
  Vec3 goal = crowd.destination(id);
  EXPECT_NEAR(goal.x, 15, 0.5f);
  // The floor ends at z = 20 and the mesh stops short of it, so the adjusted goal must lie inside
  // the edge but within 1.5 m of it.
  EXPECT_GT(goal.z, 18.5f);
  EXPECT_LT(goal.z, 20.0f);
  run_until_arrived(crowd, id, 20);
  EXPECT_LT(flat_distance(crowd.position(id), goal), 0.6f);
  // Nothing near at all: refused.
  std::string error;
  EXPECT_FALSE(crowd.set_destination(id, {5000, 0, 5000}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Level, CrowdGrowsPastItsCapacityAndAgentsAvoidEachOther) {
  Crowd crowd(*mesh, 2);
  std::vector<AgentId> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(crowd.add({-15.0f + i * 1.5f, 0, 10}, AgentParams{}));
  // Checked only after all six adds, so ids handed out before the crowd outgrew its capacity of 2
  // must still be valid.
  for (AgentId id : ids) ASSERT_TRUE(crowd.on_mesh(id));
  // Two agents swap places head on.
  AgentId a = crowd.add({12, 0, 10}, AgentParams{});
  AgentId b = crowd.add({18, 0, 10}, AgentParams{});
  crowd.set_destination(a, {18, 0, 10});
  crowd.set_destination(b, {12, 0, 10});
  float closest = 100;
  for (int i = 0; i < 60 * 6; ++i) {
    crowd.update(1.0f / 60);
    closest = std::min(closest, flat_distance(crowd.position(a), crowd.position(b)));
  }
  EXPECT_GT(closest, 0.8f);  // two radii of 0.5, less a little give
  EXPECT_LT(flat_distance(crowd.position(a), {18, 0, 10}), 0.6f);
  EXPECT_LT(flat_distance(crowd.position(b), {12, 0, 10}), 0.6f);
}

// The process id in the name keeps test processes that run side by side off each other's file.
// Tests within one process share the name, so TearDown must delete it for the next test to start
// without a cache.
struct CacheFile : ::testing::Test {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("longshot_nav_cache_" + std::to_string(::getpid()) + ".bin");
  void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(CacheFile, SecondLoadComesFromTheCache) {
  Geometry g = level_geometry();
  CacheResult first = load_or_bake(g, BakeSettings{}, path);
  ASSERT_EQ(first.source, CacheResult::Source::baked);
  // A successful bake still carries a message saying why the cache was not used. Only a load from
  // the cache leaves it empty.
  EXPECT_NE(first.message.find("not found"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(path));

  CacheResult second = load_or_bake(g, BakeSettings{}, path);
  ASSERT_EQ(second.source, CacheResult::Source::cache);
  EXPECT_TRUE(second.message.empty());
  EXPECT_EQ(second.mesh->data(), first.mesh->data());
  Vec3 p;
  EXPECT_TRUE(second.mesh->nearest_point({-10, 0, -5}, {1, 1, 1}, &p));
}

TEST_F(CacheFile, ChangedGeometryOrSettingsOrADamagedFileRebuild) {
  Geometry g = level_geometry();
  ASSERT_EQ(load_or_bake(g, BakeSettings{}, path).source, CacheResult::Source::baked);

  // Each stage changes one thing against the file left by the stage before, first the settings and
  // then the geometry, so each mismatch has a single cause.
  BakeSettings wider;
  wider.agent_radius = 0.8f;
  CacheResult r = load_or_bake(g, wider, path);
  EXPECT_EQ(r.source, CacheResult::Source::baked);
  EXPECT_NE(r.message.find("does not match"), std::string::npos) << r.message;

  Geometry shorter_wall = level_geometry(10);
  r = load_or_bake(shorter_wall, wider, path);
  EXPECT_EQ(r.source, CacheResult::Source::baked);
  EXPECT_NE(r.message.find("does not match"), std::string::npos) << r.message;
  // The rebuilt cache now serves the new geometry.
  EXPECT_EQ(load_or_bake(shorter_wall, wider, path).source, CacheResult::Source::cache);

  // Each round starts from a good file, because the load at the end of the previous round rebuilt
  // it.
  for (const char* damage : {"garbage", "truncate", "flip"}) {
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (std::string(damage) == "garbage") bytes = "not a cache at all";
    if (std::string(damage) == "truncate") bytes.resize(bytes.size() / 2);
    // XOR with a nonzero value is certain to change the byte while the file keeps its size, so a
    // length check alone would not notice this damage.
    if (std::string(damage) == "flip") bytes[bytes.size() - 10] ^= 0x5a;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // load_or_bake opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    r = load_or_bake(shorter_wall, wider, path);
    EXPECT_EQ(r.source, CacheResult::Source::baked) << damage;
    EXPECT_NE(r.message.find("cannot be read"), std::string::npos) << damage << ": " << r.message;
  }
}

TEST(NavMeshBake, BadInputIsRefusedWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Geometry good = level_geometry();
  Geometry nan_vertex = good;
  // Vertices are a flat list of floats, three per point, so element 4 is the y of the second
  // point.
  nan_vertex.vertices[4] = nan;
  Geometry bad_index = good;
  bad_index.indices[2] = 1 << 20;
  Geometry wall_only;  // one vertical quad: nothing to stand on
  wall_only.vertices = {0, 0, 0, 10, 0, 0, 10, 5, 0, 0, 5, 0};
  wall_only.indices = {0, 1, 2, 0, 2, 3};
  BakeSettings zero_radius;
  zero_radius.agent_radius = 0;
  BakeSettings nan_cell;
  nan_cell.cell_size = nan;
  BakeSettings too_steep;
  too_steep.agent_max_slope = 90;
  struct Case {
    const char* name;
    Geometry geometry;
    BakeSettings settings;
  };
  for (const Case& c : {Case{"empty geometry", Geometry{}, BakeSettings{}},
                        Case{"NaN vertex", nan_vertex, BakeSettings{}},
                        Case{"index past vertices", bad_index, BakeSettings{}},
                        Case{"no walkable ground", wall_only, BakeSettings{}},
                        Case{"zero agent radius", good, zero_radius}, Case{"NaN cell size", good, nan_cell},
                        Case{"vertical slope limit", good, too_steep}}) {
    std::string error;
    EXPECT_EQ(NavMesh::bake(c.geometry, c.settings, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // The same input has to surface as a failed result with a message here as well, not as a baked
    // one.
    CacheResult r = load_or_bake(c.geometry, c.settings, {});
    EXPECT_EQ(r.source, CacheResult::Source::failed) << c.name;
    EXPECT_FALSE(r.message.empty()) << c.name;
  }
  std::string error;
  EXPECT_EQ(NavMesh::from_data({1, 2, 3}, BakeSettings{}, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace navigation
