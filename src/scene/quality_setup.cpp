/*
 * Leaves one of two cameras active, chosen by graphics levels on enable; if either is missing,
 * both keep their state.
 */
#include "scene/quality_setup.h"

#include "platform/engine/rendering.h"

namespace scene {

namespace {
constexpr int kLowestHighQualityLevel = 1;
constexpr int kLowestHighQualityShaderLevel = 50;
}  // namespace

void QualitySetup::describe(engine::TypeBuilder<QualitySetup>& t) {
  // Optional in scene data: a missing camera is reported when the choice is made.
  t.optional_field("highQualityCamera", &QualitySetup::highQualityCamera)
      .optional_field("lowQualityCamera", &QualitySetup::lowQualityCamera);
}

void QualitySetup::on_enable() {
  if (!highQualityCamera || !lowQualityCamera) {
    log().error("Cameras missing! Different cameras are needed for different performance profiles.");
    return;
  }
  // Both go off first, so the one not chosen stays inactive.
  highQualityCamera->game_object().set_active(false);
  lowQualityCamera->game_object().set_active(false);
  const auto& graphics = world().service<engine::Graphics>();
  // Either value below its minimum picks the low camera: quality 1 with shader level 45 gives low,
  // 1 with 50 gives high.
  const bool low = graphics.quality_level() < kLowestHighQualityLevel ||
                   graphics.graphics_shader_level() < kLowestHighQualityShaderLevel;
  (low ? lowQualityCamera : highQualityCamera)->game_object().set_active(true);
}

}  // namespace scene
