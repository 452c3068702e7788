// The physics components in small scenes: casts through the static API,
// ignored collisions, trigger calls on both objects, forces and time scale,
// the capsule mover, and bad input reported in the log.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

using namespace engine;

namespace {

// Registration runs in the constructor of a namespace-scope object, so the physics types are known
// before a test body builds a world and adds components.
struct Registered {
  Registered() { register_physics_types(); }
} registered;

// Runs build as the load of scene 0, so the objects exist when this returns and tests can look
// them up by name without stepping first. The scene's lambda holds its own copy of build, which
// therefore may be a temporary.
std::unique_ptr<World> make_world(std::function<void(World&)> build) {
  auto world = std::make_unique<World>();
  world->scenes().register_scene(0, "Fixture", [build](World& w, Scene&) { build(w); });
  world->scenes().load_now(0);
  return world;
}

// Size is the full extent, not the half: a 0.2 m thick wall centred at z 5 has its near face at
// 4.9.
GameObject& box_object(World& w, const std::string& name, Vector3 at, Vector3 size, int layer = 0) {
  GameObject& o = w.create_object(name);
  o.transform().set_position(at);
  o.set_layer(layer);
  o.add_component<BoxCollider>().size = size;
  return o;
}

// Walls across +Z at 5, 10 and 15 on layers 1, 2, 3, and a trigger volume
// at 2.5 on layer 1.
struct Walls : ::testing::Test {
  // gtest constructs a new fixture object for each test, so this scene is built afresh and walls
  // moved or disabled in one test are back in place for the next.
  std::unique_ptr<World> world = make_world([](World& w) {
    box_object(w, "Near", {0, 0, 5}, {4, 4, 0.2f}, 1);
    box_object(w, "Mid", {0, 0, 10}, {4, 4, 0.2f}, 2);
    box_object(w, "Far", {0, 0, 15}, {4, 4, 0.2f}, 3);
    box_object(w, "Volume", {0, 0, 2.5f}, {4, 4, 1}, 1).get_component<BoxCollider>()->is_trigger = true;
  });
  // The name must belong to an object in the world, because the result is dereferenced unchecked.
  GameObject& obj(const char* name) { return *world->find_object(name); }
  // Keeps the order of the hits, so comparing the names checks the sorting as well as the
  // selection.
  static std::vector<std::string> names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.object->name());
    return out;
  }
};

TEST_F(Walls, EachCastKindHonoursMaskAndOrder) {
  RaycastHit hit;
  // The volume's front face at z 2 is nearer than Near, but a cast with default arguments passes
  // through triggers. The first solid face is at 5 - 0.1 = 4.9.
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &obj("Near"));
  EXPECT_EQ(hit.transform, &obj("Near").transform());
  EXPECT_EQ(hit.collider, obj("Near").get_component<BoxCollider>());
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  // Bit n of the mask selects layer n, so this ray goes through Near and Mid on layers 1 and 2.
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask{1u << 3}));
  EXPECT_EQ(hit.object, &obj("Far"));

  using Names = std::vector<std::string>;
  EXPECT_EQ(names(Physics::raycast_all(*world, {0, 0, 0}, {0, 0, 1}, 100)), (Names{"Near", "Mid", "Far"}));
  EXPECT_EQ(names(Physics::raycast_all(*world, {0, 0, 0}, {0, 0, 1}, 100, LayerMask{(1u << 2) | (1u << 3)})),
            (Names{"Mid", "Far"}));
  // With triggers included the volume comes first, since its face at 2.5 - 0.5 = 2 is nearer than
  // Near's at 4.9.
  EXPECT_EQ(names(Physics::raycast_all(*world, {0, 0, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::collide)),
            (Names{"Volume", "Near", "Mid", "Far"}));
  // Cast from the far side, the same walls come back in reverse, so the order follows distance
  // along the cast and not creation.
  EXPECT_EQ(names(Physics::sphere_cast_all(*world, {0, 0, 20}, 0.3f, {0, 0, -1}, 100)), (Names{"Far", "Mid", "Near"}));
  // The mask leaves only layer 1. Near's facing side is at z 5.1, so a 0.3 m sphere starting at z
  // 20 touches it after 14.6 m.
  EXPECT_EQ(names(Physics::sphere_cast_all(*world, {0, 0, 20}, 0.3f, {0, 0, -1}, 12, LayerMask{1u << 1})),
            (Names{}));  // Near is beyond 12 m
  EXPECT_TRUE(Physics::raycast_all(*world, {0, 0, 0}, {0, 0, 1}, 100, LayerMask{}).empty());
}

TEST_F(Walls, DisabledHiddenAndMovedCollidersAreSeenAsTheyAreNow) {
  obj("Near").get_component<BoxCollider>()->set_enabled(false);
  obj("Mid").set_active(false);
  RaycastHit hit;
  // There is no step between the two changes and this cast, so disabling a collider or hiding its
  // object must count for queries at once.
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &obj("Far"));

  // A static collider follows its object.
  obj("Far").transform().set_position({0, 0, 3});
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &obj("Far"));
  // The 0.2 m wall is now centred at z 3, which puts its near face at 3 - 0.1 = 2.9.
  EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
  // Scale reaches the shape.
  obj("Far").transform().set_local_scale({1, 1, 10});
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  // Scaled by 10 along z, the wall is 2 m thick, so its near face moves to 3 - 1 = 2.
  EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
}

TEST_F(Walls, ParentsMovesAndChangesInPlaceReachColliderThatRested) {
  // A collider under a parent: synced, read by game code, then the parent moves.
  GameObject& rig = world->create_object("Rig");
  GameObject& hull = box_object(*world, "Hull", {0, 0, 0}, {1, 1, 1});
  hull.transform().set_parent(&rig.transform(), false);
  hull.transform().set_local_position({0, 0, 2});
  world->step();
  RaycastHit hit;
  // Hull's near face is at 2 - 0.5 = 1.5, in front of Near.
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &hull);
  // This read falls between the sync and the parent's move. The casts below would fail if the pose
  // worked out here were kept after the parent moved.
  EXPECT_NEAR(hull.transform().position().z, 2.0f, 1e-6f);
  rig.transform().set_position({0, 20, 0});
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &obj("Near"));
  // Hull went up 20 m with its parent, so the ray along the ground reaches Near again and only one
  // cast at y 20 finds the hull.
  ASSERT_TRUE(Physics::raycast(*world, {0, 20, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.object, &hull);
  // A grandparent's turn moves it too, without any read in between.
  GameObject& base = world->create_object("Base");
  rig.transform().set_parent(&base.transform());
  world->step();
  // Half a turn about y at the origin takes Hull from (0, 20, 2) to (0, 20, -2), so the ray now
  // looks along -z and meets it 1.5 m away.
  base.transform().set_rotation(Quaternion::euler(0, 180, 0));
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 20, 0}, {0, 0, -1}, hit, 100));
  EXPECT_EQ(hit.object, &hull);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);

  // Layer and trigger flag of a resting collider: the layer through its
  // object, the flag written in place and announced.
  obj("Near").set_layer(4);
  world->step();
  // The volume is still on layer 1, but as a trigger it is not hit, so the miss shows that Near
  // has left the layer.
  EXPECT_FALSE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask{1u << 1}));
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask{1u << 4}));
  EXPECT_EQ(hit.object, &obj("Near"));
  auto& mid = *obj("Mid").get_component<BoxCollider>();
  mid.is_trigger = true;
  // The flag is a plain field, and for a collider already in the world changed() is what announces
  // a write to it.
  mid.changed();
  world->step();
  // Mid is still on layer 2 and in the mask. Being a trigger now, it lets the ray through to Far.
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask{(1u << 2) | (1u << 3)}));
  EXPECT_EQ(hit.object, &obj("Far"));
  // A write through the field table announces itself.
  auto& far = *obj("Far").get_component<BoxCollider>();
  // A result that converts to false means the text was accepted. The new depth of 9.8 puts the
  // near face at 15 - 4.9 = 10.1, with no call to changed() here.
  EXPECT_FALSE(far.type_info().field("size")->set_text(&far, "(4, 4, 9.8)", nullptr));
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask{1u << 3}));
  EXPECT_NEAR(hit.distance, 10.1f, 1e-3f);
}

// Records trigger calls, labelled with the other collider's object.
struct TriggerLog : Component {
  // Not owned, and it must outlive the component. Null means that nothing is recorded.
  std::vector<std::string>* journal = nullptr;
  static void describe(TypeBuilder<TriggerLog>&) {}
  void note(const char* what, Collider& other) {
    // The object receiving the call comes first, so "Volume enter Ball" is the volume's own call
    // about the ball.
    if (journal) journal->push_back(name() + " " + what + " " + other.game_object().name());
  }
  void on_trigger_enter(Collider& other) override { note("enter", other); }
  void on_trigger_stay(Collider& other) override { note("stay", other); }
  void on_trigger_exit(Collider& other) override { note("exit", other); }
};

// Adds its force anew in each fixed update and counts those updates, so a test can tell whether
// fixed steps ran at all. It needs a Rigidbody on the same object.
struct Pushes : Component {
  Vector3 force{};
  int steps = 0;
  static void describe(TypeBuilder<Pushes>&) {}
  void on_fixed_update() override {
    ++steps;
    get_component<Rigidbody>()->add_force(force);
  }
};

// Defined after registered in the same file, so it is initialized after it and the physics types
// go in first.
struct Registered2 {
  Registered2() {
    TypeRegistry::global().add<TriggerLog>("TriggerLog");
    TypeRegistry::global().add<Pushes>("Pushes");
  }
} registered2;

// A ball with a rigid body rolling through a trigger volume, both logging.
struct BallAndVolume : ::testing::Test {
  // Declared before world, so it is destroyed after it, and the pointers held by the two logs stay
  // valid while the world is torn down.
  std::vector<std::string> journal;
  std::unique_ptr<World> world = make_world([this](World& w) {
    GameObject& volume = box_object(w, "Volume", {0, 0, 0}, {2, 2, 2});
    volume.get_component<BoxCollider>()->is_trigger = true;
    volume.add_component<TriggerLog>().journal = &journal;
    GameObject& ball = w.create_object("Ball");
    // The volume spans x -1 to 1, so the ball, with its 0.25 m radius, starts 1.75 m short of
    // touching it.
    ball.transform().set_position({-3, 0, 0});
    ball.add_component<SphereCollider>().radius = 0.25f;
    Rigidbody& rb = ball.add_component<Rigidbody>();
    rb.use_gravity = false;
    ball.add_component<TriggerLog>().journal = &journal;
  });
  GameObject& ball() { return *world->find_object("Ball"); }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) world->step();
  }
  int count(const std::string& line) { return int(std::count(journal.begin(), journal.end(), line)); }
};

TEST_F(BallAndVolume, EnterStayExitReachBothObjectsDuringThePhysicsStep) {
  world->time().fixed_delta_time = 1.0f / 60;
  // At 6 m/s the ball covers 0.1 m per fixed step. It overlaps the volume while its centre is
  // between x -1.25 and 1.25, about 25 steps, which leaves a wide margin over the 10 stays asked
  // for.
  ball().get_component<Rigidbody>()->set_velocity({6, 0, 0});
  run(60);
  EXPECT_EQ(count("Volume enter Ball"), 1);
  EXPECT_EQ(count("Ball enter Volume"), 1);
  EXPECT_EQ(count("Volume exit Ball"), 1);
  EXPECT_EQ(count("Ball exit Volume"), 1);
  EXPECT_GT(count("Volume stay Ball"), 10);
  ASSERT_FALSE(journal.empty());
  // The first and last entries pin the order within a pair: the volume is told before the ball, on
  // entering and on leaving.
  EXPECT_EQ(journal.front(), "Volume enter Ball");
  EXPECT_EQ(journal.back(), "Ball exit Volume");
  EXPECT_GT(ball().transform().position().x, 2.0f);  // passed through, carried by the body
}

TEST_F(BallAndVolume, DisablingOrHidingLeavesWithAnExit) {
  // The ball is put straight inside, so an enter has to come from the overlap itself and not from
  // crossing a face.
  ball().transform().set_position({0, 0, 0});
  run(2);
  EXPECT_EQ(count("Volume enter Ball"), 1);
  journal.clear();
  ball().get_component<SphereCollider>()->set_enabled(false);
  run(2);
  // Only the collider is off. Both log components still run, so both objects get their exit.
  EXPECT_EQ(journal, (std::vector<std::string>{"Volume exit Ball", "Ball exit Volume"}));

  // Starts a new overlap so that hiding the ball has one to end. The enter lines are then cleared
  // away.
  ball().get_component<SphereCollider>()->set_enabled(true);
  run(1);
  journal.clear();
  ball().set_active(false);  // its own components no longer run
  run(2);
  EXPECT_EQ(journal, std::vector<std::string>{"Volume exit Ball"});
}

TEST_F(BallAndVolume, ForcesMoveTheBodyAndTimeScaleZeroFreezesIt) {
  world->time().fixed_delta_time = 0.02f;
  Pushes& push = ball().add_component<Pushes>();
  push.force = {2, 0, 0};  // 2 N on 1 kg
  // An acceleration of 2 m/s² for 1 s gives 2 m/s and 1 m of travel, from x -3 to -2. Summing over
  // 0.02 s steps can differ slightly from the formula, hence the tolerance.
  world->run_seconds(1.0);
  float x = ball().transform().position().x;
  EXPECT_NEAR(ball().get_component<Rigidbody>()->velocity().x, 2.0f, 0.05f);
  EXPECT_NEAR(x, -3 + 1.0f, 0.1f);  // s = a t^2 / 2

  world->time().time_scale = 0;
  int steps = push.steps;
  world->run_seconds(1.0);
  EXPECT_EQ(push.steps, steps);
  // Compared exactly, because with no fixed step run nothing may touch the position.
  EXPECT_EQ(ball().transform().position().x, x);

  world->time().time_scale = 1;
  ball().get_component<Rigidbody>()->add_force({0, 0, 3}, ForceMode::impulse);
  // An impulse of 3 N s on 1 kg is 3 m/s, and it shows in the velocity without a step in between.
  EXPECT_NEAR(ball().get_component<Rigidbody>()->velocity().z, 3.0f, 1e-4f);
}

TEST(PhysicsScene, IgnoredCollidersPassThroughEachOther) {
  auto world = make_world([](World& w) {
    box_object(w, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& ball = w.create_object("Ball");
    ball.transform().set_position({0, 2, 0});
    ball.add_component<SphereCollider>().radius = 0.5f;
    ball.add_component<Rigidbody>();
  });
  GameObject& ball = *world->find_object("Ball");
  world->run_seconds(2);
  // The floor's top is at -0.5 + 0.5 = 0, so a ball of radius 0.5 comes to rest with its centre at
  // 0.5.
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
  // The pair is ignored while the ball already lies on the floor, so an existing contact must be
  // let go, not just new ones prevented.
  Physics::ignore_collision(*ball.get_component<Collider>(), *world->find_object("Floor")->get_component<Collider>());
  world->run_seconds(1);
  EXPECT_LT(ball.transform().position().y, -1.0f);
}

TEST(PhysicsScene, CharacterMoverWalksOnTheFloorAndStopsAtWalls) {
  auto world = make_world([](World& w) {
    box_object(w, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    box_object(w, "Step", {0, 0.1f, 4}, {6, 0.2f, 2});
    box_object(w, "Wall", {0, 1, 8}, {6, 2, 0.2f});
    GameObject& player = w.create_object("Player");
    player.transform().set_position({0, 0.3f, 0});
    auto& mover = player.add_component<CharacterMover>();
    mover.radius = 0.4f;
    mover.height = 1.8f;
    // Half the height puts the bottom of the capsule at the object's origin, so a position of y 0
    // means standing on the floor.
    mover.center = {0, 0.9f, 0};
  });
  auto& mover = *world->find_object("Player")->get_component<CharacterMover>();
  // The player starts 0.3 m up, so the floor cuts this 0.5 m drop short, which is what makes it
  // grounded.
  mover.move({0, -0.5f, 0});
  EXPECT_TRUE(mover.is_grounded());
  // The moves ask for 10 m in all, over the 0.2 m step between z 3 and 5 and on into the wall. The
  // downward part brings the capsule back to the floor after the step.
  for (int i = 0; i < 100; ++i) mover.move({0, -0.1f, 0.1f});
  Vector3 p = mover.transform().position();
  EXPECT_NEAR(p.z, 8 - 0.1f - 0.4f, 0.05f);
  EXPECT_NEAR(p.y, 0.0f, 0.05f);  // down off the step again
  // The last moves still push against the wall, so contact at the sides is reported.
  EXPECT_TRUE(mover.last_flags().sides);
  // Casts see the capsule where it now is.
  RaycastHit hit;
  // No world step has run since the moves. The capsule's front is at about 7.5 - 0.4 = 7.1, ahead
  // of the wall's face at 7.9.
  ASSERT_TRUE(Physics::raycast(*world, {0, 1, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider, &mover);
}

TEST(PhysicsScene, BadInputIsLoggedAndNeverCrashes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scene is built, act runs between two short runs of frames, and logged is a piece of text
  // that must then be in the log.
  struct Case {
    const char* name;
    std::function<void(World&)> build;
    std::function<void(World&)> act;
    const char* logged;
  };
  auto nothing = [](World&) {};
  std::vector<Case> cases = {
      {"zero-size box", [](World& w) { box_object(w, "Flat", {0, 0, 5}, {1, 0, 1}); }, nothing, "zero or negative size"},
      {"NaN position", [nan](World& w) { box_object(w, "Lost", {nan, 0, 5}, {1, 1, 1}); }, nothing, "not a finite number"},
      {"empty mesh", [](World& w) { w.create_object("Empty").add_component<MeshCollider>(); }, nothing, "empty mesh"},
      {"zero direction", [](World& w) { box_object(w, "Wall", {0, 0, 5}, {1, 1, 1}); },
       [](World& w) {
         RaycastHit hit;
         EXPECT_FALSE(Physics::raycast(w, {0, 0, 0}, {0, 0, 0}, hit, 10));
         EXPECT_TRUE(Physics::sphere_cast_all(w, {0, 0, 0}, 0.5f, {0, 0, 0}, 10).empty());
       },
       "direction is zero"},
      {"NaN move", [](World& w) { w.create_object("Player").add_component<CharacterMover>(); },
       [nan](World& w) { w.find_object("Player")->get_component<CharacterMover>()->move({nan, 0, 0}); },
       "not a finite displacement"},
      {"force without collider", [](World& w) { w.create_object("Body").add_component<Rigidbody>(); },
       [](World& w) { w.find_object("Body")->get_component<Rigidbody>()->add_force({1, 0, 0}); }, "no enabled collider"},
  };
  for (const Case& c : cases) {
    auto world = make_world(c.build);
    world->run_frames(3);
    c.act(*world);
    world->run_frames(3);
    EXPECT_TRUE(world->log().contains(c.logged)) << c.name;
    RaycastHit hit;
    // The ray runs along +x, away from the boxes placed at z 5, so a hit would mean that a refused
    // shape or a bad value had ended up in the way.
    EXPECT_FALSE(Physics::raycast(*world, {0, 0, 0}, {1, 0, 0}, hit, 10)) << c.name;  // nothing broken in the world
  }
  // Refused colliders work once their shape is fixed.
  auto world = make_world([](World& w) {
    box_object(w, "Flat", {0, 0, 5}, {1, 0, 1});
    w.create_object("Sheet").add_component<MeshCollider>();
  });
  // Written without changed(), and one step is still enough for the box to be hit.
  world->find_object("Flat")->get_component<BoxCollider>()->size = {1, 1, 1};
  RaycastHit hit;
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 10));
  EXPECT_EQ(hit.object->name(), "Flat");
  auto& sheet = *world->find_object("Sheet")->get_component<MeshCollider>();
  // The triangle crosses the z axis at 2, in front of Flat's face at 4.5, so the nearest hit
  // changes to the sheet once its mesh is taken up.
  sheet.vertices = {{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}};
  sheet.triangles = {0, 1, 2};
  sheet.mesh_changed();
  world->step();
  ASSERT_TRUE(Physics::raycast(*world, {0, 0, 0}, {0, 0, 1}, hit, 10));
  EXPECT_EQ(hit.object->name(), "Sheet");
}

}  // namespace
