// The Bullet-facing collision world on its own: casts, masks, hit order,
// ignored pairs, triggers, forces, the capsule mover and bad input.
#include "platform/physics/collision_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace physics {
namespace {

// Exercises a collision world through small scenes with known distances: ray and sphere casts,
// body stepping, a capsule mover, trigger events and refused input. The box and sphere helpers
// fill in descriptions, and world.add turns them into bodies with ids that later calls use. Each
// test has its own world, so nothing carries over between them. Dynamic bodies advance through
// step, while the kinematic capsule moves only through move_capsule or set_pose. Expected values
// are mostly written as face position minus radius, so changing a scene means changing those sums
// too.
BodyDesc box(Vec3 at, Vec3 half, int layer = 0) {
  BodyDesc d;
  d.shape.kind = ShapeKind::box;
  d.shape.half_extents = half;
  d.pose.position = at;
  d.layer = layer;
  return d;
}

// Bodies are fixed unless the caller asks for another motion. Mass and layer keep their defaults,
// so a test that depends on mass sets it on the returned description.
BodyDesc sphere(Vec3 at, float radius, Motion motion = Motion::fixed) {
  BodyDesc d;
  d.shape.kind = ShapeKind::sphere;
  d.shape.radius = radius;
  d.pose.position = at;
  d.motion = motion;
  return d;
}

// Three walls across the +Z axis at z = 5, 10 and 15 on layers 1, 2 and 3.
struct ThreeWalls : ::testing::Test {
  // Must stay declared before the walls: members are initialised in declaration order, and each
  // wall's initialiser calls world.add.
  CollisionWorld world;
  // Half the thickness is 0.1, so the faces towards the origin are at z = 4.9, 9.9 and 14.9.
  BodyId near_wall = world.add(box({0, 0, 5}, {2, 2, 0.1f}, 1));
  BodyId mid_wall = world.add(box({0, 0, 10}, {2, 2, 0.1f}, 2));
  BodyId far_wall = world.add(box({0, 0, 15}, {2, 2, 0.1f}, 3));
};

TEST_F(ThreeWalls, RaycastFindsNearestHitThroughTheMask) {
  Hit hit;
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.body, near_wall);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  // A mask holds one bit per layer, 1u << layer. With only bit 3 set, the ray passes the two
  // nearer walls and reports the one on layer 3.
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, {1u << 3}));
  EXPECT_EQ(hit.body, far_wall);

  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, {0}));   // empty mask
  // The near face is at 4.9, just beyond a reach of 4.8.
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 4.8f, hit));       // out of reach
  // An unnormalised direction measures distance in metres all the same.
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 7}, 100, hit));
  // If distance were counted in lengths of the direction vector, this would read 4.9 / 7 = 0.7.
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
}

TEST_F(ThreeWalls, AllHitQueriesReturnEveryBodyNearestFirst) {
  auto rays = world.raycast_all({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(rays.size(), 3u);
  EXPECT_EQ(rays[0].body, near_wall);
  EXPECT_EQ(rays[1].body, mid_wall);
  EXPECT_EQ(rays[2].body, far_wall);

  auto masked = world.raycast_all({0, 0, 0}, {0, 0, 1}, 100, {(1u << 1) | (1u << 3)});
  ASSERT_EQ(masked.size(), 2u);
  EXPECT_EQ(masked[0].body, near_wall);
  EXPECT_EQ(masked[1].body, far_wall);

  // Cast from behind: the order follows the cast, not the add order.
  auto back = world.spherecast_all({0, 0, 20}, 0.5f, {0, 0, -1}, 100);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].body, far_wall);
  EXPECT_EQ(back[2].body, near_wall);
  // The distance is how far the sphere's centre travels: from z = 20 to the face at 15.1, less the
  // radius, which gives 4.4.
  EXPECT_NEAR(back[0].distance, 20 - 15.1f - 0.5f, 1e-2f);
  EXPECT_LT(back[0].distance, back[1].distance);
}

TEST_F(ThreeWalls, SphereCastReportsBodiesItStartsInFirst) {
  // Starts overlapping the middle wall: that one comes first at distance 0.
  auto hits = world.spherecast_all({0, 0, 10}, 0.5f, {0, 0, 1}, 100);
  // The near wall lies behind the start, and the sphere reaches back only to z = 9.5, so two
  // bodies are left.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].body, mid_wall);
  EXPECT_EQ(hits[0].distance, 0.0f);
  // A sphere that starts inside a body has no point of first contact. The normal reported for it
  // points against the cast direction.
  EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(hits[1].body, far_wall);
  // A sphere passing beside the walls touches nothing.
  EXPECT_TRUE(world.spherecast_all({3, 0, 0}, 0.5f, {0, 0, 1}, 100).empty());
}

TEST_F(ThreeWalls, TriggersAndDisabledBodiesAreHitOnlyWhenAsked) {
  world.set_trigger(near_wall, true);
  world.set_enabled(mid_wall, false);
  // The default filter leaves out both the trigger and the disabled wall, so only the untouched
  // one remains.
  auto plain = world.raycast_all({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].body, far_wall);

  // Every layer, with both flags on: one lets in triggers and the other disabled bodies.
  QueryFilter everything{kAllLayers, true, true};
  EXPECT_EQ(world.raycast_all({0, 0, 0}, {0, 0, 1}, 100, everything).size(), 3u);
  EXPECT_EQ(world.spherecast_all({0, 0, 0}, 0.3f, {0, 0, 1}, 100, everything).size(), 3u);
  Hit hit;
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, everything));
  EXPECT_EQ(hit.body, near_wall);
}

TEST_F(ThreeWalls, StaticBodiesFollowTheirPose) {
  // No step follows the move, so casts must see the new pose at once. The near face is now at 2 -
  // 0.1 = 1.9.
  world.set_pose(near_wall, {{0, 0, 2}, {}});
  Hit hit;
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.body, near_wall);
  EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);
}

TEST(CollisionWorld, MeshColliderIsHitFromEitherSide) {
  CollisionWorld world;
  BodyDesc d;
  d.shape.kind = ShapeKind::mesh;
  d.shape.vertices = {{-1, -1, 3}, {1, -1, 3}, {0, 1, 3}};
  d.shape.indices = {0, 1, 2};
  BodyId tri = world.add(d);
  ASSERT_NE(tri, kNoBody);
  Hit hit;
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  ASSERT_TRUE(world.raycast({0, 0, 6}, {0, 0, -1}, 10, hit));
  // The same triangle gave -1 from the other side: the normal turns to face the caster whatever
  // the winding of the triangle.
  EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
}

TEST(CollisionWorld, AllHitCastsReportAClosedMeshAtItsNearFace) {
  // A closed mesh wall from z = 5 to 7 with a small box inside it at z = 6:
  // the wall is hit first, at its near face, though its back face is hit too.
  CollisionWorld world;
  BodyDesc d;
  d.shape.kind = ShapeKind::mesh;
  // Points 0 to 3 are the face at z = 5 and points 4 to 7 the face at z = 7. The 36 indices below
  // make two triangles for each of the six sides.
  d.shape.vertices = {{-2, -2, 5}, {2, -2, 5}, {2, 2, 5}, {-2, 2, 5}, {-2, -2, 7}, {2, -2, 7}, {2, 2, 7}, {-2, 2, 7}};
  d.shape.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                     1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
  BodyId wall = world.add(d);
  ASSERT_NE(wall, kNoBody);
  BodyId inside = world.add(box({0, 0, 6}, {0.2f, 0.2f, 0.2f}));
  struct Case {
    const char* cast;
    std::vector<Hit> hits;
    float near_face;
  };
  // The sphere touches the face at z = 5 when its centre is at 5 - 0.5 = 4.5, while the ray
  // reaches it at 5.
  for (const Case& c : {Case{"ray", world.raycast_all({0, 0, 0}, {0, 0, 1}, 100), 5},
                        Case{"sphere", world.spherecast_all({0, 0, 0}, 0.5f, {0, 0, 1}, 100), 4.5f}}) {
    // One hit per body: the wall is crossed at both z = 5 and z = 7 but is listed once, with the
    // nearer distance. Keeping the back face instead would sort the wall behind the box, whose
    // face is at 5.8.
    ASSERT_EQ(c.hits.size(), 2u) << c.cast;
    EXPECT_EQ(c.hits[0].body, wall) << c.cast;
    EXPECT_NEAR(c.hits[0].distance, c.near_face, 1e-2f) << c.cast;
    EXPECT_EQ(c.hits[1].body, inside) << c.cast;
  }
}

TEST(CollisionWorld, IgnoredPairStopsCollidingButIsStillCast) {
  CollisionWorld world;
  BodyId floor = world.add(box({0, -0.5f, 0}, {10, 0.5f, 10}));
  BodyId ball = world.add(sphere({0, 2, 0}, 0.5f, Motion::dynamic));
  for (int i = 0; i < 120; ++i) world.step(1.0f / 60);
  EXPECT_NEAR(world.pose(ball).position.y, 0.5f, 0.05f);  // rests on the floor

  world.set_ignore(ball, floor);
  // Asked with the ids swapped, since an ignored pair has no order.
  EXPECT_TRUE(world.ignoring(floor, ball));
  for (int i = 0; i < 60; ++i) world.step(1.0f / 60);
  // The ball was already resting on the floor, so ignoring the pair must also release a contact
  // that exists, not just prevent new ones.
  EXPECT_LT(world.pose(ball).position.y, -1.0f);  // fell through
  Hit hit;
  EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  // Ignoring a pair affects only how the two bodies collide. Queries still find the floor.
  EXPECT_EQ(hit.body, floor);
}

// The player's capsule: 0.4 m radius, 1.8 m tall, standing on its base.
BodyDesc player_capsule(Vec3 feet) {
  BodyDesc cap;
  cap.shape.kind = ShapeKind::capsule;
  cap.shape.radius = 0.4f;
  cap.shape.height = 1.8f;
  // Lifts the shape by half its height, so the body's position is the point under its feet and can
  // be compared directly with ground height.
  cap.shape.center = {0, 0.9f, 0};
  cap.motion = Motion::kinematic;
  cap.pose.position = feet;
  return cap;
}

TEST(CollisionWorld, CapsuleMoverHonoursIgnoredPairs) {
  CollisionWorld world;
  world.add(box({0, -0.5f, 0}, {20, 0.5f, 20}));
  BodyId wall = world.add(box({0, 1, 3}, {2, 1, 0.1f}));
  BodyId player = world.add(player_capsule({0, 0.02f, 0}));
  MoveSettings settings;
  // Asks for 60 * 0.1 = 6 m forward, but the wall's face at z = 2.9 stops the capsule one radius
  // earlier, at 2.5. The small downward part of each move keeps it on the floor.
  for (int i = 0; i < 60; ++i) world.move_capsule(player, {0, -0.1f, 0.1f}, settings);
  EXPECT_NEAR(world.pose(player).position.z, 3 - 0.1f - 0.4f, 0.05f);
  world.set_ignore(player, wall);
  for (int i = 0; i < 60; ++i) world.move_capsule(player, {0, -0.1f, 0.1f}, settings);
  // Another 6 m from 2.5 would end near 8.5, so passing 5 means the wall no longer holds it.
  EXPECT_GT(world.pose(player).position.z, 5.0f);
}

TEST(CollisionWorld, CapsuleMoverWalksUpStepsAndSlidesAlongWalls) {
  CollisionWorld world;
  world.add(box({0, -0.5f, 0}, {20, 0.5f, 20}));
  world.add(box({0, 0.1f, 4}, {3, 0.1f, 1}));      // a 0.2 m step from z = 3 to 5
  world.add(box({0, 1, 8}, {3, 1, 0.1f}));         // a wall at z = 8
  world.add(box({6, 0.5f, 0}, {0.5f, 0.5f, 0.5f}));  // a 1 m block: too tall to step
  BodyId player = world.add(player_capsule({0, 0.5f, 0}));
  MoveSettings settings;

  MoveResult r;
  // Up to 2 m of downward movement, more than the 0.5 m drop needs. Each pass overwrites r, so the
  // checks look at the last move only.
  for (int i = 0; i < 10; ++i) r = world.move_capsule(player, {0, -0.2f, 0}, settings);
  EXPECT_TRUE(r.grounded);
  EXPECT_NEAR(r.position.y, 0.0f, 0.05f);

  for (int i = 0; i < 40; ++i) r = world.move_capsule(player, {0, -0.1f, 0.1f}, settings);
  EXPECT_TRUE(r.grounded);
  EXPECT_NEAR(r.position.y, 0.2f, 0.05f);  // up on the step
  // 40 moves of 0.1 m add up to exactly 4 m, so climbing the step at z = 3 must not cost any
  // forward distance.
  EXPECT_NEAR(r.position.z, 4.0f, 0.05f);

  // Diagonal into the wall: blocked in z, keeps sliding in x.
  for (int i = 0; i < 60; ++i) r = world.move_capsule(player, {0.05f, -0.1f, 0.1f}, settings);
  // The moves ask for 6 m in z and 3 m in x. The wall ends the first at 7.5, while the second must
  // arrive in full.
  EXPECT_NEAR(r.position.z, 8 - 0.1f - 0.4f, 0.05f);
  EXPECT_NEAR(r.position.x, 3.0f, 0.05f);
  EXPECT_TRUE(r.hit_side);

  // The tall block stops it.
  world.set_pose(player, {{4, 0.0f, 0}, {}});
  for (int i = 0; i < 40; ++i) r = world.move_capsule(player, {0.1f, -0.1f, 0}, settings);
  // The block's near face is at x = 5.5. Without it, 40 moves of 0.1 m from x = 4 would end at 8.
  EXPECT_NEAR(r.position.x, 5.5f - 0.4f, 0.05f);
  EXPECT_NEAR(r.position.y, 0.0f, 0.05f);
}

// A dynamic ball passing through a fixed trigger volume, and a solid floor.
struct TriggerVolume : ::testing::Test {
  CollisionWorld world;
  BodyId volume;
  BodyId ball;
  void SetUp() override {
    // With gravity off, the ball moves only as each test tells it to and stays level with the
    // volume.
    world.set_gravity({0, 0, 0});
    BodyDesc v = box({0, 0, 0}, {1, 1, 1});
    v.trigger = true;
    volume = world.add(v);
    ball = world.add(sphere({-3, 0, 0}, 0.25f, Motion::dynamic));
  }
  // Taking the events also empties the queue, so each call returns only what happened since the
  // last one. It checks along the way that each event names this volume and this ball.
  std::vector<TriggerEvent::Kind> kinds() {
    std::vector<TriggerEvent::Kind> out;
    for (auto& e : world.take_trigger_events()) {
      EXPECT_EQ(e.trigger, volume);
      EXPECT_EQ(e.other, ball);
      out.push_back(e.kind);
    }
    return out;
  }
};

using K = TriggerEvent::Kind;

TEST_F(TriggerVolume, EnterStayExitAsTheBallPassesThrough) {
  // At 0.1 m per step the ball goes from x = -3 to 3. With a radius of 0.25 it overlaps the volume
  // while its centre is between -1.25 and 1.25, so it both enters and leaves within the 60 steps.
  world.set_velocity(ball, {6, 0, 0});
  std::vector<K> seen;
  for (int i = 0; i < 60; ++i) {
    world.step(1.0f / 60);
    for (K k : kinds()) seen.push_back(k);
  }
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], K::enter);
  // The step that brings the first contact reports both enter and stay, so a stay follows
  // directly.
  EXPECT_EQ(seen[1], K::stay);
  EXPECT_EQ(seen.back(), K::exit);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), K::enter), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), K::exit), 1);
  // The trigger did not stop the ball.
  EXPECT_NEAR(world.velocity(ball).x, 6.0f, 1e-3f);
}

TEST_F(TriggerVolume, DisablingEitherSideLeavesWithAnExit) {
  world.set_pose(ball, {{0, 0, 0}, {}});
  world.step(1.0f / 60);
  EXPECT_EQ(kinds(), (std::vector<K>{K::enter, K::stay}));
  world.set_enabled(ball, false);
  // The exit is queued by set_enabled itself, with no step in between. The step after it must not
  // report it a second time.
  EXPECT_EQ(kinds(), std::vector<K>{K::exit});
  world.step(1.0f / 60);
  EXPECT_TRUE(kinds().empty());

  world.set_enabled(ball, true);
  world.step(1.0f / 60);
  // Coming back while still inside the volume counts as a new entry.
  EXPECT_EQ(kinds(), (std::vector<K>{K::enter, K::stay}));
  world.set_enabled(volume, false);
  EXPECT_EQ(kinds(), std::vector<K>{K::exit});
}

TEST_F(TriggerVolume, NoEventsWhileTimeStandsStillOrBetweenFixedBodies) {
  world.set_pose(ball, {{0, 0, 0}, {}});
  world.step(0);
  EXPECT_TRUE(kinds().empty());
  // The ball never got an enter event, because the step of zero length reported nothing, so
  // removing it leaves no exit behind either.
  world.remove(ball);
  world.add(box({0, 0, 0}, {0.5f, 0.5f, 0.5f}));  // a fixed wall inside the volume
  world.step(1.0f / 60);
  // Reads the events directly because kinds() would compare them with the ball, which is gone.
  EXPECT_TRUE(world.take_trigger_events().empty());
}

TEST(CollisionWorld, ForcesAccelerateAndTimeScaleZeroFreezes) {
  CollisionWorld world;
  world.set_gravity({0, 0, 0});
  BodyDesc d = sphere({0, 0, 0}, 0.5f, Motion::dynamic);
  d.mass = 2;
  BodyId body = world.add(d);
  // 4 N on 2 kg for one second: 2 m/s.
  for (int i = 0; i < 50; ++i) {
    // Added again before each step because a force lasts for one step only. The 50 steps of 0.02 s
    // make up the one second.
    world.add_force(body, {4, 0, 0});
    world.step(0.02f);
  }
  EXPECT_NEAR(world.velocity(body).x, 2.0f, 1e-3f);
  // Force acts per step only: without it the speed holds.
  for (int i = 0; i < 50; ++i) world.step(0.02f);
  EXPECT_NEAR(world.velocity(body).x, 2.0f, 1e-3f);
  // An impulse of 2 N s changes the speed by 1 m/s at once.
  world.add_force(body, {0, 0, 2}, ForceMode::impulse);
  // Read without a step in between: an impulse changes the velocity as soon as it is added.
  EXPECT_NEAR(world.velocity(body).z, 1.0f, 1e-4f);

  Vec3 before = world.pose(body).position;
  world.add_force(body, {100, 0, 0});
  world.step(0);  // time scale 0
  EXPECT_EQ(world.pose(body).position.x, before.x);

  // Kinematic bodies ignore forces; gravity pulls only bodies that use it.
  world.set_gravity({0, -10, 0});
  world.set_motion(body, Motion::kinematic);
  world.add_force(body, {100, 0, 0});
  world.step(0.02f);
  // The body still had 2 m/s when it became kinematic, which would carry it 0.04 m in this step.
  // An unchanged position shows that neither the force nor the old speed moves it.
  EXPECT_EQ(world.pose(body).position.x, before.x);
  world.set_motion(body, Motion::dynamic);
  world.set_use_gravity(body, false);
  world.step(0.02f);
  // One step of gravity would have left -10 * 0.02 = -0.2 here.
  EXPECT_EQ(world.velocity(body).y, 0.0f);
}

TEST(CollisionWorld, BadInputIsRefusedWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    BodyDesc desc;
  };
  BodyDesc zero_box = box({0, 0, 0}, {0, 1, 1});
  BodyDesc nan_pos = box({nan, 0, 0}, {1, 1, 1});
  BodyDesc empty_mesh;
  empty_mesh.shape.kind = ShapeKind::mesh;
  BodyDesc flat_mesh = empty_mesh;
  // Three points on one line, so the triangle has valid indices but no area.
  flat_mesh.shape.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  flat_mesh.shape.indices = {0, 1, 2};
  BodyDesc bad_index = flat_mesh;
  bad_index.shape.indices = {0, 1, 7};
  BodyDesc zero_sphere = sphere({0, 0, 0}, 0);
  // Layers are bits of a 32-bit mask, so 31 is the highest one that fits.
  BodyDesc bad_layer = box({0, 0, 0}, {1, 1, 1}, 32);
  BodyDesc massless = sphere({0, 0, 0}, 1, Motion::dynamic);
  massless.mass = 0;
  for (const Case& c : {Case{"zero-size box", zero_box}, Case{"NaN position", nan_pos},
                        Case{"empty mesh", empty_mesh}, Case{"degenerate mesh", flat_mesh},
                        Case{"index past vertices", bad_index}, Case{"zero radius", zero_sphere},
                        Case{"layer 32", bad_layer}, Case{"massless body", massless}}) {
    // A new world for each case, so a count of zero shows that the refused body left nothing
    // behind.
    CollisionWorld world;
    std::string error;
    EXPECT_EQ(world.add(c.desc, &error), kNoBody) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(world.body_count(), 0u) << c.name;
  }

  CollisionWorld world;
  BodyId wall = world.add(box({0, 0, 5}, {1, 1, 1}));
  struct Cast {
    const char* name;
    Vec3 origin, dir;
    float radius;
  };
  for (const Cast& c : {Cast{"zero direction", {0, 0, 0}, {0, 0, 0}, 0.5f},
                        Cast{"NaN direction", {0, 0, 0}, {nan, 0, 1}, 0.5f},
                        Cast{"NaN origin", {nan, 0, 0}, {0, 0, 1}, 0.5f},
                        Cast{"negative radius", {0, 0, 0}, {0, 0, 1}, -1}}) {
    std::string error;
    Hit hit;
    // Rays have no radius, so the negative one can only be tested with the sphere cast. The other
    // cases use a valid 0.5, which leaves the origin or direction as the sole reason for refusal.
    if (c.radius >= 0) {
      EXPECT_FALSE(world.raycast(c.origin, c.dir, 10, hit, {}, &error)) << c.name;
      EXPECT_FALSE(error.empty()) << c.name;
      // Cleared so that the next check proves the next call wrote its own message.
      error.clear();
      EXPECT_TRUE(world.raycast_all(c.origin, c.dir, 10, {}, &error).empty()) << c.name;
      EXPECT_FALSE(error.empty()) << c.name;
      error.clear();
    }
    EXPECT_TRUE(world.spherecast_all(c.origin, c.radius, c.dir, 10, {}, &error).empty()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  EXPECT_FALSE(world.set_pose(wall, {{nan, 0, 0}, {}}));
  // A refused pose leaves the body where it was.
  EXPECT_NEAR(world.pose(wall).position.z, 5.0f, 1e-6f);
  // Infinite reach is capped, not refused.
  Hit hit;
  EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity(), hit));
}

}  // namespace
}  // namespace physics
