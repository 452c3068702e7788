// The 3D picture without a GPU: the mesh builder's shapes, the models, the
// soldiers' states and poses, and what ScenePicture gathers from a world.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fixture.h"
#include "front/mesh_builder.h"
#include "front/models.h"
#include "front/scene_view.h"
#include "front/soldier_animation.h"
#include "front/view_model.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"
#include "platform/kit/explosive_object.h"
#include "platform/kit/kit_types.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_behavior.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/colliders.h"
#include "support/held_rifle.h"

using namespace front;
using engine::Vector3;

namespace {

// The one global of this type is built at static initialisation, the same stage at which the TEST
// macros register themselves. The engine, physics and kit types are therefore registered before
// the first test body makes a world or adds a component.
struct RenderTypes {
  RenderTypes() {
    engine::register_engine_types();
    engine::register_physics_types();
    kit::register_kit_types();
  }
} render_types;

// Every face of a convex shape faces away from its centre.
void expect_outward(const MeshData& mesh, Vector3 center) {
  // An empty mesh would pass the loop below without a single check, so it is refused first. An
  // ASSERT here leaves only this helper; the calling test carries on.
  ASSERT_FALSE(mesh.indices.empty());
  // Indices come in threes, one triangle each. The average of the three corners is a point on the
  // face, and the first corner's normal stands for the whole face.
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[i]];
    const Vector3 face = (a.position + mesh.vertices[mesh.indices[i + 1]].position +
                          mesh.vertices[mesh.indices[i + 2]].position) * (1.0f / 3);
    // With the centre inside a convex shape, the step from centre to face has a positive part
    // along an outward normal. Zero fails as well: it would mean a normal lying at right angles to
    // that step.
    ASSERT_GT(engine::dot(a.normal, face - center), 0) << "face " << i / 3;
  }
}

TEST(MeshBuilder, ConvexShapesAreClosedAndFaceOutwards) {
  struct Case {
    const char* name;
    void (*build)(MeshBuilder&);
  };
  // Each shape is placed so that {1, 2, 3} lies inside it, because the loop below checks them all
  // against that one centre. The lambdas capture nothing, which is what lets them convert to plain
  // function pointers.
  const Case cases[] = {
      {"box", [](MeshBuilder& b) { b.box({1, 2, 3}, {2, 1, 0.5f}, engine::Color::red()); }},
      {"cylinder", [](MeshBuilder& b) { b.cylinder({1, 2, 3}, 0.5f, 2, engine::Color::red(), 7); }},
      {"cone", [](MeshBuilder& b) { b.cone({1, 1.5f, 3}, 0.5f, 0, 1, engine::Color::red(), 6); }},
      {"capsule", [](MeshBuilder& b) { b.capsule({1, 2, 3}, 0.4f, 2, engine::Color::red(), 8); }},
      {"extrusion",
       [](MeshBuilder& b) {
         // The outline spans x -1 to 1 and y 1 to 3, so its middle is (0, 2). The offset {1, 0, 3}
         // carries that to {1, 2, 3}, the shared centre. The outline has to be convex for the
         // outward check to hold.
         b.extrusion({{0, 1}, {1, 2}, {1, 3}, {-1, 3}, {-1, 2}}, 1, {1, 0, 3}, engine::Color::red());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new builder for each case: shapes pile up in one mesh, and a leftover shape would be
    // measured against the wrong centre.
    MeshBuilder b;
    c.build(b);
    expect_outward(b.mesh(), {1, 2, 3});
    for (const MeshVertex& v : b.mesh().vertices) EXPECT_EQ(v.color, engine::Color::red());
  }
}

TEST(MeshBuilder, TheTransformPlacesShapesAndTurnsTheirNormals) {
  MeshBuilder b;
  // The right-hand factor acts first: the box centre (0, 0, 1) turns to (1, 0, 0) and then moves
  // to (11, 0, 0). Swapped, the move would be turned too and the box would land far from there.
  // Normals must turn with the faces: the face moved round to +x with its old +z normal would give
  // a dot product of 0 and fail.
  b.set_transform(Mat4::translation({10, 0, 0}) * Mat4::rotation(engine::Quaternion::euler(0, 90, 0)));
  b.box({0, 0, 1}, {1, 1, 1}, engine::Color::white());
  expect_outward(b.mesh(), {11, 0, 0});  // (0, 0, 1) turned a quarter about y lands on +x
}

TEST(Models, EveryNameHasAModelOfNaturalSize) {
  // A floor on the count, since an empty list of names would let the loop pass without checking a
  // model.
  ASSERT_GE(model_names().size(), 10u);
  for (const std::string& name : model_names()) {
    SCOPED_TRACE(name);
    const Model* model = find_model(name);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->parts.empty());
    // The product is zero as soon as one side is zero, so this one check catches a model that is
    // flat along any axis.
    EXPECT_GT(model->box.size.x * model->box.size.y * model->box.size.z, 0);
  }
  EXPECT_EQ(find_model("no such model"), nullptr);
  // A soldier is a person's height, feet on the ground, facing +z with the rifle.
  const engine::Bounds soldier = find_model("soldier")->box;
  EXPECT_NEAR(soldier.min().y, 0, 0.01);
  EXPECT_NEAR(soldier.size.y, 1.87, 0.05);
  EXPECT_GT(soldier.max().z, 0.5);
}

TEST(Models, TheSoldierHasABodyHeadLimbsAndAWeapon) {
  const Model* soldier = find_model("soldier");
  ASSERT_NE(soldier, nullptr);
  EXPECT_TRUE(soldier->jointed);
  // Several parts may hang on one bone, so the bones are gathered in a set, which drops the
  // repeats.
  std::set<Bone> bones;
  for (const ModelPart& part : soldier->parts) bones.insert(part.bone);
  // The sets must be equal, so a missing bone fails and so does an extra one. Bone::root is not
  // among them: no part hangs on it directly, though the dying pose is read from its rotation.
  EXPECT_EQ(bones, (std::set<Bone>{Bone::torso, Bone::head, Bone::arm_left, Bone::arm_right, Bone::weapon,
                                   Bone::leg_left, Bone::leg_right}));
}

TEST(SoldierAnimation, TheAnimatorsParametersPickTheState) {
  struct Case {
    const char* name;
    std::vector<const char*> set;  // bool parameters set true
    bool dead;
    float since_shot;
    SoldierState state;
  };
  // The rows fix an order of precedence: death first, then a fresh shot while attacking, then
  // aiming, running, walking and idling. "walk" and "Walk" are set as separate parameters, and
  // "Idle" overrides the lower-case one. A since_shot of 100 stands for no recent shot; the change
  // from fire to aim lies somewhere between 0.05 and 1.
  const Case cases[] = {
      {"nothing set", {}, false, 100, SoldierState::idle},
      {"the patrol loop's walk", {"walk"}, false, 100, SoldierState::walk},
      {"stopped on patrol", {"walk", "Idle"}, false, 100, SoldierState::idle},
      {"walking", {"walk", "Walk"}, false, 100, SoldierState::walk},
      {"running beats walking", {"Walk", "Run"}, false, 100, SoldierState::run},
      {"aiming beats running", {"Run", "Attacking"}, false, 100, SoldierState::aim},
      {"a shot just left", {"Attacking"}, false, 0.05f, SoldierState::fire},
      {"a shot a while ago", {"Attacking"}, false, 1, SoldierState::aim},
      {"dead beats everything", {"Attacking", "Run"}, true, 0.05f, SoldierState::die},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bools stay set on an animator, so each case gets a new one; otherwise "Attacking" from one
    // row would decide the next.
    engine::Animator animator;
    for (const char* p : c.set) animator.set_bool(p, true);
    EXPECT_EQ(soldier_state(&animator, c.dead, c.since_shot), c.state);
  }
  // A null animator is valid input and reads as one with nothing set.
  EXPECT_EQ(soldier_state(nullptr, false, 100), SoldierState::idle);
}

// Brings the pitch from 0..360 to a signed angle, so that 350 becomes -10. The checks below
// compare signs and sizes, which would make no sense on the wrapped value.
float pitch_of(const engine::Quaternion& q) { return q.to_euler().x > 180 ? q.to_euler().x - 360 : q.to_euler().x; }

TEST(SoldierAnimation, LegsSwingInTurnAndTheDeadFallAndStayDown) {
  // A pose holds one rotation per bone, indexed by the numeric value of the Bone.
  const auto leg = [](const SoldierPose& p, Bone b) { return pitch_of(p.rotation[static_cast<size_t>(b)]); };
  // A quarter of a walk cycle: the legs are apart, one forward and one back.
  const SoldierPose walk = soldier_pose(SoldierState::walk, 0.25f / 0.9f, 0);
  // A product below -100 needs opposite signs and swings of more than 10 degrees on average: 20
  // and -20 give -400, while two legs on the same side give a positive number.
  EXPECT_LT(leg(walk, Bone::leg_left) * leg(walk, Bone::leg_right), -100);
  // The run has its own rate, 1.4 cycles a second against 0.9 for the walk. Dividing by it puts
  // both poses at a quarter of their cycle, so the comparison is of swing and not of phase.
  const SoldierPose run = soldier_pose(SoldierState::run, 0.25f / 1.4f, 0);
  EXPECT_GT(std::abs(leg(run, Bone::leg_left)), std::abs(leg(walk, Bone::leg_left)));
  // Aiming holds the arms up; falling goes from upright to lying.
  EXPECT_LT(leg(soldier_pose(SoldierState::aim, 0, 0), Bone::arm_right), -70);
  EXPECT_NEAR(leg(soldier_pose(SoldierState::die, 0, 0), Bone::root), 0, 1e-3);
  // The fall is driven by the third argument, the time since death, while the second stays 0. Half
  // way through, the body must already be tilting, which rules out a jump from upright to lying at
  // the end.
  EXPECT_LT(leg(soldier_pose(SoldierState::die, 0, kDieSeconds / 2), Bone::root), -10);
  EXPECT_NEAR(leg(soldier_pose(SoldierState::die, 0, kDieSeconds), Bone::root), -88, 0.5);
  // A minute after death the angle is the same as at the end of the fall: the pose stops there and
  // does not turn on with time.
  EXPECT_NEAR(leg(soldier_pose(SoldierState::die, 0, 60), Bone::root), -88, 0.5);
}

// A world with the main camera looking along +z.
class Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::make_world([](engine::World& w, engine::Scene&) {
      engine::GameObject& eye = w.create_object("Main Camera");
      eye.set_tag("MainCamera");
      eye.add_component<engine::Camera>();
    });
  }
  // Makes a new object at each call, with a renderer that takes its mesh by name. The renderer is
  // returned by reference so that a test can reach its object and add more components or a parent.
  engine::MeshRenderer& model(const char* name, const char* mesh_name) {
    auto& r = world->create_object(name).add_component<engine::MeshRenderer>();
    r.mesh = engine::PrimitiveMesh::named;
    r.mesh_name = mesh_name;
    return r;
  }
  SceneView collect() { return picture.collect(*world, false); }
  // Collecting does not move the clock; effects age only when frames are run here, at 60 to the
  // second.
  void advance(int frames) { world->run_frames(frames); }

  std::unique_ptr<engine::World> world;
  // One picture serves the whole test, because it carries memory from one collect to the next: the
  // shots and explosions it has seen, and how long ago they were. Tests collect, change the world
  // and collect again.
  ScenePicture picture;
};

TEST_F(Picture, TheCameraOfGreatestDepthIsTheOneLookedThrough) {
  EXPECT_EQ(active_camera(*world), engine::Camera::main(*world));
  engine::GameObject& cut = world->create_object("CutsceneCamera");
  cut.transform().set_position({5, 5, 5});
  auto& camera = cut.add_component<engine::Camera>();
  EXPECT_EQ(active_camera(*world), engine::Camera::main(*world));  // a tie: the main camera
  camera.depth = 1;
  EXPECT_EQ(active_camera(*world), &camera);
  EXPECT_EQ(collect().eye, (Vector3{5, 5, 5}));
  // The depth is still 1, but a camera on an inactive object is out of the running.
  cut.set_active(false);
  EXPECT_EQ(active_camera(*world), engine::Camera::main(*world));
}

TEST_F(Picture, ANamedModelIsDrawnPartByPartAndAnUnknownNameAsItsBoxLoggedOnce) {
  model("Crate", "crate");
  const size_t crate_parts = find_model("crate")->parts.size();
  EXPECT_EQ(collect().opaque.size(), crate_parts);
  model("Thing", "spaceship");
  EXPECT_EQ(collect().opaque.size(), crate_parts + 1);
  // By now two collects have met the unknown name, so a single log line shows that the complaint
  // is made once per name and not once per picture.
  collect();
  size_t lines = 0;
  for (const auto& line : world->log().lines())
    if (line.text.find("no model named \"spaceship\"") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1u);
}

TEST_F(Picture, ASoldiersPoseFollowsItsAnimatorAndAShotFlashesAtTheMuzzle) {
  engine::MeshRenderer& body = model("Soldier", "soldier");
  // A size of 1.8 centred at 0.9 makes the box run from y 0 to 1.8, with the feet at the object's
  // origin.
  body.mesh_size = {0.8f, 1.8f, 0.5f};
  body.mesh_center = {0, 0.9f, 0};
  auto& animator = body.game_object().add_component<engine::Animator>();
  auto& weapon = body.game_object().add_component<kit::NpcWeapon>();
  const std::uint64_t id = body.game_object().id();
  EXPECT_EQ(collect().soldiers, 1);
  EXPECT_EQ(picture.soldier_state_of(id), "idle");
  animator.set_bool("Run", true);
  collect();
  EXPECT_EQ(picture.soldier_state_of(id), "run");
  animator.set_bool("Attacking", true);
  // Raising the counter by hand is all the picture needs to see a shot: it compares the count with
  // that of the collect before.
  ++weapon.shotsFired;
  const SceneView fired = collect();
  EXPECT_EQ(picture.soldier_state_of(id), "fire");
  ASSERT_EQ(fired.lights.size(), 1u);  // the muzzle flash
  EXPECT_GT(fired.lights[0].position.y, 1);
  // "Attacking" is still set, so once the shot is old the state falls back to aim and not to idle
  // or run.
  advance(30);  // half a second
  const SceneView later = collect();
  EXPECT_EQ(picture.soldier_state_of(id), "aim");
  EXPECT_TRUE(later.lights.empty());
}

TEST_F(Picture, AModelOnAChildOfTheSoldierShowsItsShots) {
  engine::GameObject& soldier = world->create_object("Soldier");
  soldier.add_component<engine::Animator>().set_bool("Attacking", true);
  auto& weapon = soldier.add_component<kit::NpcWeapon>();
  engine::MeshRenderer& body = model("Body", "soldier");
  body.game_object().transform().set_parent(&soldier.transform());
  // Shows the picture the weapon before it fires, so that the raised count afterwards reads as a
  // new shot.
  collect();
  ++weapon.shotsFired;
  collect();
  // The animator and the weapon sit on the parent while the state is kept under the id of the
  // child that has the renderer, so the picture must look up the hierarchy for them.
  EXPECT_EQ(picture.soldier_state_of(body.game_object().id()), "fire");
}

TEST_F(Picture, AnExplosionFlashesBurnsAndLeavesSmoke) {
  engine::GameObject& drum = world->create_object("Drum");
  auto& explosive = drum.add_component<kit::ExplosiveObject>();
  EXPECT_TRUE(collect().transparent.empty());
  // Setting the flag is enough; no damage or blast is simulated. The effect starts when a collect
  // first finds the flag true.
  explosive.exploded = true;
  const SceneView blast = collect();
  EXPECT_EQ(blast.lights.size(), 1u);
  EXPECT_EQ(blast.transparent.size(), 1u);  // the fireball
  EXPECT_FALSE(blast.particles.empty());    // sparks
  advance(120);
  const SceneView after = collect();
  EXPECT_TRUE(after.lights.empty());
  EXPECT_TRUE(after.transparent.empty());
  EXPECT_FALSE(after.particles.empty());  // smoke still rising
  // Twelve seconds after the blast nothing is left, although exploded is still true: the effect
  // plays once and is not restarted by the flag.
  advance(600);
  EXPECT_TRUE(collect().particles.empty());
}

TEST_F(Picture, TheRifleIsHeldInViewUnlessZoomedOrTheWeaponHasAModelOfItsOwn) {
  auto [body, rifle] = test::add_player_holding_a_rifle(*world);
  advance(2);
  const size_t parts = find_model("rifle")->parts.size();
  const SceneView held = collect();
  EXPECT_TRUE(held.opaque.empty());
  EXPECT_EQ(held.held.size(), parts + 1);  // the rifle and the hands holding it
  body.zoomed = true;
  EXPECT_TRUE(collect().held.empty());
  body.zoomed = false;
  // A model parented to the weapon takes over from the view model. It is drawn among the scene's
  // opaque parts, and the held list stays empty so that the rifle is not drawn twice.
  model("RifleModel", "rifle").game_object().transform().set_parent(&rifle.transform());
  const SceneView own = collect();
  EXPECT_EQ(own.opaque.size(), parts);  // the scene's own model only
  EXPECT_TRUE(own.held.empty());
}

// Where the held rifle's grip and muzzle land on the screen, in clip space
// (x right, y up, -1..1) at 16:9 and the default field of view.
engine::Vector3 on_screen(const ViewModelMotion& motion, engine::Vector3 model_point) {
  // The pose acts first and places the model point before the eye; the projection then maps it to
  // the screen.
  const Mat4 projection = Mat4::perspective(60, 16.0f / 9, 0.02f, 4);
  return (projection * view_model_pose(motion)).transform_point(model_point);
}

TEST(ViewModel, TheWeaponSitsLowRightPointsAtTheCrosshairAndKicksOnAShot) {
  const Model& gun = *find_model("weapon_longshot");
  // The grip is the model's origin, so a zero vector stands for it.
  const engine::Vector3 grip{}, muzzle = muzzle_of(gun);
  struct Case {
    const char* what;
    ViewModelMotion motion;
  };
  // The two strides are taken at different moments of the sway, so the limits below must hold
  // while walking as well as at rest and at the full kick.
  const Case cases[] = {{"standing", {}},
                        {"mid-stride", {1, 1.3f, 0, 0, 2}},
                        {"the other stride", {1, 4.4f, 0, 0, 7}},
                        {"at the shot", {0, 0, 1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::Vector3 g = on_screen(c.motion, grip), m = on_screen(c.motion, muzzle);
    // The grip in the lower right quarter, the muzzle nearer the centre, the
    // barrel between them heading for the crosshair.
    EXPECT_GT(g.x, 0.3f);
    EXPECT_LT(g.y, -0.3f);
    EXPECT_GT(m.x, 0);
    EXPECT_LT(m.x, g.x);
    EXPECT_GT(m.y, g.y);
    // A direction ignores the pose's translation. For a unit vector, z is the cosine of its angle
    // to the line of sight, so a value above cos 10°, about 0.985, means the barrel is less than
    // 10 degrees off.
    const engine::Vector3 axis = view_model_pose(c.motion).transform_direction({0, 0, 1});
    EXPECT_GT(axis.z, std::cos(10 * engine::mathf::kDeg2Rad)) << "the barrel along the line of sight";
  }
  // The shot throws the muzzle up, and the recoil settles within its time.
  EXPECT_GT(on_screen({0, 0, 1, 0, 0}, muzzle).y, on_screen({}, muzzle).y);
  // The kick is 1 at the shot and 0 from kViewKickSeconds on. A negative time gives 0 as well, not
  // a value above 1.
  EXPECT_EQ(view_kick(0), 1);
  EXPECT_GT(view_kick(kViewKickSeconds / 2), 0);
  EXPECT_EQ(view_kick(kViewKickSeconds), 0);
  EXPECT_EQ(view_kick(-1), 0);
}

TEST_F(Picture, TheDebugViewOutlinesColliders) {
  engine::GameObject& wall = world->create_object("Wall");
  wall.add_component<engine::BoxCollider>();
  EXPECT_TRUE(collect().lines.empty());
  EXPECT_EQ(picture.collect(*world, true).lines.size(), 12u);  // a box's edges
}

}  // namespace
