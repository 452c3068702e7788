// QualitySetup shows exactly one of the mission camera's two cameras.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/rendering.h"
#include "scene/quality_setup.h"

using namespace engine;

namespace {

// The mission camera carries the choice; both cameras start shown.
std::unique_ptr<World> mission_camera(int quality_level, int shader_level, bool with_low_camera = true) {
  return test::make_world([=](World& w, Scene&) {
    auto& graphics = w.service<Graphics>();
    graphics.set_quality_level(quality_level);
    graphics.set_graphics_shader_level(shader_level);
    GameObject& rig = w.create_object("MissionCamera");
    GameObject& high = w.create_object("HighQualityCamera", &rig.transform());
    GameObject& low = w.create_object("LowQualityCamera", &rig.transform());
    auto& choice = rig.add_component<scene::QualitySetup>();
    choice.highQualityCamera = Ref<Transform>(&high.transform());
    if (with_low_camera) choice.lowQualityCamera = Ref<Transform>(&low.transform());
  });
}

bool shown(World& w, const char* path) { return w.find_object(path)->active_in_hierarchy(); }

TEST(QualitySetup, ShowsTheLowQualityCameraAtTheLowestLevelOrOnAWeakGpu) {
  struct Case {
    int quality_level, shader_level;
    bool low;
  };
  const Case cases[] = {
      {3, 50, false},  // the default desktop
      {0, 50, true},   // lowest quality, even on a capable GPU
      {2, 45, true},   // medium quality on a GPU below shader level 50
  };
  for (const auto& c : cases) {
    auto world = mission_camera(c.quality_level, c.shader_level);
    SCOPED_TRACE("quality " + std::to_string(c.quality_level) + ", shader level " + std::to_string(c.shader_level));
    EXPECT_EQ(shown(*world, "MissionCamera/LowQualityCamera"), c.low);
    EXPECT_EQ(shown(*world, "MissionCamera/HighQualityCamera"), !c.low);
  }
}

TEST(QualitySetup, AMissingCameraIsReportedAndBothCamerasStayAsTheyWere) {
  auto world = mission_camera(0, 50, /*with_low_camera=*/false);
  EXPECT_TRUE(world->log().contains(
      "Cameras missing! Different cameras are needed for different performance profiles."));
  EXPECT_TRUE(shown(*world, "MissionCamera/LowQualityCamera"));
  EXPECT_TRUE(shown(*world, "MissionCamera/HighQualityCamera"));
}

}  // namespace
