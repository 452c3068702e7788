// Torch flicker and skybox replacement.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/rendering.h"
#include "scene/skybox_replacer.h"
#include "scene/twinkle.h"

using namespace engine;

namespace {

// Opaque white, with all four channels equal. The flame case below needs red at 2.3 or more, so a
// glow left at this start value cannot pass it.
const Color kUnlitGlow{1, 1, 1, 1};
const Vector3 kLightStart{0, 2, 0};

// A torch: its head with the glowing material, a light above it and, when
// asked, the flame.
std::unique_ptr<World> torch(bool with_flame) {
  return test::make_world([=](World& w, Scene&) {
    GameObject& torch = w.create_object("Torch");
    // Added before Head, TorchLight and fx_fire exist, so the component can only find them if it
    // looks after this builder has finished.
    torch.add_component<scene::twinkle>();
    auto glow = std::make_shared<Material>("mat_torch_01_head");
    glow->set_color("_EmissionColor", kUnlitGlow);
    w.create_object("Head", &torch.transform()).add_component<MeshRenderer>().set_shared_material(glow);
    GameObject& light = w.create_object("TorchLight", &torch.transform());
    light.transform().set_local_position(kLightStart);
    light.add_component<Light>().intensity = 2;
    if (with_flame) {
      GameObject& flame = w.create_object("fx_fire", &torch.transform());
      flame.transform().set_local_position({0, 1, 0});
      flame.add_component<ParticleRenderer>();
    }
  });
}

// Builds the same torch twice, differing only in the flame object, and runs 30 frames each time.
// The flame run must move all three outputs (intensity, light position, glow). The other run must
// leave them exactly at their start values.
TEST(twinkle, TheLightAndGlowFollowTheFlameAndATorchWithoutOneStaysAsItIs) {
  for (bool with_flame : {true, false}) {
    SCOPED_TRACE(with_flame ? "with a flame" : "without a flame");
    auto world = torch(with_flame);
    world->run_frames(30);
    auto* flicker = world->find_component<scene::twinkle>();
    const Light& light = *world->find_component<Light>();
    ASSERT_NE(flicker->glow_material(), nullptr);  // found in either case
    const Color glow = flicker->glow_material()->get_color("_EmissionColor");
    if (with_flame) {
      const Bounds flame = flicker->flame()->bounds();
      EXPECT_GT(light.intensity, 2.0f);
      // Compares distances to the flame's current centre instead of expecting a fixed position,
      // since the exact spot is not part of the rule.
      EXPECT_LT(distance(light.transform().position(), flame.center), distance(kLightStart, flame.center));
      EXPECT_GE(glow.r, 2.3f);
      // The channels start equal, so equality here means alpha was changed along with red.
      EXPECT_EQ(glow.a, glow.r);
    } else {
      // Exact comparison works because these values must not have been written to at all; no
      // tolerance is needed.
      EXPECT_EQ(light.intensity, 2.0f);
      EXPECT_EQ(light.transform().position(), kLightStart);
      EXPECT_EQ(glow, kUnlitGlow);
    }
  }
}

TEST(SkyboxReplacer, ShowsTheCubeMapOrKeepsTheSkyWhenTheShaderIsMissing) {
  for (bool shader_missing : {false, true}) {
    SCOPED_TRACE(shader_missing ? "shader missing" : "shader present");
    auto night = std::make_shared<Texture>("NightSky", TextureKind::cube);
    auto day = std::make_shared<Material>("DaySky");
    auto world = test::make_world([&](World& w, Scene&) {
      auto& graphics = w.service<Graphics>();
      // Removed before the component is added, so the lookup fails no matter when the component
      // makes it.
      if (shader_missing) graphics.remove_shader("Skybox/Cubemap");
      graphics.set_skybox(day);
      w.create_object("Sky").add_component<scene::SkyboxReplacer>().skyCube = night;
    });
    world->step();
    const auto& sky = world->service<Graphics>().skybox();
    if (shader_missing) {
      // Both are shared pointers, so this checks for the very same material and not merely one
      // that looks alike.
      EXPECT_EQ(sky, day);
      EXPECT_TRUE(world->log().contains("Couldn't find Skybox/Cubemap shader"));
      EXPECT_TRUE(world->log().contains("SkyboxReplacer on Sky: no sky material for \"NightSky\""));
    } else {
      ASSERT_NE(sky, nullptr);
      // The old sky is named "DaySky", so this name shows that a new material was put in place.
      EXPECT_EQ(sky->name(), "Skybox");
      EXPECT_EQ(sky->shader->name(), "Skybox/Cubemap");
      EXPECT_EQ(sky->get_texture("_Tex"), night);
    }
  }
}

}  // namespace
