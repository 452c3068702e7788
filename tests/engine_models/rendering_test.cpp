// Materials, the shader registry, renderer bounds, cameras and the animator.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"
#include "platform/engine/scene_data.h"

using namespace engine;

namespace {

// Constructed before the tests start, so the component types are registered before a world uses
// them.
struct RenderingTypes {
  RenderingTypes() { register_engine_types(); }
} rendering_types;

// Compares each axis by itself, so a failure shows which one is off. The tolerance absorbs the
// rounding of sines and cosines in rotated transforms.
void expect_near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- materials and shaders ---------------------------------------------------

TEST(Materials, InstancesBelongToOneRendererAndKeepTheOriginalsName) {
  auto world = test::make_world();
  auto torch = std::make_shared<Material>("mat_torch_01");
  auto& a = world->create_object("A").add_component<MeshRenderer>();
  auto& b = world->create_object("B").add_component<MeshRenderer>();
  a.set_shared_material(torch);
  b.set_shared_material(torch);

  // The first call to material() copies the shared material and puts the copy in its place on this
  // renderer. Later calls return that same copy, which is why shared_material() now equals it too.
  auto own = a.material();
  // Shared pointers compare by address, so this asks for a different object, not for different
  // contents.
  EXPECT_NE(own, torch);
  EXPECT_EQ(own->name(), "mat_torch_01 (Instance)");
  EXPECT_EQ(a.material(), own);  // made once, not a copy of the copy
  EXPECT_EQ(a.shared_material(), own);
  EXPECT_TRUE(a.has_material_instances());
  own->set_color("_EmissionColor", {3, 3, 3, 3});
  EXPECT_EQ(own->get_color("_EmissionColor"), (Color{3, 3, 3, 3}));
  // The colour was set on the copy, so the original, which B still shows, must not have gained the
  // property.
  EXPECT_FALSE(torch->has_property("_EmissionColor"));
  EXPECT_EQ(b.shared_material(), torch);
  EXPECT_FALSE(b.has_material_instances());

  // Putting a shared material back makes the next use copy it again.
  a.set_shared_material(torch);
  EXPECT_FALSE(a.has_material_instances());
  EXPECT_EQ(a.material()->name(), "mat_torch_01 (Instance)");

  // A copy of the object shows what the original shows but owns none of it.
  GameObject& copy = world->instantiate(a.game_object());
  auto& c = *copy.get_component<MeshRenderer>();
  // This must be asked before c.material() below, which gives the copied object a material of its
  // own and ends the sharing.
  EXPECT_EQ(c.shared_material(), a.material());
  EXPECT_FALSE(c.has_material_instances());
  EXPECT_NE(c.material(), a.material());
}

TEST(Materials, PropertiesByName) {
  Material m("sky");
  // A new material answers to these two names before anything is set; another name, such as _Tex,
  // exists only once it has been given a value.
  EXPECT_TRUE(m.has_property("_Color"));
  EXPECT_TRUE(m.has_property("_MainTex"));
  EXPECT_FALSE(m.has_property("_Tex"));
  auto cube = std::make_shared<Texture>("sky_cube", TextureKind::cube);
  m.set_texture("_Tex", cube);
  m.set_color("_Color", Color::red());
  EXPECT_TRUE(m.has_property("_Tex"));
  EXPECT_EQ(m.get_texture("_Tex"), cube);
  // Setting "_Color" by name and reading the color member reach the same value.
  EXPECT_EQ(m.color, Color::red());
  // Reading an absent property is not an error: a colour comes back clear and a texture comes back
  // null.
  EXPECT_EQ(m.get_color("_Missing"), Color::clear());
  EXPECT_EQ(m.get_texture("_Missing"), nullptr);
}

TEST(Graphics, ShadersByNameAndARemovedOne) {
  auto world = test::make_world();
  // Connects asset lookups by name to the engine's services; the asset calls at the end of this
  // test depend on it.
  add_engine_asset_factories(*world);
  Graphics& graphics = world->service<Graphics>();
  for (auto name : Graphics::kBuiltInShaders) EXPECT_NE(graphics.find_shader(name), nullptr) << name;
  // Two lookups must give the same shader object, not two equal ones.
  EXPECT_EQ(graphics.find_shader("Skybox/Cubemap"), graphics.find_shader("Skybox/Cubemap"));
  EXPECT_EQ(graphics.find_shader("Legacy/Bumped"), nullptr);

  EXPECT_TRUE(graphics.remove_shader("Skybox/Cubemap"));
  // The second removal finds nothing and says so. The lookups after it must stay null, by either
  // route, so a removed built-in is not quietly made again.
  EXPECT_FALSE(graphics.remove_shader("Skybox/Cubemap"));
  EXPECT_EQ(graphics.find_shader("Skybox/Cubemap"), nullptr);
  EXPECT_EQ(world->asset<Shader>("Skybox/Cubemap"), nullptr);
  EXPECT_EQ(world->asset<Shader>("Standard"), graphics.find_shader("Standard"));  // scene data reaches the registry
  // Scene data names clips and sprites before anyone loads them.
  EXPECT_EQ(world->asset<AudioClip>("click")->name(), "click");
}

TEST(Graphics, QualityLevelIsClampedAndTheSkyboxGoesWithItsScene) {
  auto world = test::make_world();
  // An empty scene is enough, since the test only needs somewhere to go when the first scene is
  // left.
  world->scenes().register_scene(1, "Other", [](World&, Scene&) {});
  Graphics& graphics = world->service<Graphics>();
  EXPECT_EQ(graphics.graphics_shader_level(), 50);
  // Level 0 is the lowest valid one and is taken as it is, while 9 is brought down to 5 with a log
  // line.
  graphics.set_quality_level(0);
  EXPECT_EQ(graphics.quality_name(), "Very Low");
  graphics.set_quality_level(9);
  EXPECT_EQ(graphics.quality_level(), 5);
  EXPECT_TRUE(world->log().contains("Quality level 9 is out of range 0 to 5; using 5"));

  graphics.set_skybox(std::make_shared<Material>("Skybox"));
  // The skybox was set while the first scene was loaded, so it must not carry over into this one.
  world->scenes().load_now(1);
  EXPECT_EQ(graphics.skybox(), nullptr);
}

// ---- bounds ------------------------------------------------------------------

struct BoundsCase {
  const char* what;
  PrimitiveMesh mesh;
  // Euler angles are in degrees; the scale multiplies the size of the mesh before it is turned.
  Vector3 position, euler, scale;
  Vector3 center, size;
};

TEST(Bounds, WorldBoxOfARotatedAndScaledRenderer) {
  const float d = std::sqrt(0.5f);  // cos 45
  // The box encloses the turned shape along the world axes. A box 2 wide and 1 deep, turned 45
  // degrees, reaches 2 * d + 1 * d = 3 * d, about 2.12, along both X and Z. The unscaled capsule
  // is 2 high, so on its side that 2 lies along X. The plane is 10 by 10 before scaling, hence 5
  // by 5 at half scale, with no thickness.
  const BoundsCase cases[] = {
      {"unit box", PrimitiveMesh::box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
      {"moved and scaled", PrimitiveMesh::box, {1, 2, 3}, {0, 0, 0}, {2, 3, 4}, {1, 2, 3}, {2, 3, 4}},
      {"turned 45 degrees", PrimitiveMesh::box, {0, 0, 0}, {0, 45, 0}, {2, 1, 1}, {0, 0, 0}, {3 * d, 1, 3 * d}},
      {"capsule on its side", PrimitiveMesh::capsule, {0, 1, 0}, {0, 0, 90}, {1, 1, 1}, {0, 1, 0}, {2, 1, 1}},
      {"plane", PrimitiveMesh::plane, {0, 0, 0}, {0, 0, 0}, {0.5f, 1, 0.5f}, {0, 0, 0}, {5, 0, 5}},
  };
  auto world = test::make_world();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& o = world->create_object(c.what);
    o.transform().set_position(c.position);
    o.transform().set_euler_angles(c.euler);
    o.transform().set_local_scale(c.scale);
    auto& r = o.add_component<MeshRenderer>();
    r.mesh = c.mesh;
    const Bounds b = r.bounds();
    expect_near(b.center, c.center);
    expect_near(b.size, c.size);
  }
}

TEST(Bounds, ParticleBoundsVaryOverTimeAndRepeatForTheSameSeed) {
  // Runs a fresh world with the given seed for 30 steps and returns the length of the box's
  // diagonal after each one, so that two runs can be compared sample by sample.
  auto sizes = [](std::uint64_t seed) {
    WorldOptions options;
    options.seed = seed;
    auto world = test::make_world(
        [](World& w, Scene&) {
          GameObject& fire = w.create_object("fx_fire");
          fire.transform().set_position({0, 1, 0});
          fire.add_component<ParticleRenderer>();
        },
        options);
    auto* flame = world->find_component<ParticleRenderer>();
    std::vector<float> out;
    for (int i = 0; i < 30; ++i) {
      world->step();
      const Bounds b = flame->bounds();
      // The emitter is at height 1, so the box may reach at most 0.2 below it.
      EXPECT_GE(b.min().y, 0.8f);  // particles rise from the emitter
      out.push_back(b.size.length());
    }
    // Frames still run but game time stands still. The size must match the last sample exactly,
    // which shows that the box depends on game time and not on the number of frames or calls.
    world->time().time_scale = 0;  // frozen with game time
    world->run_frames(5);
    EXPECT_EQ(flame->bounds().size.length(), out.back());
    return out;
  };
  const auto a = sizes(7);
  // Compared without a tolerance: the same seed must repeat the same floats.
  EXPECT_EQ(a, sizes(7));
  EXPECT_NE(a, sizes(8));
  // A box of constant size would also pass the same-seed check, so the samples must really vary
  // within one run.
  EXPECT_NE(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
}

// ---- cameras -----------------------------------------------------------------

// At (1, 2, 3) looking along +X (so right is -Z), 90 degrees high, twice as wide.
struct CameraFixture : ::testing::Test {
  // Declared before the camera reference, which is looked up in this world when the fixture is
  // built.
  std::unique_ptr<World> world = test::make_world([](World& w, Scene&) {
    GameObject& o = w.create_object("Eye");
    o.set_tag("MainCamera");
    o.transform().set_position({1, 2, 3});
    o.transform().set_euler_angles({0, 90, 0});
    auto& cam = o.add_component<Camera>();
    cam.field_of_view = 90;
    cam.aspect = 2;
    cam.pixel_width = 200;
    cam.pixel_height = 100;
  });
  Camera& camera = *world->find_component<Camera>();
};

TEST_F(CameraFixture, ViewportPointsAtTheCentreAndTheCorners) {
  // With a 90 degree vertical field, half the view height equals the distance, as tan 45 is 1, and
  // half the width is twice that. At distance 10 the view reaches 10 up or down and 20 sideways,
  // so Y runs from 2 - 10 = -8 to 12 and Z from 3 + 20 = 23 on the left to -17 on the right.
  struct Case {
    Vector3 viewport, world;
  } cases[] = {
      {{0.5f, 0.5f, 0}, {1, 2, 3}},  // the centre at the camera is the camera
      {{0.5f, 0.5f, 10}, {11, 2, 3}},
      {{0, 0, 10}, {11, -8, 23}},  // 10 down, 20 left (+Z)
      {{1, 0, 10}, {11, -8, -17}},
      {{0, 1, 10}, {11, 12, 23}},
      {{1, 1, 10}, {11, 12, -17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.viewport);
    expect_near(camera.viewport_to_world_point(c.viewport), c.world);
    // The round trip is left out at depth 0, where the point is the camera itself and projecting
    // it would divide by zero.
    if (c.viewport.z > 0) expect_near(camera.world_to_viewport_point(c.world), c.viewport);
  }
  // Pixel (100, 50) is the middle of the 200 by 100 view, so the ray runs straight ahead. Its
  // origin is 0.3 in front of the camera, at X = 1 + 0.3.
  const Ray ray = camera.screen_point_to_ray({100, 50, 0});
  expect_near(ray.direction, {1, 0, 0});
  expect_near(ray.origin, {1.3f, 2, 3});  // on the near plane
  // The Z of a viewport point is its distance ahead of the camera. This point is 1 behind it, so Z
  // is negative.
  EXPECT_LT(camera.world_to_viewport_point({0, 2, 3}).z, 0);  // behind
}

TEST_F(CameraFixture, MainCameraIsTheShownEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(*world), &camera);
  GameObject& other = world->create_object("Other");
  other.add_component<Camera>().depth = -1;
  // Shown cameras are listed by ascending depth, which puts -1 first although that camera was
  // created later.
  EXPECT_EQ(Camera::shown(*world), (std::vector<Camera*>{other.get_component<Camera>(), &camera}));
  camera.set_enabled(false);
  // The other camera is still enabled, but it lacks the MainCamera tag and does not step in.
  EXPECT_EQ(Camera::main(*world), nullptr);
  camera.set_enabled(true);
  // The component itself is enabled again here, so hiding the object must be enough to rule the
  // camera out.
  camera.game_object().set_active(false);
  EXPECT_EQ(Camera::main(*world), nullptr);
}

// ---- animator ----------------------------------------------------------------

TEST(Animator, ParametersByNameAndMissingOnesReadAsZero) {
  auto world = test::make_world();
  auto& anim = world->create_object("Soldier").add_component<Animator>();
  anim.set_bool("Walk", true);
  anim.set_float("Speed", 2.5f);
  anim.set_integer("Weapon", 3);
  EXPECT_TRUE(anim.get_bool("Walk"));
  EXPECT_FALSE(anim.get_bool("walk"));  // names are case-sensitive
  // Asked a second time on purpose: the count below expects one report for the name, not one for
  // each read.
  EXPECT_FALSE(anim.get_bool("walk"));
  EXPECT_EQ(anim.get_float("Speed"), 2.5f);
  EXPECT_EQ(anim.get_integer("Weapon"), 3);
  EXPECT_EQ(anim.get_integer("Nothing"), 0);
  size_t reports = 0;
  for (const auto& line : world->log().lines())
    if (line.text.find("parameter \"walk\" was never set") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1u);

  anim.set_trigger("Fire");
  EXPECT_TRUE(anim.is_trigger_set("Fire"));
  // Consuming returns whether the trigger was set and clears it in the same call, so a second
  // consume gets false.
  EXPECT_TRUE(anim.consume_trigger("Fire"));
  EXPECT_FALSE(anim.consume_trigger("Fire"));
  anim.set_trigger("Fire");
  anim.reset_trigger("Fire");
  EXPECT_FALSE(anim.is_trigger_set("Fire"));
  // The text is sorted by name, not by the order of setting. A cleared trigger stays listed as
  // unset, while reading "walk" and "Nothing" has added no entries.
  EXPECT_EQ(anim.parameters_text(), "Fire=unset Speed=2.5 Walk=true Weapon=3");
}

}  // namespace
